#pragma once
// SetupInputs: the controls page of the main menu, where each of the two local players picks keyboard
// or gamepad and rebinds the nine actions for that device kind.
//
// A rebind is a capture: the player selects a row ("Btn_" + action + "_J" + player, tagged
// "btnRemapInput", its binding text in the child "txt") and confirms (Return, a mouse click, or for a
// gamepad player the pad's Validate button); the row shows "press key" and the next suitable input
// becomes the binding, stored at once. Unsuitable inputs are refused with a two-second message in the
// player's line. While a capture runs, UI navigation is off. Escape always ends a capture, and leaving
// the page (StopSetupInputs) ends it and switches navigation back on.
//
// A gamepad capture takes a full-scale axis or a button of a connected gamepad. An axis already at full
// deflection, or a button already held, when the capture starts counts only once it has been let go
// and comes back, so a trigger resting at its end or the button that started the capture never steals
// the binding.
//
// Sections of the implementation: setup_inputs.cpp (page start, display, device kinds, defaults,
// messages, the per-frame check); setup_inputs_capture.cpp (the captures and how their results are
// stored).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "input/default_inputs_values.h"
#include "input/input_bindings.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

/// One player's bindings as the screen holds them: nine values per device kind, in action-index order.
struct _ListOfInputs {
    std::vector<std::string> Desktop = std::vector<std::string>(kBindingActionCount);
    std::vector<std::string> Gamepad = std::vector<std::string>(kBindingActionCount);
};

/// One player's column: per row (action index) its label, button, decoration and binding text; the
/// player's message line.
struct _ListOfVisualizationObjects {
    std::vector<pr::Ref<pr::Text>> Names;
    std::vector<pr::Ref<pr::GameObject>> Buttons;
    std::vector<pr::Ref<pr::GameObject>> Shadow;
    std::vector<pr::Ref<pr::Text>> InputNames;
    pr::Ref<pr::Text> Info;
};

/// The remapping screen (see the file comment).
class SetupInputs : public pr::Component {
  public:
    /// The page is open; a capture can start only then.
    bool b_Enabled = false;
    /// The binding text of the row being captured.
    pr::Ref<pr::Text> m_Text;
    /// A capture is running.
    bool b_WaitForInputs = false;
    /// Found on "EventSystem" before the first frame.
    pr::Ref<pr::EventSystem> eventSystem;
    /// Labels of the connected gamepads ("name : position"), rebuilt when a capture starts.
    std::vector<std::string> l_gamepadNames;
    /// The device kind shown and captured for player 1 and player 2: "Keyboard" or "Gamepad".
    std::string s_ControllerType = "Keyboard";
    std::string s_ControllerTypeP2 = "Keyboard";
    /// The scene-object name of the row being captured (e.g. "Btn_Left_J1").
    std::string s_currentButtonToModify;
    /// The stored bindings: entry 0 player 1, entry 1 player 2.
    std::vector<_ListOfInputs> ListOfInputs = std::vector<_ListOfInputs>(kBindingPlayers);
    /// The players' columns, same order.
    std::vector<_ListOfVisualizationObjects> ListOfVisualizationObjects;
    /// The designers' defaults; when empty the built-in table is used.
    std::shared_ptr<const DefaultInputsValues> defaultInputsValues;

    // ---- Engine callbacks ----
    /// Finds the event system; loads the stored bindings (the defaults on a fresh store); keyboard for both.
    void onStart() override;
    /// Starts a capture on a confirmed row; acts on the device-kind and default buttons from a gamepad.
    void onFrame() override;

    // ---- Called by the page ----
    /// The page opened: reload the bindings, keyboard for both players.
    void InitWhenButtonInputsIsPressed();
    /// The page is shown (true) or hidden (false).
    void EnableDisabled_SetupInput(bool enabled);
    /// Toggles the device kind of player 1 (0; needs a connected gamepad) or 2 (1; needs two). Does
    /// nothing while a capture runs.
    void ControllerType(int PlayerNumber);
    /// Rewrites every binding of both players from the defaults. Does nothing while a capture runs.
    void DefaultInputsParameters();
    /// Leaving the page: ends a running capture (navigation back on, the row shows its binding), stops
    /// every routine of the screen and empties both message lines.
    void StopSetupInputs();

    // ---- The screen's own operations ----
    /// Starts a capture for player 1 or 2 on the row whose binding text is `text`.
    void ChangeInput(pr::Text& text, int PlayerNumber);
    /// The first key code (ascending order) that is held; None when none.
    pr::KeyCode FindTheKeyCode() const;
    /// The first key code (ascending order) that went down this frame; None when none.
    pr::KeyCode FindTheKeyCodeUpdate() const;
    /// Stores a keyboard value for the row being captured.
    void UpdatePlayerPrefsKeyboardInputs(const std::string& value);
    /// Stores a gamepad value from the gamepad at position `gamepadNumber` for the row being captured,
    /// when that is the row's player's own gamepad and the value suits the action.
    void UpdatePlayerPrefsGamepadInputs(const std::string& value, int gamepadNumber);
    /// Shows keyboard bindings (last three rows hidden) for player 0 or 1, or both (2).
    void SwitchInputFromGamepadToDesktop(int player);
    /// Shows gamepad bindings (all rows) for player 0 or 1, or both (2).
    void SwitchInputFromKeyboardToGamepad(int player);
    /// Reads the 36 stored bindings into ListOfInputs.
    void LoadInputsValues();
    /// Writes the defaults from the asset and copies them into ListOfInputs.
    void InputsData();
    /// Writes the built-in defaults and copies them into ListOfInputs.
    void InputsNoData();
    /// Shows `message` in `text` for two seconds; a newer message replaces any pending one.
    void NewTextInfo(pr::Text& text, const std::string& message);

    // ---- Timed sequences ----
    pr::Routine New_Input_Keyboard();
    pr::Routine New_Input_Gamepad();
    pr::Routine IE_NewTextInfo(pr::Ref<pr::Text> text, std::string message);

    /// The player (1 or 2) of the capture running or last run.
    int capturePlayer() const { return capturePlayer_; }

  private:
    void resetDeviceKinds();
    void refresh(int player);
    void showRows(int player, bool gamepad);
    void copyIn(const BindingSet& written);
    void restoreRow();
    void endCapture();
    void info(int player, const std::string& message);
    void navigation(bool on);
    void actOnNavigationButton(pr::GameObject& selected);
    pr::KeyCode padValidateDown() const;
    bool isGamepad(int player) const;
    const std::vector<std::string>& currentList(int player) const;

    int capturePlayer_ = 1;
    uint64_t enabledFrame_ = 0;  // the frame the page opened in
    // What was held when the capture started: axes at full deflection (pads 1 and 2) and key codes.
    std::array<std::array<bool, pr::kGamepadAxes>, pr::kNamedAxisPads> axisBlocked_{};
    std::vector<bool> keyBlocked_ = std::vector<bool>(pr::kKeyCodeLimit);
};

/// The page's events for the screen: on show, the screen opens (InitWhenButtonInputsIsPressed,
/// EnableDisabled_SetupInput(true)); on hide, it stops, closes and every car reloads its bindings.
class SetupInputsPage : public pr::Component {
  public:
    pr::Ref<SetupInputs> setupInputs;
    void onEnable() override;
    void onDisable() override;
};
