#pragma once
// CheckForInputs: the menu and pause watcher of race scenes and menus. A connected gamepad's Validate
// binding presses the selected (untagged) menu button; the keyboard key P or a player's pad Pause
// binding opens the pause page (online: the online pause page, without pausing).

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

/// The menu and pause watcher (see the file comment).
class CheckForInputs : public pr::Component {
  public:
    /// Found on "EventSystem" before the first frame.
    pr::Ref<pr::EventSystem> eventSystem;
    /// Labels of the connected gamepads ("name : position"), rebuilt before each validate press.
    std::vector<std::string> l_gamepadNames;
    /// "PP_1_Pad_Validate", "PP_2_Pad_Validate", "PP_1_Pad_Pause", "PP_2_Pad_Pause" as last read.
    std::string inputValidateJoystick1, inputValidateJoystick2;
    std::string inputPauseJoystick1, inputPauseJoystick2;
    /// The results board and the save-your-score panel; with both set, the pause page opens only while
    /// both are hidden; with exactly one set, never.
    pr::Ref<pr::GameObject> obj_Result;
    pr::Ref<pr::GameObject> obj_SaveYourScore;

    /// Finds the event system and reads the bindings.
    void onStart() override;
    /// Validate first, then pause (see the file comment).
    void onFrame() override;

    /// Re-reads the four pad bindings.
    void updateInputs();
    /// Opens the pause page: page 0 and the pause broadcast, or page 15 in an online race (no pause).
    /// Nothing happens while the pause page is already shown, so a second press cannot resume the race
    /// behind the page.
    void F_OpenMenu();
    /// The key code that went down this frame whose name is player 1's, else player 2's Validate binding
    /// (ascending key-code order); None if none.
    pr::KeyCode FindTheKeyCodeUpdate() const;
    /// The same for player 1's Pause, player 2's Pause or "P".
    pr::KeyCode FindThePauseKeyCodeUpdate() const;

  private:
    bool validate(pr::GameObject& selected);
    void pressWithPad(pr::GameObject& selected);
    void selectWithSubmit(const char* name);
};

/// Labels of the connected gamepads: name + " : " + position (0-based) in the list of connected pads.
std::vector<std::string> gamepadLabels(const pr::Input& input);
