#pragma once
// The touch controls of a race:
//   InitMobileInputs      on "Canvas_MobileButtons" (player 1) and on each further player's set of buttons:
//                         the car the buttons drive, handed over by that car when it reads its bindings.
//   MobileButtons         one on-screen control; its pointer-down and pointer-up entries drive the car.
//   MobileButtonsDisplay  on "Canvas_MobileButtons": shows the players' sets when a finger touches the
//                         screen, hides them again once a key or a gamepad is used.
// Every finger is its own pointer, so several buttons can be held at once; a finger's release goes to
// the button it went down on, wherever it is lifted, so a finger stays with its button (and its
// player's half of the screen) until it is lifted.

#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_touch_inputs.h"

/// The touch canvas of a player: remembers the car it drives (see the file comment).
class InitMobileInputs : public CarTouchInputs {
  public:
    /// The car the buttons drive; empty until that car has read its bindings.
    pr::Ref<CarController> carController;

    /// No banner covers the touch controls: hides it when the ads controller exists.
    void onStart() override;
    /// Remembers the car's CarController.
    void F_InitMobileButtons(pr::GameObject& car) override;
};

/// One touch control: forwards presses and releases to the car of its canvas.
class MobileButtons : public pr::Component {
  public:
    /// The canvas whose car this button drives (set in the scene).
    pr::Ref<InitMobileInputs> grpInputs;
    /// The car, taken from grpInputs on first use.
    pr::Ref<CarController> carController;
    /// What the button does; several may be set. Applied in this order.
    bool btn_Left = false;
    bool btn_Right = false;
    bool btn_Accelerate = false;
    bool btn_Break = false;
    bool btn_Respawn = false;
    bool btn_NOS = false;

    /// Adds a pointer-down and a pointer-up entry to the button's EventTrigger (added when missing).
    void onStart() override;
    /// A button hidden while held lets go, so no command stays on with no finger on it.
    void onDisable() override;

    /// Pointer down: Left, Right, Accelerate and Break activate, Respawn asks for a respawn, NOS starts
    /// the nitro with this button. Before any car is assigned it does nothing.
    void OnPointerDown();
    /// Pointer up: Left, Right, Accelerate and Break deactivate; Respawn and NOS do nothing.
    void OnPointerUp();

  private:
    CarController* car();
    int held_ = 0;  // fingers down on this button
};

/// Shows the touch controls on touch and hides them on keys and pads (see the file comment).
class MobileButtonsDisplay : public pr::Component {
  public:
    /// One set of buttons per player, in player order; only the sets of the race's players show.
    std::vector<pr::Ref<pr::GameObject>> sets;
    /// Players in the race ("HowManyPlayers", read before the first frame; 1 when absent).
    int players = 1;
    /// The sets are shown.
    bool shown = false;
    /// Stick and trigger travel that counts as using a gamepad.
    float padDeadZone = 0.5f;

    void onStart() override;
    void onFrame() override;
    /// Shows or hides the sets.
    void Show(bool on);
};
