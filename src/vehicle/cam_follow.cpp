/*
 * Moves a camera behind its target once per physics step, easing heading and height while the flat
 * distance is applied in full. The target comes from the tag search at start or from one of the
 * two Init methods, which can also set the viewport. They all write the same field, so the latest
 * call decides whom the camera follows. The step reads that field anew and does nothing while it
 * is empty or the camera is paused.
 */
#include "vehicle/cam_follow.h"

#include "platform/render/render.h"
#include "vehicle/car_controller.h"

void Cam_Follow::onStart() {
    if (!b_Find_Target_Automatically) return;
    for (pr::GameObject* o : runtime().findAllWithTag("Car"))
        if (auto* car = o->getComponent<CarController>()) target = car->camTarget;  // the last one wins
}

void Cam_Follow::onPhysicsStep() {
    if (b_Pause) return;
    pr::GameObject* t = target.get();
    if (!t) return;
    const float dt = runtime().time().deltaTime();
    pr::Transform& me = transform();
    const pr::Transform& tt = t->transform();

    const float wantedHeading = tt.eulerAngles().y;
    const float wantedHeight = tt.position().y + height;
    float heading = me.eulerAngles().y;
    float currentHeight = me.position().y;
    heading = pr::lerpAngle(heading, wantedHeading, rotationDamping * dt);
    currentHeight = pr::lerp(currentHeight, wantedHeight, heightDamping * dt);

    // Built from the eased heading, not the car's own: at dt 0.02 and damping 3, a 90 degree turn
    // moves the camera by 5.4 degrees in the first step.
    pr::Vec3 back = pr::angleAxis(heading, pr::kVecUp) * pr::kVecForward * distance;
    pr::Vec3 pos = tt.position() - back;
    pos.y = currentHeight;
    me.setPosition(pos);
    me.lookAt(tt.position());
}

void Cam_Follow::InitCamera(CarController* car, bool b_Splitscreen) {
    if (car) target = car->camTarget;
    if (b_Splitscreen)
        if (auto* cam = getComponent<pr::Camera>()) cam->rect = {0.0f, 0.0f, 0.5f, 1.0f};
}

void Cam_Follow::InitCameraHorizontal(CarController* car, bool b_Splitscreen, const std::string& PlayerName) {
    if (car) target = car->camTarget;
    if (!b_Splitscreen) return;
    auto* cam = getComponent<pr::Camera>();
    if (!cam) return;
    if (PlayerName == "P1")
        cam->rect = {0.0f, 0.5f, 1.0f, 1.0f};
    else if (PlayerName == "P2")
        cam->rect = {0.0f, -0.5f, 1.0f, 1.0f};
}
