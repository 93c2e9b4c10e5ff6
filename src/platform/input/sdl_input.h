#pragma once
// The SDL2 backend of platform input: keyboard by scancode (the same physical key on every layout), mouse,
// touch, and gamepads through SDL's game-controller mapping (plain joysticks as a fallback).
//
// Only the window and the program include this header: it brings in SDL. The window owns the event loop
// and hands every event to handleEvent; Input::beginFrame then calls poll, which reads the pads' current
// state. Pump the events before Runtime::frame (or from a system added before the input system), so that
// a frame sees the events that arrived before it.
//
// The table from controller inputs to axis and button numbers is in docs/platform-input.md and in
// buttonNumber / axisNumber below.

#include <SDL.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/input.h"

namespace pr {

/// Turns SDL events into input state. Create it after SDL_Init; it starts SDL's game-controller
/// subsystem itself (and stops it again) and opens the pads already plugged in. It must not outlive the
/// Input it feeds (install() hands it to that Input, which keeps it).
class SdlInput final : public InputBackend {
  public:
    /// `log` (may be null) gets a line for pads that cannot be opened or find no free number.
    explicit SdlInput(Input& input, Log* log = nullptr);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    /// Creates an SdlInput for the runtime's input and installs it as that input's backend.
    static std::shared_ptr<SdlInput> install(Runtime& rt);

    /// False when SDL's game-controller subsystem could not start (keyboard, mouse and touch still work).
    bool padsAvailable() const { return padsAvailable_; }
    /// One event from the window's event loop; events this backend does not use are ignored.
    void handleEvent(const SDL_Event& e);
    /// Reads the current axes and buttons of every open pad (called at the start of each frame).
    void poll(InputDevices& devices) override;
    /// The window's size in pixels; pointer positions are flipped to a bottom-left origin with it. Also
    /// followed from the window's size events.
    void setWindowSize(int width, int height);

    /// For testers: plugs in a virtual game controller (SDL's virtual joystick driver); it connects like a
    /// real pad on the next event pump. False (with `error` set) when SDL cannot make one.
    static bool attachVirtualGamepad(std::string& error);
    /// For testers: holds or lets go button `button` (0..19, as the game numbers them) of virtual pad
    /// `pad` (1 for the first one plugged in). False when there is no such pad or button.
    static bool pressVirtualGamepadButton(int pad, int button, bool down);
    /// For testers: queues a finger touching the window at (x, y), fractions of its size from the top
    /// left (SDL's touch coordinates), or lifting it (`down` false).
    static void pushFinger(bool down, float x, float y);

    /// The button number (0..19) of a game-controller button, or −1 when it has none.
    static int buttonNumber(SDL_GameControllerButton button);
    /// The virtual pads a tester plugged in, in order.
    static std::vector<SDL_Joystick*>& virtualPads();
    /// The axis number (1..10) of a game-controller axis, or 0 when it has none.
    static int axisNumber(SDL_GameControllerAxis axis);
    /// An SDL axis reading (−32768..32767) as the game sees it: 0 inside the dead zone, exactly ±1 near
    /// full deflection, linear in between.
    static float axisValue(int raw, bool trigger);
    /// The key code of a scancode, or None.
    static KeyCode keyCodeOf(SDL_Scancode scancode);

  private:
    struct Pad {
        SDL_JoystickID id;
        int number;
        SDL_GameController* controller;  // null for a plain joystick
        SDL_Joystick* joystick;
    };
    void open(int deviceIndex);
    void close(SDL_JoystickID id);
    Pad* find(SDL_JoystickID id);
    Vec2 windowPoint(float x, float y, Uint32 windowId);
    int fingerPointer(SDL_FingerID finger, bool create);

    Input& input_;
    Log* log_;
    bool padsAvailable_ = false;
    std::vector<Pad> pads_;
    std::vector<std::pair<SDL_FingerID, int>> fingers_;
    int width_ = 0, height_ = 0;
    bool textInputOn_ = true;  // SDL starts with text input on; the first poll turns it off
};

}  // namespace pr
