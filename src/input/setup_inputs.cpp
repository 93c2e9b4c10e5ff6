// SetupInputs: page start, display, device kinds, defaults, messages and the per-frame check. The
// captures are in setup_inputs_capture.cpp.
#include "input/setup_inputs.h"

#include "input/check_for_inputs.h"
#include "platform/prefs/prefs.h"
#include "vehicle/update_car_setting_in_ui.h"

namespace {

constexpr double kMessageSeconds = 2.0;
constexpr int kGamepadOnlyRows = 3;  // Validate, Back and Pause

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Looks at direct children only and stops at the first one named "txt"; the result is null when
// there is none or when it has no Text, so callers test it.
pr::Text* txtChild(pr::GameObject& o) {
    for (pr::Transform* c : o.transform().children())
        if (c->gameObject().name() == "txt") return c->gameObject().getComponent<pr::Text>();
    return nullptr;
}

}  // namespace

// ---- Start and display ----

void SetupInputs::onStart() {
    pr::GameObject* o = runtime().find("EventSystem");
    pr::EventSystem* es = o ? o->getComponent<pr::EventSystem>() : nullptr;
    // A missing event system is only logged: the bindings still load, while onFrame returns early
    // and navigation does nothing.
    if (!es) runtime().log().write("ZNK Creator : this scene needs an EventSystem (SetupInputs)");
    eventSystem = es;
    if (pr::prefsOf(runtime()).hasKey(kBindingsMarkerKey))
        LoadInputsValues();
    else
        DefaultInputsParameters();
    // Runs after the lists are filled, because the rows it shows copy their text from
    // ListOfInputs.
    resetDeviceKinds();
}

void SetupInputs::InitWhenButtonInputsIsPressed() {
    LoadInputsValues();
    resetDeviceKinds();
}

void SetupInputs::EnableDisabled_SetupInput(bool enabled) {
    b_Enabled = enabled;
    if (enabled) enabledFrame_ = runtime().time().frameCount();
}

void SetupInputs::resetDeviceKinds() {
    s_ControllerType = "Keyboard";
    s_ControllerTypeP2 = "Keyboard";
    for (const char* name : {"Btn_Choose_Controller_J1", "Btn_Choose_Controller_J2"})
        if (pr::GameObject* b = runtime().find(name))
            if (pr::Text* t = txtChild(*b)) t->text = "Keyboard";
    SwitchInputFromGamepadToDesktop(2);
}

// Fills the lists without touching the rows; the callers here follow with resetDeviceKinds, which
// puts the new values on screen.
void SetupInputs::LoadInputsValues() {
    const pr::Prefs& prefs = pr::prefsOf(runtime());
    for (int n = 1; n <= kBindingPlayers; ++n)
        for (int a = 0; a < kBindingActionCount; ++a) {
            _ListOfInputs& l = ListOfInputs[size_t(n - 1)];
            l.Desktop[size_t(a)] = readBinding(prefs, n, BindingDevice::Desktop, BindingAction(a));
            l.Gamepad[size_t(a)] = readBinding(prefs, n, BindingDevice::Pad, BindingAction(a));
        }
}

bool SetupInputs::isGamepad(int player) const {
    return (player == 1 ? s_ControllerType : s_ControllerTypeP2) == "Gamepad";
}

const std::vector<std::string>& SetupInputs::currentList(int player) const {
    const _ListOfInputs& l = ListOfInputs[size_t(player - 1)];
    return isGamepad(player) ? l.Gamepad : l.Desktop;
}

void SetupInputs::showRows(int player, bool gamepad) {
    if (player - 1 >= int(ListOfVisualizationObjects.size())) return;
    _ListOfVisualizationObjects& v = ListOfVisualizationObjects[size_t(player - 1)];
    const _ListOfInputs& l = ListOfInputs[size_t(player - 1)];
    const std::vector<std::string>& values = gamepad ? l.Gamepad : l.Desktop;
    for (size_t row = 0; row < v.InputNames.size() && row < values.size(); ++row)
        if (v.InputNames[row]) v.InputNames[row]->text = values[row];
    const int rows = int(v.Names.size());
    // The last three labels, buttons and shadows follow the device kind: with nine names, rows 6,
    // 7 and 8 are switched. With two names the loop starts at -1, which the check below skips.
    for (int row = rows - kGamepadOnlyRows; row < rows; ++row) {
        if (row < 0) continue;
        if (v.Names[size_t(row)]) v.Names[size_t(row)]->gameObject().setActive(gamepad);
        if (size_t(row) < v.Buttons.size() && v.Buttons[size_t(row)])
            v.Buttons[size_t(row)]->setActive(gamepad);
        if (size_t(row) < v.Shadow.size() && v.Shadow[size_t(row)]) v.Shadow[size_t(row)]->setActive(gamepad);
    }
}

void SetupInputs::SwitchInputFromGamepadToDesktop(int player) {
    // Here players count from 0 and 2 means both, while showRows counts from 1: an argument of 1
    // gives showRows(2, false).
    for (int p = 0; p < kBindingPlayers; ++p)
        if (player == 2 || player == p) showRows(p + 1, false);
}

void SetupInputs::SwitchInputFromKeyboardToGamepad(int player) {
    for (int p = 0; p < kBindingPlayers; ++p)
        if (player == 2 || player == p) showRows(p + 1, true);
}

void SetupInputs::refresh(int player) {
    showRows(player, isGamepad(player));
}

// ---- Device kinds and defaults ----

void SetupInputs::ControllerType(int PlayerNumber) {
    // A running capture owns the screen: a click here must not switch the column it captures for.
    if (b_WaitForInputs) return;
    if (PlayerNumber != 0 && PlayerNumber != 1) return;
    const size_t pads = pr::inputOf(runtime()).gamepads().size();
    // Player index 0 needs one connected pad and index 1 needs two; with fewer, the device kind
    // stays as it is.
    if (pads < size_t(PlayerNumber + 1)) return;
    std::string& kind = PlayerNumber == 0 ? s_ControllerType : s_ControllerTypeP2;
    kind = kind == "Keyboard" ? "Gamepad" : "Keyboard";
    if (kind == "Gamepad")
        SwitchInputFromKeyboardToGamepad(PlayerNumber);
    else
        SwitchInputFromGamepadToDesktop(PlayerNumber);
    if (pr::GameObject* b = runtime().find("Btn_Choose_Controller_J" + std::to_string(PlayerNumber + 1)))
        if (pr::Text* t = txtChild(*b)) t->text = kind;
}

// Takes the values from the set just written instead of reading the store again, then redraws each
// player's column for the device kind it currently shows.
void SetupInputs::copyIn(const BindingSet& written) {
    for (int n = 1; n <= kBindingPlayers; ++n)
        for (int a = 0; a < kBindingActionCount; ++a) {
            _ListOfInputs& l = ListOfInputs[size_t(n - 1)];
            l.Desktop[size_t(a)] = written.at(n, BindingDevice::Desktop, BindingAction(a));
            l.Gamepad[size_t(a)] = written.at(n, BindingDevice::Pad, BindingAction(a));
        }
    refresh(1);
    refresh(2);
}

void SetupInputs::DefaultInputsParameters() {
    if (b_WaitForInputs) return;  // as for the device kinds: not while a capture runs
    if (defaultInputsValues)
        InputsData();
    else
        InputsNoData();
}

void SetupInputs::InputsData() {
    if (!defaultInputsValues) return InputsNoData();
    // The leading :: picks the free function, which writes the keys and returns what it wrote;
    // without it the name would mean this method. The watcher is told afterwards, once the new
    // values have been written.
    copyIn(::InputsData(pr::prefsOf(runtime()), *defaultInputsValues, runtime().log()));
    if (pr::GameObject* o = runtime().find("Check_GamepadInputs"))
        if (auto* watcher = o->getComponent<CheckForInputs>()) watcher->updateInputs();
}

void SetupInputs::InputsNoData() {
    copyIn(::InputsNoData(pr::prefsOf(runtime()), runtime().log()));
    if (pr::GameObject* o = runtime().find("Check_GamepadInputs"))
        if (auto* watcher = o->getComponent<CheckForInputs>()) watcher->updateInputs();
}

// ---- Messages ----

void SetupInputs::NewTextInfo(pr::Text& text, const std::string& message) {
    // Stops the earlier routine first, or its pending clear would blank the new message: with
    // messages at 0 s and 1.5 s, the second would vanish at 2 s, after half a second.
    stopRoutine("IE_NewTextInfo");
    startRoutine("IE_NewTextInfo", IE_NewTextInfo(pr::Ref<pr::Text>(&text), message));
}

// The message is taken by value and the text as a Ref because the routine outlives the call that
// starts it. The Ref is tested again after the wait, since the text may be gone by then.
pr::Routine SetupInputs::IE_NewTextInfo(pr::Ref<pr::Text> text, std::string message) {
    if (text) text->text = message;
    co_await pr::waitSeconds(kMessageSeconds);
    if (text) text->text = "";
}

void SetupInputs::info(int player, const std::string& message) {
    if (player < 1 || player > int(ListOfVisualizationObjects.size())) return;
    if (pr::Text* t = ListOfVisualizationObjects[size_t(player - 1)].Info.get()) NewTextInfo(*t, message);
}

// ---- Leaving the page ----

void SetupInputs::StopSetupInputs() {
    if (b_WaitForInputs) {
        restoreRow();
        endCapture();
    }
    // This also stops a message's pending clear, which is why the message lines are emptied by
    // hand afterwards.
    stopAllRoutines();
    for (_ListOfVisualizationObjects& v : ListOfVisualizationObjects)
        if (v.Info) v.Info->text = "";
}

// ---- The per-frame check ----

void SetupInputs::navigation(bool on) {
    if (eventSystem) eventSystem->sendNavigationEvents = on;
}

pr::KeyCode SetupInputs::FindTheKeyCode() const {
    const pr::Input& in = pr::inputOf(runtime());
    if (!in.anyKey()) return pr::KeyCode::None;
    for (pr::KeyCode k : pr::allKeyCodes())
        if (in.getKey(k)) return k;
    return pr::KeyCode::None;
}

// Differs from FindTheKeyCode in taking only presses that began this frame; if several did, the
// first in allKeyCodes order is returned.
pr::KeyCode SetupInputs::FindTheKeyCodeUpdate() const {
    const pr::Input& in = pr::inputOf(runtime());
    if (!in.anyKeyDown()) return pr::KeyCode::None;
    for (pr::KeyCode k : pr::allKeyCodes())
        if (in.getKeyDown(k)) return k;
    return pr::KeyCode::None;
}

// Reads both players' Validate bindings from the store at each call, so a stored rebind counts at
// once. The result does not say whose binding matched, and a value that yields None is skipped.
pr::KeyCode SetupInputs::padValidateDown() const {
    const pr::Input& in = pr::inputOf(runtime());
    const pr::Prefs& prefs = pr::prefsOf(runtime());
    for (int n = 1; n <= kBindingPlayers; ++n) {
        const std::string name = readBinding(prefs, n, BindingDevice::Pad, BindingAction::Validate);
        const pr::KeyCode k = pr::keyCodeFromName(name);
        if (k != pr::KeyCode::None && in.getKeyDown(k)) return k;
    }
    return pr::KeyCode::None;
}

void SetupInputs::onFrame() {
    const pr::Input& in = pr::inputOf(runtime());
    if (!in.anyKeyDown() || !eventSystem) return;
    pr::GameObject* selected = eventSystem->currentSelectedGameObject();
    if (!selected) return;
    const pr::KeyCode down = FindTheKeyCodeUpdate();
    const std::string_view name = pr::keyCodeName(down);
    // Only a pad's Validate button confirms: the other pad buttons include the d-pad, which moves the
    // selection onto a row or a button in the same frame and must not start anything there.
    const bool padConfirm = padValidateDown() != pr::KeyCode::None;

    // The confirmation that opened the page is not a confirmation on its first row.
    const bool opening = runtime().time().frameCount() == enabledFrame_;
    if (b_Enabled && !opening && !b_WaitForInputs && selected->compareTag("btnRemapInput")) {
        for (int player = 1; player <= kBindingPlayers; ++player) {
            // Builds "J1" or "J2" and looks for it in the row's object name, so "Btn_Left_J2"
            // belongs to player 2.
            const char column[] = {'J', char('0' + player), '\0'};
            // The flag is tested again inside the loop because ChangeInput may have started a
            // capture for player 1 by the time player 2 is tried.
            if (b_WaitForInputs || !contains(selected->name(), column)) continue;
            const bool mouse = contains(name, "Mouse");
            // Return and mouse clicks start a capture for either device kind; a pad's Validate
            // counts only while the row's player is set to gamepad.
            const bool start = down == pr::KeyCode::Return || mouse || (isGamepad(player) && padConfirm);
            if (!start) continue;
            pr::Text* text = txtChild(*selected);
            if (!text) continue;
            s_currentButtonToModify = selected->name();
            ChangeInput(*text, player);
        }
        return;
    }
    if (!b_WaitForInputs && padConfirm && selected->compareTag("btnNavigationInputMenu"))
        actOnNavigationButton(*selected);
}

// Chooses the action by exact object name; another tagged button only has navigation switched off
// and on. onFrame calls this only when no capture runs, otherwise the last line would switch
// navigation back on in the middle of it.
void SetupInputs::actOnNavigationButton(pr::GameObject& selected) {
    navigation(false);
    if (selected.name() == "Btn_Choose_Controller_J1")
        ControllerType(0);
    else if (selected.name() == "Btn_Choose_Controller_J2")
        ControllerType(1);
    else if (selected.name() == "Btn_DefaultValue")
        DefaultInputsParameters();
    navigation(true);
}

// ---- The page's events ----

void SetupInputsPage::onEnable() {
    if (!setupInputs) return;
    // The bindings are reloaded before the page is marked open, so a capture cannot start on stale
    // rows.
    setupInputs->InitWhenButtonInputsIsPressed();
    setupInputs->EnableDisabled_SetupInput(true);
}

// A running capture is ended before the page is marked closed, and the cars are updated last, when
// no further binding can be captured.
void SetupInputsPage::onDisable() {
    if (!setupInputs) return;
    setupInputs->StopSetupInputs();
    setupInputs->EnableDisabled_SetupInput(false);
    if (auto* cars = setupInputs->getComponent<UpdateCarSettingInUI>())
        cars->updateAllCarInputsWhenExitInputMenu();
}
