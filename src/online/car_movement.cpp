/*
 * Drives the local player's car and mirrors the wheels of the others. onStart decides by network
 * ownership whether the wheel colliders stay on and whether the camera follows this car. Each
 * frame the owner applies input to the colliders, copies their poses to the visible wheels and
 * shares two rotations as a text property. On other machines the same component reads that
 * property and turns the wheels from it. The two rotation members link these steps, so reading or
 * physics has to come before posing, and posing before sharing.
 */
#include "online/car_movement.h"

#include <cmath>
#include <cstdio>

#include "online/camera_follow.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace online {

void CarMovement::onStart() {
    if (auto* rb = getComponent<pr::RigidBody>(); rb && centerOfMass)
        rb->setCenterOfMass(centerOfMass->transform().localPosition());
    if (pr::GameObject* gm = runtime().find("GameSceneManager"))
        gameSceneManager = pr::Ref<GameSceneManager>(gm->getComponent<GameSceneManager>());
    networkId = pr::Ref<pr::net::NetworkIdentity>(getComponent<pr::net::NetworkIdentity>());
    const bool mine = networkId && networkId->isMine();
    if (!mine) {
        // A car owned elsewhere takes its wheel rotations from the network, so its colliders must
        // not simulate as well.
        for (auto* w : {frontRightCollider.get(), frontLeftCollider.get(), rearRightCollider.get(),
                        rearLeftCollider.get()})
            if (w) w->setEnabled(false);
    } else if (pr::GameObject* cam = runtime().find("Main Camera")) {
        if (auto* follow = cam->getComponent<CameraFollow>()) follow->target = pr::Ref<pr::GameObject>(&gameObject());
    }
}

std::string CarMovement::wheelPropertyName() const {
    // The id gives each car its own property: id 7 uses "WheelRot7". Owner and readers must build
    // the same name.
    return "WheelRot" + std::to_string(networkId ? int(networkId->id) : 0);
}

void CarMovement::onFrame() {
    // Input, posing and sharing all wait until the race has started.
    if (!gameSceneManager || gameSceneManager->State() != GameState::started) return;
    const bool mine = networkId && networkId->isMine();
    if (mine) applyWheelPhysics();
    else readSharedWheels();
    poseWheels();
    if (mine) shareWheels();
}

// The owner shares both rotations as one text property a few times a second, one write at a time (the
// next waits until the service has answered the last), so its writes never conflict with each other.
void CarMovement::shareWheels() {
    pr::net::NetClient* c = networkId ? networkId->client : nullptr;
    if (!c || !c->connectedToRoom()) return;
    const std::string name = wheelPropertyName();
    const pr::net::SyncedProperty* p = c->property(name);
    // The property has to exist before it can be written, so this call only declares it and a
    // later frame goes on.
    if (!p) {
        pr::net::PropertyValue empty;
        empty.kind = pr::net::PropertyValue::Kind::String;
        c->declareProperty(name, empty);
        return;
    }
    sinceShare_ += runtime().time().deltaTime();
    // A changed version means the last write was answered. The one-second limit lets sharing
    // resume when no answer arrives.
    if (sharePending_ && (p->version != sharedVersion_ || sinceShare_ > 1.0f)) sharePending_ = false;
    if (!p->ready || sharePending_ || sinceShare_ < kWheelShareInterval) return;
    // Ample room: components of a unit rotation need at most 7 characters, as in "-1.0000", so
    // eight with spaces and the end mark take 64.
    char text[160];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f", frontWheelRot.w, frontWheelRot.x,
                  frontWheelRot.y, frontWheelRot.z, rearWheelRot.w, rearWheelRot.x, rearWheelRot.y, rearWheelRot.z);
    pr::net::PropertyValue v;
    v.kind = pr::net::PropertyValue::Kind::String;
    v.stringValue = text;
    // Unchanged wheels cause no traffic. The timer is not reset here, so the next change goes out
    // without a further wait.
    if (v == p->value) return;
    c->writeProperty(name, v);
    sharedVersion_ = p->version;
    sharePending_ = true;
    sinceShare_ = 0.0f;
}

void CarMovement::readSharedWheels() {
    pr::net::NetClient* c = networkId ? networkId->client : nullptr;
    const pr::net::SyncedProperty* p = c ? c->property(wheelPropertyName()) : nullptr;
    if (!p || p->asString().empty()) return;
    float f[8];
    if (std::sscanf(p->asString().c_str(), "%f %f %f %f %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                    &f[6], &f[7]) != 8)
        return;  // not our format: keep the last good pose
    // sscanf also accepts "nan" and "inf". All eight values are checked before either rotation
    // changes, so a bad text never leaves a half-updated pose.
    for (float x : f)
        if (!std::isfinite(x)) return;
    // The order w, x, y, z must match the one shareWheels prints.
    frontWheelRot = pr::Quat(f[0], f[1], f[2], f[3]);
    rearWheelRot = pr::Quat(f[4], f[5], f[6], f[7]);
}

void CarMovement::applyWheelPhysics() {
    const pr::Input& in = pr::inputOf(runtime());
    const float vertical = in.getAxisRaw("Vertical");
    const float horizontal = in.getAxisRaw("Horizontal");
    pr::WheelCollider* all[] = {frontRightCollider.get(), frontLeftCollider.get(), rearRightCollider.get(),
                                rearLeftCollider.get()};
    for (auto* w : all)
        if (w) w->motorTorque = vertical * engineForce;
    for (auto* w : {frontRightCollider.get(), frontLeftCollider.get()})
        if (w) w->steerAngle = horizontal * steerAngle;
    if (in.getKey(pr::KeyCode::Space)) {
        runtime().log().write("Break");
        for (auto* w : all)
            if (w) w->brakeTorque = breakForce;
        braking_ = true;
    } else if (in.getKeyUp(pr::KeyCode::Space) || braking_) {
        runtime().log().write("Break stop");
        for (auto* w : all)
            if (w) w->brakeTorque = 0.0f;
        braking_ = false;
    }
}

void CarMovement::poseWheels() {
    if (networkId && networkId->isMine()) {
        struct Pair {
            pr::WheelCollider* c;
            pr::GameObject* t;
        } order[] = {{frontLeftCollider.get(), frontLeftTransform.get()},
                     {frontRightCollider.get(), frontRightTransform.get()},
                     {rearLeftCollider.get(), rearLeftTransform.get()},
                     {rearRightCollider.get(), rearRightTransform.get()}};
        for (const Pair& p : order) {
            if (!p.c || !p.t) continue;
            pr::Vec3 pos;
            pr::Quat rot;
            p.c->getWorldPose(pos, rot);
            p.t->transform().setPositionAndRotation(pos, rot);
            // The right wheel stands for its whole axle: other machines give this rotation to both
            // front wheels, and likewise at the rear.
            if (p.c == frontRightCollider.get()) frontWheelRot = rot;
            if (p.c == rearRightCollider.get()) rearWheelRot = rot;
        }
        return;
    }
    // Another player's car: a rotation of all zeros has not been heard yet.
    auto usable = [](const pr::Quat& q) { return glm::dot(q, q) > 0.5f; };
    // The squared length is 1 for a unit rotation and 0 for all zeros, so 0.5 separates them
    // despite rounding in the shared text.
    if (usable(frontWheelRot))
        for (auto* t : {frontLeftTransform.get(), frontRightTransform.get()})
            if (t) t->transform().setRotation(frontWheelRot);
    if (usable(rearWheelRot))
        for (auto* t : {rearLeftTransform.get(), rearRightTransform.get()})
            if (t) t->transform().setRotation(rearWheelRot);
}

}  // namespace online
