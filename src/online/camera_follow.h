#pragma once
// CameraFollow: the online race's main camera, trailing the local player's car.

#include "platform/core/core.h"

namespace online {

/// Moves the camera a fraction `damp` of the way to the offset point behind the target every physics
/// step, looking at the target.
class CameraFollow final : public pr::Component {
  public:
    pr::Ref<pr::GameObject> target;
    pr::Vec3 offsetPosition{0.0f, 0.6f, -1.2f};  ///< in the target's local space
    float damp = 0.2f;

    void onPhysicsStep() override;
};

}  // namespace online
