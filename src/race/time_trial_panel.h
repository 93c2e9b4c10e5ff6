#pragma once
// The Time Trial's own panel in the race display: the lap, the lap being driven and its time, the best
// lap so far and, when a ghost runs, the gap to it at each crossing of the line (the ghost's own
// crossings are found once from its stored run).

#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

class LapCounter;
class GhostCar;

/// Fills the Time Trial panel's texts every frame (see the file comment).
class TimeTrialPanel : public pr::Component {
  public:
    pr::Ref<pr::Text> txtLapTime;  ///< "Lap time 12.345"
    pr::Ref<pr::Text> txtBestLap;  ///< "Best lap 1:02.345", "Best lap -" before the first lap
    pr::Ref<pr::Text> txtGhost;    ///< "Ghost +0.420" after a lap, the ghost's time before; hidden without one

    void onFrame() override;

    /// The race clock at each crossing of the line by `samples` (one per physics step at `stepRate`),
    /// the line through `linePoint` facing `lineForward`, within `halfWidth` of its middle.
    static std::vector<float> lineCrossings(const std::vector<pr::Vec3>& samples, int stepRate, pr::Vec3 linePoint,
                                            pr::Vec3 lineForward, float halfWidth);
    /// "+0.420" or "-1.250": a gap in seconds with three decimals.
    static std::string gapText(float seconds);

  private:
    LapCounter* counter();
    void findGhostCrossings();
    pr::Ref<LapCounter> lapCounter_;
    std::vector<float> lapEnds_;        // the race clock at each of the player's completed laps
    std::vector<float> ghostCrossings_;
    bool ghostRead_ = false;
    float ghostGap_ = 0.0f;
    bool hasGap_ = false;
};
