// The value controls, the text field and the scroll view, driven frame by frame through the scripted
// input: value-changed semantics, keyboard, pad, mouse and touch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

using namespace pr;
using uitest::UiWorld;

namespace {

/// A canvas (one unit per pixel at 1280 × 720) with an event system.
struct Widgets : UiWorld {
    EventSystem& es = eventSystem();
    GameObject& c = canvas();

    /// Places a widget with its centre at p (pixels from the bottom left).
    template <class T>
    T& at(T& w, Vec2 p) {
        RectTransform& r = rectTransformOf(w.gameObject());
        r.place(Vec2(0.0f), Vec2(0.5f), p, r.sizeDelta);
        return w;
    }
    void click(Vec2 p) {
        script.pointerMove(kMousePointer, p);
        script.pointerDown(kMousePointer, p);
        frame();
        script.pointerUp(kMousePointer, p);
        frame();
    }
    void tap(KeyCode k) {
        script.press(k);
        frame();
        script.release(k);
        frame();
    }
    GameObject* selected() { return es.currentSelectedGameObject(); }
};

}  // namespace

TEST(Toggle, FlipsOnClickAndSubmitAndReportsEveryChangeIncludingFromCode) {
    Widgets w;
    Toggle& t = w.at(makeToggle(w.c, "Sound", "Sound"), {300, 400});
    std::vector<bool> heard;
    t.onValueChanged.push_back([&](bool on) { heard.push_back(on); });
    w.frame();
    Graphic* mark = t.graphic.get();
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->enabled());

    w.click({300, 400});
    EXPECT_TRUE(t.isOn());
    EXPECT_TRUE(mark->enabled());
    EXPECT_EQ(w.selected(), &t.gameObject());
    w.tap(KeyCode::Return);  // submit while selected
    EXPECT_FALSE(t.isOn());
    t.setIsOn(true);   // code: heard
    t.setIsOn(true);   // same value: not heard
    t.setIsOnWithoutNotify(false);
    EXPECT_FALSE(mark->enabled());
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));

    t.interactable = false;
    w.click({300, 400});
    EXPECT_FALSE(t.isOn());
}

TEST(Slider, ClampsRoundsAndMovesWithKeysPadAndPointer) {
    Widgets w;
    Slider& s = w.at(makeSlider(w.c, "Laps", 1, 9, true), {640, 360});  // 320 wide: x 480..800
    Button& below = w.button(w.c, "Below", {640, 200});
    std::vector<float> heard;
    s.onValueChanged.push_back([&](float v) { heard.push_back(v); });
    w.frame();

    s.setValue(4.4f);
    EXPECT_EQ(s.value(), 4.0f);
    s.setValue(100.0f);
    EXPECT_EQ(s.value(), 9.0f);
    s.setValue(9.2f);  // still 9: not heard
    s.setValue(std::nanf(""));
    EXPECT_EQ(s.value(), 1.0f);
    EXPECT_EQ(heard, (std::vector<float>{4.0f, 9.0f, 1.0f}));

    s.select();
    w.tap(KeyCode::RightArrow);
    w.tap(KeyCode::RightArrow);
    EXPECT_EQ(s.value(), 3.0f);
    EXPECT_EQ(w.selected(), &s.gameObject());  // left and right stay on the slider
    int pad = w.script.connectPad("Pad");
    w.script.setAxis(pad, 1, -1.0f);
    w.frame();
    w.script.setAxis(pad, 1, 0.0f);
    w.frame();
    EXPECT_EQ(s.value(), 2.0f);
    // The handle and the fill follow the value.
    EXPECT_FLOAT_EQ(s.handleRect.get()->anchorMin.x, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(s.fillRect.get()->anchorMax.x, 1.0f / 8.0f);
    w.tap(KeyCode::DownArrow);  // up and down still navigate
    EXPECT_EQ(w.selected(), &below.gameObject());

    // Pointer: down at three quarters, then drag to the right end and beyond.
    heard.clear();
    w.script.pointerMove(kMousePointer, {720, 360});
    w.script.pointerDown(kMousePointer, {720, 360});
    w.frame();
    EXPECT_EQ(s.value(), 7.0f);
    EXPECT_EQ(w.selected(), &s.gameObject());
    w.script.pointerMove(kMousePointer, {900, 380});
    w.frame();
    EXPECT_EQ(s.value(), 9.0f);
    w.script.pointerUp(kMousePointer, {900, 380});
    w.frame();
    EXPECT_EQ(heard, (std::vector<float>{7.0f, 9.0f}));

    // A fractional slider steps a tenth of its range.
    Slider& f = w.at(makeSlider(w.c, "Volume", 0, 2, false), {640, 600});
    w.frame();
    f.select();
    w.tap(KeyCode::RightArrow);
    EXPECT_NEAR(f.value(), 0.2f, 1e-6f);
}

TEST(Dropdown, OpensWithTheChoiceSelectedAndPicksClosesOrCancels) {
    Widgets w;
    Dropdown& d = w.at(makeDropdown(w.c, "Quality", {"Low", "Medium", "High"}), {640, 500});
    std::vector<int> heard;
    d.onValueChanged.push_back([&](int v) { heard.push_back(v); });
    d.setValue(1);
    w.frame();
    EXPECT_EQ(d.captionText.get()->text, "Medium");

    // Keyboard: open, down, submit.
    d.select();
    w.tap(KeyCode::Return);
    ASSERT_TRUE(d.isExpanded());
    ASSERT_TRUE(w.selected());
    EXPECT_NE(w.selected()->name().find("Medium"), std::string::npos);
    w.tap(KeyCode::DownArrow);
    EXPECT_NE(w.selected()->name().find("High"), std::string::npos);
    w.tap(KeyCode::DownArrow);  // the last option: the selection stays in the list
    EXPECT_NE(w.selected()->name().find("High"), std::string::npos);
    w.tap(KeyCode::Return);
    EXPECT_FALSE(d.isExpanded());
    EXPECT_EQ(d.value(), 2);
    EXPECT_EQ(d.captionText.get()->text, "High");
    EXPECT_EQ(w.selected(), &d.gameObject());

    // Escape closes it unchanged.
    w.tap(KeyCode::Return);
    ASSERT_TRUE(d.isExpanded());
    w.tap(KeyCode::UpArrow);
    w.tap(KeyCode::Escape);
    EXPECT_FALSE(d.isExpanded());
    EXPECT_EQ(d.value(), 2);
    EXPECT_EQ(w.selected(), &d.gameObject());

    // Mouse: open, click outside closes; open, click the first option picks it. The list opens below:
    // rows of 40 from y = 476 down, after a 4-unit margin.
    w.click({640, 500});
    ASSERT_TRUE(d.isExpanded());
    w.click({100, 100});
    EXPECT_FALSE(d.isExpanded());
    w.click({640, 500});
    ASSERT_TRUE(d.isExpanded());
    w.click({640, 476 - 4 - 20});
    EXPECT_FALSE(d.isExpanded());
    EXPECT_EQ(d.value(), 0);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 0}));
    d.setValue(7);  // clamped to the last option
    EXPECT_EQ(d.value(), 2);
}

TEST(Dropdown, ALongListFitsTheScreenAndScrollsToTheSelectedOption) {
    Widgets w;
    std::vector<std::string> sizes;
    for (int i = 0; i < 40; ++i)
        sizes.push_back(std::to_string(640 + 40 * i) + " x " + std::to_string(360 + 20 * i));
    Dropdown& d = w.at(makeDropdown(w.c, "Resolution", sizes), {640, 300});
    d.setValueWithoutNotify(30);
    w.frame();
    d.select();
    w.tap(KeyCode::Return);
    ASSERT_TRUE(d.isExpanded());
    auto shown = [&](GameObject* o) {
        const Rect r = frameOf(*o).screenRect();
        return r.y >= 0.0f && r.yMax() <= 720.0f;
    };
    auto* view = w.rt.find("Panel")->getComponent<ScrollRect>();
    ASSERT_TRUE(view);
    const Rect panel = frameOf(view->gameObject()).screenRect();
    EXPECT_GE(panel.y, 0.0f);
    EXPECT_LE(panel.yMax(), 720.0f);
    EXPECT_GT(view->maxScroll(), 0.0f);
    ASSERT_TRUE(w.selected());
    EXPECT_NE(w.selected()->name().find("1840 x 960"), std::string::npos);
    const Rect item = frameOf(*w.selected()).screenRect();
    EXPECT_TRUE(panel.contains(item.min()) && panel.contains(item.max()));
    for (int i = 0; i < 9; ++i)
        w.tap(KeyCode::DownArrow);
    w.frame();
    EXPECT_NE(w.selected()->name().find("Item 39"), std::string::npos);
    const Rect last = frameOf(*w.selected()).screenRect();
    EXPECT_TRUE(shown(w.selected()) && panel.contains(last.min()) && panel.contains(last.max()));
    w.tap(KeyCode::Return);
    EXPECT_EQ(d.value(), 39);
}

TEST(InputField, TypesUtf8AtTheCaretWithinTheLimitAndEndsTheEdit) {
    Widgets w;
    InputField& f = w.at(makeInputField(w.c, "Name", "Your name", 6), {640, 360});
    Button& right = w.button(w.c, "Right", {1000, 360});
    std::vector<std::string> changes, ends;
    f.onValueChanged.push_back([&](const std::string& t) { changes.push_back(t); });
    f.onEndEdit.push_back([&](const std::string& t) { ends.push_back(t); });
    w.frame();
    EXPECT_TRUE(f.placeholder.get()->enabled());
    w.script.type("ignored");  // nobody is editing: text input is off
    w.frame();
    EXPECT_EQ(f.text(), "");

    w.click({640, 360});
    ASSERT_TRUE(f.isFocused());
    EXPECT_TRUE(w.in.textInputActive());
    EXPECT_FALSE(f.placeholder.get()->enabled());
    w.script.type("Zoë");
    w.frame();
    w.script.type("\x01\xff-d\xc3");  // a control character and malformed bytes are dropped
    w.frame();
    EXPECT_EQ(f.text(), "Zoë-d");
    w.script.type("abc");  // one more fits the limit of six
    w.frame();
    EXPECT_EQ(f.text(), "Zoë-da");
    EXPECT_EQ(w.selected(), &f.gameObject());  // "d" and "a" moved nothing
    EXPECT_FALSE(right.isSelected());

    w.tap(KeyCode::LeftArrow);
    w.tap(KeyCode::LeftArrow);
    w.tap(KeyCode::LeftArrow);
    w.tap(KeyCode::Backspace);  // removes the two-byte "ë"
    EXPECT_EQ(f.text(), "Zo-da");
    EXPECT_EQ(f.caretPosition(), 2);
    EXPECT_EQ(f.textComponent.get()->caretIndex, 2);
    w.script.type(" ");
    w.frame();
    EXPECT_EQ(f.text(), "Zo -da");  // a space is text, not a submit
    w.tap(KeyCode::Return);
    EXPECT_FALSE(f.isFocused());
    EXPECT_FALSE(w.in.textInputActive());
    EXPECT_EQ(f.textComponent.get()->caretIndex, -1);
    EXPECT_EQ(ends, (std::vector<std::string>{"Zo -da"}));

    // Escape puts back the text the edit started with; code changes are heard too.
    w.tap(KeyCode::Return);  // submit on the selected field starts an edit
    ASSERT_TRUE(f.isFocused());
    w.script.type("!");
    w.frame();
    w.tap(KeyCode::Escape);
    EXPECT_FALSE(f.isFocused());
    EXPECT_EQ(f.text(), "Zo -da");
    f.setText("Sam\nmy");
    EXPECT_EQ(f.text(), "Sammy");
    EXPECT_EQ(changes.back(), "Sammy");
    EXPECT_EQ(ends.size(), 2u);

    // A click elsewhere ends the edit, keeping the text.
    w.click({640, 360});
    w.script.type("!");
    w.frame();
    w.click({1000, 360});
    EXPECT_FALSE(f.isFocused());
    EXPECT_EQ(f.text(), "Sammy!");
    EXPECT_EQ(ends.back(), "Sammy!");

    // A held Backspace repeats with the keyboard's auto-repeat.
    w.click({640, 360});
    w.script.press(KeyCode::Backspace);
    w.frame();
    w.in.devices().repeatKey(KeyCode::Backspace);
    w.frame();
    w.frame();  // no repeat in this frame: nothing more goes
    w.script.release(KeyCode::Backspace);
    w.frame();
    EXPECT_EQ(f.text(), "Samm");
}

TEST(ScrollView, WheelDragAndSelectionScrollWithinTheContent) {
    Widgets w;
    ScrollRect& v = w.at(makeScrollView(w.c, "Times"), {640, 360});  // 480 × 320: y 200..520
    std::vector<std::string> clicks;
    std::vector<Button*> rows;
    for (int i = 0; i < 20; ++i) {  // 20 rows of 40 with 4 between, 6 padding: 6 + 20·40 + 19·4 + 6
        GameObject& row = addScrollRow(v, "Row " + std::to_string(i), 40.0f);
        row.addComponent<Image>();
        auto& b = row.addComponent<Button>();
        b.onClick.push_back([&clicks, i] { clicks.push_back("row" + std::to_string(i)); });
        rows.push_back(&b);
    }
    w.frame();
    EXPECT_FLOAT_EQ(v.maxScroll(), 888.0f - 320.0f);
    EXPECT_EQ(v.scrollPosition(), 0.0f);

    // Row 0 sits at the top (y 474..514); row 9 is below the view and cannot be clicked there.
    w.click({640, 494});
    EXPECT_EQ(clicks, (std::vector<std::string>{"row0"}));
    w.click({640, 100});
    EXPECT_EQ(clicks.size(), 1u);

    // Wheel: two notches down, then far up (clamped at the top).
    w.script.pointerMove(kMousePointer, {640, 360});
    w.script.scroll({0.0f, -2.0f});
    w.frame();
    EXPECT_FLOAT_EQ(v.scrollPosition(), 80.0f);
    w.script.scroll({0.0f, 50.0f});
    w.frame();
    EXPECT_EQ(v.scrollPosition(), 0.0f);

    // A finger dragging up from a row scrolls by its movement and does not click the row.
    w.script.pointerDown(0, {640, 300});
    w.frame();
    w.script.pointerMove(0, {640, 330});
    w.frame();
    w.script.pointerMove(0, {640, 400});
    w.frame();
    w.script.pointerUp(0, {640, 400});
    w.frame();
    EXPECT_FLOAT_EQ(v.scrollPosition(), 100.0f);
    EXPECT_EQ(clicks.size(), 1u);

    // Keyboard: selecting the last row scrolls it into view, at the bottom edge.
    rows[0]->select();
    w.frame();
    EXPECT_EQ(v.scrollPosition(), 0.0f);  // row 0 must show whole
    rows[19]->select();
    w.frame();
    EXPECT_FLOAT_EQ(v.scrollPosition(), v.maxScroll());
    for (int i = 0; i < 3; ++i)
        w.tap(KeyCode::UpArrow);
    w.frame();
    EXPECT_EQ(w.selected(), &rows[16]->gameObject());
    EXPECT_FLOAT_EQ(v.scrollPosition(), v.maxScroll());  // row 16 is already in view
    EXPECT_FLOAT_EQ(v.verticalNormalizedPosition(), 0.0f);

    // Rows added at run time grow the content.
    addScrollRow(v, "Row 20", 40.0f);
    w.frame();
    EXPECT_FLOAT_EQ(v.maxScroll(), 888.0f + 44.0f - 320.0f);
}

TEST(OpenUrl, RecordsHttpAddressesAndRefusesOthers) {
    UiWorld w;
    EXPECT_TRUE(openUrl(w.rt, "https://store.example.com/app?id=1"));
    EXPECT_TRUE(openUrl(w.rt, "http://example.com"));
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "https://a b", "", "ftp://x"})
        EXPECT_FALSE(openUrl(w.rt, bad)) << bad;
    auto* rec = dynamic_cast<RecordingUrlOpener*>(&urlOpenerOf(w.rt));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->opened, (std::vector<std::string>{"https://store.example.com/app?id=1", "http://example.com"}));
}
