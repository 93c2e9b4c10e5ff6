// The per-frame input state: devices written by backends, taken over at the start of each frame.
//
// Sections: named inputs · InputDevices · Input · the runtime service

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/input/input.h"

namespace pr {
namespace {

// ---- Named inputs ----

enum class NameKind : uint8_t { Key, Axis, Horizontal, Vertical, Submit, Cancel };

// What a name resolves to. `key` is filled in for Key entries only, `pad` and `axis` (both counted
// from 1) for Axis entries only; the other kinds need nothing but `kind`.
struct NamedInput {
    NameKind kind;
    KeyCode key = KeyCode::None;
    int pad = 0;
    int axis = 0;
};

struct NameTable {
    // Holds the strings that the axis keys of `byName` point into, so it must not change once the
    // map is filled.
    std::vector<std::string> axisNames;
    std::unordered_map<std::string_view, NamedInput> byName;

    NameTable() {
        // emplace keeps the entry already there, so on a duplicate name the key wins over anything
        // added below.
        for (KeyCode c : allKeyCodes())
            if (c != KeyCode::None) byName.emplace(keyCodeName(c), NamedInput{NameKind::Key, c});
        axisNames.reserve(kNamedAxisPads * kGamepadAxes);
        for (int p = 1; p <= kNamedAxisPads; ++p)
            for (int a = 1; a <= kGamepadAxes; ++a)
                axisNames.push_back(gamepadAxisName(p, a));
        // Views are taken only after the last push_back, since a reallocation could move the
        // strings and leave the map's keys dangling. Index 0 is pad 1 axis 1; index kGamepadAxes
        // is pad 2 axis 1.
        for (size_t i = 0; i < axisNames.size(); ++i)
            byName.emplace(axisNames[i], NamedInput{NameKind::Axis, KeyCode::None, int(i) / kGamepadAxes + 1,
                                                    int(i) % kGamepadAxes + 1});
        byName.emplace("Horizontal", NamedInput{NameKind::Horizontal});
        byName.emplace("Vertical", NamedInput{NameKind::Vertical});
        byName.emplace("Submit", NamedInput{NameKind::Submit});
        byName.emplace("Cancel", NamedInput{NameKind::Cancel});
    }
};

const NameTable& names() {
    // Built on the first lookup and kept until the program ends, so the views inside stay valid.
    static const NameTable t;
    return t;
}

constexpr KeyCode kSubmitKeys[] = {KeyCode::Return, KeyCode::KeypadEnter, KeyCode::Space};
constexpr float kAxisButtonThreshold = 0.5f;

// The input of largest magnitude (the first one on a tie).
float strongest(std::initializer_list<float> values) {
    float best = 0.0f;
    // {0.3, -0.8} gives -0.8. An empty list gives 0, and a NaN loses the comparison and is
    // skipped.
    for (float v : values)
        if (std::fabs(v) > std::fabs(best)) best = v;
    return best;
}

// Magnitude counts, not sign: -0.5 is pressed, 0.49 is not.
bool pressedAsButton(float v) {
    return std::fabs(v) >= kAxisButtonThreshold;
}

}  // namespace

bool isInputName(std::string_view name) {
    return names().byName.count(name) != 0;
}

// ---- InputDevices ----

InputDevices::InputDevices() = default;

// Records an edge only on a real change, so a backend may report the same state repeatedly. A
// press and release between two frames sets both edge bits, which is how a short tap survives. The
// code is not range-checked here; callers must do that.
void InputDevices::setBit(int code, bool held) {
    if (held_[size_t(code)] == held) return;
    held_[size_t(code)] = held;
    (held ? pressed_ : released_)[size_t(code)] = true;
}

// Works the shared code out from all pads again, so letting go on pad 1 does not release it while
// pad 2 still holds the same button.
void InputDevices::refreshAnyPadButton(int button) {
    bool any = false;
    for (int p = 1; p <= kMaxGamepads; ++p)
        any = any || held_[size_t(joystickButton(p, button))];
    setBit(int(joystickButton(0, button)), any);
}

void InputDevices::setKey(KeyCode code, bool held) {
    int v = int(code);
    if (v <= 0 || v >= kKeyCodeLimit) return;
    // A pad's own button code takes the pad route, which checks the connection and keeps the
    // any-pad code in step.
    if (int pad = joystickButtonPad(code)) {
        setPadButton(pad, joystickButtonNumber(code), held);
        return;
    }
    if (joystickButtonNumber(code) >= 0) return;  // JoystickButton<b> follows the pads
    // The left button is both a key and the mouse pointer. Going through the pointer calls, at its
    // last known position, keeps the two in agreement.
    if (code == KeyCode::Mouse0) {
        PendingPointer& m = pointerSlot(kMousePointer);
        held ? pointerDown(kMousePointer, m.position) : pointerUp(kMousePointer, m.position);
        return;
    }
    setBit(v, held);
}

void InputDevices::setPadButton(int pad, int button, bool held) {
    if (!gamepadConnected(pad) || button < 0 || button >= kGamepadButtons) return;
    // The pad's own bit must be written first, because the refresh reads it.
    setBit(int(joystickButton(pad, button)), held);
    refreshAnyPadButton(button);
}

void InputDevices::setPadAxis(int pad, int axis, float value) {
    if (!gamepadConnected(pad) || axis < 1 || axis > kGamepadAxes) return;
    axes_[size_t(pad - 1)][size_t(axis - 1)] = std::isnan(value) ? 0.0f : clamp(value, -1.0f, 1.0f);
}

void InputDevices::setPadHat(int pad, int x, int y) {
    if (!gamepadConnected(pad)) return;
    // Reduces each direction to its sign: 5 gives 1 - 0 = 1, -3 gives 0 - 1 = -1, and 0 stays 0.
    hats_[size_t(pad - 1)] = {float(x > 0) - float(x < 0), float(y > 0) - float(y < 0)};
}

// Hands out the lowest free number, so a new pad fills the gap left by one that went; 0 means
// every place is taken.
int InputDevices::connectGamepad(std::string name) {
    for (int p = 1; p <= kMaxGamepads; ++p) {
        if (pads_[size_t(p - 1)]) continue;
        pads_[size_t(p - 1)] = std::move(name);
        return p;
    }
    return 0;
}

void InputDevices::disconnectGamepad(int pad) {
    if (!gamepadConnected(pad)) return;
    // Buttons are released while the pad still counts as connected. After the reset below
    // setPadButton would ignore the calls, and the buttons would stay held.
    for (int b = 0; b < kGamepadButtons; ++b)
        setPadButton(pad, b, false);
    axes_[size_t(pad - 1)] = {};
    hats_[size_t(pad - 1)] = {};
    pads_[size_t(pad - 1)].reset();
}

bool InputDevices::gamepadConnected(int pad) const {
    return pad >= 1 && pad <= kMaxGamepads && pads_[size_t(pad - 1)].has_value();
}

void InputDevices::releaseKeyboardAndMouse() {
    // Stops before the joystick codes, so pads keep their state. Using setKey rather than setBit
    // also lifts the mouse pointer when Mouse0 is held.
    for (int v = 1; v < int(KeyCode::JoystickButton0); ++v)
        if (held_[size_t(v)]) setKey(KeyCode(v), false);
}

// Finds the pointer or adds it at (0, 0). The reference is good only until another pointer is
// added, as the vector may then move.
InputDevices::PendingPointer& InputDevices::pointerSlot(int id) {
    for (PendingPointer& p : pointers_)
        if (p.id == id) return p;
    pointers_.push_back(PendingPointer{id, Vec2(0.0f)});
    return pointers_.back();
}

void InputDevices::pointerDown(int id, Vec2 pos) {
    PendingPointer& p = pointerSlot(id);
    p.position = pos;
    // A second down without an up between moves the pointer but is no new press.
    if (!p.held) p.pressed = true;
    p.held = true;
    if (id == kMousePointer) setBit(int(KeyCode::Mouse0), true);
}

void InputDevices::pointerMove(int id, Vec2 pos) {
    if (id != kMousePointer) {
        // A finger exists only while it touches.
        for (PendingPointer& p : pointers_)
            if (p.id == id) p.position = pos;
        return;
    }
    // The mouse has a position without being pressed, so a move alone may create its slot.
    pointerSlot(id).position = pos;
}

void InputDevices::pointerUp(int id, Vec2 pos) {
    for (PendingPointer& p : pointers_) {
        if (p.id != id) continue;
        p.position = pos;
        // The slot stays after the lift so that beginFrame can still deliver the release; an up
        // for an unknown id changes no pointer.
        if (p.held) p.released = true;
        p.held = false;
    }
    if (id == kMousePointer) setBit(int(KeyCode::Mouse0), false);
}

void InputDevices::repeatKey(KeyCode code) {
    const int c = int(code);
    // Sets the press edge without touching `held_`, so the key reads as down again with no release
    // between. A repeat for a key no longer held is ignored.
    if (c > 0 && c < kKeyCodeLimit && held_[size_t(c)]) pressed_[size_t(c)] = true;
}

void InputDevices::addText(std::string_view utf8) {
    constexpr size_t kMaxPerFrame = 4096;  // a pasted novel does not grow without bound
    // The test keeps the unsigned subtraction from wrapping. With 4090 bytes waiting, 20 more add
    // only 6.
    const size_t room = text_.size() < kMaxPerFrame ? kMaxPerFrame - text_.size() : 0;
    if (room > 0 && !utf8.empty()) text_.append(utf8.data(), std::min(room, utf8.size()));
}

void InputDevices::addScroll(Vec2 delta) {
    // Deltas add up until the next frame takes them; a single NaN or infinity would spoil the
    // whole sum.
    if (std::isfinite(delta.x) && std::isfinite(delta.y)) scroll_ += delta;
}

// ---- Input ----

Input::Input(Log* log) : log_(log) {}

void Input::beginFrame() {
    // Polled first, so that the snapshot taken below includes what the backend reports now. Device
    // writes after this wait for the next frame.
    if (backend_) backend_->poll(devices_);
    InputDevices& d = devices_;

    held_ = d.held_;
    // Recorded edges catch taps that the held bits miss: a key pressed and released since the last
    // frame is down and up in this one, yet not held.
    down_ = d.pressed_ | (d.held_ & ~lastHeld_);
    up_ = d.released_ | (lastHeld_ & ~d.held_);
    lastHeld_ = d.held_;
    // Added up rather than replaced, because a frame may run no fixed step and its presses must
    // last until one does.
    stepDown_ |= down_;
    d.pressed_.reset();
    d.released_.reset();

    // Taken from `lastAxes_`, not `axes_`, because resetInputAxes zeroes the latter.
    previousAxes_ = lastAxes_;
    axes_ = d.axes_;
    lastAxes_ = axes_;

    // The list is rebuilt only when a pad came or went, so a steady frame allocates nothing.
    size_t n = 0;
    // Compares the n-th connected pad with the n-th list entry. A pad lost from the end leaves
    // every comparison true, so the count is checked as well.
    bool same = true;
    for (int p = 1; p <= kMaxGamepads; ++p) {
        const auto& name = d.pads_[size_t(p - 1)];
        if (!name) continue;
        same = same && n < gamepads_.size() && gamepads_[n].number == p && gamepads_[n].name == *name;
        ++n;
    }
    if (!same || n != gamepads_.size()) {
        gamepads_.clear();
        for (int p = 1; p <= kMaxGamepads; ++p)
            if (const auto& name = d.pads_[size_t(p - 1)]) gamepads_.push_back({p, *name});
    }

    auto key = [&](KeyCode c) { return held_[size_t(c)] ? 1.0f : 0.0f; };
    // The maximum keeps D and right arrow together at 1 rather than 2; opposite directions held
    // together cancel to 0.
    auto either = [&](KeyCode a, KeyCode b) { return std::max(key(a), key(b)); };
    previousHorizontal_ = lastHorizontal_;
    previousVertical_ = lastVertical_;
    // Every pad moves them (the d-pad through the any-pad button codes), so a second player's pad
    // walks the menus as the first one's does.
    horizontal_ = strongest({either(KeyCode::RightArrow, KeyCode::D) - either(KeyCode::LeftArrow, KeyCode::A),
                             key(joystickButton(0, 7)) - key(joystickButton(0, 6))});
    // Pad axis 2 reads +1 down; "Vertical" reads +1 up.
    vertical_ = strongest({either(KeyCode::UpArrow, KeyCode::W) - either(KeyCode::DownArrow, KeyCode::S),
                           key(joystickButton(0, 4)) - key(joystickButton(0, 5))});
    // Each pad is weighed against the strongest value so far: keys 0, pad 1 at 0.3 and pad 2 at
    // -0.8 end at -0.8. On a tie the earlier source stays.
    for (int p = 0; p < kMaxGamepads; ++p) {
        horizontal_ = strongest({horizontal_, axes_[size_t(p)][0], d.hats_[size_t(p)].x});
        vertical_ = strongest({vertical_, -axes_[size_t(p)][1], d.hats_[size_t(p)].y});
    }
    lastHorizontal_ = horizontal_;
    lastVertical_ = vertical_;

    pointers_.clear();
    for (InputDevices::PendingPointer& p : d.pointers_) {
        pointers_.push_back(Pointer{p.id, p.position, p.held, p.pressed, p.released});
        // Edges are cleared once copied, so each shows in one frame only.
        p.pressed = p.released = false;
    }
    // Lifted fingers go only now, after their release was copied out; the mouse stays to keep its
    // position.
    std::erase_if(d.pointers_,
                  [](const InputDevices::PendingPointer& p) { return p.id != kMousePointer && !p.held; });

    text_.clear();
    // Swapping moves the text without copying it. Text that arrived while text input was off is
    // dropped by the clear below, so it cannot turn up later.
    if (textInputActive_) text_.swap(d.text_);
    d.text_.clear();
    scroll_ = d.scroll_;
    d.scroll_ = Vec2(0.0f);
}

// Blanks the readings until the next beginFrame but leaves the `last` values alone. A key or stick
// held throughout then reads as held again, without counting as a new press.
void Input::resetInputAxes() {
    held_.reset();
    down_.reset();
    stepDown_.reset();
    up_.reset();
    axes_ = {};
    previousAxes_ = {};
    horizontal_ = vertical_ = previousHorizontal_ = previousVertical_ = 0.0f;
}

float Input::padAxis(int pad, int axis) const {
    if (pad < 1 || pad > kMaxGamepads || axis < 1 || axis > kGamepadAxes) return 0.0f;
    return axes_[size_t(pad - 1)][size_t(axis - 1)];
}

// The result points into the list that beginFrame rebuilds, so do not keep it across frames.
const Pointer* Input::pointer(int id) const {
    for (const Pointer& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

void Input::reportUnknown(std::string_view name) const {
    // Each unknown name is logged once, however often it is asked for; an empty name is passed
    // over silently.
    if (name.empty() || !log_ || reported_.find(name) != reported_.end()) return;
    reported_.emplace(name);
    log_->write("input: '" + std::string(name) + "' is not an input name; it reads as never pressed");
}

bool Input::lookup(std::string_view name, Resolved& out) const {
    const auto& m = names().byName;
    auto it = m.find(name);
    if (it == m.end()) {
        reportUnknown(name);
        return false;
    }
    // NameKind is local to this source file, so Resolved carries it as a plain number and
    // reading() casts it back. On failure `out` is left as it was.
    out = {uint8_t(it->second.kind), it->second.key, it->second.pad, it->second.axis};
    return true;
}

Input::Reading Input::reading(const Resolved& r) const {
    switch (NameKind(r.kind)) {
        case NameKind::Key:
            // Key-based kinds give 0 as their previous value, since the edge queries ask the keys
            // directly and never compare these readings.
            return {getKey(r.key) ? 1.0f : 0.0f, 0.0f};
        case NameKind::Axis:
            return {axes_[size_t(r.pad - 1)][size_t(r.axis - 1)],
                    previousAxes_[size_t(r.pad - 1)][size_t(r.axis - 1)]};
        case NameKind::Horizontal:
            return {horizontal_, previousHorizontal_};
        case NameKind::Vertical:
            return {vertical_, previousVertical_};
        case NameKind::Submit: {
            bool held = false;
            for (KeyCode k : kSubmitKeys)
                held = held || getKey(k);
            return {held ? 1.0f : 0.0f, 0.0f};
        }
        case NameKind::Cancel:
            return {getKey(KeyCode::Escape) ? 1.0f : 0.0f, 0.0f};
    }
    return {0.0f, 0.0f};
}

float Input::getAxisRaw(std::string_view name) const {
    Resolved r;
    return lookup(name, r) ? reading(r).value : 0.0f;
}

bool Input::getButton(std::string_view name) const {
    Resolved r;
    return lookup(name, r) && pressedAsButton(reading(r).value);
}

// Keys and the keyboard's virtual buttons use the keys' own edges; axes cross the button threshold.
bool Input::getButtonDownSinceStep(std::string_view name) const {
    Resolved r;
    if (!lookup(name, r)) return false;
    if (NameKind(r.kind) == NameKind::Key) return getKeyDownSinceStep(r.key);
    return getButtonDown(name);
}

bool Input::getButtonDown(std::string_view name) const {
    Resolved r;
    if (!lookup(name, r)) return false;
    switch (NameKind(r.kind)) {
        case NameKind::Key:
            return getKeyDown(r.key);
        case NameKind::Submit: {
            bool down = false;
            // Any one of the keys is enough, so pressing Space while Return is held counts as a
            // new press.
            for (KeyCode k : kSubmitKeys)
                down = down || getKeyDown(k);
            return down;
        }
        case NameKind::Cancel:
            return getKeyDown(KeyCode::Escape);
        default: {
            Reading v = reading(r);
            // From 0.4 to 0.6 is a press, from 0.6 to 0.9 is not. A jump from -0.8 to 0.8 is not
            // one either, as both ends count as pressed.
            return pressedAsButton(v.value) && !pressedAsButton(v.previous);
        }
    }
}

bool Input::getButtonUp(std::string_view name) const {
    Resolved r;
    if (!lookup(name, r)) return false;
    switch (NameKind(r.kind)) {
        case NameKind::Key:
            return getKeyUp(r.key);
        case NameKind::Submit: {
            // One key going up is enough, even while another submit key stays held.
            bool up = false;
            for (KeyCode k : kSubmitKeys)
                up = up || getKeyUp(k);
            return up;
        }
        case NameKind::Cancel:
            return getKeyUp(KeyCode::Escape);
        default: {
            Reading v = reading(r);
            return !pressedAsButton(v.value) && pressedAsButton(v.previous);
        }
    }
}

// ---- The runtime service ----

namespace {

// Drives the Input from the runtime's frame and step calls, and shares ownership so that the
// object lives at least as long as this system.
class InputSystem final : public System {
  public:
    explicit InputSystem(std::shared_ptr<Input> input) : input_(std::move(input)) {}
    void beginFrame() override { input_->beginFrame(); }
    void fixedStep(float) override { input_->endFixedStep(); }

  private:
    std::shared_ptr<Input> input_;
};

}  // namespace

// Creates the Input on the first call and returns the same one afterwards, so its system is added
// only once. The Input keeps a pointer to the runtime's log and must not be used after that is
// gone.
Input& inputOf(Runtime& rt) {
    if (Input* in = rt.service<Input>()) return *in;
    auto in = std::make_shared<Input>(&rt.log());
    rt.setService<Input>(in);
    rt.addSystem(std::make_unique<InputSystem>(in));
    return *in;
}

}  // namespace pr
