#pragma once
// A one-line text field. Part of the UI's public face (platform/ui/ui.h); widgets.h builds one.
//
// Editing. A click, a tap or submit on the selected field starts editing: the platform's text input
// is switched on (Input::setTextInputActive; an on-screen keyboard on touch devices) and typed text
// (UTF-8) goes in at the caret. Backspace and Delete remove the character before and after the caret,
// Left, Right, Home and End move it. Return (or the keypad's Enter) ends the edit; Escape ends it and
// puts back the text the edit started with; so does losing the selection (a click elsewhere), which
// keeps the text. While editing, navigation moves and the submit and cancel buttons do nothing else,
// so typing "a", "d" or a space never moves the selection or presses anything.
//
// Text rules. Control characters and malformed UTF-8 are dropped; with a characterLimit above 0 the
// text holds at most that many characters (code points): typing beyond it is ignored.
//
// Events. onValueChanged hears the text after every change (typing, or code through setText);
// onEndEdit hears the final text when an edit ends.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/selectable.h"

namespace pr {

/// A text field (see the header comment).
class InputField : public Selectable {
  public:
    /// Shows the text (and the caret while editing).
    Ref<Text> textComponent;
    /// Shown while the text is empty ("Enter your name...").
    Ref<Graphic> placeholder;
    /// Most characters the text may hold; 0: no limit.
    int characterLimit = 0;
    std::vector<std::function<void(const std::string&)>> onValueChanged;
    std::vector<std::function<void(const std::string&)>> onEndEdit;

    const std::string& text() const { return text_; }
    /// Sets the text (cleaned and cut to the limit, see the header comment); onValueChanged hears it
    /// when it changed. The caret moves to the end.
    void setText(std::string_view text);
    void setTextWithoutNotify(std::string_view text);

    /// True while the field is being edited.
    bool isFocused() const { return focused_; }
    /// Starts editing (selecting the field first).
    void activateInputField();
    /// Ends editing; onEndEdit hears the text.
    void deactivateInputField();
    /// The caret's place, in characters from the start (0..length).
    int caretPosition() const { return caret_; }
    void setCaretPosition(int position);

    bool onMove(MoveDirection dir) override;
    bool handlesUiEvent(UiEventType type) const override;
    void onUiEvent(const UiEventData& event) override;
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

  private:
    void insert(std::string_view typed);
    void changed();
    void show();
    std::string text_;
    std::string original_;
    int caret_ = 0;
    bool focused_ = false;
    uint64_t focusFrame_ = 0;
    uint64_t endFrame_ = ~0ull;  // the frame the last edit ended in
};

/// `text` with malformed UTF-8 and control characters removed and at most `limit` code points kept
/// (0: all).
std::string cleanFieldText(std::string_view text, int limit);
/// The number of code points of a valid UTF-8 text.
int utf8Length(std::string_view text);

}  // namespace pr
