// CarController: bindings from the preference store, key-name lookup and the touch-button commands.
#include "ai/car_ai.h"
#include "input/input_bindings.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "vehicle/cam_follow.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_touch_inputs.h"
#include "vehicle/update_car_setting_in_ui.h"

// Bindings are chosen by playerNumber, so that must be set first, as must b_IsMine in a networked
// race: a car driven by another device returns here and keeps the bindings it had.
void CarController::UpdateCarInputs() {
    if (IsMultiplayer) {
        if (!b_IsMine) return;
        runtime().log().write("Is mine-->True");
        if (pr::GameObject* cam = runtime().find("P1_Cam"))
            if (auto* follow = cam->getComponent<Cam_Follow>()) follow->target = camTarget;
    }
    pr::Prefs& prefs = pr::prefsOf(runtime());
    using A = BindingAction;
    auto pad = [&](A action) { return prefs.getString(bindingKey(playerNumber, BindingDevice::Pad, action)); };
    // Pads store button or axis names used as they are. Desktop bindings store key names, which
    // become key codes, with None for a name that matches no key.
    auto key = [&](A action) {
        return FindTheKeyCodeUpdate(prefs.getString(bindingKey(playerNumber, BindingDevice::Desktop, action)));
    };
    Input_Left = pad(A::Left);
    Input_Right = pad(A::Right);
    Input_Accelerator = pad(A::Acceleration);
    Input_Break = pad(A::Break);
    Respawn = pad(A::Respawn);
    key_Left = key(A::Left);
    key_Right = key(A::Right);
    key_Up = key(A::Acceleration);
    key_Down = key(A::Break);
    key_Respawn = key(A::Respawn);
    key_Nos = key(A::Other);
    Input_Nos = pad(A::Other);
    b_SteeringAssist = steeringAssistEnabled(prefs);
    // The touch buttons drive player 1's car; in a two-player race player 2's set, below the same canvas,
    // drives player 2's. A computer car is never handed over: its AI steers through the touch flags.
    if (pr::GameObject* canvas = runtime().find("Canvas_MobileButtons")) {
        // The carAI link may still be empty when this runs, so the component is looked up on the
        // car itself.
        const CarAI* ai = carAI ? carAI.get() : getComponent<CarAI>();
        const bool computer = ai && ai->enabled();
        for (CarTouchInputs* t : canvas->getComponentsInChildren<CarTouchInputs>(true))
            if (t->playerNumber == playerNumber && (playerNumber == 1 || !computer))
                t->F_InitMobileButtons(gameObject());
    }
}

pr::KeyCode CarController::FindTheKeyCodeUpdate(const std::string& playerLoad) const {
    return pr::keyCodeFromName(playerLoad);
}

// Replaces the pad names alone; the key codes and the nitro binding stay as UpdateCarInputs left
// them.
void CarController::InitPlayerButton(const std::string& a, const std::string& b, const std::string& c,
                                     const std::string& d, const std::string& e) {
    Input_Left = a;
    Input_Right = b;
    Input_Accelerator = c;
    Input_Break = d;
    Respawn = e;
}

// The flags persist between steps until a button event changes them. Pressing the brake leaves
// b_btn_Acce alone, and stepCommands tests acceleration first, so with both set the car
// accelerates.
void CarController::Btn_AccelerationActivate() {
    b_btn_Acce = true;
    b_btn_Break = false;
}
void CarController::Btn_AccelerationDeactivate() {
    b_btn_Acce = false;
    b_btn_Break = false;
}
void CarController::Btn_BreakActivate() { b_btn_Break = true; }
void CarController::Btn_BreakDeactivate() {
    b_btn_Acce = false;
    b_btn_Break = false;
}
// The latest press wins, since each side clears the other. A release clears its own flag only, so
// a finger sliding from left to right does not lose the right turn when the left release arrives
// late.
void CarController::Btn_LeftActivate() {
    b_btn_Left = true;
    b_btn_Right = false;
}
void CarController::Btn_LeftDeactivate() { b_btn_Left = false; }
void CarController::Btn_RightActivate() {
    b_btn_Right = true;
    b_btn_Left = false;
}
void CarController::Btn_RightDeactivate() { b_btn_Right = false; }
// Only latches the request; the next unpaused physics step picks it up in ZNK_carV1 and clears it
// on acceptance.
void CarController::Btn_Respawn() {
    if (!raceIsFinished && !b_CountdownActivate && !b_CarIsRespawning) b_RespawnMobile = true;
}

void UpdateCarSettingInUI::updateAllCarInputsWhenExitInputMenu() {
    for (pr::GameObject* o : runtime().findAllWithTag("Car"))
        if (auto* car = o->getComponent<CarController>()) car->UpdateCarInputs();
}

bool steeringAssistEnabled(const pr::Prefs& prefs) {
    // A setting that was never stored counts as on; only a stored 0 turns it off.
    return !prefs.hasKey(keys::SteeringAssist) || prefs.getInt(keys::SteeringAssist) != 0;
}
