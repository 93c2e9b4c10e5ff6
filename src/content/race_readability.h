#pragma once
// How the race reads on screen: each local player's car carries a marker in that player's colour
// (visible in every view), the two players' cars never wear one colour, no computer car wears a player's
// colours, and a car that has finished is drawn faded and no longer collides with the cars still racing.
// The way-back arrow (race/way_back.h) is made here, in its player's colour.

#include <array>
#include <string>

#include "platform/core/core.h"

class CarController;
class RaceInfo;

namespace content {

struct RaceData;

/// The marker colours of local players 1 and 2.
inline const std::array<pr::Vec3, 2> kPlayerColours = {pr::Vec3(1.0f, 0.25f, 0.85f), pr::Vec3(0.1f, 0.9f, 1.0f)};

/// The race's looks component (on the race manager's object); see the header comment.
class RaceCarLooks : public pr::Component {
public:
    pr::Ref<RaceInfo> gManager;
    const RaceData* data = nullptr;  ///< the car definitions, to repaint computer cars
    /// How opaque a finished car is drawn.
    static constexpr float kFinishedAlpha = 0.35f;

    void onStart() override;
    void onFrame() override;
    /// True once the markers and colours have been given out.
    bool marked() const { return marked_; }
    /// The colour a car shows on the track map: a local player's colour, a computer car's body colour
    /// (white until the colours are given out).
    pr::Vec3 carColour(size_t slot) const { return slot < colours_.size() ? colours_[slot] : pr::Vec3(1.0f); }
    /// The body colour a car wears once the colours are given out.
    pr::Vec3 bodyColour(size_t slot) const { return slot < bodies_.size() ? bodies_[slot] : pr::Vec3(1.0f); }

private:
    void markCars();
    bool marked_ = false;
    std::array<pr::Ref<CarController>, 8> ghosted_{};
    std::array<pr::Vec3, 8> colours_{};
    std::array<pr::Vec3, 8> bodies_{};
};

/// The way-back arrow of a player: a flat chevron in `colour`, pointing along its forward axis, hidden.
pr::GameObject& makeWayBackArrow(pr::Scene& scene, const std::string& name, const pr::Vec3& colour);

/// Whether a car is driven by a local player (its AI is off).
bool isLocalPlayerCar(const CarController& car);
/// Draws the car faded and takes it out of the cars' collisions (layer FinishedCar).
void ghostFinishedCar(CarController& car, float alpha);

}  // namespace content
