#pragma once
// The Time Trial's own panel in the race display: the lap, the lap being driven and its time, the best
// lap so far and, when a ghost runs, the gap to it all the way round: the race clock now against the
// ghost's clock when it had come as far along the route (the ghost's progress is worked out once from
// its stored run, the player's every frame). Once the player has finished, the gap is the one at the
// line (the ghost's own crossings are found once from its run too), so it reads the difference of the
// two times exactly.

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

class LapCounter;
class GhostCar;
class Route;

/// Fills the Time Trial panel's texts every frame (see the file comment).
class TimeTrialPanel : public pr::Component {
  public:
    pr::Ref<pr::Text> txtLapTime;  ///< "Lap time 12.345"
    pr::Ref<pr::Text> txtBestLap;  ///< "Best lap 1:02.345", "Best lap -" before the first lap
    /// "Ghost +0.420" (behind the ghost) or "Ghost -0.420" (ahead) once the clock runs, the ghost's
    /// time before; hidden without a ghost.
    pr::Ref<pr::Text> txtGhost;

    void onFrame() override;

    /// The race clock at each crossing of the line by `samples` (one per physics step at `stepRate`),
    /// the line through `linePoint` facing `lineForward`, within `halfWidth` of its middle.
    static std::vector<float> lineCrossings(const std::vector<pr::Vec3>& samples, int stepRate, pr::Vec3 linePoint,
                                            pr::Vec3 lineForward, float halfWidth);
    /// "+0.420" or "-1.250": a gap in seconds with three decimals.
    static std::string gapText(float seconds);
    /// The distance along `route` of the route's nearest point to `p` (on its straight segments), looking
    /// only at the stretch within `window` of distance `hint` unless `window` <= 0 or nothing there lies
    /// within `farAway` of `p` (a car put back on the road elsewhere).
    static float distanceAlong(const Route& route, pr::Vec3 p, float hint, float window, float farAway = 1.5f);
    /// How far along the route `points` (one per physics step) have come, laps included: the first
    /// point's distance along the route, then step by step, so a lap adds the route's length.
    static std::vector<float> raceProgress(const Route& route, const std::vector<pr::Vec3>& points);
    /// The race clock at which a run of `progress` (raceProgress, one entry per physics step at
    /// `stepRate`) first came `at` far, between steps by interpolation; 0 before its start, −1 when it
    /// never came that far.
    static float timeAtProgress(const std::vector<float>& progress, int stepRate, float at);

  private:
    LapCounter* counter();
    void readGhost();
    void followPlayer(LapCounter& lc);
    pr::Ref<LapCounter> lapCounter_;
    std::vector<float> lapEnds_;        // the race clock at each of the player's completed laps
    std::vector<float> ghostCrossings_;
    std::vector<float> ghostProgress_;  // raceProgress of the ghost's run, never decreasing
    int ghostStepRate_ = 50;
    bool ghostRead_ = false;
    float ghostGap_ = 0.0f;
    bool hasGap_ = false;
    bool following_ = false;            // the player's progress is being followed
    float playerRaw_ = 0.0f;            // the player's last distance along the route (one lap)
    float playerProgress_ = 0.0f;       // and how far the player has come, laps included
};
