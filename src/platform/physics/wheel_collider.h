#pragma once
// A wheel collider: a ray-cast wheel with a spring-damper suspension, motor and brake torque, a steering
// angle and sideways grip, acting on the rigid body above it. Our own (not Bullet's vehicle): it needs
// only a ray cast per wheel and step, and its units suit our small cars.
//
// Units: the wheel works in the body's units (lengths in world units, mass in the body's mass). Torques
// turn into a force at the contact as torque × torqueScale / radius, so designer torques written for a
// full-size car (hundreds of newton-metres) can drive a car a few tenths of a unit long: the car's
// template sets torqueScale for its mass. The brake never reverses the wheel: it removes at most the
// wheel's share of the car's rolling speed each step.

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace pr {

/// One wheel. Its object's position (the transform it sits on) is the top of the suspension travel;
/// the wheel hangs along the object's down axis. Steering turns the wheel about the body's up axis.
class WheelCollider final : public Component {
  public:
    float radius = 0.05f;              ///< wheel radius, world units
    float suspensionDistance = 0.04f;  ///< travel from the top of the suspension to full extension
    float spring = 60.0f;              ///< suspension stiffness: force per unit of compression (times the body's mass)
    float damper = 6.0f;               ///< suspension damping: force per unit/s (times the body's mass)
    float sideGrip = 1.2f;             ///< sideways friction: fraction of the slip velocity removed per step at full load
    float rollingResistance = 0.2f;    ///< forward drag per unit/s of rolling speed (times the body's mass)
    float torqueScale = 1.0f;          ///< force per unit torque per unit radius (see the header comment)
    float motorTorque = 0.0f;          ///< drive torque (positive: forwards)
    float brakeTorque = 0.0f;          ///< brake torque (≥ 0)
    float steerAngle = 0.0f;           ///< degrees about the body's up axis, positive to the right
    Ref<RigidBody> body;               ///< the body it carries (the nearest one above when unset)

    /// True while the wheel touches something solid.
    bool isGrounded() const { return grounded_; }
    /// The wheel's centre and rotation in world space (steering and spin included), for the wheel model.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    /// Rolling speed along the wheel's heading, units per second.
    float forwardSpeed() const { return forwardSpeed_; }

    void onStart() override;
    void onPhysicsStep() override;

  private:
    RigidBody* resolveBody();
    bool grounded_ = false;
    float compression_ = 0.0f;  ///< current suspension length, 0..suspensionDistance
    float lastLength_ = -1.0f;
    float spinDegrees_ = 0.0f;
    float forwardSpeed_ = 0.0f;
};

}  // namespace pr
