// The SDL backend without hardware: synthetic keyboard, mouse and touch events, and SDL's own virtual
// joysticks for the controller mapping, hot-plugging and the plain-joystick fallback.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/runtime.h"
#include "platform/input/sdl_input.h"

using namespace pr;

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

/// A runtime whose input is driven by an SdlInput (SDL's event and controller subsystems only).
struct SdlRig {
    Runtime rt;
    Input& in = inputOf(rt);
    std::shared_ptr<SdlInput> sdl;
    SdlRig() {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        sdl = SdlInput::install(rt);
    }
    /// Lets SDL turn virtual-joystick changes into events, feeds them, and runs a frame.
    void frame() {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            sdl->handleEvent(e);
        rt.frame(0.02);
    }
    /// The number of the pad with this name, or 0.
    int padNumber(const std::string& name) const {
        for (const GamepadInfo& g : in.gamepads())
            if (g.name == name) return g.number;
        return 0;
    }
};

}  // namespace

TEST(SdlKeyboard, KeysByPositionNotLayout) {
    const std::pair<SDL_Scancode, const char*> table[] = {
        {SDL_SCANCODE_LEFT, "LeftArrow"},
        {SDL_SCANCODE_UP, "UpArrow"},
        {SDL_SCANCODE_RETURN, "Return"},
        {SDL_SCANCODE_ESCAPE, "Escape"},
        {SDL_SCANCODE_SPACE, "Space"},
        {SDL_SCANCODE_H, "H"},
        {SDL_SCANCODE_P, "P"},
        {SDL_SCANCODE_0, "Alpha0"},
        {SDL_SCANCODE_1, "Alpha1"},
        {SDL_SCANCODE_9, "Alpha9"},
        {SDL_SCANCODE_KP_0, "Keypad0"},
        {SDL_SCANCODE_KP_7, "Keypad7"},
        {SDL_SCANCODE_KP_ENTER, "KeypadEnter"},
        {SDL_SCANCODE_F1, "F1"},
        {SDL_SCANCODE_F12, "F12"},
        {SDL_SCANCODE_F13, "F13"},
        {SDL_SCANCODE_LSHIFT, "LeftShift"},
        {SDL_SCANCODE_RCTRL, "RightControl"},
        {SDL_SCANCODE_GRAVE, "BackQuote"},
        {SDL_SCANCODE_APOSTROPHE, "Quote"},
    };
    for (auto [scancode, name] : table)
        EXPECT_EQ(keyCodeName(SdlInput::keyCodeOf(scancode)), name) << name;
    // every scancode maps to a named key or to nothing
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        EXPECT_FALSE(keyCodeName(SdlInput::keyCodeOf(SDL_Scancode(s))).empty());

    Runtime rt;
    Input& in = inputOf(rt);
    SdlInput sdl(in);
    // On an AZERTY keyboard the key at the place of Q types 'a': it is still "Q".
    sdl.handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a));
    rt.frame(0.02);
    EXPECT_TRUE(in.getKeyDown(KeyCode::Q));
    EXPECT_FALSE(in.getKey(KeyCode::A));
    sdl.handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a, 1));  // auto-repeat
    rt.frame(0.02);
    EXPECT_FALSE(in.getKeyDown(KeyCode::Q));
    sdl.handleEvent(keyEvent(SDL_KEYUP, SDL_SCANCODE_Q, SDLK_a));
    rt.frame(0.02);
    EXPECT_TRUE(in.getKeyUp(KeyCode::Q));

    // losing the focus releases what is held (its key-up goes to another window)
    sdl.handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP));
    sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1));
    rt.frame(0.02);
    EXPECT_TRUE(in.getKey(KeyCode::UpArrow));
    EXPECT_TRUE(in.getKey(KeyCode::Mouse1));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    sdl.handleEvent(focus);
    rt.frame(0.02);
    EXPECT_FALSE(in.anyKey());
}

TEST(SdlPointers, MouseAndTouchInBottomLeftPixels) {
    Runtime rt;
    Input& in = inputOf(rt);
    SdlInput sdl(in);
    sdl.setWindowSize(800, 600);
    sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50));
    sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 100, 50));
    sdl.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 100, 50));
    sdl.handleEvent(
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 9, 9, SDL_TOUCH_MOUSEID));  // from a finger
    sdl.handleEvent(finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f));
    rt.frame(0.02);
    const Pointer* m = in.pointer(kMousePointer);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->down && m->held);
    EXPECT_EQ(m->position, Vec2(100, 550));
    EXPECT_TRUE(in.getKey(KeyCode::Mouse0));
    EXPECT_TRUE(in.getKey(mouseButton(2)));
    EXPECT_TRUE(in.getKey(mouseButton(4)));
    EXPECT_FALSE(in.getKey(mouseButton(1)));
    const Pointer* f = in.pointer(0);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->down);
    EXPECT_EQ(f->position, Vec2(200, 150));

    // a second finger gets the next id; ids are reused once free
    sdl.handleEvent(finger(SDL_FINGERDOWN, 78, 0.5f, 0.5f));
    sdl.handleEvent(finger(SDL_FINGERUP, 77, 0.25f, 0.75f));
    rt.frame(0.02);
    ASSERT_NE(in.pointer(1), nullptr);
    EXPECT_TRUE(in.pointer(0)->up);
    sdl.handleEvent(finger(SDL_FINGERDOWN, 79, 0.0f, 0.0f));
    rt.frame(0.02);
    ASSERT_NE(in.pointer(0), nullptr);
    EXPECT_EQ(in.pointer(0)->position, Vec2(0, 600));
}

TEST(SdlPads, AxisScaleDeadZoneAndFullScale) {
    struct Case {
        int raw;
        bool trigger;
        float expected;
    };
    const Case cases[] = {
        {0, false, 0.0f},       {3000, false, 0.0f},  {-6000, false, 0.0f},   {32767, false, 1.0f},
        {-32768, false, -1.0f}, {32200, false, 1.0f}, {-32200, false, -1.0f}, {0, true, 0.0f},
        {2000, true, 0.0f},     {32767, true, 1.0f},  {32200, true, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlInput::axisValue(c.raw, c.trigger), c.expected) << c.raw;
    // between the dead zone and full scale the value grows steadily and stays below 1
    float last = 0.0f;
    for (int raw = 7000; raw < 32000; raw += 1000) {
        float v = SdlInput::axisValue(raw, false);
        EXPECT_GT(v, last) << raw;
        EXPECT_LT(v, 1.0f);
        EXPECT_FLOAT_EQ(SdlInput::axisValue(-raw, false), -v);
        last = v;
    }
}

// A standard controller does what the default bindings promise: left stick steers on axis 1, the right
// trigger accelerates on axis 6 (exactly 1 when fully pressed), the left trigger brakes on axis 5,
// north respawns (19), south validates (16), east goes back (17), Start pauses (9).
TEST(SdlPads, ControllerMappingTable) {
    SdlRig r;
    ASSERT_TRUE(r.sdl->padsAvailable());
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "pocketrace test pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device));
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    r.frame();
    int pad = r.padNumber("pocketrace test pad");
    ASSERT_GE(pad, 1);
    SDL_Joystick* js = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(js, nullptr);

    // at rest, sticks centred and triggers released, every axis reads exactly 0
    r.frame();
    for (int a = 1; a <= 10; ++a)
        EXPECT_EQ(r.in.padAxis(pad, a), 0.0f) << a;

    auto setAxis = [&](SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(js, a, v); };
    auto setButton = [&](SDL_GameControllerButton b, bool on) { SDL_JoystickSetVirtualButton(js, b, on); };
    setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    setAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    setAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    setAxis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    r.frame();
    EXPECT_EQ(r.in.padAxis(pad, 1), -1.0f);  // steer left
    EXPECT_EQ(r.in.padAxis(pad, 2), -1.0f);  // stick pushed up reads −1 on axis 2 ...
    EXPECT_EQ(r.in.padAxis(pad, 3), 1.0f);
    EXPECT_EQ(r.in.padAxis(pad, 4), 1.0f);
    EXPECT_EQ(r.in.padAxis(pad, 5), 0.0f);
    EXPECT_EQ(r.in.padAxis(pad, 6), 1.0f);  // exactly 1: the throttle's test
    if (pad == 1) {
        EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis1"), -1.0f);
        EXPECT_EQ(r.in.getAxisRaw("Joystick1Axis6"), 1.0f);
        EXPECT_EQ(r.in.getAxisRaw("Horizontal"), -1.0f);
        EXPECT_EQ(r.in.getAxisRaw("Vertical"), 1.0f);  // ... and up on "Vertical"
    }
    setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    setAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    r.frame();
    EXPECT_EQ(r.in.padAxis(pad, 5), 1.0f);
    EXPECT_EQ(r.in.padAxis(pad, 6), 0.0f);

    const std::pair<SDL_GameControllerButton, int> buttons[] = {
        {SDL_CONTROLLER_BUTTON_Y, 19},           {SDL_CONTROLLER_BUTTON_A, 16},
        {SDL_CONTROLLER_BUTTON_B, 17},           {SDL_CONTROLLER_BUTTON_X, 18},
        {SDL_CONTROLLER_BUTTON_START, 9},        {SDL_CONTROLLER_BUTTON_BACK, 8},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 4},      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 7},
    };
    for (auto [button, number] : buttons) {
        setButton(button, true);
        r.frame();
        EXPECT_TRUE(r.in.getKeyDown(joystickButton(pad, number))) << number;
        EXPECT_TRUE(r.in.getKey(joystickButton(0, number))) << number;
        int held = 0;
        for (int b = 0; b < kGamepadButtons; ++b)
            held += r.in.getKey(joystickButton(pad, b));
        EXPECT_EQ(held, 1) << number;
        setButton(button, false);
        r.frame();
        EXPECT_TRUE(r.in.getKeyUp(joystickButton(pad, number))) << number;
    }
    // a press and release between two frames still reaches the game
    setButton(SDL_CONTROLLER_BUTTON_START, true);
    SDL_GameControllerUpdate();
    setButton(SDL_CONTROLLER_BUTTON_START, false);
    r.frame();
    EXPECT_TRUE(r.in.getKeyDown(joystickButton(pad, 9)));

    // pulling it out
    const size_t before = r.in.gamepads().size();
    SDL_JoystickDetachVirtual(device);
    r.frame();
    EXPECT_EQ(r.padNumber("pocketrace test pad"), 0);
    EXPECT_EQ(r.in.gamepads().size(), before - 1);
}

TEST(SdlPads, HotPlugAndPlainJoystickFallback) {
    SdlRig r;
    ASSERT_TRUE(r.sdl->padsAvailable());
    const size_t before = r.in.gamepads().size();
    // no mapping: axes and buttons go straight to their numbers, the first hat steers the menus
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 4, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_FALSE(SDL_IsGameController(device));
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    r.frame();
    ASSERT_EQ(r.in.gamepads().size(), before + 1);
    int pad = r.in.gamepads().back().number;
    SDL_Joystick* js = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(js, nullptr);
    SDL_JoystickSetVirtualAxis(js, 2, 32767);
    SDL_JoystickSetVirtualButton(js, 3, 1);
    SDL_JoystickSetVirtualHat(js, 0, SDL_HAT_LEFTUP);
    r.frame();
    EXPECT_EQ(r.in.padAxis(pad, 3), 1.0f);
    EXPECT_TRUE(r.in.getKey(joystickButton(pad, 3)));
    if (pad == 1) {
        EXPECT_EQ(r.in.getAxisRaw("Horizontal"), -1.0f);
        EXPECT_EQ(r.in.getAxisRaw("Vertical"), 1.0f);
    }
    SDL_JoystickDetachVirtual(device);
    r.frame();
    EXPECT_EQ(r.in.gamepads().size(), before);
    EXPECT_FALSE(r.in.getKey(joystickButton(pad, 3)));
}
