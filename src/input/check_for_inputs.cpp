/*
 * Turns key and pad presses into button clicks and pause requests. On a frame with a new press,
 * onFrame first offers it to the selected object as a Validate press, and only if that declines
 * does it test for pause and call F_OpenMenu. Button names come from the stored bindings, cached
 * by updateInputs at the start and again whenever F_OpenMenu runs. The event system found at the
 * start supplies the selection and may be absent.
 */
#include "input/check_for_inputs.h"

#include "audio/audio_manager.h"
#include "frontend/menu_manager.h"
#include "input/input_bindings.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "race/pause_manager.h"

namespace {

constexpr int kPausePage = 0;
constexpr int kOnlinePausePage = 15;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

/// The first key code (ascending order) that went down this frame and whose name is one of `names`,
/// tested in turn for each key code; None if none. Empty names never match.
pr::KeyCode firstDownNamed(const pr::Input& in, std::initializer_list<std::string_view> names) {
    // Skips the walk over all key codes on frames without a new press.
    if (!in.anyKeyDown()) return pr::KeyCode::None;
    for (pr::KeyCode k : pr::allKeyCodes()) {
        if (!in.getKeyDown(k)) continue;
        const std::string_view name = pr::keyCodeName(k);
        for (std::string_view n : names)
            if (!n.empty() && n == name) return k;
    }
    return pr::KeyCode::None;
}

}  // namespace

std::vector<std::string> gamepadLabels(const pr::Input& input) {
    std::vector<std::string> out;
    const auto& pads = input.gamepads();
    for (size_t i = 0; i < pads.size(); ++i)
        out.push_back(pads[i].name + " : " + std::to_string(i));
    return out;
}

void CheckForInputs::onStart() {
    pr::GameObject* o = runtime().find("EventSystem");
    pr::EventSystem* es = o ? o->getComponent<pr::EventSystem>() : nullptr;
    // A missing event system is only logged: onFrame then sees nothing as selected, so pause can
    // still work but pad presses click nothing.
    if (!es) runtime().log().write("ZNK Creator : this scene needs an EventSystem (CheckForInputs)");
    eventSystem = es;
    updateInputs();
}

void CheckForInputs::updateInputs() {
    // The names are copied into fields, so a binding changed in the store has no effect until this
    // runs again.
    const pr::Prefs& prefs = pr::prefsOf(runtime());
    inputValidateJoystick1 = readBinding(prefs, 1, BindingDevice::Pad, BindingAction::Validate);
    inputValidateJoystick2 = readBinding(prefs, 2, BindingDevice::Pad, BindingAction::Validate);
    inputPauseJoystick1 = readBinding(prefs, 1, BindingDevice::Pad, BindingAction::Pause);
    inputPauseJoystick2 = readBinding(prefs, 2, BindingDevice::Pad, BindingAction::Pause);
}

pr::KeyCode CheckForInputs::FindTheKeyCodeUpdate() const {
    return firstDownNamed(pr::inputOf(runtime()), {inputValidateJoystick1, inputValidateJoystick2});
}

pr::KeyCode CheckForInputs::FindThePauseKeyCodeUpdate() const {
    // "P" is accepted alongside both players' pad bindings. If several match in one frame, the
    // lowest key code is returned.
    return firstDownNamed(pr::inputOf(runtime()), {inputPauseJoystick1, inputPauseJoystick2, "P"});
}

void CheckForInputs::onFrame() {
    const pr::Input& in = pr::inputOf(runtime());
    if (!in.anyKeyDown()) return;
    pr::GameObject* selected = eventSystem ? eventSystem->currentSelectedGameObject() : nullptr;
    // A press that validate handles ends the frame's work, so one button bound to both actions
    // can't click and pause together.
    if (selected && validate(*selected)) return;

    const pr::KeyCode pause = FindThePauseKeyCodeUpdate();
    if (pause == pr::KeyCode::None) return;
    const bool keyP = pause == pr::KeyCode::P;
    const bool padButton = contains(pr::keyCodeName(pause), "Button");
    const bool nothingSelected = selected == nullptr;
    const bool pauseButtonSelected = selected && selected->compareTag("btn_Pause");
    // Pause needs nothing selected, or an object tagged "btn_Pause", so P does nothing while an
    // ordinary button is selected. A binding whose key is neither P nor named with "Button" is
    // found above but rejected here.
    if (!((nothingSelected || pauseButtonSelected) && (keyP || padButton))) return;

    // The menu opens when neither result object is assigned, or when both are and both are
    // inactive. With just one assigned, or either one active, the press is ignored.
    const bool result = bool(obj_Result), save = bool(obj_SaveYourScore);
    if (!result && !save)
        F_OpenMenu();
    else if (result && save && !obj_Result->activeSelf() && !obj_SaveYourScore->activeSelf())
        F_OpenMenu();
}

bool CheckForInputs::validate(pr::GameObject& selected) {
    // Objects with any other tag are declined, which lets a selected "btn_Pause" reach the pause
    // check.
    if (!selected.compareTag("Untagged")) return false;
    const std::string_view name = pr::keyCodeName(FindTheKeyCodeUpdate());
    if (!contains(name, "Button")) return false;
    l_gamepadNames = gamepadLabels(pr::inputOf(runtime()));
    // The labels supply the number of connected pads. List positions start at 0 but the button
    // names count pads from 1, hence i + 1.
    for (size_t i = 0; i < l_gamepadNames.size(); ++i)
        for (int b = 0; b < pr::kGamepadButtons; ++b)
            if (pr::gamepadButtonName(int(i) + 1, b) == name) {
                pressWithPad(selected);
                return true;
            }
    return true;  // a Validate binding of a pad that is not connected: nothing, and no pause check
}

void CheckForInputs::pressWithPad(pr::GameObject& selected) {
    pr::Ref<pr::GameObject> keep(&selected);
    // Navigation events are off for the duration of the press, so the event system doesn't send
    // its own while the click is handled. They are set to true afterwards, whatever the earlier
    // value.
    if (eventSystem) eventSystem->sendNavigationEvents = false;
    // The "Mute" object is toggled through its sound component and its Button isn't clicked, even
    // if that component is missing.
    if (selected.name() == "Mute") {
        if (auto* sound = selected.getComponent<ToggleSoundManager>()) sound->GamePadMuteUnMuteSound();
    } else if (auto* b = selected.getComponent<pr::Button>()) {
        // A pad press does what a click does: a button that is not interactable stays unpressed.
        b->click();
    }
    if (eventSystem) eventSystem->sendNavigationEvents = true;
}

void CheckForInputs::selectWithSubmit(const char* name) {
    pr::GameObject* o = runtime().find(name);
    if (!o || !eventSystem) return;
    // Selecting the object gives pad and keyboard navigation a starting point on the page just
    // opened.
    eventSystem->setSelectedGameObject(o);
    if (auto* module = eventSystem->getComponent<pr::StandaloneInputModule>())
        module->submitButton = "Submit";
}

void CheckForInputs::F_OpenMenu() {
    updateInputs();
    pr::Runtime& rt = runtime();
    pr::GameObject* canvas = rt.find("Canvas_MainMenu");
    Menu_Manager* pages = canvas ? canvas->getComponent<Menu_Manager>() : nullptr;
    const bool online = pr::prefsOf(rt).getString(keys::Which_GameMode) == keys::OnlineMultiPlayer;
    const int target = online ? kOnlinePausePage : kPausePage;
    // Leaving here also avoids a second PauseGame call when pause is pressed with the page already
    // showing.
    if (pages && pages->CurrentPage == target) return;  // already open
    // An online game gets its own page and returns before PauseGame, so opening the menu doesn't
    // request a pause.
    if (online) {
        if (pages) pages->GoToOtherPageWithHisNumber(kOnlinePausePage);
        selectWithSubmit("btn_ResumeOnline");
        return;
    }
    if (pages) pages->GoToOtherPageWithHisNumber(kPausePage);
    selectWithSubmit("btn_Sound");
    // Reached even when the canvas has no Menu_Manager, so an offline game can pause without a
    // page to show.
    if (pr::GameObject* pm = rt.find("PauseManager"))
        if (auto* p = pm->getComponent<PauseManager>()) p->PauseGame();
}
