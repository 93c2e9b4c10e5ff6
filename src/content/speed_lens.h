#pragma once
// The race camera's motion cue: the lens widens a little as the camera speeds up, so speed reads on
// screen without speed lines. The camera's own movement gives the speed (it follows its car), so the
// cue needs nothing of the car and eases back when the race pauses or the car stops.

#include "platform/render/render.h"

namespace content {

/// Widens its object's Camera with speed: `extraFieldOfView` degrees at `fullSpeed` units per second
/// and above, none when standing, eased over `response` seconds.
class SpeedLens : public pr::Component {
  public:
    float fullSpeed = 5.0f;  ///< shows as 220 km/h
    float extraFieldOfView = 8.0f;
    float response = 0.35f;

    void onStart() override;
    void onFrame() override;

  private:
    float baseFieldOfView_ = 60.0f;
    pr::Vec3 last_{0.0f};
    float speed_ = 0.0f;
};

}  // namespace content
