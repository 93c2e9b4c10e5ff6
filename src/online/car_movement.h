#pragma once
// CarMovement: the online race's car, on four wheel colliders. The local player's car takes the
// "Vertical" and "Horizontal" axes as motor torque and steering, and Space as the brake; every car poses
// its wheel models. The other player's car moves by the service's transforms; its wheel models take
// the wheel rotations its owner shares through the room property "WheelRot<identity>" (five times a
// second, as text: front then rear, w x y z each).

#include <string>

#include "online/game_scene_manager.h"
#include "platform/core/core.h"
#include "platform/net/network_identity.h"
#include "platform/physics/wheel_collider.h"

namespace online {

/// The online car (on each player's car template).
class CarMovement final : public pr::Component {
  public:
    float engineForce = 900.0f;
    float steerAngle = 30.0f;
    float breakForce = 30000.0f;
    pr::Ref<pr::WheelCollider> frontRightCollider, frontLeftCollider, rearRightCollider, rearLeftCollider;
    pr::Ref<pr::GameObject> frontRightTransform, frontLeftTransform, rearRightTransform, rearLeftTransform;
    pr::Ref<pr::GameObject> centerOfMass;
    pr::Quat frontWheelRot{0.0f, 0.0f, 0.0f, 0.0f};
    pr::Quat rearWheelRot{0.0f, 0.0f, 0.0f, 0.0f};
    pr::Ref<GameSceneManager> gameSceneManager;
    pr::Ref<pr::net::NetworkIdentity> networkId;

    void onStart() override;
    void onFrame() override;

    /// The synchronised property that carries this car's wheel rotations to the other player.
    std::string wheelPropertyName() const;
    /// Seconds between two shares of the wheel rotations.
    static constexpr float kWheelShareInterval = 0.2f;

  private:
    void applyWheelPhysics();
    void poseWheels();
    void shareWheels();
    void readSharedWheels();
    bool braking_ = false;
    float sinceShare_ = 0.0f;
    bool sharePending_ = false;
    uint32_t sharedVersion_ = 0;
};

}  // namespace online
