// SetupInputs: starting a capture, the keyboard and gamepad captures, and how their results are stored.
#include <cmath>

#include "input/check_for_inputs.h"
#include "input/setup_inputs.h"
#include "platform/prefs/prefs.h"

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Action Left and player 1 give "Btn_Left_J1". The scene objects must carry exactly these names,
// or a capture on them finds no binding to store.
std::string rowName(int action, int player) {
    return "Btn_" + std::string(bindingActionName(BindingAction(action))) + "_J" + std::to_string(player);
}

/// The player (1 or 2) and action index of a row name; false for any other name.
bool rowOf(const std::string& name, int& player, int& action) {
    // Compares with each possible name instead of parsing the text. player and action stay
    // untouched when nothing matches.
    for (int n = 1; n <= kBindingPlayers; ++n)
        for (int a = 0; a < kBindingActionCount; ++a)
            if (name == rowName(a, n)) {
                player = n;
                action = a;
                return true;
            }
    return false;
}

// UpdatePlayerPrefsGamepadInputs refuses an axis for these four actions.
bool isButtonOnlyAction(int action) {
    const auto a = BindingAction(action);
    return a == BindingAction::Respawn || a == BindingAction::Validate || a == BindingAction::Back ||
           a == BindingAction::Pause;
}

void rereadWatcher(pr::Runtime& rt) {
    if (pr::GameObject* o = rt.find("Check_GamepadInputs"))
        if (auto* watcher = o->getComponent<CheckForInputs>()) watcher->updateInputs();
}

}  // namespace

// ---- Starting ----

void SetupInputs::ChangeInput(pr::Text& text, int PlayerNumber) {
    pr::Input& in = pr::inputOf(runtime());
    // Text, player and flag are set before the routine starts, because the routine reads them and
    // restoreRow needs m_Text.
    m_Text = &text;
    capturePlayer_ = PlayerNumber;
    // Otherwise the key or stick being captured would also move the selection.
    navigation(false);
    b_WaitForInputs = true;
    text.text = "press key";
    // No other row may still show "press key".
    pr::GameObject* selected = eventSystem ? eventSystem->currentSelectedGameObject() : nullptr;
    pr::Transform* parent = text.transform().parent();
    for (size_t p = 0; p < ListOfVisualizationObjects.size() && p < size_t(kBindingPlayers); ++p) {
        _ListOfVisualizationObjects& v = ListOfVisualizationObjects[p];
        // Follows each player's own device kind, so one column may be restored from keyboard
        // values and the other from gamepad values.
        const std::vector<std::string>& values = currentList(int(p) + 1);
        for (size_t row = 0; row < v.InputNames.size() && row < values.size(); ++row) {
            pr::GameObject* button = row < v.Buttons.size() ? v.Buttons[row].get() : nullptr;
            // The row being captured is recognised as the selected button or as the parent of the
            // text, and keeps its prompt.
            if (button && (button == selected || (parent && &parent->gameObject() == button))) continue;
            if (v.InputNames[row] && v.InputNames[row].get() != &text) v.InputNames[row]->text = values[row];
        }
    }
    // UpdatePlayerPrefsGamepadInputs compares these labels with fresh ones to tell whose pad was
    // used.
    l_gamepadNames = gamepadLabels(in);
    // What is held now (the confirming button or click, a trigger resting at its end) counts only once it
    // has been let go.
    for (int j = 0; j < pr::kNamedAxisPads; ++j)
        for (int a = 1; a <= pr::kGamepadAxes; ++a)
            axisBlocked_[size_t(j)][size_t(a - 1)] =
                std::fabs(in.getAxisRaw(pr::gamepadAxisName(j + 1, a))) == 1.0f;
    // Indexed by the numeric key code. Only the gamepad capture reads these flags; the keyboard
    // capture waits for a key that goes down.
    for (pr::KeyCode k : pr::allKeyCodes())
        keyBlocked_[size_t(k)] = in.getKey(k);
    // The key that started the capture is not captured.
    in.resetInputAxes();
    // The player's chosen kind decides, not the device that confirmed: a gamepad player who clicks
    // the row with the mouse still gets the gamepad capture.
    if (isGamepad(PlayerNumber))
        startRoutine("New_Input_Gamepad", New_Input_Gamepad());
    else
        startRoutine("New_Input_Keyboard", New_Input_Keyboard());
}

// Puts back the value ListOfInputs holds for the row in its player's current kind. Does nothing
// when the text is gone or the name is not a row.
void SetupInputs::restoreRow() {
    int player = 0, action = 0;
    if (!m_Text || !rowOf(s_currentButtonToModify, player, action)) return;
    m_Text->text = currentList(player)[size_t(action)];
}

// Does not stop the routine itself; StopSetupInputs does that right afterwards.
void SetupInputs::endCapture() {
    b_WaitForInputs = false;
    navigation(true);
}

// ---- The keyboard capture ----

pr::Routine SetupInputs::New_Input_Keyboard() {
    // A key held since earlier does not end the wait, as anyKeyDown reports only new presses. The
    // first test comes before any wait, so it relies on ChangeInput having reset the input.
    while (!pr::inputOf(runtime()).anyKeyDown())
        co_await pr::nextFrame();
    b_WaitForInputs = false;
    // The key that went down ends the wait (the first held key could be an older one still held).
    pr::KeyCode k = FindTheKeyCodeUpdate();
    if (k == pr::KeyCode::None) k = FindTheKeyCode();
    const std::string name(pr::keyCodeName(k));
    const int player = capturePlayer_;
    bool used = false;
    // Looks through both players' keyboard lists, the row's own key included: a key of player 2 is
    // refused for player 1, and so is pressing the row's present key again.
    for (const _ListOfInputs& l : ListOfInputs)
        for (const std::string& v : l.Desktop)
            used = used || v == name;
    if (used) {
        restoreRow();
        info(player, "Key is already used");
    } else if (contains(name, "Button")) {
        restoreRow();
        info(player, "Joystick button is not allowed");
    } else if (contains(name, "Mouse")) {
        restoreRow();
        info(player, "Mouse button is not allowed");
    } else if (k == pr::KeyCode::Escape) {
        restoreRow();
        info(player, "Input canceled");
    } else if (k == pr::KeyCode::P || k == pr::KeyCode::F11 || k == pr::KeyCode::F12) {
        // Pause, fullscreen and screenshot keys work in every race: a car bound to one would pause
        // the race (or switch the window) each time it steers.
        restoreRow();
        info(player, "Key is kept for the game");
    } else {
        if (m_Text) m_Text->text = name;
        UpdatePlayerPrefsKeyboardInputs(name);
    }
    // Stored or refused, the first key ends the capture; after a refusal the player has to confirm
    // the row again.
    navigation(true);
}

// Store and memory are written together so that they stay equal. A name that matches no row stores
// nothing.
void SetupInputs::UpdatePlayerPrefsKeyboardInputs(const std::string& value) {
    pr::Prefs& prefs = pr::prefsOf(runtime());
    for (int n = 1; n <= kBindingPlayers; ++n)
        for (int a = 0; a < kBindingActionCount; ++a)
            if (s_currentButtonToModify == rowName(a, n)) {
                prefs.setString(bindingKey(n, BindingDevice::Desktop, BindingAction(a)), value);
                ListOfInputs[size_t(n - 1)].Desktop[size_t(a)] = value;
            }
}

// ---- The gamepad capture ----

pr::Routine SetupInputs::New_Input_Gamepad() {
    l_gamepadNames = gamepadLabels(pr::inputOf(runtime()));
    co_await pr::nextFrame();
    while (b_WaitForInputs) {
        const pr::Input& in = pr::inputOf(runtime());
        // Escape ends the capture whether or not a gamepad is connected. (Held or gone down: a quick tap
        // can begin and end between two frames.)
        if (in.getKey(pr::KeyCode::Escape) || in.getKeyDown(pr::KeyCode::Escape)) {
            b_WaitForInputs = false;
            restoreRow();
            info(capturePlayer_, "Input canceled");
            break;
        }
        const size_t pads = in.gamepads().size();
        // The flag is tested in each loop, so the first hit ends them all and one capture stores
        // one input. Pads go in order of position, and within a pad axes come before buttons.
        for (size_t j = 0; j < pads && b_WaitForInputs; ++j) {
            // axisBlocked_ has entries for this many pads only; pads beyond it are checked for
            // buttons alone.
            if (j < size_t(pr::kNamedAxisPads))
                for (int a = 1; a <= pr::kGamepadAxes && b_WaitForInputs; ++a) {
                    const std::string axis = pr::gamepadAxisName(int(j) + 1, a);
                    // Only exact full scale counts: 0.98 is ignored, while 1 and -1 are both
                    // taken. The sign is not kept, since just the axis name is stored.
                    const bool full = std::fabs(in.getAxisRaw(axis)) == 1.0f;
                    bool& blocked = axisBlocked_[j][size_t(a - 1)];
                    // A trigger resting at -1 starts blocked. The frame it reads 0.4 clears the
                    // block but is itself skipped, and the next reading of 1 or -1 is captured.
                    if (blocked) {
                        blocked = full;
                        continue;
                    }
                    if (full) {
                        // Cleared before the value is judged, so a refused axis ends the capture
                        // as well.
                        b_WaitForInputs = false;
                        UpdatePlayerPrefsGamepadInputs(axis, int(j));
                    }
                }
            for (int b = 0; b < pr::kGamepadButtons && b_WaitForInputs; ++b) {
                const pr::KeyCode k = pr::joystickButton(int(j) + 1, b);
                const bool held = in.getKey(k);
                if (keyBlocked_[size_t(k)]) {
                    keyBlocked_[size_t(k)] = held;
                    continue;
                }
                if (held || in.getKeyDown(k)) {
                    b_WaitForInputs = false;
                    // Names count pads from 1 and positions count from 0: j = 1 gives a button
                    // name of joystick 2 and gamepadNumber 1.
                    UpdatePlayerPrefsGamepadInputs(pr::gamepadButtonName(int(j) + 1, b), int(j));
                }
            }
        }
        if (b_WaitForInputs)
            for (int m = 0; m <= 6; ++m)
                if (in.getKeyDown(pr::mouseButton(m))) {
                    // The flag stays set, so a mouse click shows the message but the capture goes
                    // on waiting for the pad.
                    restoreRow();
                    info(capturePlayer_, "Mouse button is not allowed");
                    break;
                }
        if (b_WaitForInputs) co_await pr::nextFrame();
    }
    // Reached after Escape or a captured input. StopSetupInputs cuts the routine off before this
    // point and calls endCapture instead.
    navigation(true);
}

void SetupInputs::UpdatePlayerPrefsGamepadInputs(const std::string& value, int gamepadNumber) {
    pr::Prefs& prefs = pr::prefsOf(runtime());
    const std::vector<std::string> now = gamepadLabels(pr::inputOf(runtime()));
    const bool axis = contains(value, "Axis");
    bool matched = false;
    // Runs over connected pads only, so with one pad a row of player 2 matches nothing.
    for (size_t p = 0; p < now.size() && p < size_t(kBindingPlayers); ++p) {
        const int n = int(p) + 1;
        // Player 1 owns position 0 and player 2 position 1. The label from the start of the
        // capture must equal the present label of the pad that was used; labels contain the
        // position, so two pads with the same name still differ.
        const bool ownPad = p < l_gamepadNames.size() && size_t(gamepadNumber) < now.size() &&
                            l_gamepadNames[p] == now[size_t(gamepadNumber)];
        for (int a = 0; a < kBindingActionCount; ++a) {
            if (s_currentButtonToModify != rowName(a, n) || !ownPad) continue;
            // Set even when the axis is refused below, so that the wrong-pad message does not
            // replace that one.
            matched = true;
            const auto action = BindingAction(a);
            if (isButtonOnlyAction(a) && axis) {
                info(n, "You need to use a Joystick button");
                if (m_Text) m_Text->text = prefs.getString(bindingKey(n, BindingDevice::Pad, action));
                continue;
            }
            _ListOfInputs& l = ListOfInputs[p];
            prefs.setString(bindingKey(n, BindingDevice::Pad, action), value);
            l.Gamepad[size_t(a)] = value;
            if (m_Text) m_Text->text = value;
            // One axis steers both ways, so capturing it on the Left row also writes it to Right,
            // and the reverse. A button binds its own direction only.
            if (axis && (action == BindingAction::Left || action == BindingAction::Right)) {
                const auto other = action == BindingAction::Left ? BindingAction::Right : BindingAction::Left;
                prefs.setString(bindingKey(n, BindingDevice::Pad, other), value);
                l.Gamepad[size_t(other)] = value;
                // m_Text covers just the captured row, so the column is redrawn to show the other
                // direction too.
                refresh(n);
            }
        }
    }
    // The input came from a pad that is not the row's own: moving pad 1 on a row of player 2 asks
    // for Joystick 2.
    if (!matched) {
        int player = 0, action = 0;
        restoreRow();
        if (rowOf(s_currentButtonToModify, player, action))
            info(player, "You need to use Joystick " + std::to_string(player));
    }
    rereadWatcher(runtime());
}
