/*
 * Implements a one-line text field whose text is UTF-8 in bytes while the caret and the character
 * limit count code points. Text set from code and typed text both pass through the same cleaning,
 * so the stored string stays valid UTF-8 and byte offsets can be worked out by walking it. A click
 * or submit starts an edit, the per-frame update applies typed text and then the editing keys, and
 * Return, Escape, deselection or disabling ends it. Frame numbers recorded at the start and end of
 * an edit keep one key press from acting twice.
 */
#include "platform/ui/input_field.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/ui/event_system.h"

namespace pr {

namespace {

/// The length of the valid UTF-8 sequence starting at s[i], or 0 when it is malformed.
size_t sequenceLength(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) return 1;
    // The lead byte gives the length and the top bits of the code point; C0 and C1 are left out
    // because they could only begin overlong forms. For example, C3 A9 gives n = 2 and cp = 3,
    // then (3 << 6) | 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are malformed.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

/// Byte offset of code point `index` in a valid UTF-8 text (its size when index is past the end).
size_t byteOffset(std::string_view s, int index) {
    size_t i = 0;
    for (int k = 0; k < index && i < s.size(); ++k)
        i += std::max<size_t>(1, sequenceLength(s, i));
    return std::min(i, s.size());
}

}  // namespace

std::string cleanFieldText(std::string_view text, int limit) {
    std::string out;
    int count = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t n = sequenceLength(text, i);
        if (n == 0) {
            // Skipping a single byte lets decoding resume at the next valid lead byte, so one bad
            // byte does not swallow the good text after it.
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool control = n == 1 && (c < 0x20 || c == 0x7F);
        if (!control) {
            // Tested only for a character about to be kept, so dropped bytes and control
            // characters use up none of the limit.
            if (limit > 0 && count >= limit) break;
            out.append(text.substr(i, n));
            ++count;
        }
        i += n;
    }
    return out;
}

int utf8Length(std::string_view text) {
    int count = 0;
    for (size_t i = 0; i < text.size(); i += std::max<size_t>(1, sequenceLength(text, i)))
        ++count;
    return count;
}

void InputField::setTextWithoutNotify(std::string_view text) {
    text_ = cleanFieldText(text, characterLimit);
    caret_ = utf8Length(text_);
    show();
}

void InputField::setText(std::string_view text) {
    const std::string before = text_;
    setTextWithoutNotify(text);
    if (text_ != before) changed();
}

void InputField::changed() {
    show();
    // The list is copied so that a callback may add or remove handlers without invalidating this
    // loop.
    const auto callbacks = onValueChanged;
    for (const auto& f : callbacks)
        if (f) f(text_);
}

void InputField::setCaretPosition(int position) {
    caret_ = std::clamp(position, 0, utf8Length(text_));
    show();
}

void InputField::show() {
    if (Text* t = textComponent.get()) {
        t->text = text_;
        // The text component takes a byte offset, or -1 for no caret: in "éa", caret 1 becomes
        // byte 2.
        t->caretIndex = focused_ ? int(byteOffset(text_, caret_)) : -1;
    }
    if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty() && !focused_);
}

void InputField::activateInputField() {
    if (focused_ || !isInteractable()) return;
    // Selection comes first because onFrame ends the edit of a field that is not selected.
    if (!isSelected()) select();
    focused_ = true;
    focusFrame_ = runtime().time().frameCount();
    original_ = text_;
    caret_ = utf8Length(text_);
    inputOf(runtime()).setTextInputActive(true);
    show();
}

void InputField::deactivateInputField() {
    if (!focused_) return;
    // Cleared before the callbacks run, so a nested call, such as a callback disabling the field,
    // returns at the guard and onEndEdit is not sent twice.
    focused_ = false;
    endFrame_ = runtime().time().frameCount();
    inputOf(runtime()).setTextInputActive(false);
    show();
    const auto callbacks = onEndEdit;
    for (const auto& f : callbacks)
        if (f) f(text_);
}

void InputField::insert(std::string_view typed) {
    const std::string clean = cleanFieldText(typed, 0);
    if (clean.empty()) return;
    const int room = characterLimit > 0 ? characterLimit - utf8Length(text_) : utf8Length(clean);
    // A full field must stop here, because cleanFieldText reads a limit of 0 as unlimited. With a
    // limit of 5 and "abc" present, room is 2, so typing "xyz" inserts "xy".
    if (room <= 0) return;
    const std::string add = cleanFieldText(clean, room);
    text_.insert(byteOffset(text_, caret_), add);
    caret_ += utf8Length(add);
    changed();
}

void InputField::onFrame() {
    if (!focused_) return;
    if (!isActiveAndEnabled() || !isSelected()) {
        deactivateInputField();
        return;
    }
    // The press that started the edit is not also its first keystroke.
    if (runtime().time().frameCount() == focusFrame_) return;
    const Input& in = inputOf(runtime());
    if (in.getKeyDown(KeyCode::Escape)) {
        const bool revert = text_ != original_;
        // The text is restored before the edit ends, so onEndEdit hears the original;
        // onValueChanged is called only if the text really differed.
        text_ = original_;
        caret_ = utf8Length(text_);
        if (revert) changed();
        deactivateInputField();
        return;
    }
    if (!in.inputString().empty()) insert(in.inputString());
    const int length = utf8Length(text_);
    if (in.getKeyDown(KeyCode::Backspace) && caret_ > 0) {
        // Both ends are code point boundaries, so a multi-byte character goes whole: in "aé" with
        // the caret at 2, bytes 1 to 3 are erased.
        const size_t a = byteOffset(text_, caret_ - 1), b = byteOffset(text_, caret_);
        text_.erase(a, b - a);
        --caret_;
        changed();
    } else if (in.getKeyDown(KeyCode::Delete) && caret_ < length) {
        const size_t a = byteOffset(text_, caret_), b = byteOffset(text_, caret_ + 1);
        text_.erase(a, b - a);
        changed();
    }
    if (in.getKeyDown(KeyCode::LeftArrow)) setCaretPosition(caret_ - 1);
    if (in.getKeyDown(KeyCode::RightArrow)) setCaretPosition(caret_ + 1);
    if (in.getKeyDown(KeyCode::Home)) setCaretPosition(0);
    // The length was taken before any deletion this frame, and setCaretPosition clamps it to the
    // current text.
    if (in.getKeyDown(KeyCode::End)) setCaretPosition(length);
    // Handled last, so text typed in the same frame is part of what onEndEdit hears.
    if (in.getKeyDown(KeyCode::Return) || in.getKeyDown(KeyCode::KeypadEnter)) deactivateInputField();
}

bool InputField::onMove(MoveDirection) {
    return focused_;  // the arrows move the caret, and letters are text
}

bool InputField::handlesUiEvent(UiEventType type) const {
    return type == UiEventType::PointerClick || type == UiEventType::Submit || type == UiEventType::Cancel ||
           type == UiEventType::Deselect || Selectable::handlesUiEvent(type);
}

void InputField::onUiEvent(const UiEventData& event) {
    switch (event.type) {
        case UiEventType::PointerClick:
        case UiEventType::Submit:
            // The Return that ended an edit does not start the next one.
            if (!focused_ && runtime().time().frameCount() != endFrame_) activateInputField();
            break;
        case UiEventType::Cancel:
            break;  // Escape is handled with the keys while editing
        case UiEventType::Deselect:
            deactivateInputField();
            break;
        default:
            Selectable::onUiEvent(event);
            break;
    }
}

void InputField::onEnable() {
    Selectable::onEnable();
    // The limit is a public field that may have changed since the text was set, so the text is cut
    // again here, without notifying onValueChanged.
    text_ = cleanFieldText(text_, characterLimit);
    caret_ = std::clamp(caret_, 0, utf8Length(text_));
    show();
}

void InputField::onDisable() {
    deactivateInputField();
    Selectable::onDisable();
}

}  // namespace pr
