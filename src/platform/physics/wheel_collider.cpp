/*
 * Casts one ray per physics step down from the wheel's object, turns the hit distance into a
 * suspension length, and pushes the body up at the contact with spring and damper. The resulting
 * load scales sideways grip and drive; rolling drag and brake don't depend on it. The length is
 * kept between steps for the damper's closing speed, and getWorldPose() uses the last step's state
 * to place the wheel model. Without an active, non-kinematic body no force is applied.
 */
#include "platform/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

namespace pr {

RigidBody* WheelCollider::resolveBody() {
    if (!body)
        if (RigidBody* rb = gameObject().getComponentInParent<RigidBody>()) body = Ref<RigidBody>(rb);
    return body.get();
}

void WheelCollider::onStart() {
    resolveBody();
    lastLength_ = -1.0f;
}

void WheelCollider::onPhysicsStep() {
    RigidBody* rb = resolveBody();
    grounded_ = false;
    if (!rb || !rb->isActiveAndEnabled() || rb->isKinematic()) return;
    const float dt = runtime().time().fixedDeltaTime();
    const Transform& t = transform();
    const Vec3 up = t.up();
    const Vec3 top = t.position();
    PhysicsWorld* world = physicsOf(runtime());
    if (!world) return;
    RayFilter filter;
    filter.ignore = rb;
    const float reach = suspensionDistance + radius;
    const auto hit = world->raycast(top, -up, reach, filter);
    if (!hit) {
        compression_ = suspensionDistance;
        lastLength_ = -1.0f;
        return;
    }
    grounded_ = true;
    // With radius 0.05 and travel 0.04, a hit at 0.07 gives length 0.02 and squeeze 0.02.
    const float length = std::clamp(hit->distance - radius, 0.0f, suspensionDistance);
    compression_ = length;
    const float m = rb->mass();
    const float share = 0.25f * m;  // one of four wheels
    const float squeeze = suspensionDistance - length;
    // A negative last length means no contact in the previous step: the damper then adds nothing,
    // so landing causes no false jolt.
    const float closing = lastLength_ < 0.0f ? 0.0f : (lastLength_ - length) / dt;
    lastLength_ = length;
    // The suspension can push but never pull the body to the ground.
    const float load = std::max(0.0f, spring * m * squeeze + damper * m * closing);
    rb->addForceAtPosition(up * load, hit->point);

    // The wheel's heading on the ground: the body's forward turned by the steering angle.
    const Quat steer = glm::angleAxis(glm::radians(steerAngle), Vec3(0.0f, 1.0f, 0.0f));
    const Vec3 forward = glm::normalize(t.rotation() * (steer * kVecForward));
    const Vec3 right = glm::normalize(glm::cross(up, forward));
    const Vec3 v = rb->pointVelocity(hit->point);
    forwardSpeed_ = glm::dot(v, forward);
    const float sideways = glm::dot(v, right);

    // Grip grows with the load up to the wheel's share of the weight.
    const float restLoad = share * std::max(1e-3f, glm::length(world->gravity()));
    const float grip = std::min(1.0f, load / restLoad);
    // share · sideways / dt would stop the slip of a quarter of the mass in one step; sideGrip
    // above 1 is capped there.
    Vec3 force = -right * (sideways * share * std::min(1.0f, sideGrip) / dt) * grip;
    force += forward * (motorTorque * torqueScale / radius) * grip;
    force -= forward * (forwardSpeed_ * rollingResistance * share);
    if (brakeTorque > 0.0f) {
        const float most = std::abs(forwardSpeed_) * share / dt;
        const float brake = std::min(brakeTorque * torqueScale / radius, most);
        force -= forward * (forwardSpeed_ >= 0.0f ? brake : -brake);
    }
    rb->addForceAtPosition(force, hit->point);
    spinDegrees_ = std::fmod(spinDegrees_ + glm::degrees(forwardSpeed_ / radius * dt), 360.0f);
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    const Transform& t = transform();
    // Hit distance minus radius is the distance to the wheel's centre; in the air it hangs at full
    // extension.
    const float length = grounded_ ? compression_ : suspensionDistance;
    position = t.position() - t.up() * length;
    const Quat steer = glm::angleAxis(glm::radians(steerAngle), Vec3(0.0f, 1.0f, 0.0f));
    const Quat spin = glm::angleAxis(glm::radians(spinDegrees_), Vec3(1.0f, 0.0f, 0.0f));
    rotation = t.rotation() * steer * spin;
}

}  // namespace pr
