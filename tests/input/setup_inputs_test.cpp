// The remapping screen on the real main menu's controls page, driven by the scripted input backend:
// keyboard and gamepad captures with every refusal message, the device-kind toggles and their gamepad
// counts, resting and partial axes, Escape and leaving the page ending a capture, the message timing, and
// the default-values button.
#include <gtest/gtest.h>

#include "../content/menu_test_world.h"
#include "input/check_for_inputs.h"
#include "input/setup_inputs.h"

using menutest::World;

namespace {

constexpr int kTwoSeconds = 120;  // frames of 1/60 s

struct Controls {
    World w;
    pr::ScriptedInput in{w.rt};

    explicit Controls(int pads = 0) {
        for (int i = 0; i < pads; ++i)
            in.connectPad("Pad " + std::to_string(i + 1));
        w.frame();
        w.showPage(content::menu::kControlsPage);
    }
    SetupInputs& screen() { return w.get<SetupInputs>("SetupInputs"); }
    pr::EventSystem& events() { return *pr::eventSystemOf(w.rt); }
    void select(const std::string& name) { events().setSelectedGameObject(w.object(name)); }
    void tap(pr::KeyCode k) {
        in.press(k);
        w.frame();
        in.release(k);
        w.frame();
    }
    /// Selects a row and confirms it with Return (keyboard players) or pad 1's Validate (gamepad players).
    void capture(const std::string& row, bool pad = false) {
        select(row);
        tap(pad ? pr::joystickButton(1, 16) : pr::KeyCode::Return);
        ASSERT_TRUE(screen().b_WaitForInputs) << row;
        ASSERT_EQ(w.text(row), "press key");
        ASSERT_FALSE(events().sendNavigationEvents);
    }
    /// Switches a player (1 or 2) to the gamepad with the device-kind button, as a pad player does.
    void toGamepad(int player) {
        select("Btn_Choose_Controller_J" + std::to_string(player));
        tap(pr::joystickButton(1, 16));
    }
    std::string stored(int player, BindingDevice d, BindingAction a) {
        return w.prefs().getString(bindingKey(player, d, a));
    }
    std::string info(int player) { return w.text("txt_Info_J" + std::to_string(player)); }
    void expectIdle() {
        EXPECT_FALSE(screen().b_WaitForInputs);
        EXPECT_TRUE(events().sendNavigationEvents);
    }
};

using A = BindingAction;
using D = BindingDevice;

}  // namespace

TEST(SetupInputs, AKeyboardCaptureStoresTheNewKeyAtOnce) {
    Controls c;
    EXPECT_EQ(c.w.text("Btn_Choose_Controller_J1"), "Keyboard");
    EXPECT_EQ(c.w.text("Btn_Acceleration_J1"), "UpArrow");
    EXPECT_EQ(c.w.text("Btn_Acceleration_J2"), "E");
    EXPECT_FALSE(c.w.shown("Btn_Pause_J1"));  // Validate, Back and Pause are gamepad rows
    EXPECT_FALSE(c.w.shown("txt_Validate_J2"));
    c.capture("Btn_Acceleration_J1");
    c.tap(pr::KeyCode::W);
    c.expectIdle();
    EXPECT_EQ(c.stored(1, D::Desktop, A::Acceleration), "W");
    EXPECT_EQ(c.w.text("Btn_Acceleration_J1"), "W");
    EXPECT_EQ(c.info(1), "");
    EXPECT_EQ(c.stored(2, D::Desktop, A::Acceleration), "E");

    // A mouse click on a row starts a capture on that row.
    const pr::Vec2 at = c.w.object("Btn_Break_J2")->getComponent<pr::RectTransform>()->screenRect().center();
    c.in.pointerMove(pr::kMousePointer, at);
    c.in.pointerDown(pr::kMousePointer, at);
    c.w.frame();
    c.in.pointerUp(pr::kMousePointer, at);
    c.w.frame();
    ASSERT_TRUE(c.screen().b_WaitForInputs);
    EXPECT_EQ(c.w.text("Btn_Break_J2"), "press key");
    c.tap(pr::KeyCode::X);
    EXPECT_EQ(c.stored(2, D::Desktop, A::Break), "X");
    c.expectIdle();
}

TEST(SetupInputs, AKeyboardCaptureRefusesWhatItCannotUse) {
    struct Case {
        pr::KeyCode key;
        const char* message;
    } cases[] = {
        {pr::KeyCode::LeftArrow, "Key is already used"},  // the row's own key
        {pr::KeyCode::E, "Key is already used"},          // player 2's accelerate
        {pr::joystickButton(1, 3), "Joystick button is not allowed"},
        {pr::KeyCode::Mouse1, "Mouse button is not allowed"},
        {pr::KeyCode::Escape, "Input canceled"},
        {pr::KeyCode::P, "Key is kept for the game"},    // pauses a race
        {pr::KeyCode::F11, "Key is kept for the game"},  // fullscreen
        {pr::KeyCode::F12, "Key is kept for the game"},  // screenshot
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        Controls c(1);
        c.capture("Btn_Left_J1");
        c.tap(k.key);
        c.expectIdle();
        EXPECT_EQ(c.stored(1, D::Desktop, A::Left), "LeftArrow");
        EXPECT_EQ(c.w.text("Btn_Left_J1"), "LeftArrow");
        EXPECT_EQ(c.info(1), k.message);
        EXPECT_EQ(c.info(2), "");
        EXPECT_EQ(c.w.page(), content::menu::kControlsPage);  // Escape ended the capture, not the page
        c.w.frame(kTwoSeconds);
        EXPECT_EQ(c.info(1), "");
    }
}

TEST(SetupInputs, AnAxisOnLeftAlsoSetsRightAndTheWatcherRereadsAfterARebind) {
    Controls c(1);
    c.toGamepad(1);
    EXPECT_EQ(c.w.text("Btn_Choose_Controller_J1"), "Gamepad");
    EXPECT_EQ(c.w.text("Btn_Left_J1"), "Joystick1Axis1");
    EXPECT_TRUE(c.w.shown("Btn_Pause_J1"));
    EXPECT_FALSE(c.w.shown("Btn_Pause_J2"));  // player 2 still on the keyboard

    c.capture("Btn_Left_J1", true);
    c.in.setAxis(1, 3, -1.0f);
    c.w.frame();
    c.expectIdle();
    EXPECT_EQ(c.stored(1, D::Pad, A::Left), "Joystick1Axis3");
    EXPECT_EQ(c.stored(1, D::Pad, A::Right), "Joystick1Axis3");
    EXPECT_EQ(c.w.text("Btn_Right_J1"), "Joystick1Axis3");
    c.in.setAxis(1, 3, 0.0f);

    c.capture("Btn_Validate_J1", true);
    c.in.press(pr::joystickButton(1, 0));
    c.w.frame();
    c.expectIdle();
    EXPECT_EQ(c.stored(1, D::Pad, A::Validate), "Joystick1Button0");
    EXPECT_EQ(c.w.get<CheckForInputs>("Check_GamepadInputs").inputValidateJoystick1, "Joystick1Button0");
}

TEST(SetupInputs, AnAxisIsRefusedForPauseAndAButtonForLeftLeavesRight) {
    Controls c(1);
    c.toGamepad(1);
    c.capture("Btn_Pause_J1", true);
    c.in.setAxis(1, 6, 1.0f);
    c.w.frame();
    c.expectIdle();
    EXPECT_EQ(c.stored(1, D::Pad, A::Pause), "Joystick1Button9");
    EXPECT_EQ(c.w.text("Btn_Pause_J1"), "Joystick1Button9");
    EXPECT_EQ(c.info(1), "You need to use a Joystick button");
    c.in.setAxis(1, 6, 0.0f);

    c.capture("Btn_Left_J1", true);
    c.in.tap(pr::joystickButton(1, 2));  // a quick tap counts too
    c.w.frame();
    c.expectIdle();
    EXPECT_EQ(c.stored(1, D::Pad, A::Left), "Joystick1Button2");
    EXPECT_EQ(c.stored(1, D::Pad, A::Right), "Joystick1Axis1");
}

TEST(SetupInputs, PlayerTwoNeedsTwoGamepadsAndItsOwn) {
    Controls c(1);
    c.screen().ControllerType(1);
    EXPECT_EQ(c.screen().s_ControllerTypeP2, "Keyboard");
    c.toGamepad(2);  // the pad button on player 2's device-kind button: refused as well
    EXPECT_EQ(c.w.text("Btn_Choose_Controller_J2"), "Keyboard");
    EXPECT_FALSE(c.w.shown("Btn_Pause_J2"));

    const int second = c.in.connectPad("Pad 2");
    c.w.frame();
    c.toGamepad(2);
    EXPECT_EQ(c.w.text("Btn_Choose_Controller_J2"), "Gamepad");
    c.toGamepad(1);
    // Player 1 pressing on pad 2: refused for player 1.
    c.capture("Btn_Respawn_J1", true);
    c.tap(pr::joystickButton(2, 5));
    c.expectIdle();
    EXPECT_EQ(c.info(1), "You need to use Joystick 1");
    EXPECT_EQ(c.stored(1, D::Pad, A::Respawn), "Joystick1Button19");

    // Pad 2 unplugged: every button of the remaining pad is refused for player 2.
    c.in.disconnectPad(second);
    c.w.frame();
    for (int b : {4, 19}) {
        c.capture("Btn_Respawn_J2", true);
        c.tap(pr::joystickButton(1, b));
        c.expectIdle();
        EXPECT_EQ(c.info(2), "You need to use Joystick 2");
        EXPECT_EQ(c.stored(2, D::Pad, A::Respawn), "Joystick2Button19");
        EXPECT_EQ(c.w.text("Btn_Respawn_J2"), "Joystick2Button19");
    }
}

TEST(SetupInputs, AGamepadCaptureIgnoresKeysButEscapeWhichEndsItEvenWithNoGamepad) {
    Controls c(1);
    c.toGamepad(1);
    c.capture("Btn_Break_J1", true);
    c.tap(pr::KeyCode::W);
    c.tap(pr::KeyCode::Return);
    EXPECT_TRUE(c.screen().b_WaitForInputs);
    EXPECT_EQ(c.w.text("Btn_Break_J1"), "press key");
    c.in.disconnectPad(1);
    c.w.frame(3);
    c.in.tap(pr::KeyCode::Escape);  // pressed and let go between two frames
    c.w.frame();
    c.expectIdle();
    EXPECT_EQ(c.info(1), "Input canceled");
    EXPECT_EQ(c.w.text("Btn_Break_J1"), "Joystick1Axis5");
    EXPECT_EQ(c.stored(1, D::Pad, A::Break), "Joystick1Axis5");
    EXPECT_EQ(c.w.page(), content::menu::kControlsPage);
}

TEST(SetupInputs, ARestingOrPartialAxisAndTheConfirmingButtonAreNotCaptured) {
    Controls c(1);
    c.toGamepad(1);
    c.in.setAxis(1, 6, 1.0f);  // a trigger resting at its end
    c.select("Btn_Acceleration_J1");
    c.in.press(pr::joystickButton(1, 16));  // confirm and keep holding
    c.w.frame(10);
    ASSERT_TRUE(c.screen().b_WaitForInputs);
    c.in.setAxis(1, 3, 0.95f);  // a stick nearly at its end
    c.w.frame(10);
    EXPECT_TRUE(c.screen().b_WaitForInputs);
    c.in.release(pr::joystickButton(1, 16));
    c.in.setAxis(1, 6, 0.4f);  // the trigger lets go...
    c.w.frame();
    EXPECT_TRUE(c.screen().b_WaitForInputs);
    c.in.setAxis(1, 6, 1.0f);  // ...and comes back
    c.w.frame();
    c.expectIdle();
    EXPECT_EQ(c.stored(1, D::Pad, A::Acceleration), "Joystick1Axis6");
}

TEST(SetupInputs, LeavingThePageEndsTheCaptureAndGivesNavigationBack) {
    Controls c(1);
    c.toGamepad(1);
    c.capture("Btn_Left_J1", true);
    c.screen().NewTextInfo(*c.w.object("txt_Info_J2")->getComponent<pr::Text>(), "Input canceled");
    c.in.disconnectPad(1);
    c.w.frame();
    c.w.get<MenuPage>("Page_Controls").Back(c.w.pages());  // what its back button does
    c.w.frame();
    EXPECT_EQ(c.w.page(), content::menu::kHubPage);
    c.expectIdle();
    EXPECT_FALSE(c.screen().b_Enabled);
    EXPECT_EQ(c.w.text("Btn_Left_J1"), "Joystick1Axis1");
    EXPECT_EQ(c.info(2), "");
    // Back on the page, everything works again (keyboard, as on every opening).
    c.w.showPage(content::menu::kControlsPage);
    EXPECT_EQ(c.w.text("Btn_Choose_Controller_J1"), "Keyboard");
    c.capture("Btn_Left_J1");
    c.tap(pr::KeyCode::A);
    EXPECT_EQ(c.stored(1, D::Desktop, A::Left), "A");
}

TEST(SetupInputs, TwoMessagesWithinTwoSeconds) {
    Controls same;
    same.capture("Btn_Left_J1");
    same.tap(pr::KeyCode::Escape);
    same.w.frame(60);
    same.capture("Btn_Left_J1");
    same.tap(pr::KeyCode::UpArrow);
    EXPECT_EQ(same.info(1), "Key is already used");
    same.w.frame(kTwoSeconds - 20);  // past the first message's end: the second keeps its full time
    EXPECT_EQ(same.info(1), "Key is already used");
    same.w.frame(30);
    EXPECT_EQ(same.info(1), "");

    Controls two;
    two.capture("Btn_Left_J1");
    two.tap(pr::KeyCode::Escape);
    two.w.frame(60);
    two.capture("Btn_Left_J2");
    two.tap(pr::KeyCode::Escape);
    two.w.frame(kTwoSeconds + 10);
    EXPECT_EQ(two.info(2), "");
    EXPECT_EQ(two.info(1), "Input canceled");  // its clearing was replaced by player 2's message
}

TEST(SetupInputs, TheDefaultValuesButtonRestoresEveryBindingOfBothPlayers) {
    Controls c(1);
    const BindingSet defaults = readBindings(c.w.prefs());
    c.capture("Btn_Acceleration_J1");
    c.tap(pr::KeyCode::W);
    c.toGamepad(1);
    c.capture("Btn_Respawn_J1", true);
    c.tap(pr::joystickButton(1, 1));
    c.w.prefs().setString(bindingKey(2, D::Pad, A::Left), "Joystick2Axis4");
    ASSERT_NE(readBindings(c.w.prefs()), defaults);

    c.select("Btn_DefaultValue");
    c.tap(pr::joystickButton(1, 16));  // from the pad
    EXPECT_EQ(readBindings(c.w.prefs()), defaults);
    EXPECT_EQ(c.w.text("Btn_Respawn_J1"), "Joystick1Button19");
    c.toGamepad(1);
    c.w.click("Btn_DefaultValue");  // and with a click
    EXPECT_EQ(readBindings(c.w.prefs()), defaults);
    EXPECT_EQ(c.w.text("Btn_Acceleration_J1"), "UpArrow");
}

TEST(SetupInputs, TheKindAndDefaultButtonsDoNothingWhileAGamepadCaptureRuns) {
    Controls c(1);
    c.toGamepad(1);
    c.capture("Btn_Respawn_J1", true);
    const std::string storedBefore = c.stored(1, D::Desktop, A::Respawn);
    // Mouse clicks on the device-kind and the default-values buttons in the middle of the capture.
    c.w.get<pr::Button>("Btn_Choose_Controller_J1").click();
    c.w.frame();
    c.w.get<pr::Button>("Btn_DefaultValue").click();
    c.w.frame();
    EXPECT_EQ(c.screen().s_ControllerType, "Gamepad");
    EXPECT_EQ(c.w.text("Btn_Choose_Controller_J1"), "Gamepad");
    EXPECT_TRUE(c.screen().b_WaitForInputs);
    EXPECT_EQ(c.w.text("Btn_Respawn_J1"), "press key");
    c.tap(pr::joystickButton(1, 5));
    c.expectIdle();
    EXPECT_EQ(c.stored(1, D::Pad, A::Respawn), "Joystick1Button5");
    EXPECT_EQ(c.stored(1, D::Desktop, A::Respawn), storedBefore);
    EXPECT_EQ(c.w.text("Btn_Respawn_J1"), "Joystick1Button5");  // in the gamepad column it captured for
    EXPECT_TRUE(c.w.shown("Btn_Pause_J1"));                       // which still shows the pad rows
}
