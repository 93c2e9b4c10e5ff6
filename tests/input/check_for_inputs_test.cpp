// CheckForInputs in a race: which keys and pad buttons open the pause page and when, the online pause
// page that does not pause, the results pages that hold the pause back, and a connected pad's Validate
// pressing the selected button.
#include <gtest/gtest.h>

#include "../race/race_fixture.h"
#include "input/check_for_inputs.h"
#include "input/input_bindings.h"

using racefix::RaceWorld;

namespace {

CheckForInputs& watcher(RaceWorld& w) {
    return *w.object("Check_GamepadInputs").getComponent<CheckForInputs>();
}

void tap(RaceWorld& w, pr::KeyCode k) {
    w.keys->press(k);
    w.frames(1);
    w.keys->release(k);
    w.frames(1);
}

void select(RaceWorld& w, pr::GameObject* o) {
    pr::eventSystemOf(w.rt)->setSelectedGameObject(o);
}

/// A plain (untagged) button on the page shown that counts its clicks.
pr::Button& counter(RaceWorld& w, int& clicks, const char* name = "btn_Test") {
    pr::GameObject& page = w.pages().List_GroupCanvas[size_t(w.pages().CurrentPage)]->gameObject();
    pr::GameObject& o = w.rt.createObject(name, &page.transform());
    o.addComponent<pr::RectTransform>().place(pr::Vec2(0.5f), pr::Vec2(0.5f), pr::Vec2(0.0f),
                                              pr::Vec2(100.0f));
    o.addComponent<pr::Image>();
    auto& b = o.addComponent<pr::Button>();
    b.onClick.push_back([&clicks] { ++clicks; });
    return b;
}

bool paused(RaceWorld& w) {
    return w.gm().b_Pause && w.countdown().b_Pause && w.car(1)->b_Pause;
}

}  // namespace

TEST(CheckForInputs, PAndThePadsPauseBindingsOpenThePausePageWithTheDefaults) {
    struct Case {
        const char* what;
        int pads;
        pr::KeyCode key;
        bool opens;
    } cases[] = {
        {"keyboard P", 0, pr::KeyCode::P, true},
        {"pad 1 Start (Joystick1Button9)", 1, pr::joystickButton(1, 9), true},
        {"pad 2 Start (Joystick2Button9)", 2, pr::joystickButton(2, 9), true},
        {"the Pause key of the keyboard is not P", 0, pr::KeyCode::Pause, false},
        {"Escape", 0, pr::KeyCode::Escape, false},
        {"pad 1 Validate", 1, pr::joystickButton(1, 16), false},
        {"pad 1 another button", 1, pr::joystickButton(1, 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceWorld w;
        for (int i = 0; i < c.pads; ++i)
            w.keys->connectPad("Pad");
        w.load();
        w.frames(3);
        ASSERT_EQ(pr::eventSystemOf(w.rt)->currentSelectedGameObject(), nullptr);
        tap(w, c.key);
        EXPECT_EQ(w.pages().CurrentPage == 0, c.opens);
        EXPECT_EQ(paused(w), c.opens);
    }
}

TEST(CheckForInputs, PDoesNothingOverAnUntaggedSelectionAndOpensWithThePauseButtonSelected) {
    RaceWorld w;
    w.load();
    w.frames(3);
    int clicks = 0;
    pr::Button& plain = counter(w, clicks);
    select(w, &plain.gameObject());
    tap(w, pr::KeyCode::P);
    EXPECT_NE(w.pages().CurrentPage, 0);
    EXPECT_FALSE(w.gm().b_Pause);

    plain.gameObject().setActive(false);  // else the page would take the selection back to it
    select(w, &w.object("btn_Pause"));
    tap(w, pr::KeyCode::P);
    EXPECT_EQ(w.pages().CurrentPage, 0);
    EXPECT_TRUE(paused(w));
    EXPECT_EQ(clicks, 0);
    pr::GameObject* sel = pr::eventSystemOf(w.rt)->currentSelectedGameObject();
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->name(), "btn_Sound");
    EXPECT_EQ(w.object("EventSystem").getComponent<pr::StandaloneInputModule>()->submitButton, "Submit");
}

TEST(CheckForInputs, APadsValidateOnTheMuteToggleFlipsTheSound) {
    RaceWorld w;
    w.keys->connectPad("Pad");
    w.load();
    w.frames(3);
    tap(w, pr::joystickButton(1, 9));  // Start: the pause page
    ASSERT_EQ(w.pages().CurrentPage, 0);
    pr::GameObject& mute = w.object("Mute");
    auto& toggle = *mute.getComponent<pr::Toggle>();
    const bool before = toggle.isOn();
    select(w, &mute);
    tap(w, pr::joystickButton(1, 16));
    EXPECT_NE(toggle.isOn(), before);
    EXPECT_EQ(pr::eventSystemOf(w.rt)->currentSelectedGameObject(), &mute);
    tap(w, pr::joystickButton(1, 16));
    EXPECT_EQ(toggle.isOn(), before);
    EXPECT_TRUE(paused(w));  // the page stays, and so does the pause
}

TEST(CheckForInputs, ASecondPressWhileThePausePageShowsDoesNotResumeBehindIt) {
    RaceWorld w;
    w.load();
    w.frames(3);
    tap(w, pr::KeyCode::P);
    ASSERT_TRUE(paused(w));
    select(w, nullptr);  // a click on empty space
    tap(w, pr::KeyCode::P);
    EXPECT_EQ(w.pages().CurrentPage, 0);
    EXPECT_TRUE(paused(w));
    // The page's resume still resumes.
    w.object("btn_Resume").getComponent<pr::Button>()->click();
    w.frames(1);
    EXPECT_FALSE(w.gm().b_Pause);
    EXPECT_EQ(w.pages().CurrentPage, 5);
}

TEST(CheckForInputs, OnlineThePausePageIsFifteenAndTheRaceGoesOn) {
    RaceWorld w;
    w.prefs().setString(keys::Which_GameMode, keys::OnlineMultiPlayer);
    w.load();
    w.frames(3);
    tap(w, pr::KeyCode::P);
    EXPECT_EQ(w.pages().CurrentPage, 15);
    EXPECT_FALSE(w.gm().b_Pause);
    EXPECT_FALSE(w.countdown().b_Pause);
    pr::GameObject* sel = pr::eventSystemOf(w.rt)->currentSelectedGameObject();
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->name(), "btn_ResumeOnline");
    EXPECT_EQ(w.object("EventSystem").getComponent<pr::StandaloneInputModule>()->submitButton, "Submit");
}

TEST(CheckForInputs, TheResultsAndSaveYourScoreObjectsHoldThePauseBack) {
    RaceWorld w;
    w.load();
    w.frames(3);
    CheckForInputs& c = watcher(w);
    ASSERT_TRUE(c.obj_Result && c.obj_SaveYourScore);
    w.pages().GoToOtherPageWithHisNumber(6);  // the Arcade results show
    w.frames(1);
    tap(w, pr::KeyCode::P);
    EXPECT_EQ(w.pages().CurrentPage, 6);
    EXPECT_FALSE(w.gm().b_Pause);

    // Exactly one of them set: never.
    w.pages().GoToOtherPageWithHisNumber(5);
    w.frames(1);
    c.obj_SaveYourScore = nullptr;
    tap(w, pr::KeyCode::P);
    EXPECT_EQ(w.pages().CurrentPage, 5);
    // Neither set: always.
    c.obj_Result = nullptr;
    tap(w, pr::KeyCode::P);
    EXPECT_EQ(w.pages().CurrentPage, 0);
}

TEST(CheckForInputs, AConnectedPadsValidatePressesTheSelectedButtonOnce) {
    RaceWorld w;
    w.keys->connectPad("Pad one");
    w.keys->connectPad("Pad two");
    w.load();
    w.frames(3);
    int clicks = 0;
    pr::Button& b = counter(w, clicks);
    select(w, &b.gameObject());
    tap(w, pr::joystickButton(1, 16));
    EXPECT_EQ(clicks, 1);
    tap(w, pr::joystickButton(2, 16));  // player 2's pad
    EXPECT_EQ(clicks, 2);
    tap(w, pr::joystickButton(1, 17));  // Back is not Validate
    tap(w, pr::KeyCode::Return);        // the keyboard goes through the UI's own submit
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(pr::eventSystemOf(w.rt)->sendNavigationEvents);

    // A button that cannot be clicked is not pressed by the pad either.
    b.interactable = false;
    tap(w, pr::joystickButton(1, 16));
    EXPECT_EQ(clicks, 3);
    // A rebound Validate counts from the next opening of the pause page or a re-read.
    w.prefs().setString(bindingKey(1, BindingDevice::Pad, BindingAction::Validate), "Joystick1Button0");
    b.interactable = true;
    tap(w, pr::joystickButton(1, 0));
    EXPECT_EQ(clicks, 3);
    watcher(w).updateInputs();
    tap(w, pr::joystickButton(1, 0));
    EXPECT_EQ(clicks, 4);
}

TEST(CheckForInputs, TheKeyLookupsFollowTheBindingsInKeyCodeOrder) {
    RaceWorld w;
    w.keys->connectPad("Pad");
    w.load();
    w.frames(2);
    CheckForInputs& c = watcher(w);
    EXPECT_EQ(c.inputValidateJoystick1, "Joystick1Button16");
    EXPECT_EQ(c.inputPauseJoystick2, "Joystick2Button9");
    w.keys->press(pr::KeyCode::P);
    w.keys->press(pr::joystickButton(1, 9));
    w.keys->press(pr::joystickButton(1, 16));
    w.frames(1);
    EXPECT_EQ(c.FindThePauseKeyCodeUpdate(), pr::KeyCode::P);  // P (112) comes before the pad's buttons
    EXPECT_EQ(c.FindTheKeyCodeUpdate(), pr::joystickButton(1, 16));
    w.frames(1);  // still held, but nothing went down
    EXPECT_EQ(c.FindThePauseKeyCodeUpdate(), pr::KeyCode::None);
    EXPECT_EQ(c.FindTheKeyCodeUpdate(), pr::KeyCode::None);
}
