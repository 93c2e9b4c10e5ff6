// The SDL2 input backend.
//
// Sections: the mapping tables · pads · events · per-frame poll

#include "platform/input/sdl_input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/runtime.h"

namespace pr {
namespace {

// Inner dead zones (fractions of full scale) and the point from which an axis reads exactly ±1. Sticks
// drift a little at rest and triggers rarely reach their last count; the game compares a fully pressed
// throttle with exactly 1 and tests a resting brake for exactly 0.
constexpr float kStickDeadZone = 0.2f;
// Smaller than the stick zone. On SDL's scale of 32767, a trigger reads 0 up to raw 3276, and a
// stick up to 6553.
constexpr float kTriggerDeadZone = 0.1f;
// Must stay above both dead zones, because axisValue divides by the gap between them. As a raw
// value the limit lies just below 32112.
constexpr float kFullScale = 0.98f;

}  // namespace

// ---- The mapping tables ----

int SdlInput::buttonNumber(SDL_GameControllerButton button) {
    // These numbers become Joystick<p>Button<b> key codes, whose names are stored as bindings, so
    // renumbering a case would change what a saved binding means. No number is used twice, which
    // lets pressVirtualGamepadButton search the table backwards.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return 0;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return 1;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return 2;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return 3;
        // On a mapped controller the d-pad arrives as four buttons. The hat path in handleEvent
        // and poll serves pads without a mapping.
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return 4;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return 5;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return 6;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return 7;
        case SDL_CONTROLLER_BUTTON_BACK:
            return 8;
        case SDL_CONTROLLER_BUTTON_START:
            return 9;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return 10;
        case SDL_CONTROLLER_BUTTON_MISC1:
            return 11;
        case SDL_CONTROLLER_BUTTON_PADDLE1:
            return 12;
        case SDL_CONTROLLER_BUTTON_PADDLE2:
            return 13;
        case SDL_CONTROLLER_BUTTON_PADDLE3:
            return 14;
        case SDL_CONTROLLER_BUTTON_PADDLE4:
            return 15;
        // Face buttons by position (SDL is told not to swap them to match Nintendo labels).
        case SDL_CONTROLLER_BUTTON_A:
            return 16;  // south
        case SDL_CONTROLLER_BUTTON_B:
            return 17;  // east
        case SDL_CONTROLLER_BUTTON_X:
            return 18;  // west
        case SDL_CONTROLLER_BUTTON_Y:
            return 19;  // north
        default:
            return -1;  // the touchpad click has no number
    }
}

// Returns 0 for an axis without a number, so callers can use the result directly as a condition.
// Callers also take any number from 5 up as a trigger when they choose the dead zone, so a new
// stick axis must not be numbered there.
int SdlInput::axisNumber(SDL_GameControllerAxis axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return 1;  // right +1
        case SDL_CONTROLLER_AXIS_LEFTY:
            return 2;  // down +1
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return 3;  // right +1
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return 4;  // down +1
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return 5;  // 0 at rest, 1 fully pressed
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return 6;  // 0 at rest, 1 fully pressed
        default:
            return 0;
    }
}

// Rescales what lies between the dead zone and full scale, so the value grows from 0 without a
// jump at the edge. A raw value of 16384 is about 0.5: as a stick it gives (0.5 − 0.2) / 0.78 ≈
// 0.38, as a trigger (0.5 − 0.1) / 0.88 ≈ 0.45.
float SdlInput::axisValue(int raw, bool trigger) {
    // SDL's range is −32768..32767, so the lowest count divides to slightly less than −1 and needs
    // the clamp.
    float v = clamp(float(raw) / 32767.0f, -1.0f, 1.0f);
    float a = std::fabs(v);
    float inner = trigger ? kTriggerDeadZone : kStickDeadZone;
    // The dead zone applies to each axis by itself, not to the stick's distance from the centre: a
    // stick pushed fully right and 0.15 upwards reads exactly 0 vertically.
    if (a <= inner) return 0.0f;
    float sign = v < 0.0f ? -1.0f : 1.0f;
    // Has to come before the rescaling, which would overshoot: 0.99 on a stick would give 0.79 /
    // 0.78, a little over 1.
    if (a >= kFullScale) return sign;
    return sign * (a - inner) / (kFullScale - inner);
}

// Works from scancodes, which name a key's place on the keyboard and not the letter printed on it,
// so W A S D stay in the same spot on other layouts. Keys without a counterpart give None, which
// handleEvent drops.
KeyCode SdlInput::keyCodeOf(SDL_Scancode s) {
    // Range arithmetic like this relies on both enums numbering the run without gaps and in the
    // same order.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return KeyCode(int(KeyCode::A) + (s - SDL_SCANCODE_A));
    // SDL puts 0 after 9, while the key codes start with Alpha0, so 0 is left to the switch.
    // SDL_SCANCODE_3 gives 48 + 1 + 2 = 51, Alpha3.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return KeyCode(int(KeyCode::Alpha0) + 1 + (s - SDL_SCANCODE_1));
    // The keypad has the same order, with KP_0 after KP_9: KP_5 gives 256 + 1 + 4 = 261, Keypad5.
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return KeyCode(int(KeyCode::Keypad0) + 1 + (s - SDL_SCANCODE_KP_1));
    // SDL's F1..F12 and F13 onwards are two separate runs, while the key codes are one run from
    // 282, hence two tests. F14 gives 282 + 12 + 1 = 295.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return KeyCode(int(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F15)
        return KeyCode(int(KeyCode::F1) + 12 + (s - SDL_SCANCODE_F13));
    switch (s) {
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_KP_0:
            return KeyCode::Keypad0;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_MINUS:
            return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS:
            return KeyCode::Equals;
        case SDL_SCANCODE_LEFTBRACKET:
            return KeyCode::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET:
            return KeyCode::RightBracket;
        case SDL_SCANCODE_BACKSLASH:
            return KeyCode::Backslash;
        case SDL_SCANCODE_NONUSHASH:
            return KeyCode::Hash;
        // The additional key of ISO keyboards, beside the left Shift. It gets a code of its own so
        // that it can be told from Backslash.
        case SDL_SCANCODE_NONUSBACKSLASH:
            return KeyCode::Less;
        case SDL_SCANCODE_SEMICOLON:
            return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return KeyCode::Quote;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::BackQuote;
        case SDL_SCANCODE_COMMA:
            return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD:
            return KeyCode::Period;
        case SDL_SCANCODE_SLASH:
            return KeyCode::Slash;
        case SDL_SCANCODE_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDL_SCANCODE_PRINTSCREEN:
            return KeyCode::Print;
        case SDL_SCANCODE_SCROLLLOCK:
            return KeyCode::ScrollLock;
        case SDL_SCANCODE_PAUSE:
            return KeyCode::Pause;
        case SDL_SCANCODE_INSERT:
            return KeyCode::Insert;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::PageUp;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::PageDown;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::RightArrow;
        case SDL_SCANCODE_LEFT:
            return KeyCode::LeftArrow;
        case SDL_SCANCODE_DOWN:
            return KeyCode::DownArrow;
        case SDL_SCANCODE_UP:
            return KeyCode::UpArrow;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return KeyCode::Numlock;
        case SDL_SCANCODE_KP_DIVIDE:
            return KeyCode::KeypadDivide;
        case SDL_SCANCODE_KP_MULTIPLY:
            return KeyCode::KeypadMultiply;
        case SDL_SCANCODE_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDL_SCANCODE_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDL_SCANCODE_KP_PERIOD:
            return KeyCode::KeypadPeriod;
        case SDL_SCANCODE_KP_EQUALS:
            return KeyCode::KeypadEquals;
        // Two scancodes share Menu, so a release of either one reports Menu as released.
        case SDL_SCANCODE_APPLICATION:
            return KeyCode::Menu;
        case SDL_SCANCODE_MENU:
            return KeyCode::Menu;
        case SDL_SCANCODE_HELP:
            return KeyCode::Help;
        case SDL_SCANCODE_SYSREQ:
            return KeyCode::SysReq;
        case SDL_SCANCODE_CLEAR:
            return KeyCode::Clear;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_LGUI:
            return KeyCode::LeftMeta;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        case SDL_SCANCODE_RGUI:
            return KeyCode::RightMeta;
        case SDL_SCANCODE_MODE:
            return KeyCode::AltGr;
        default:
            return KeyCode::None;
    }
}

// ---- Pads ----

SdlInput::SdlInput(Input& input, Log* log) : input_(input), log_(log) {
    // Face buttons by position: without this SDL swaps A/B and X/Y on Nintendo pads to match their labels.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // Comes after the hint, so that the setting is in place before any controller is opened. A
    // failure costs only the gamepads: pads_ stays empty, and keyboard, mouse and touch events are
    // still handled.
    padsAvailable_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!padsAvailable_) {
        if (log_) log_->error(std::string("input: gamepads are unavailable: ") + SDL_GetError());
        return;
    }
    // Opens the pads that are already plugged in. If SDL also queues "added" events for them, open
    // recognises their ids and ignores them.
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
        open(i);
}

// Only SDL's handles are released here: the Input may already be on its way out.
SdlInput::~SdlInput() {
    // When the constructor could not start the subsystem, there is also nothing to close or to
    // quit.
    if (!padsAvailable_ || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;  // SDL_Quit has closed them already
    // Each pad has exactly one handle to close. For a controller, the joystick pointer was
    // borrowed from it and goes away with it.
    for (const Pad& p : pads_) {
        if (p.controller)
            SDL_GameControllerClose(p.controller);
        else
            SDL_JoystickClose(p.joystick);
    }
    // Balances the SDL_InitSubSystem of the constructor; SDL counts these calls, so other users of
    // the subsystem keep it.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The Input shares ownership and calls poll at each frame start; the caller uses the returned
// pointer to pass SDL events to handleEvent. The constructor has already opened the pads present,
// so they are connected before the first frame begins.
std::shared_ptr<SdlInput> SdlInput::install(Runtime& rt) {
    Input& in = inputOf(rt);
    auto sdl = std::make_shared<SdlInput>(in, &rt.log());
    in.setBackend(sdl);
    return sdl;
}

// Null for a device that was never accepted or is already closed, so its late events fall away.
// The pointer goes into pads_ and must not be kept across open or close, which add and remove
// elements.
SdlInput::Pad* SdlInput::find(SDL_JoystickID id) {
    for (Pad& p : pads_)
        if (p.id == id) return &p;
    return nullptr;
}

// Both the joystick and the controller "added" events arrive for a controller; the first one opens it.
void SdlInput::open(int deviceIndex) {
    // Takes a device index, which is good only at this moment, since SDL renumbers devices as they
    // come and go. The instance id taken from it stays the same while the pad is connected and is
    // what later events carry.
    if (!padsAvailable_) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A negative id means that the index no longer names a device.
    if (id < 0 || find(id)) return;
    Pad pad{id, 0, nullptr, nullptr};
    const char* name = nullptr;
    // With a mapping, SDL can say which button is which, so the pad is opened as a controller;
    // otherwise its raw buttons, axes and hat are used. If a controller fails to open, the
    // joystick pointer stays null and the pad is given up below.
    if (SDL_IsGameController(deviceIndex)) {
        pad.controller = SDL_GameControllerOpen(deviceIndex);
        if (pad.controller) {
            pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
            name = SDL_GameControllerName(pad.controller);
        }
    } else {
        pad.joystick = SDL_JoystickOpen(deviceIndex);
        if (pad.joystick) name = SDL_JoystickName(pad.joystick);
    }
    if (!pad.joystick) {
        if (log_) log_->write(std::string("input: cannot open a gamepad: ") + SDL_GetError());
        return;
    }
    // Last step that can fail, so a device that could not be opened never takes up a pad number.
    // SDL may have no name for the device, hence the fallback.
    pad.number = input_.devices().connectGamepad(name && *name ? name : "Gamepad");
    if (pad.number == 0) {
        if (log_) log_->write("input: more than eight gamepads; ignoring " + std::string(name ? name : ""));
        // This pad never enters pads_, so neither close nor the destructor would release its
        // handle. A number that becomes free later does not bring it back; SDL has to announce it
        // again.
        if (pad.controller)
            SDL_GameControllerClose(pad.controller);
        else
            SDL_JoystickClose(pad.joystick);
        return;
    }
    pads_.push_back(pad);
}

// Called for both the joystick and the controller "removed" event of one pad; the second finds no
// entry and does nothing. The devices are told first, while the entry still holds the pad number.
void SdlInput::close(SDL_JoystickID id) {
    for (size_t i = 0; i < pads_.size(); ++i) {
        if (pads_[i].id != id) continue;
        input_.devices().disconnectGamepad(pads_[i].number);
        if (pads_[i].controller)
            SDL_GameControllerClose(pads_[i].controller);
        else
            SDL_JoystickClose(pads_[i].joystick);
        pads_.erase(pads_.begin() + long(i));
        return;
    }
}

// ---- Events ----

void SdlInput::setWindowSize(int width, int height) {
    // The size is used to turn y upwards and to scale finger positions. Until it is known, those
    // places ask SDL for the size of the event's window.
    width_ = width;
    height_ = height;
}

// SDL counts y from the top, the game from the bottom: in a window 720 high, y = 100 becomes 620.
// If no height can be found, y passes through unchanged.
Vec2 SdlInput::windowPoint(float x, float y, Uint32 windowId) {
    if (height_ <= 0)
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &width_, &height_);
    return {x, height_ > 0 ? float(height_) - y : y};
}

// Goes the same way as real hardware: SDL announces the new device, and open gives it a pad number
// when handleEvent sees that event.
bool SdlInput::attachVirtualGamepad(std::string& error) {
    SDL_VirtualJoystickDesc desc;
    // Leaves the callbacks and the other fields not set below at zero, which SDL takes as absent.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        error = SDL_GetError();
        return false;
    }
    // Kept open, so that a tester's button presses can be set on it.
    if (SDL_Joystick* j = SDL_JoystickOpen(index)) virtualPads().push_back(j);
    return true;
}

// One list for the whole process, in order of attachment.
std::vector<SDL_Joystick*>& SdlInput::virtualPads() {
    static std::vector<SDL_Joystick*> pads;
    return pads;
}

// `pad` counts virtual pads from 1 in order of attachment and need not equal the pad's number in
// Input. `button` is the game's number, so the table is searched for the SDL button behind it: 16
// finds SDL_CONTROLLER_BUTTON_A.
bool SdlInput::pressVirtualGamepadButton(int pad, int button, bool down) {
    if (pad < 1 || pad > int(virtualPads().size())) return false;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (buttonNumber(SDL_GameControllerButton(b)) == button)
            return SDL_JoystickSetVirtualButton(virtualPads()[size_t(pad - 1)], b, down ? 1 : 0) == 0;
    return false;
}

// x and y are fractions of the window with the origin at the top left, as SDL reports touches. The
// event goes through SDL's queue and reaches handleEvent like a real finger's.
void SdlInput::pushFinger(bool down, float x, float y) {
    constexpr SDL_TouchID kTesterTouch = 77;
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.timestamp = SDL_GetTicks();
    e.tfinger.touchId = kTesterTouch;
    // The same id for down and up, so that the release finds its press; this also means one
    // simulated finger at a time.
    e.tfinger.fingerId = 1;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = down ? 1.0f : 0.0f;
    if (SDL_Window* w = SDL_GetKeyboardFocus()) e.tfinger.windowID = SDL_GetWindowID(w);
    SDL_PushEvent(&e);
}

// Gives SDL's arbitrary finger ids small pointer ids, reusing the lowest free one: if fingers 0
// and 1 touch and 0 lifts, the next finger becomes 0 while the other stays 1. The −1 for an
// unknown finger equals kMousePointer, so callers must check it before passing it on.
int SdlInput::fingerPointer(SDL_FingerID finger, bool create) {
    for (auto& [f, id] : fingers_)
        if (f == finger) return id;
    if (!create) return -1;
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& f) { return f.second == id; }))
        ++id;
    fingers_.emplace_back(finger, id);
    return id;
}

// Translates one SDL event into changes of the InputDevices. The game sees them when Input next
// begins a frame.
void SdlInput::handleEvent(const SDL_Event& e) {
    InputDevices& d = input_.devices();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Leaves the case for every repeat, so a held key reaches setKey once, when it is
            // pressed.
            if (e.key.repeat) {
                // Held editing keys repeat while a text field is edited (never for driving).
                const KeyCode k = keyCodeOf(e.key.keysym.scancode);
                if (input_.textInputActive() && e.type == SDL_KEYDOWN &&
                    (k == KeyCode::Backspace || k == KeyCode::Delete || k == KeyCode::LeftArrow ||
                     k == KeyCode::RightArrow))
                    d.repeatKey(k);
                break;
            }
            if (KeyCode k = keyCodeOf(e.key.keysym.scancode); k != KeyCode::None)
                d.setKey(k, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers are pointers of their own
            d.pointerMove(kMousePointer,
                          windowPoint(float(e.motion.x), float(e.motion.y), e.motion.windowID));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can imitate a mouse from touches; without this test a finger would also press
            // Mouse0.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            Vec2 pos = windowPoint(float(e.button.x), float(e.button.y), e.button.windowID);
            // setKey carries no position, so this is what places the pointer for a right or middle
            // click.
            d.pointerMove(kMousePointer, pos);
            int i = -1;
            // SDL numbers the middle button 2 and the right one 3, the key codes the other way
            // round, so these are named one by one. The rest shift by one: X1 is 4 and becomes
            // Mouse3, 7 becomes Mouse6, and higher ones are dropped.
            switch (e.button.button) {
                case SDL_BUTTON_LEFT:
                    i = 0;
                    break;
                case SDL_BUTTON_RIGHT:
                    i = 1;
                    break;
                case SDL_BUTTON_MIDDLE:
                    i = 2;
                    break;
                default:
                    i = e.button.button <= 7 ? e.button.button - 1 : -1;
                    break;  // X1, X2, 6, 7
            }
            // The left button goes through the pointer calls, which also hold Mouse0; the others
            // are plain keys.
            if (i == 0)
                down ? d.pointerDown(kMousePointer, pos) : d.pointerUp(kMousePointer, pos);
            else if (i > 0)
                d.setKey(mouseButton(i), down);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // With reversed ("natural") scrolling SDL delivers the values inverted and sets this
            // flag; the factor turns them back, so y > 0 keeps its meaning.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            d.addScroll(Vec2(float(e.wheel.x), float(e.wheel.y)) * flip);
            break;
        }
        case SDL_TEXTINPUT:
            d.addText(e.text.text);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse is its own pointer
            // Only a touch-down may create an id. Motion or release of a finger whose start was
            // not seen yields −1 and is ignored.
            int id = fingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) break;
            if (width_ <= 0)
                if (SDL_Window* w = SDL_GetWindowFromID(e.tfinger.windowID))
                    SDL_GetWindowSize(w, &width_, &height_);
            // Finger positions are fractions of the window: (0.25, 0.25) in a 1280 × 720 window
            // becomes (320, 540).
            Vec2 pos{e.tfinger.x * float(width_), (1.0f - e.tfinger.y) * float(height_)};
            if (e.type == SDL_FINGERDOWN) {
                d.pointerDown(id, pos);
            } else if (e.type == SDL_FINGERMOTION) {
                d.pointerMove(id, pos);
            } else {
                d.pointerUp(id, pos);
                // Done after pointerUp, which still needs the id; from here on a new finger may
                // take it.
                std::erase_if(fingers_, [&](auto& f) { return f.first == e.tfinger.fingerId; });
            }
            break;
        }
        // For "added" events `which` is a device index, for "removed" events an instance id, which
        // is why open and close take different arguments.
        case SDL_JOYDEVICEADDED:
            open(e.jdevice.which);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            open(e.cdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            close(e.jdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            close(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // SDL also sends raw joystick events for an opened controller. Testing p->controller
            // here and its absence in the raw cases below lets each press through on one path,
            // under one numbering.
            if (Pad* p = find(e.cbutton.which); p && p->controller) {
                int b = buttonNumber(SDL_GameControllerButton(e.cbutton.button));
                if (b >= 0) d.setPadButton(p->number, b, e.type == SDL_CONTROLLERBUTTONDOWN);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (Pad* p = find(e.caxis.which); p && p->controller) {
                auto axis = SDL_GameControllerAxis(e.caxis.axis);
                if (int a = axisNumber(axis)) d.setPadAxis(p->number, a, axisValue(e.caxis.value, a >= 5));
            }
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            // Without a mapping the raw button index is used as the number, so the same number can
            // sit elsewhere than on a mapped controller.
            if (Pad* p = find(e.jbutton.which); p && !p->controller && e.jbutton.button < kGamepadButtons)
                d.setPadButton(p->number, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
            break;
        case SDL_JOYAXISMOTION:
            // Raw axes count from 0, pad axes from 1. SDL does not say which raw axis is a
            // trigger, so each gets the stick dead zone.
            if (Pad* p = find(e.jaxis.which); p && !p->controller && e.jaxis.axis < kGamepadAxes)
                d.setPadAxis(p->number, e.jaxis.axis + 1, axisValue(e.jaxis.value, false));
            break;
        case SDL_JOYHATMOTION:
            // Just the first hat counts. A diagonal sets two bits, so up and right together give
            // (1, 1), and a centred hat gives (0, 0).
            if (Pad* p = find(e.jhat.which); p && !p->controller && e.jhat.hat == 0) {
                Uint8 h = e.jhat.value;
                d.setPadHat(p->number, ((h & SDL_HAT_RIGHT) ? 1 : 0) - ((h & SDL_HAT_LEFT) ? 1 : 0),
                            ((h & SDL_HAT_UP) ? 1 : 0) - ((h & SDL_HAT_DOWN) ? 1 : 0));
            }
            break;
        case SDL_WINDOWEVENT:
            // SDL sends this for size changes made by the program as well as by the user, unlike
            // SDL_WINDOWEVENT_RESIZED.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) setWindowSize(e.window.data1, e.window.data2);
            // Keys released while another window has the focus would otherwise stay held.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) d.releaseKeyboardAndMouse();
            break;
        default:
            break;
    }
}

// ---- Per-frame poll ----

// The current state is the truth for pads (an axis sends no event until it moves, and a pad can be plugged
// in with a trigger half pressed); events still catch a press and release that both fall between frames.
void SdlInput::poll(InputDevices& d) {
    // Text input (and with it an on-screen keyboard on touch devices) only while a field is edited.
    if (input_.textInputActive() != textInputOn_) {
        // Remembers what SDL was last told, so that it is called on a change and not in each
        // frame.
        textInputOn_ = input_.textInputActive();
        textInputOn_ ? SDL_StartTextInput() : SDL_StopTextInput();
    }
    for (const Pad& p : pads_) {
        if (p.controller) {
            for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
                auto axis = SDL_GameControllerAxis(a);
                if (int n = axisNumber(axis))
                    d.setPadAxis(p.number, n,
                                 axisValue(SDL_GameControllerGetAxis(p.controller, axis), n >= 5));
            }
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
                auto button = SDL_GameControllerButton(b);
                // 0 is a real button number, so the test is n >= 0, unlike for axes, where 0 means
                // "none".
                if (int n = buttonNumber(button); n >= 0)
                    d.setPadButton(p.number, n, SDL_GameControllerGetButton(p.controller, button) != 0);
            }
        } else {
            // Limits the loop to the axes that have numbers. If SDL reports an error as a negative
            // count, the loop does not run; the same holds for the buttons.
            int axes = std::min(SDL_JoystickNumAxes(p.joystick), kGamepadAxes);
            for (int a = 0; a < axes; ++a)
                d.setPadAxis(p.number, a + 1, axisValue(SDL_JoystickGetAxis(p.joystick, a), false));
            int buttons = std::min(SDL_JoystickNumButtons(p.joystick), kGamepadButtons);
            for (int b = 0; b < buttons; ++b)
                d.setPadButton(p.number, b, SDL_JoystickGetButton(p.joystick, b) != 0);
            if (SDL_JoystickNumHats(p.joystick) > 0) {
                Uint8 h = SDL_JoystickGetHat(p.joystick, 0);
                d.setPadHat(p.number, ((h & SDL_HAT_RIGHT) ? 1 : 0) - ((h & SDL_HAT_LEFT) ? 1 : 0),
                            ((h & SDL_HAT_UP) ? 1 : 0) - ((h & SDL_HAT_DOWN) ? 1 : 0));
            }
        }
    }
}

}  // namespace pr
