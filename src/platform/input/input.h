#pragma once
// Input devices: key codes and their names, the per-frame state of keys, gamepads and pointers, the
// numbered virtual axes and buttons of gamepads, "Horizontal" and "Vertical".
//
// Sections:
//   1. Key codes and their names (a stored format: see the warning below)
//   2. Gamepad numbers and the names of virtual axes and buttons
//   3. InputDevices: what a backend reports between frames
//   4. Input: the state of the current frame (a runtime service, inputOf(rt))
//   5. ScriptedInput: the backend for tests
//
// Timing: backends write into InputDevices whenever they learn something (an SDL event, a test script).
// Input takes those changes over in its beginFrame, the first thing of every Runtime::frame (see
// runtime.h), so every component sees the same state for the whole frame, fixed steps included.
// "Went down" and "went up" hold for exactly one frame; a press and release between two frames still
// shows as down and up in the next frame (held is then false).

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace pr {

class Log;
class Runtime;

// ---- 1. Key codes ----------------------------------------------------------------------------------

/// Every key, mouse button and gamepad button the game can name.
///
/// STORED FORMAT: the names of these codes (keyCodeName) are written to the preference store as control
/// bindings. Once released, a name never changes and is never reused for another key; new keys get new
/// names. The numeric values are not stored, but they fix the order in which name lookups and "first
/// key held" searches walk the codes, so they never change either.
///
/// Order (ascending value): None 0; keyboard keys at their ASCII values where they have one (Backspace 8,
/// Tab 9, Return 13, Escape 27, Space 32, punctuation, Alpha0..Alpha9 48..57, A..Z 97..122, Delete 127);
/// the keypad 256..272; arrows and the navigation block 273..281; F1..F15 282..296; lock and modifier keys
/// 300..319; Mouse0..Mouse6 323..329; JoystickButton0..19 (a button of any pad) 330..349;
/// Joystick<p>Button<b> = 350 + 20·(p − 1) + b for pads p = 1..8 and buttons b = 0..19 (350..509).
enum class KeyCode : int16_t {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Clear = 12,
    Return = 13,
    Pause = 19,
    Escape = 27,
    Space = 32,
    Exclaim = 33,
    DoubleQuote = 34,
    Hash = 35,
    Dollar = 36,
    Percent = 37,
    Ampersand = 38,
    Quote = 39,
    LeftParen = 40,
    RightParen = 41,
    Asterisk = 42,
    Plus = 43,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Slash = 47,
    Alpha0 = 48,
    Alpha1 = 49,
    Alpha2 = 50,
    Alpha3 = 51,
    Alpha4 = 52,
    Alpha5 = 53,
    Alpha6 = 54,
    Alpha7 = 55,
    Alpha8 = 56,
    Alpha9 = 57,
    Colon = 58,
    Semicolon = 59,
    Less = 60,
    Equals = 61,
    Greater = 62,
    Question = 63,
    At = 64,
    LeftBracket = 91,
    Backslash = 92,
    RightBracket = 93,
    Caret = 94,
    Underscore = 95,
    BackQuote = 96,
    A = 97,  // A..Z: 97..122
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    LeftCurlyBracket = 123,
    Pipe = 124,
    RightCurlyBracket = 125,
    Tilde = 126,
    Delete = 127,
    Keypad0 = 256,
    Keypad1 = 257,
    Keypad2 = 258,
    Keypad3 = 259,
    Keypad4 = 260,
    Keypad5 = 261,
    Keypad6 = 262,
    Keypad7 = 263,
    Keypad8 = 264,
    Keypad9 = 265,
    KeypadPeriod = 266,
    KeypadDivide = 267,
    KeypadMultiply = 268,
    KeypadMinus = 269,
    KeypadPlus = 270,
    KeypadEnter = 271,
    KeypadEquals = 272,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Insert = 277,
    Home = 278,
    End = 279,
    PageUp = 280,
    PageDown = 281,
    F1 = 282,
    F2 = 283,
    F3 = 284,
    F4 = 285,
    F5 = 286,
    F6 = 287,
    F7 = 288,
    F8 = 289,
    F9 = 290,
    F10 = 291,
    F11 = 292,
    F12 = 293,
    F13 = 294,
    F14 = 295,
    F15 = 296,
    Numlock = 300,
    CapsLock = 301,
    ScrollLock = 302,
    RightShift = 303,
    LeftShift = 304,
    RightControl = 305,
    LeftControl = 306,
    RightAlt = 307,
    LeftAlt = 308,
    RightMeta = 309,  // the Windows / Command / Super keys
    LeftMeta = 310,
    AltGr = 313,
    Help = 315,
    Print = 316,
    SysReq = 317,
    Menu = 319,
    Mouse0 = 323,  // left
    Mouse1 = 324,  // right
    Mouse2 = 325,  // middle
    Mouse3 = 326,  // further buttons
    Mouse4 = 327,
    Mouse5 = 328,
    Mouse6 = 329,
    JoystickButton0 = 330,   // JoystickButton0..19: the button of any pad, 330..349
    Joystick1Button0 = 350,  // Joystick<p>Button<b> = 350 + 20·(p − 1) + b
};

/// One past the largest key code value.
inline constexpr int kKeyCodeLimit = 510;
/// Pads with a number (Joystick1 .. Joystick8).
inline constexpr int kMaxGamepads = 8;
/// Buttons 0..19 of each pad.
inline constexpr int kGamepadButtons = 20;
/// Axes 1..10 of each pad.
inline constexpr int kGamepadAxes = 10;
/// Pads whose axes have names ("Joystick1Axis1" .. "Joystick2Axis10").
inline constexpr int kNamedAxisPads = 2;

/// The stored name of a key code ("LeftArrow", "Alpha0", "Joystick2Button16", "None"); "" for a value
/// that is not a key code.
std::string_view keyCodeName(KeyCode code);
/// The key code with this exact (case-sensitive) name, walking the codes in ascending order; None when
/// nothing matches, "" included.
KeyCode keyCodeFromName(std::string_view name);
/// Every key code, None first, in ascending value order.
std::span<const KeyCode> allKeyCodes();
/// Key code Mouse<i>, i = 0..6.
constexpr KeyCode mouseButton(int i) {
    return KeyCode(int(KeyCode::Mouse0) + i);
}
/// Key code of button b (0..19) of pad p (1..8), or of any pad when p is 0 ("JoystickButton<b>").
constexpr KeyCode joystickButton(int pad, int button) {
    return pad == 0 ? KeyCode(int(KeyCode::JoystickButton0) + button)
                    : KeyCode(int(KeyCode::Joystick1Button0) + (pad - 1) * kGamepadButtons + button);
}
/// For Joystick<p>Button<b>: p (1..8); 0 for any other code (JoystickButton<b> included).
constexpr int joystickButtonPad(KeyCode c) {
    int v = int(c) - int(KeyCode::Joystick1Button0);
    return v >= 0 && v < kMaxGamepads * kGamepadButtons ? v / kGamepadButtons + 1 : 0;
}
/// For Joystick<p>Button<b> and JoystickButton<b>: b; −1 for any other code.
constexpr int joystickButtonNumber(KeyCode c) {
    int v = int(c) - int(KeyCode::JoystickButton0);
    return v >= 0 && v < (kMaxGamepads + 1) * kGamepadButtons ? v % kGamepadButtons : -1;
}

// ---- 2. Gamepads and virtual input names -----------------------------------------------------------
//
// Pads are numbered 1..8 in the order they are connected; a pad takes the lowest free number and keeps
// it until it is disconnected (the others keep theirs). Each numbered pad has axes 1..10 (values −1..1)
// and buttons 0..19. The SDL backend's table from controller inputs to these numbers is in
// docs/platform-input.md.
//
// Names readable with Input::getAxisRaw and Input::getButton:
//   "Joystick<p>Axis<a>"  p = 1..2, a = 1..10: the pad's axis.
//   "Horizontal"          arrow keys / A D, every pad's left stick and d-pad; right is +1.
//   "Vertical"            arrow keys / W S, every pad's left stick and d-pad; up is +1.
//   "Submit", "Cancel"    keyboard: Return, KeypadEnter or Space; Escape. (Gamepads confirm through the
//                         players' bindings, so a pad press is never a second, implicit Submit.)
//   any key-code name     the key, mouse button or gamepad button ("Joystick1Button9").
// As an axis, a key or button reads 1 while held and 0 otherwise; as a button, an axis is held while its
// magnitude is at least 0.5. Any other name reads 0 / not held, and is written to the log once.

/// "Joystick<pad>Axis<axis>".
std::string gamepadAxisName(int pad, int axis);
/// "Joystick<pad>Button<button>", or "JoystickButton<button>" for pad 0.
std::string gamepadButtonName(int pad, int button);
/// What a player reads on the pad for button b (0..19): "A", "B", "X", "Y" for the face buttons by
/// position, "LB", "RB", "Start", …; "button <b>" for the rest.
std::string gamepadButtonLabel(int button);
/// True for every name that getAxisRaw / getButton understand.
bool isInputName(std::string_view name);

/// A connected gamepad.
struct GamepadInfo {
    int number = 0;  // 1..8
    std::string name;
    bool operator==(const GamepadInfo&) const = default;
};

/// A mouse or a finger on the screen. Positions are in window pixels, origin at the bottom left, y up.
struct Pointer {
    int id = 0;  // kMousePointer for the mouse, 0.. for fingers
    Vec2 position{0.0f, 0.0f};
    bool held = false;  // the mouse's left button, or a finger touching
    bool down = false;  // began touching (or the left button went down) this frame
    bool up = false;    // stopped this frame; a finger's pointer is gone in the next frame
};
/// Pointer id of the mouse.
inline constexpr int kMousePointer = -1;

// ---- 3. InputDevices -------------------------------------------------------------------------------

/// The device state backends write between frames; Input takes it over at the start of each frame.
/// Input for a pad number that is not connected is ignored (a late event after unplugging).
class InputDevices {
  public:
    InputDevices();

    /// Sets a keyboard key or mouse button, or a Joystick<p>Button<b> code. (JoystickButton<b> follows
    /// the pads and cannot be set.)
    void setKey(KeyCode code, bool held);
    /// Sets button b (0..19) of pad p (1..8).
    void setPadButton(int pad, int button, bool held);
    /// Sets axis a (1..10) of pad p (1..8); the value is clamped to −1..1 (NaN reads 0).
    void setPadAxis(int pad, int axis, float value);
    /// Sets the hat of a pad that has no controller mapping (x: right +1, y: up +1). It has no number of
    /// its own; its hat takes part in "Horizontal" and "Vertical".
    void setPadHat(int pad, int x, int y);
    /// Connects a pad at the lowest free number and returns it; 0 when all eight are taken.
    int connectGamepad(std::string name);
    /// Disconnects a pad: its buttons are released and its axes return to 0.
    void disconnectGamepad(int pad);
    /// True while pad p is connected.
    bool gamepadConnected(int pad) const;
    /// Releases every keyboard key and mouse button (the window lost focus).
    void releaseKeyboardAndMouse();

    /// A pointer went down at pos. The mouse pointer also holds Mouse0.
    void pointerDown(int id, Vec2 pos);
    /// A pointer moved (the mouse pointer appears with its first move).
    void pointerMove(int id, Vec2 pos);
    /// A pointer went up at pos.
    void pointerUp(int id, Vec2 pos);
    /// The keyboard's auto-repeat of a held key: it reads as going down again at the next frame (the
    /// SDL backend sends these only while text input is on, for editing keys held down).
    void repeatKey(KeyCode code);
    /// Typed text (UTF-8) from the platform's text input; collected until the next frame start.
    void addText(std::string_view utf8);
    /// The mouse wheel turned: y > 0 away from the player (scroll up), x > 0 to the right; summed.
    void addScroll(Vec2 delta);

  private:
    friend class Input;
    struct PendingPointer {
        int id;
        Vec2 position;
        bool held = false, pressed = false, released = false;
    };
    void setBit(int code, bool held);
    void refreshAnyPadButton(int button);
    PendingPointer& pointerSlot(int id);

    std::bitset<kKeyCodeLimit> held_, pressed_, released_;
    std::array<std::array<float, kGamepadAxes>, kMaxGamepads> axes_{};
    std::array<Vec2, kMaxGamepads> hats_{};
    std::array<std::optional<std::string>, kMaxGamepads> pads_;
    std::vector<PendingPointer> pointers_;
    std::string text_;
    Vec2 scroll_{0.0f};
};

// ---- 4. Input --------------------------------------------------------------------------------------

/// A backend that wants a call at the start of every frame, just before Input takes the state over
/// (the SDL backend reads the pads' current axes here).
class InputBackend {
  public:
    virtual ~InputBackend() = default;
    /// Called first thing in Input::beginFrame.
    virtual void poll(InputDevices& devices) = 0;
};

/// The input state of the current frame. One per runtime: inputOf(rt).
class Input {
  public:
    /// `log` (may be null) receives one line per unknown input name.
    explicit Input(Log* log = nullptr);

    // -- keys (keyboard, mouse buttons, gamepad buttons) --
    /// True while the key is held.
    bool getKey(KeyCode code) const { return valid(code) && held_[size_t(code)]; }
    /// True in the frame the key went down.
    bool getKeyDown(KeyCode code) const { return valid(code) && down_[size_t(code)]; }
    /// True in the frame the key went up.
    bool getKeyUp(KeyCode code) const { return valid(code) && up_[size_t(code)]; }
    /// True when the key went down this frame or in any frame since the last fixed step ended. A fixed
    /// step that polls a held key misses a tap (down and up between two steps) that fell into a frame
    /// without a step, or between two frame starts; an action a tap must trigger reads this as well.
    bool getKeyDownSinceStep(KeyCode code) const { return valid(code) && stepDown_[size_t(code)]; }
    /// True while any key, mouse button or gamepad button is held.
    bool anyKey() const { return held_.any(); }
    /// True in a frame in which any key, mouse button or gamepad button went down.
    bool anyKeyDown() const { return down_.any(); }

    // -- named axes and buttons (names in section 2) --
    /// The raw value −1..1 of a named axis (no smoothing).
    float getAxisRaw(std::string_view name) const;
    /// Axis a (1..10) of pad p (1..8); 0 when not connected.
    float padAxis(int pad, int axis) const;
    /// True while the named button is held.
    bool getButton(std::string_view name) const;
    /// True in the frame the named button went down.
    bool getButtonDown(std::string_view name) const;
    /// True in the frame the named button went up.
    bool getButtonUp(std::string_view name) const;
    /// getKeyDownSinceStep for a named key or pad button; other names read as getButtonDown.
    bool getButtonDownSinceStep(std::string_view name) const;

    // -- gamepads and pointers --
    /// Connected pads in number order (hot-plugging shows at the next frame).
    const std::vector<GamepadInfo>& gamepads() const { return gamepads_; }
    /// The mouse (once it has moved over the window) and every finger, this frame.
    const std::vector<Pointer>& pointers() const { return pointers_; }
    /// The pointer with this id this frame, or null.
    const Pointer* pointer(int id) const;
    /// How far the mouse wheel turned since the last frame (y > 0: scroll up).
    Vec2 mouseScrollDelta() const { return scroll_; }

    // -- text --
    /// The text typed since the last frame, as UTF-8 (empty while text input is off).
    const std::string& inputString() const { return text_; }
    /// Asks the platform for typed text (an on-screen keyboard on touch devices). Text fields switch it
    /// on while they are being edited; the backend follows at the next frame start.
    void setTextInputActive(bool on) { textInputActive_ = on; }
    bool textInputActive() const { return textInputActive_; }

    /// Clears every key, button and axis for the rest of this frame. Keys still held afterwards read as
    /// held again from the next frame, without going down again. Pointers are not touched.
    void resetInputAxes();

    // -- feeding --
    /// Where backends write.
    InputDevices& devices() { return devices_; }
    /// Installs the backend polled at the start of every frame (replacing any earlier one).
    void setBackend(std::shared_ptr<InputBackend> backend) { backend_ = std::move(backend); }
    /// Takes over the devices' state (called by the runtime's input system at the start of a frame).
    void beginFrame();
    /// Forgets the presses a fixed step has now seen (called by the input system after every step).
    void endFixedStep() { stepDown_.reset(); }

  private:
    struct Resolved {  // a name from the table in input.cpp
        uint8_t kind;
        KeyCode key;
        int pad, axis;
    };
    struct Reading {
        float value;     // now
        float previous;  // at the previous frame (axes only)
    };
    static bool valid(KeyCode c) { return int(c) > 0 && int(c) < kKeyCodeLimit; }
    bool lookup(std::string_view name, Resolved& out) const;
    Reading reading(const Resolved& r) const;
    void reportUnknown(std::string_view name) const;

    Log* log_;
    InputDevices devices_;
    std::shared_ptr<InputBackend> backend_;

    std::bitset<kKeyCodeLimit> held_, down_, up_;
    std::bitset<kKeyCodeLimit> stepDown_;  // went down since the last fixed step ended
    std::bitset<kKeyCodeLimit> lastHeld_;  // the devices' held keys at the last frame start
    std::array<std::array<float, kGamepadAxes>, kMaxGamepads> axes_{}, lastAxes_{}, previousAxes_{};
    float horizontal_ = 0, vertical_ = 0, lastHorizontal_ = 0, lastVertical_ = 0;
    float previousHorizontal_ = 0, previousVertical_ = 0;
    std::vector<GamepadInfo> gamepads_;
    std::vector<Pointer> pointers_;
    std::string text_;
    Vec2 scroll_{0.0f};
    bool textInputActive_ = false;
    mutable std::set<std::string, std::less<>> reported_;  // unknown names already logged
};

/// The runtime's input. The first call registers an Input service (logging to rt.log()) and the system
/// that starts its frames; call it once at start-up, before the first frame.
Input& inputOf(Runtime& rt);

// ---- 5. ScriptedInput ------------------------------------------------------------------------------

/// Drives an Input from a test, frame by frame: every change takes effect at the next frame start.
class ScriptedInput {
  public:
    explicit ScriptedInput(Input& input) : d_(input.devices()) {}
    explicit ScriptedInput(Runtime& rt) : ScriptedInput(inputOf(rt)) {}

    /// Presses a key, mouse button or Joystick<p>Button<b>.
    void press(KeyCode code) { d_.setKey(code, true); }
    /// Releases it.
    void release(KeyCode code) { d_.setKey(code, false); }
    /// Presses and releases between two frames (a quick tap).
    void tap(KeyCode code) {
        press(code);
        release(code);
    }
    /// Sets axis a (1..10) of pad p.
    void setAxis(int pad, int axis, float value) { d_.setPadAxis(pad, axis, value); }
    /// Connects a pad; returns its number (0 when eight are connected).
    int connectPad(std::string name) { return d_.connectGamepad(std::move(name)); }
    /// Disconnects pad p.
    void disconnectPad(int pad) { d_.disconnectGamepad(pad); }
    /// Pointer events (kMousePointer for the mouse).
    void pointerDown(int id, Vec2 pos) { d_.pointerDown(id, pos); }
    void pointerMove(int id, Vec2 pos) { d_.pointerMove(id, pos); }
    void pointerUp(int id, Vec2 pos) { d_.pointerUp(id, pos); }
    /// Types UTF-8 text, as the platform's text input would deliver it.
    void type(std::string_view utf8) { d_.addText(utf8); }
    /// Turns the mouse wheel (y > 0: scroll up).
    void scroll(Vec2 delta) { d_.addScroll(delta); }

  private:
    InputDevices& d_;
};

}  // namespace pr
