/*
 * Turns touches on on-screen buttons into car commands and decides when those buttons are visible.
 * The car reaches the buttons through a shared holder: F_InitMobileButtons stores it there and
 * each button fetches it on demand, so a press before that hand-over only counts the finger. The
 * count lets a button that is disabled while held release its commands. Separately, the display
 * shows the sets when a finger goes down and hides them on key, pad-button or stick input.
 */
#include "input/mobile_buttons.h"

#include <cmath>

#include "ads/ads_controller.h"
#include "persistence/keys.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

// ---- InitMobileInputs ----

void InitMobileInputs::onStart() {
    if (AdsController* ads = AdsController::instance(runtime())) ads->HideBanner();
}

void InitMobileInputs::F_InitMobileButtons(pr::GameObject& car) {
    auto* c = car.getComponent<CarController>();
    if (!c) return;
    carController = c;
    // The car's nitro button is known before its first touch, so a nitro started from a key or a pad
    // empties and refills this set's button as a touch would.
    if (!c->NOS_Btn)
        for (MobileButtons* b : gameObject().getComponentsInChildren<MobileButtons>(true))
            if (b->btn_NOS && b->grpInputs.get() == this) {
                c->NOS_Btn = &b->gameObject();
                break;
            }
}

// ---- MobileButtons ----

void MobileButtons::onStart() {
    auto* trigger = getComponent<pr::EventTrigger>();
    if (!trigger) trigger = &gameObject().addComponent<pr::EventTrigger>();
    pr::Ref<MobileButtons> self(this);
    trigger->add(pr::UiEventType::PointerDown, std::function<void()>([self] {
                     if (self) self->OnPointerDown();
                 }));
    trigger->add(pr::UiEventType::PointerUp, std::function<void()>([self] {
                     if (self) self->OnPointerUp();
                 }));
}

void MobileButtons::onDisable() {
    while (held_ > 0)
        OnPointerUp();
}

CarController* MobileButtons::car() {
    // Looked up only while the button's own ref is empty, so the button may start before the car
    // is handed over.
    if (!carController && grpInputs) carController = grpInputs->carController;
    return carController.get();
}

void MobileButtons::OnPointerDown() {
    ++held_;
    CarController* c = car();
    if (!c) return;
    if (btn_Left) c->Btn_LeftActivate();
    if (btn_Right) c->Btn_RightActivate();
    if (btn_Accelerate) c->Btn_AccelerationActivate();
    if (btn_Break) c->Btn_BreakActivate();
    if (btn_Respawn) c->Btn_Respawn();
    if (btn_NOS) c->Btn_NosActivate(&gameObject());
}

void MobileButtons::OnPointerUp() {
    // Counts down before the missing-car return, otherwise onDisable would loop forever on a held
    // button without a car. The guard keeps the count at zero when a finger lifts after onDisable
    // has released it.
    if (held_ > 0) --held_;
    CarController* c = car();
    if (!c) return;
    if (btn_Left) c->Btn_LeftDeactivate();
    if (btn_Right) c->Btn_RightDeactivate();
    if (btn_Accelerate) c->Btn_AccelerationDeactivate();
    if (btn_Break) c->Btn_BreakDeactivate();
}

// ---- MobileButtonsDisplay ----

namespace {

bool isMouseButton(pr::KeyCode k) {
    return k >= pr::KeyCode::Mouse0 && k <= pr::mouseButton(6);
}

/// A keyboard key or a gamepad button went down this frame (mouse buttons do not count).
bool keyOrPadButtonDown(const pr::Input& in) {
    if (!in.anyKeyDown()) return false;
    for (pr::KeyCode k : pr::allKeyCodes())
        if (in.getKeyDown(k) && !isMouseButton(k)) return true;
    return false;
}

// Axes are numbered from 1, and the absolute value makes both directions count: with a dead zone
// of 0.5, -0.6 is movement and 0.4 is not.
bool padMoved(const pr::Input& in, float deadZone) {
    for (const pr::GamepadInfo& pad : in.gamepads())
        for (int a = 1; a <= pr::kGamepadAxes; ++a)
            if (std::fabs(in.padAxis(pad.number, a)) >= deadZone) return true;
    return false;
}

}  // namespace

void MobileButtonsDisplay::onStart() {
    const int stored = pr::prefsOf(runtime()).getInt(keys::HowManyPlayers);
    players = stored == 2 ? 2 : 1;
    Show(shown);
}

void MobileButtonsDisplay::onFrame() {
    const pr::Input& in = pr::inputOf(runtime());
    bool touched = false;
    for (const pr::Pointer& p : in.pointers())
        touched = touched || (p.id != pr::kMousePointer && p.down);
    if (touched) {
        if (!shown) Show(true);
    } else if (shown && (keyOrPadButtonDown(in) || padMoved(in, padDeadZone))) {
        Show(false);
    }
}

void MobileButtonsDisplay::Show(bool on) {
    shown = on;
    // Sets past the player count are switched off even when showing: with one player and two sets,
    // index 0 shows and index 1 hides.
    for (size_t i = 0; i < sets.size(); ++i)
        if (sets[i]) sets[i]->setActive(on && int(i) < players);
}
