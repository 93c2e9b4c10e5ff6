/*
 * Watches one player's car each frame and shows a hint line once the car has been held up long
 * enough. A frame first checks that the car is in play, then notes which input device was used,
 * then measures progress against a stored anchor. Progress renews the anchor and clears the timer,
 * while accelerating without progress fills it. The timer alone decides whether the line is
 * visible, and the device flags choose its wording.
 */
#include "vehicle/respawn_hint.h"

#include <cmath>

#include "ai/car_path_follow.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "vehicle/car_controller.h"
#include "vehicle/race_info.h"

std::string RespawnHint::hintText(const CarController& car, bool pad, bool touch) {
    if (touch) return "Stuck? Tap RESPAWN";
    std::string what;
    if (pad) {
        const int button = pr::joystickButtonNumber(pr::keyCodeFromName(car.Respawn));
        if (button >= 0) what = pr::gamepadButtonLabel(button);
    }
    // Reached with the keyboard, and also with a pad whose respawn name gives no button number, so
    // the key is named instead.
    if (what.empty()) {
        if (car.key_Respawn == pr::KeyCode::None) return "Stuck? Use the respawn control";
        what = std::string(pr::keyCodeName(car.key_Respawn));
    }
    return "Stuck? Press " + what + " to respawn";
}

void RespawnHint::onFrame() {
    pr::Text* t = txt.get();
    if (!t) return;
    RaceInfo* gm = gManager.get();
    CarController* car = gm && player >= 1 && player <= int(gm->list_Cars.size())
                             ? gm->list_Cars[size_t(player - 1)].get()
                             : nullptr;
    pr::GameObject& shownObject = shown ? *shown.get() : t->gameObject();
    const bool watching = car && !car->b_AutoAcceleration && !car->raceIsFinished && !car->b_CountdownActivate &&
                          !car->b_CarIsRespawning && !car->b_Pause && car->rb;
    // Forgetting the car forces a new anchor when watching resumes, so time from before a pause or
    // respawn never counts.
    if (!watching) {
        stuckTime = 0.0f;
        watched_ = nullptr;
        if (shownObject.activeSelf()) shownObject.setActive(false);
        return;
    }

    // The device the player last touched.
    const pr::Input& in = pr::inputOf(runtime());
    // Keys are tested first, so a pad or touch input in the same frame wins over them.
    for (pr::KeyCode k : {car->key_Left, car->key_Right, car->key_Up, car->key_Down, car->key_Respawn})
        if (k != pr::KeyCode::None && in.getKey(k)) usesPad = usesTouch = false;
    for (const std::string* axis : {&car->Input_Left, &car->Input_Right, &car->Input_Accelerator, &car->Input_Break})
        if (!axis->empty() && pr::isInputName(*axis) && std::fabs(in.getAxisRaw(*axis)) > 0.4f) {
            usesPad = true;
            usesTouch = false;
        }
    if (!car->Respawn.empty() && pr::isInputName(car->Respawn) && in.getButton(car->Respawn)) {
        usesPad = true;
        usesTouch = false;
    }
    // The touch buttons hold the car's touch flags (a player's car only: the AI steers through them too).
    if (car->b_btn_Acce || car->b_btn_Break || car->b_btn_Left || car->b_btn_Right) usesTouch = true;

    // Progress: along the route (laps included), or away from where the car stood without a route.
    float progress = 0.0f;
    if (CarPathFollow* follow = car->carPathFollow.get()) {
        const WaypointCircuit* circuit = follow->Track.get();
        // With lap counter 2, length 500 and distance 20, progress is 1020.
        progress = follow->progressDistance + (circuit ? float(follow->iLapCounter) * circuit->Length() : 0.0f);
    }
    const pr::Vec3 at = car->transform().position();
    const bool moved = glm::length(at - anchorPosition_) > 4.0f * kProgress;  // driving away, even backwards
    // The anchor stays put between resets, so slow creeping adds up: from 10.0, progress must pass
    // 10.3, or the car must be over 1.2 from its anchor position.
    if (watched_ != car || progress > anchorProgress_ + kProgress || moved) {
        watched_ = car;
        anchorProgress_ = progress;
        anchorPosition_ = at;
        stuckTime = 0.0f;
    } else if (car->b_CarAccelerate) {  // only while the player tries to get somewhere, never when idle
        // Letting go of the throttle keeps the time gathered so far.
        stuckTime += runtime().time().deltaTime();
    }
    const bool stuck = stuckTime >= kStuckSeconds;
    if (stuck) t->text = hintText(*car, usesPad, usesTouch);
    if (shownObject.activeSelf() != stuck) shownObject.setActive(stuck);
}
