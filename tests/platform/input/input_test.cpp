// Key-code names, the per-frame state and the scripted backend.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/input/input.h"

using namespace pr;

namespace {

/// A runtime with its input and a script; frame() runs one frame.
struct Rig {
    // Members are initialised in the order they are declared: in needs rt, and script needs in, so
    // this order must stay.
    Runtime rt;
    std::vector<std::string> logLines;
    Input& in = inputOf(rt);
    ScriptedInput script{in};
    Rig() {
        // The sink captures this, so a Rig has to stay where it was built and must not be copied
        // or moved.
        rt.log().setSink([this](std::string_view l) { logLines.emplace_back(l); });
    }
    void frame() { rt.frame(0.02); }
};

}  // namespace

TEST(KeyCodeNames, EveryNameRoundTripsInAscendingOrder) {
    std::set<std::string_view> seen;
    // Starts below zero so that None, whose value is 0, passes the strict comparison. Being
    // strict, it also rules out two entries with one value.
    int previous = -1;
    for (KeyCode c : allKeyCodes()) {
        std::string_view name = keyCodeName(c);
        ASSERT_FALSE(name.empty()) << int(c);
        // The set stores views and not copies, so this relies on names whose storage outlasts the
        // call.
        EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
        EXPECT_EQ(keyCodeFromName(name), c) << name;
        EXPECT_GT(int(c), previous);
        previous = int(c);
    }
    EXPECT_EQ(allKeyCodes().front(), KeyCode::None);
    // The nine gamepad groups are the any-pad one and pads 1 to 8. They fill 330 to 509 without a
    // gap, which is 180 values.
    EXPECT_EQ(seen.size(), 321u);  // None, 133 keyboard keys, 7 mouse buttons, 9 × 20 gamepad buttons
    // values between codes are not key codes
    EXPECT_EQ(keyCodeName(KeyCode(1)), "");
    // The limit itself is already outside the valid codes.
    EXPECT_EQ(keyCodeName(KeyCode(kKeyCodeLimit)), "");
}

// The names are stored in players' bindings and the values fix the search order: both stay put.
TEST(KeyCodeNames, StoredNamesKeepTheirPlaceInTheOrder) {
    // Gamepad values follow 330 + 20 × pad + button, with pad 0 for "any pad": Joystick2Button16
    // is 330 + 40 + 16 = 386, and Joystick8Button19 is 330 + 160 + 19 = 509. Inserting a code in
    // the middle would shift those after it and break this table.
    const std::pair<const char*, int> pinned[] = {
        {"None", 0},
        {"Backspace", 8},
        {"Return", 13},
        {"Escape", 27},
        {"Space", 32},
        {"Alpha0", 48},
        {"Alpha9", 57},
        {"A", 97},
        {"C", 99},
        {"D", 100},
        {"E", 101},
        {"F", 102},
        {"H", 104},
        {"P", 112},
        {"S", 115},
        {"Z", 122},
        {"Delete", 127},
        {"Keypad0", 256},
        {"Keypad9", 265},
        {"KeypadEnter", 271},
        {"UpArrow", 273},
        {"DownArrow", 274},
        {"RightArrow", 275},
        {"LeftArrow", 276},
        {"F1", 282},
        {"F15", 296},
        {"RightShift", 303},
        {"LeftShift", 304},
        {"LeftControl", 306},
        {"Menu", 319},
        {"Mouse0", 323},
        {"Mouse6", 329},
        {"JoystickButton0", 330},
        {"JoystickButton19", 349},
        {"Joystick1Button0", 350},
        {"Joystick1Button9", 359},
        {"Joystick1Button19", 369},
        {"Joystick2Button16", 386},
        {"Joystick8Button19", 509},
    };
    // Checks both directions, since name to value and value to name could drift apart.
    for (auto [name, value] : pinned) {
        EXPECT_EQ(int(keyCodeFromName(name)), value) << name;
        EXPECT_EQ(keyCodeName(KeyCode(value)), name);
    }
    EXPECT_EQ(joystickButton(2, 16), KeyCode(386));
    EXPECT_EQ(joystickButton(0, 5), KeyCode(335));
    // The way back: 386 − 330 = 56, which is 2 × 20 + 16, so pad 2 and button 16.
    EXPECT_EQ(joystickButtonPad(KeyCode(386)), 2);
    EXPECT_EQ(joystickButtonPad(KeyCode(335)), 0);
    EXPECT_EQ(joystickButtonNumber(KeyCode(386)), 16);
    // Mouse6 is 329, directly below the first gamepad code, so it catches a range check that is
    // off by one.
    EXPECT_EQ(joystickButtonNumber(KeyCode::Mouse6), -1);
}

TEST(KeyCodeNames, EmptyAndUnknownNamesGiveNone) {
    // Near misses: wrong case, stray spaces, numbers one past the last, pads 0 and 9, and an axis
    // name, which is no key. Matching is exact, with no trimming or case folding.
    for (const char* name :
         {"", "none", "leftarrow", "Left", " H", "H ", "Alpha10", "F16", "Mouse7", "JoystickButton20",
          "Joystick1Button20", "Joystick9Button0", "Joystick0Button1", "Joystick1Axis1"})
        EXPECT_EQ(keyCodeFromName(name), KeyCode::None) << '"' << name << '"';
}

TEST(KeyState, DownAndUpLastExactlyOneFrame) {
    Rig r;
    r.frame();
    EXPECT_FALSE(r.in.anyKey());
    r.script.press(KeyCode::H);
    EXPECT_FALSE(r.in.getKey(KeyCode::H));  // not before the next frame starts
    r.frame();
    EXPECT_TRUE(r.in.getKey(KeyCode::H));
    EXPECT_TRUE(r.in.getKeyDown(KeyCode::H));
    EXPECT_TRUE(r.in.anyKey());
    EXPECT_TRUE(r.in.anyKeyDown());
    // The key is still held but nothing new was pressed, so the down flags drop while getKey stays
    // true.
    r.frame();
    EXPECT_TRUE(r.in.getKey(KeyCode::H));
    EXPECT_FALSE(r.in.getKeyDown(KeyCode::H));
    EXPECT_FALSE(r.in.anyKeyDown());
    r.script.release(KeyCode::H);
    r.frame();
    EXPECT_FALSE(r.in.getKey(KeyCode::H));
    EXPECT_TRUE(r.in.getKeyUp(KeyCode::H));
    r.frame();
    EXPECT_FALSE(r.in.getKeyUp(KeyCode::H));
    EXPECT_FALSE(r.in.anyKey());
    // None is never pressed, whatever a backend says
    r.script.press(KeyCode::None);
    // anyKey must stay false as well, so the press of None is dropped and not merely hidden from
    // getKey.
    r.frame();
    EXPECT_FALSE(r.in.getKey(KeyCode::None));
    EXPECT_FALSE(r.in.anyKey());
}

TEST(KeyState, TapBetweenFramesIsSeenOnce) {
    Rig r;
    // Press and release both fall before the next frame starts. That frame reports down and up
    // together while the key does not count as held, so code that polls getKey alone misses a tap.
    r.script.tap(KeyCode::P);
    r.frame();
    EXPECT_TRUE(r.in.getKeyDown(KeyCode::P));
    EXPECT_TRUE(r.in.getKeyUp(KeyCode::P));
    EXPECT_FALSE(r.in.getKey(KeyCode::P));
    EXPECT_TRUE(r.in.anyKeyDown());
    r.frame();
    EXPECT_FALSE(r.in.getKeyDown(KeyCode::P));
    EXPECT_FALSE(r.in.getKeyUp(KeyCode::P));
}

TEST(KeyState, APressSinceTheLastFixedStepLastsUntilAStepHasRun) {
    Rig r;
    r.rt.loadSceneNow(r.rt.sceneList().add("Steps", [](Scene&) {}));
    // Each component's step reads the flag; it clears once the step is over.
    int stepsThatSawIt = 0;
    struct Reader : Component {
        // Points at the test's counter and is dereferenced in the step without a check, so it has
        // to be set before the first frame runs.
        int* seen = nullptr;
        void onPhysicsStep() override {
            if (inputOf(runtime()).getButtonDownSinceStep("Joystick1Button3")) ++*seen;
        }
    };
    r.rt.createObject("Reader").addComponent<Reader>().seen = &stepsThatSawIt;
    r.script.connectPad("pad");
    // A new pad takes effect when a frame starts, so this one brings it in before its button is
    // tapped.
    r.frame();
    r.script.tap(joystickButton(1, 3));
    r.rt.frame(0.005);  // too short for a step
    EXPECT_TRUE(r.in.getKeyDownSinceStep(joystickButton(1, 3)));
    r.rt.frame(0.005);  // another frame without a step: still there
    // The per-frame flag covered just the frame of the tap. The since-step flag is kept apart, so
    // that a press landing in a frame without a fixed step is not lost to step code.
    EXPECT_FALSE(r.in.getKeyDown(joystickButton(1, 3)));
    EXPECT_TRUE(r.in.getKeyDownSinceStep(joystickButton(1, 3)));
    r.rt.frame(0.05);  // two steps: the first sees it, the second no longer
    EXPECT_EQ(stepsThatSawIt, 1);
    EXPECT_FALSE(r.in.getKeyDownSinceStep(joystickButton(1, 3)));
    r.script.tap(KeyCode::H);
    r.frame();
    r.in.resetInputAxes();
    EXPECT_FALSE(r.in.getKeyDownSinceStep(KeyCode::H));
}

TEST(KeyState, ResetClearsTheRestOfTheFrameWithoutANewDown) {
    Rig r;
    r.script.press(KeyCode::Return);
    r.script.connectPad("pad");
    r.frame();
    r.script.setAxis(1, 6, 1.0f);
    r.frame();
    EXPECT_TRUE(r.in.getKey(KeyCode::Return));
    // Blanks what readers see for the rest of this frame. The script's own state is untouched:
    // Return is still pressed and the axis still stands at 1.
    r.in.resetInputAxes();
    EXPECT_FALSE(r.in.getKey(KeyCode::Return));
    EXPECT_FALSE(r.in.anyKey());
    EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis6"), 0.0f);
    // The held state comes back, but the key and the axis were already down before the reset, so
    // neither counts as newly pressed. Otherwise a reset made while Return is held would set off a
    // second press.
    r.frame();
    EXPECT_TRUE(r.in.getKey(KeyCode::Return));
    EXPECT_FALSE(r.in.getKeyDown(KeyCode::Return));
    EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis6"), 1.0f);
    EXPECT_FALSE(r.in.getButtonDown("Joystick1Axis6"));
}

TEST(Gamepads, AxisAndButtonNamesOfBothPads) {
    Rig r;
    ASSERT_EQ(r.script.connectPad("first"), 1);
    ASSERT_EQ(r.script.connectPad("second"), 2);
    // Each pad and axis pair gets its own value, a / 10 for pad 1 and −a / 10 for pad 2, so
    // reading the wrong pad or axis shows up: pad 2's axis 3 must be −0.3.
    for (int pad = 1; pad <= 2; ++pad)
        for (int a = 1; a <= 10; ++a)
            r.script.setAxis(pad, a, (pad == 1 ? 1.0f : -1.0f) * float(a) / 10.0f);
    r.script.press(joystickButton(2, 16));
    r.frame();
    for (int pad = 1; pad <= 2; ++pad)
        for (int a = 1; a <= 10; ++a) {
            float expected = (pad == 1 ? 1.0f : -1.0f) * float(a) / 10.0f;
            EXPECT_FLOAT_EQ(r.in.getAxisRaw(gamepadAxisName(pad, a)), expected) << pad << " " << a;
            EXPECT_FLOAT_EQ(r.in.padAxis(pad, a), expected);
        }
    EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis10"), 1.0f);
    EXPECT_EQ(r.in.getAxisRaw("Joystick3Axis1"), 0.0f);  // only pads 1 and 2 have axis names

    EXPECT_TRUE(r.in.getButton("Joystick2Button16"));
    EXPECT_TRUE(r.in.getButtonDown("Joystick2Button16"));
    // The any-pad button has a code of its own, 330 + 16 = 346, whose state is derived from the
    // buttons of the separate pads.
    EXPECT_TRUE(r.in.getButton("JoystickButton16"));  // any pad
    EXPECT_FALSE(r.in.getButton("Joystick1Button16"));
    EXPECT_TRUE(r.in.getKeyDown(KeyCode(386)));
    EXPECT_EQ(r.in.getAxisRaw("Joystick2Button16"), 1.0f);  // a button read as an axis
    EXPECT_TRUE(r.in.getButton("Joystick1Axis6"));          // 0.6 read as a button
    EXPECT_FALSE(r.in.getButton("Joystick1Axis4"));         // 0.4

    // the any-pad button goes down once however many pads press it
    r.script.press(joystickButton(1, 16));
    // Pad 2 still holds its button 16, so the any-pad button was down already and gets no new
    // down, while pad 1's own button does.
    r.frame();
    EXPECT_TRUE(r.in.getButtonDown("Joystick1Button16"));
    EXPECT_FALSE(r.in.getButtonDown("JoystickButton16"));
    r.script.release(joystickButton(2, 16));
    // One pad letting go is not enough: the any-pad button comes up with the last pad that holds
    // it.
    r.frame();
    EXPECT_TRUE(r.in.getButton("JoystickButton16"));
    r.script.release(joystickButton(1, 16));
    r.frame();
    EXPECT_TRUE(r.in.getButtonUp("JoystickButton16"));

    // an axis crossing one half goes down and up as a button
    r.script.setAxis(1, 4, 0.9f);
    r.frame();
    EXPECT_TRUE(r.in.getButtonDown("Joystick1Axis4"));
    r.frame();
    EXPECT_FALSE(r.in.getButtonDown("Joystick1Axis4"));
    r.script.setAxis(1, 4, 0.0f);
    r.frame();
    EXPECT_TRUE(r.in.getButtonUp("Joystick1Axis4"));
}

TEST(Gamepads, AxesAreClampedAndInputOfAbsentPadsIgnored) {
    Rig r;
    r.script.connectPad("pad");
    r.script.setAxis(1, 1, 3.0f);
    r.script.setAxis(1, 2, -7.0f);
    // Comparisons with NaN are false, so a plain clamp would let it through; it has to be turned
    // into 0 separately.
    r.script.setAxis(1, 3, std::nanf(""));
    // No second pad is connected, so this axis value and the button press below must leave no
    // trace.
    r.script.setAxis(2, 1, 1.0f);
    r.script.press(joystickButton(2, 0));
    r.frame();
    EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis1"), 1.0f);
    EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis2"), -1.0f);
    EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis3"), 0.0f);
    EXPECT_EQ(r.in.getAxisRaw("Joystick2Axis1"), 0.0f);
    // Pad 1's axes stand at full deflection here, which shows that axes do not count as keys.
    EXPECT_FALSE(r.in.anyKey());
}

TEST(Gamepads, HotPluggingChangesTheList) {
    Rig r;
    r.frame();
    EXPECT_TRUE(r.in.gamepads().empty());
    // The number is handed out at once, although the list of pads changes with the next frame.
    EXPECT_EQ(r.script.connectPad("Pad A"), 1);
    EXPECT_EQ(r.script.connectPad("Pad B"), 2);
    EXPECT_TRUE(r.in.gamepads().empty());  // seen from the next frame
    r.frame();
    EXPECT_EQ(r.in.gamepads(), (std::vector<GamepadInfo>{{1, "Pad A"}, {2, "Pad B"}}));

    r.script.press(joystickButton(1, 9));
    r.script.setAxis(1, 6, 1.0f);
    r.frame();
    EXPECT_TRUE(r.in.getButton("Joystick1Button9"));
    // Button 9 and axis 6 are still active and the script does not release them, so the disconnect
    // itself has to clear both. Otherwise they would stay stuck, on the any-pad button too.
    r.script.disconnectPad(1);
    r.frame();
    EXPECT_EQ(r.in.gamepads(), (std::vector<GamepadInfo>{{2, "Pad B"}}));
    EXPECT_TRUE(r.in.getButtonUp("Joystick1Button9"));  // a pad pulled out releases its buttons
    EXPECT_FALSE(r.in.getButton("JoystickButton9"));
    EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis6"), 0.0f);

    // the next pad takes the free number; pad 2 keeps its own
    EXPECT_EQ(r.script.connectPad("Pad C"), 1);
    r.frame();
    EXPECT_EQ(r.in.gamepads(), (std::vector<GamepadInfo>{{1, "Pad C"}, {2, "Pad B"}}));
    for (int i = 3; i <= 8; ++i)
        EXPECT_EQ(r.script.connectPad("more"), i);
    // The eight numbers are taken, matching the pads that have key codes; 0 says that there is no
    // room.
    EXPECT_EQ(r.script.connectPad("ninth"), 0);
    r.frame();
    EXPECT_EQ(r.in.gamepads().size(), 8u);
}

// Right and up are +1. Keys, pad 1's stick, its d-pad buttons and a plain joystick's hat all count; the
// strongest wins.
TEST(VirtualAxes, HorizontalAndVerticalFromKeysStickAndDpad) {
    // One row of input and the two axis values it must give. The raw stick has −1 for pushed up,
    // so stickY and vertical have opposite signs; pad buttons 4, 5, 6 and 7 are up, down, left and
    // right.
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        float stickX, stickY;
        std::vector<int> padButtons;
        float horizontal, vertical;
    };
    // Opposite keys are combined first, −1 + 1 = 0. Across different sources the larger magnitude
    // is taken and nothing is added: left arrow with the stick at 0.5 gives −1, not −0.5.
    const Case cases[] = {
        {"nothing", {}, 0, 0, {}, 0, 0},
        {"left arrow", {KeyCode::LeftArrow}, 0, 0, {}, -1, 0},
        {"right arrow", {KeyCode::RightArrow}, 0, 0, {}, 1, 0},
        {"up arrow", {KeyCode::UpArrow}, 0, 0, {}, 0, 1},
        {"down arrow", {KeyCode::DownArrow}, 0, 0, {}, 0, -1},
        {"A and W", {KeyCode::A, KeyCode::W}, 0, 0, {}, -1, 1},
        {"D and S", {KeyCode::D, KeyCode::S}, 0, 0, {}, 1, -1},
        {"left and right cancel", {KeyCode::LeftArrow, KeyCode::RightArrow}, 0, 0, {}, 0, 0},
        {"stick half right, pushed up", {}, 0.5f, -1.0f, {}, 0.5f, 1},
        {"stick pulled down left", {}, -0.3f, 0.8f, {}, -0.3f, -0.8f},
        {"key beats a weaker stick", {KeyCode::LeftArrow}, 0.5f, 0, {}, -1, 0},
        {"d-pad up", {}, 0, 0, {4}, 0, 1},
        {"d-pad down", {}, 0, 0, {5}, 0, -1},
        {"d-pad left", {}, 0, 0, {6}, -1, 0},
        {"d-pad right", {}, 0, 0, {7}, 1, 0},
    };
    for (const Case& c : cases) {
        // A fresh Rig for each row, so keys held in one cannot leak into the next.
        Rig r;
        r.script.connectPad("pad");
        for (KeyCode k : c.keys)
            r.script.press(k);
        r.script.setAxis(1, 1, c.stickX);
        r.script.setAxis(1, 2, c.stickY);
        for (int b : c.padButtons)
            r.script.press(joystickButton(1, b));
        r.frame();
        EXPECT_FLOAT_EQ(r.in.getAxisRaw("Horizontal"), c.horizontal) << c.what;
        EXPECT_FLOAT_EQ(r.in.getAxisRaw("Vertical"), c.vertical) << c.what;
    }
    {
        Rig r;
        r.script.connectPad("first");
        r.script.connectPad("second");
        r.script.setAxis(2, 1, 1.0f);
        r.script.press(joystickButton(2, 4));
        r.in.devices().setPadHat(1, -1, 1);
        r.frame();
        EXPECT_EQ(r.in.getAxisRaw("Horizontal"), -1.0f) << "pad 1's hat first on a tie with pad 2's stick";
        EXPECT_EQ(r.in.getAxisRaw("Vertical"), 1.0f) << "pad 2's d-pad up";
        // Horizontal is −1 here, so reading an axis as a button goes by its magnitude, not its
        // sign.
        EXPECT_TRUE(r.in.getButtonDown("Horizontal"));
    }
    {
        // The second player's pad alone walks the menus as the first one's does.
        Rig r;
        r.script.connectPad("first");
        r.script.connectPad("second");
        r.script.press(joystickButton(2, 7));
        r.frame();
        EXPECT_EQ(r.in.getAxisRaw("Horizontal"), 1.0f) << "pad 2's d-pad right";
        r.script.release(joystickButton(2, 7));
        // The d-pad button was released first so that the stick is tested by itself; its raw 0.9
        // is down and reads as −0.9.
        r.script.setAxis(2, 2, 0.9f);
        r.frame();
        EXPECT_FLOAT_EQ(r.in.getAxisRaw("Vertical"), -0.9f) << "pad 2's stick pulled down";
    }
}

TEST(VirtualAxes, SubmitAndCancelAreKeyboardOnly) {
    Rig r;
    r.script.connectPad("pad");
    r.script.press(joystickButton(1, 16));
    r.frame();
    EXPECT_FALSE(r.in.getButton("Submit"));
    r.script.press(KeyCode::KeypadEnter);
    r.script.press(KeyCode::Escape);
    r.frame();
    EXPECT_TRUE(r.in.getButtonDown("Submit"));
    EXPECT_TRUE(r.in.getButtonDown("Cancel"));
    // Nothing was released, so Submit stays held while its down flag ends, as for a plain key.
    r.frame();
    EXPECT_TRUE(r.in.getButton("Submit"));
    EXPECT_FALSE(r.in.getButtonDown("Submit"));
}

TEST(VirtualAxes, UnknownNamesReadZeroAndAreLoggedOnce) {
    Rig r;
    r.frame();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis11"), 0.0f);
        EXPECT_FALSE(r.in.getButton("Joystick1Axis11"));
        EXPECT_FALSE(r.in.getButtonDown("jump"));
    }
    EXPECT_EQ(r.in.getAxisRaw(""), 0.0f);  // an unbound action is not worth a line
    // "Joystick1Axis11" is looked up six times through two different calls and "jump" three times,
    // yet each leaves one line: the record of names already reported is shared by the calls.
    ASSERT_EQ(r.logLines.size(), 2u);
    EXPECT_NE(r.logLines[0].find("'Joystick1Axis11'"), std::string::npos);
    EXPECT_TRUE(isInputName("Horizontal"));
    EXPECT_TRUE(isInputName("Joystick2Axis10"));
    EXPECT_TRUE(isInputName("Mouse3"));
    // Pad 3 has button codes but no axis names, which exist for pads 1 and 2.
    EXPECT_FALSE(isInputName("Joystick3Axis1"));
}

TEST(Pointers, MouseAndFingersWithDownAndUp) {
    Rig r;
    r.frame();
    EXPECT_TRUE(r.in.pointers().empty());
    // The mouse pointer exists from its first move, pressed or not, whereas a finger comes into
    // being when it touches.
    r.script.pointerMove(kMousePointer, {10, 20});
    r.script.pointerMove(3, {1, 1});  // a finger that is not touching does not exist
    r.frame();
    ASSERT_EQ(r.in.pointers().size(), 1u);
    const Pointer* m = r.in.pointer(kMousePointer);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->position, Vec2(10, 20));
    EXPECT_FALSE(m->held);

    r.script.pointerDown(kMousePointer, {30, 40});
    r.script.pointerDown(0, {100, 200});
    r.frame();
    // Pointers are looked up again after each frame, since entries come and go from one frame to
    // the next.
    m = r.in.pointer(kMousePointer);
    EXPECT_TRUE(m->held && m->down && !m->up);
    EXPECT_TRUE(r.in.getKeyDown(KeyCode::Mouse0));  // the mouse pointer is the left button
    const Pointer* f = r.in.pointer(0);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->held && f->down);
    EXPECT_EQ(f->position, Vec2(100, 200));

    r.script.pointerMove(0, {110, 190});
    // Moving while touching keeps the finger held and updates its position, but down belonged to
    // the previous frame.
    r.frame();
    f = r.in.pointer(0);
    EXPECT_TRUE(f->held && !f->down);
    EXPECT_EQ(f->position, Vec2(110, 190));

    r.script.pointerUp(0, {120, 180});
    // The link works both ways: releasing the key code Mouse0 lifts the mouse pointer, which keeps
    // its last position because no new one was given.
    r.script.release(KeyCode::Mouse0);
    r.frame();
    // A lifted finger stays in the list for one frame with up set, so that readers can see where
    // it ended; in the next frame the lookup gives null.
    f = r.in.pointer(0);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->up && !f->held);
    m = r.in.pointer(kMousePointer);
    EXPECT_TRUE(m->up && !m->held);
    EXPECT_EQ(m->position, Vec2(30, 40));
    r.frame();
    EXPECT_EQ(r.in.pointer(0), nullptr);  // a lifted finger is gone
    EXPECT_NE(r.in.pointer(kMousePointer), nullptr);

    // a quick tap between two frames
    r.script.pointerDown(1, {5, 5});
    r.script.pointerUp(1, {5, 5});
    r.frame();
    f = r.in.pointer(1);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->down && f->up && !f->held);
}
