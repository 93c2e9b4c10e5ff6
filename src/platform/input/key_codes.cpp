// The key-code name table and the name lookups. The names are a stored format (see input.h).

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/input/input.h"

namespace pr {
namespace {

// Maps key codes to their stored names and back, and spells the names and labels of gamepad
// buttons and axes. A single table, built on the first lookup, combines the hand-written names
// below with generated ones for the regular ranges. The code-to-name, name-to-code and listing
// functions all read that table and hand out its data without copying. The gamepad spelling
// functions work without it, and one of them supplies the joystick names while it is being built.
struct Named {
    KeyCode code;
    const char* name;
};

// Keys with a name of their own, in ascending value order. Ranges (Alpha, A..Z, Keypad, F, Mouse,
// Joystick) are generated below.
constexpr Named kKeyboard[] = {
    {KeyCode::None, "None"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Clear, "Clear"},
    {KeyCode::Return, "Return"},
    {KeyCode::Pause, "Pause"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Exclaim, "Exclaim"},
    {KeyCode::DoubleQuote, "DoubleQuote"},
    {KeyCode::Hash, "Hash"},
    {KeyCode::Dollar, "Dollar"},
    {KeyCode::Percent, "Percent"},
    {KeyCode::Ampersand, "Ampersand"},
    {KeyCode::Quote, "Quote"},
    {KeyCode::LeftParen, "LeftParen"},
    {KeyCode::RightParen, "RightParen"},
    {KeyCode::Asterisk, "Asterisk"},
    {KeyCode::Plus, "Plus"},
    {KeyCode::Comma, "Comma"},
    {KeyCode::Minus, "Minus"},
    {KeyCode::Period, "Period"},
    {KeyCode::Slash, "Slash"},
    // Alpha0..Alpha9 here
    {KeyCode::Colon, "Colon"},
    {KeyCode::Semicolon, "Semicolon"},
    {KeyCode::Less, "Less"},
    {KeyCode::Equals, "Equals"},
    {KeyCode::Greater, "Greater"},
    {KeyCode::Question, "Question"},
    {KeyCode::At, "At"},
    {KeyCode::LeftBracket, "LeftBracket"},
    {KeyCode::Backslash, "Backslash"},
    {KeyCode::RightBracket, "RightBracket"},
    {KeyCode::Caret, "Caret"},
    {KeyCode::Underscore, "Underscore"},
    {KeyCode::BackQuote, "BackQuote"},
    // A..Z here
    {KeyCode::LeftCurlyBracket, "LeftCurlyBracket"},
    {KeyCode::Pipe, "Pipe"},
    {KeyCode::RightCurlyBracket, "RightCurlyBracket"},
    {KeyCode::Tilde, "Tilde"},
    {KeyCode::Delete, "Delete"},
    // Keypad0..Keypad9 here
    {KeyCode::KeypadPeriod, "KeypadPeriod"},
    {KeyCode::KeypadDivide, "KeypadDivide"},
    {KeyCode::KeypadMultiply, "KeypadMultiply"},
    {KeyCode::KeypadMinus, "KeypadMinus"},
    {KeyCode::KeypadPlus, "KeypadPlus"},
    {KeyCode::KeypadEnter, "KeypadEnter"},
    {KeyCode::KeypadEquals, "KeypadEquals"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::Insert, "Insert"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::PageUp, "PageUp"},
    {KeyCode::PageDown, "PageDown"},
    // F1..F15 here
    {KeyCode::Numlock, "Numlock"},
    {KeyCode::CapsLock, "CapsLock"},
    {KeyCode::ScrollLock, "ScrollLock"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftAlt, "LeftAlt"},
    {KeyCode::RightMeta, "RightMeta"},
    {KeyCode::LeftMeta, "LeftMeta"},
    {KeyCode::AltGr, "AltGr"},
    {KeyCode::Help, "Help"},
    {KeyCode::Print, "Print"},
    {KeyCode::SysReq, "SysReq"},
    {KeyCode::Menu, "Menu"},
};

struct Table {
    std::vector<std::string> names;  // by value; "" where no code exists
    std::vector<KeyCode> codes;      // ascending
    // The keys are views into the strings in names, so names must not be resized or its strings
    // changed once this is filled. A copied Table would still point into the original's strings.
    std::unordered_map<std::string_view, KeyCode> byName;

    Table() : names(kKeyCodeLimit) {
        for (const Named& n : kKeyboard)
            names[size_t(n.code)] = n.name;
        // For i = 7 this fills 55 with "Alpha7" and 263 with "Keypad7".
        for (int i = 0; i <= 9; ++i) {
            names[size_t(KeyCode::Alpha0) + i] = "Alpha" + std::to_string(i);
            names[size_t(KeyCode::Keypad0) + i] = "Keypad" + std::to_string(i);
        }
        // The codes sit at the lowercase ASCII values but the names are uppercase: i = 2 gives
        // code 99 the name "C".
        for (int i = 0; i < 26; ++i)
            names[size_t(KeyCode::A) + i] = std::string(1, char('A' + i));
        // F1 is at 282, hence the − 1: F15 lands on 296.
        for (int i = 1; i <= 15; ++i)
            names[size_t(KeyCode::F1) + i - 1] = "F" + std::to_string(i);
        for (int i = 0; i <= 6; ++i)
            names[size_t(mouseButton(i))] = "Mouse" + std::to_string(i);
        // Pad 0 yields the any-pad codes 330..349. Pad 2, button 16 lands on 350 + 20 + 16 = 386,
        // and pad 8, button 19 on 509, the last slot.
        for (int pad = 0; pad <= kMaxGamepads; ++pad)
            for (int b = 0; b < kGamepadButtons; ++b)
                names[size_t(joystickButton(pad, b))] = gamepadButtonName(pad, b);
        for (int v = 0; v < kKeyCodeLimit; ++v) {
            // Gaps such as 65..90 have no name and are left out of both codes and byName, so an
            // empty string is never a key of the map.
            if (v != 0 && names[v].empty()) continue;
            codes.push_back(KeyCode(v));
            // Names are unique, so the first code in ascending order is the only one.
            byName.emplace(names[v], KeyCode(v));
        }
    }
};

const Table& table() {
    // Built once, on the first call, and kept until the program ends. Nothing the constructor
    // calls may call table() again, because re-entering the initialization is undefined behaviour.
    static const Table t;
    return t;
}

}  // namespace

std::string_view keyCodeName(KeyCode code) {
    int v = int(code);
    // The enum's underlying type is signed, so a cast value can be negative; both ends are checked
    // before indexing.
    if (v < 0 || v >= kKeyCodeLimit) return {};
    return table().names[size_t(v)];
}

KeyCode keyCodeFromName(std::string_view name) {
    const auto& m = table().byName;
    auto it = m.find(name);
    // None is the answer both for "None" and for an unknown name, so a caller that must tell them
    // apart has to compare the text itself.
    return it == m.end() ? KeyCode::None : it->second;
}

std::span<const KeyCode> allKeyCodes() {
    return table().codes;
}

// The numbers are not range-checked: pad 3, axis 1 gives "Joystick3Axis1", although only pads 1
// and 2 have named axes.
std::string gamepadAxisName(int pad, int axis) {
    return "Joystick" + std::to_string(pad) + "Axis" + std::to_string(axis);
}

std::string gamepadButtonLabel(int button) {
    static const char* const labels[kGamepadButtons] = {
        "LB", "RB", "left stick", "right stick", "D-pad up", "D-pad down", "D-pad left", "D-pad right", "Back",
        "Start", "Guide", nullptr, nullptr, nullptr, nullptr, nullptr, "A", "B", "X", "Y"};
    // Null entries and numbers outside 0..19 fall through to the generic text: 16 gives "A", 12
    // gives "button 12".
    if (button >= 0 && button < kGamepadButtons && labels[button]) return labels[button];
    return "button " + std::to_string(button);
}

// The table takes its joystick names from here, so changing this spelling would change the stored
// format.
std::string gamepadButtonName(int pad, int button) {
    return pad == 0 ? "JoystickButton" + std::to_string(button)
                    : "Joystick" + std::to_string(pad) + "Button" + std::to_string(button);
}

}  // namespace pr
