#pragma once
// A driver that drives like a person at a keyboard: it presses the local players' bound keys on and off
// (no analog), acts on the world as it saw it a reaction time ago, holds every press for at least a
// minimum time, and looks ahead along the road as a player's eyes do. It sees only what a player sees:
// its own car (where it is, where it points, how fast it goes), the road (its centre line and width)
// and the other cars; never the computer drivers' path targets or the race's internal fields.
//
// Two styles of person: one who anticipates (has learnt to let a steering key go a little early,
// judging how the car is still turning and where it will be once the hand acts) and one who purely
// reacts to what was seen a reaction time ago.

#include <array>
#include <deque>
#include <vector>

#include "app/headless_race.h"

namespace content {
struct TrackDef;
}

namespace app {

/// How the person drives.
struct KeyboardDriverStyle {
    double reaction = 0.2;    ///< seconds between seeing and the hand acting
    bool anticipates = true;  ///< lets keys go early (predicts the car over the reaction time)
    double minHold = 0.08;    ///< the shortest key press, in seconds
};

/// The keyboard driver (see the file comment). One per race scene: it reads the road of the track
/// scene that is active when it first drives.
class KeyboardDriver : public RaceDriver {
  public:
    explicit KeyboardDriver(pr::Runtime& rt, KeyboardDriverStyle style = {});
    bool bind(int player, std::string& error) override;
    void update() override;
    const KeyboardDriverStyle& style() const { return style_; }

    /// The road as a player sees it: centre-line points with their direction and width.
    struct RoadPoint {
        pr::Vec3 p{0.0f};
        pr::Vec3 forward{0.0f, 0.0f, 1.0f};  ///< flat, unit
        float width = 2.0f;
        float d = 0.0f;          ///< distance along the road
        float curvature = 0.0f;  ///< turn per unit of road (radians), smoothed
    };
    /// Builds the road of a track (used once per race; public for the benchmark's own measures).
    static std::vector<RoadPoint> roadOf(const content::TrackDef& def);
    /// The index of the road point nearest `p`, searched near `hint` when it is a valid index.
    static size_t nearestPoint(const std::vector<RoadPoint>& road, const pr::Vec3& p, size_t hint);

  private:
    static constexpr size_t kMaxOthers = 16;
    struct Seen {
        double t = 0.0;
        pr::Vec3 p{0.0f}, v{0.0f};
        float heading = 0.0f;  ///< radians, flat, atan2(forward.x, forward.z)
        size_t others = 0;
        std::array<pr::Vec3, kMaxOthers> other{};
    };
    struct Key {
        bool down = false;
        double since = 0.0;
    };
    struct Player : PlayerKeys {
        std::deque<Seen> seen;
        Key steerLeft, steerRight, gas, brake;
        size_t nearest = size_t(-1);
        double stillSince = -1.0;
        bool respawnHeld = false;
    };
    void look(Player& p, CarController& car, const std::vector<CarController*>& cars, double now);
    void drive(Player& p, CarController& car, double now);
    void press(Key& k, pr::KeyCode code, bool want, double now);

    pr::Runtime& rt_;
    KeyboardDriverStyle style_;
    std::vector<Player> players_;
    std::vector<RoadPoint> road_;
    bool roadRead_ = false;
};

}  // namespace app
