#include "online/car_movement.h"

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
        for (auto* w : {frontRightCollider.get(), frontLeftCollider.get(), rearRightCollider.get(),
                        rearLeftCollider.get()})
            if (w) w->setEnabled(false);
    } else if (pr::GameObject* cam = runtime().find("Main Camera")) {
        if (auto* follow = cam->getComponent<CameraFollow>()) follow->target = pr::Ref<pr::GameObject>(&gameObject());
    }
}

void CarMovement::onFrame() {
    if (!gameSceneManager || gameSceneManager->State() != GameState::started) return;
    if (networkId && networkId->isMine()) applyWheelPhysics();
    poseWheels();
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
            if (p.c == frontRightCollider.get()) frontWheelRot = rot;
            if (p.c == rearRightCollider.get()) rearWheelRot = rot;
        }
        return;
    }
    // Another player's car: a rotation of all zeros has not been heard yet.
    auto usable = [](const pr::Quat& q) { return glm::dot(q, q) > 0.5f; };
    if (usable(frontWheelRot))
        for (auto* t : {frontLeftTransform.get(), frontRightTransform.get()})
            if (t) t->transform().setRotation(frontWheelRot);
    if (usable(rearWheelRot))
        for (auto* t : {rearLeftTransform.get(), rearRightTransform.get()})
            if (t) t->transform().setRotation(rearWheelRot);
}

}  // namespace online
