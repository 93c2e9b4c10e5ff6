// Navigation neighbours (explicit and automatic) and the input module's keyboard and gamepad handling.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui_fixture.h"

using namespace pr;
using uitest::UiWorld;

namespace {

/// A 3 × 3 grid of buttons 200 units apart, named "r<row>c<col>" (row 0 at the top).
struct Grid : UiWorld {
    GameObject& c = canvas();
    Button* at[3][3] = {};
    Grid() {
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                at[r][col] = &button(c, "r" + std::to_string(r) + "c" + std::to_string(col),
                                     {400.0f + 200.0f * float(col), 560.0f - 200.0f * float(r)});
    }
    static std::string nameOf(const Selectable* s) { return s ? s->gameObject().name() : "none"; }
};

}  // namespace

TEST(Navigation, AutomaticPicksTheNearestControlAhead) {
    Grid g;
    Button& mid = *g.at[1][1];
    EXPECT_EQ(Grid::nameOf(mid.findSelectableOnLeft()), "r1c0");
    EXPECT_EQ(Grid::nameOf(mid.findSelectableOnRight()), "r1c2");
    EXPECT_EQ(Grid::nameOf(mid.findSelectableOnUp()), "r0c1");
    EXPECT_EQ(Grid::nameOf(mid.findSelectableOnDown()), "r2c1");
    EXPECT_EQ(Grid::nameOf(g.at[0][0]->findSelectableOnLeft()), "none");  // nothing ahead
    EXPECT_EQ(Grid::nameOf(g.at[0][0]->findSelectableOnUp()), "none");

    // Controls that cannot be used are passed over: the next one ahead is taken.
    g.at[1][0]->interactable = false;
    EXPECT_EQ(Grid::nameOf(mid.findSelectableOnLeft()).substr(2), "c0");  // a diagonal neighbour
    g.at[1][0]->interactable = true;
    auto& closed = g.at[0][1]->gameObject().addComponent<CanvasGroup>();
    closed.interactable = false;
    g.at[2][1]->navigation.mode = NavigationMode::None;
    EXPECT_EQ(Grid::nameOf(mid.findSelectableOnUp()).substr(0, 2), "r0");
    EXPECT_NE(Grid::nameOf(mid.findSelectableOnUp()), "r0c1");
    EXPECT_EQ(Grid::nameOf(mid.findSelectableOnDown()).substr(0, 2), "r2");  // a diagonal neighbour

    // Horizontal and Vertical modes keep to their axis.
    mid.navigation.mode = NavigationMode::Horizontal;
    EXPECT_EQ(Grid::nameOf(mid.findSelectableOnRight()), "r1c2");
    EXPECT_EQ(mid.findSelectableOnDown(), nullptr);
    mid.navigation.mode = NavigationMode::Vertical;
    EXPECT_EQ(mid.findSelectableOnRight(), nullptr);
    EXPECT_NE(mid.findSelectableOnDown(), nullptr);
}

TEST(Navigation, ExplicitUsesOnlyTheSetNeighbours) {
    Grid g;
    Button& mid = *g.at[1][1];
    mid.navigation.mode = NavigationMode::Explicit;
    mid.navigation.selectOnRight = g.at[2][0];  // geometry does not matter
    EXPECT_EQ(Grid::nameOf(mid.findSelectableOnRight()), "r2c0");
    EXPECT_EQ(mid.findSelectableOnLeft(), nullptr);  // not set
    g.at[2][0]->interactable = false;
    EXPECT_EQ(mid.findSelectableOnRight(), nullptr);  // set but not usable
    g.at[2][0]->interactable = true;
    g.rt.destroy(g.at[2][0]->gameObject());
    g.frame();
    EXPECT_EQ(mid.findSelectableOnRight(), nullptr);  // gone
    mid.navigation.mode = NavigationMode::None;
    EXPECT_EQ(mid.findSelectableOnUp(), nullptr);
}

namespace {

/// A row of buttons 150 units apart with an event system; records when the selection changes.
struct Row : UiWorld {
    GameObject& c = canvas();
    EventSystem& es = eventSystem();
    StandaloneInputModule& module = *es.getComponent<StandaloneInputModule>();
    std::vector<Button*> buttons;
    std::vector<int> clicks;
    explicit Row(int n = 12) {
        for (int i = 0; i < n; ++i) {
            buttons.push_back(&button(c, "b" + std::to_string(i), {80.0f + 100.0f * float(i), 360.0f}));
            clicks.push_back(0);
            buttons.back()->onClick.push_back([this, i] { ++clicks[size_t(i)]; });
        }
        frame();
        es.setSelectedGameObject(&buttons[0]->gameObject());
    }
    int selected() const {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (es.currentSelectedGameObject() == &buttons[i]->gameObject()) return int(i);
        return -1;
    }
    /// Runs frames and returns the game time (at frame start) of each selection change.
    std::vector<double> changeTimes(int frames) {
        std::vector<double> times;
        int last = selected();
        for (int f = 0; f < frames; ++f) {
            frame();
            if (selected() != last) times.push_back(rt.time().time());
            last = selected();
        }
        return times;
    }
};

}  // namespace

TEST(InputModule, HeldDirectionMovesAtOnceThenAfterTheDelayThenAtTheRepeatRate) {
    Row row;
    const double t0 = row.rt.time().time() + 0.02;  // the frame that sees the press
    row.script.press(KeyCode::RightArrow);
    const auto times = row.changeTimes(40);  // 0.8 s
    const std::vector<double> want{t0, t0 + 0.5, t0 + 0.6, t0 + 0.7};
    ASSERT_EQ(times.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(times[i], want[i], 1e-6) << i;
    EXPECT_EQ(row.selected(), 4);

    // Releasing and pressing again moves at once; the other way goes back.
    row.script.release(KeyCode::RightArrow);
    row.frame();
    row.script.press(KeyCode::LeftArrow);
    row.frame();
    EXPECT_EQ(row.selected(), 3);
    row.script.release(KeyCode::LeftArrow);
    row.script.press(KeyCode::RightArrow);
    row.frame();
    EXPECT_EQ(row.selected(), 4);  // a change of direction is a fresh press
}

TEST(InputModule, GamepadStickAndDpadMoveTheSelection) {
    Row row;
    ASSERT_EQ(row.script.connectPad("Pad"), 1);
    struct Step {
        const char* what;
        float stickX;
        bool dpadRight, dpadLeft;
        int selected;
    } steps[] = {
        {"stick right", 1.0f, false, false, 1},
        {"held, before the delay", 1.0f, false, false, 1},
        {"stick inside the dead zone", 0.3f, false, false, 1},
        {"stick right again", 0.8f, false, false, 2},
        {"centred", 0.0f, false, false, 2},
        {"d-pad right", 0.0f, true, false, 3},
        {"d-pad released", 0.0f, false, false, 3},
        {"d-pad left", 0.0f, false, true, 2},
    };
    for (const Step& s : steps) {
        row.script.setAxis(1, 1, s.stickX);
        s.dpadRight ? row.script.press(joystickButton(1, 7)) : row.script.release(joystickButton(1, 7));
        s.dpadLeft ? row.script.press(joystickButton(1, 6)) : row.script.release(joystickButton(1, 6));
        row.frame();
        EXPECT_EQ(row.selected(), s.selected) << s.what;
    }
}

TEST(InputModule, SubmitClicksOncePerPress) {
    Row row;
    row.script.press(KeyCode::Return);
    row.frame(10);
    EXPECT_EQ(row.clicks[0], 1);
    row.script.release(KeyCode::Return);
    row.frame();
    row.script.tap(KeyCode::Space);  // pressed and released between two frames
    row.frame();
    EXPECT_EQ(row.clicks[0], 2);

    // A pad button as the submit button.
    row.module.submitButton = "Joystick1Button16";
    row.script.connectPad("Pad");
    row.script.press(joystickButton(1, 16));
    row.frame(3);
    EXPECT_EQ(row.clicks[0], 3);
    row.script.tap(KeyCode::Return);  // no longer the submit button
    row.frame();
    EXPECT_EQ(row.clicks[0], 3);

    // A button that cannot be used takes no submit.
    row.script.release(joystickButton(1, 16));
    row.frame();
    row.buttons[0]->interactable = false;
    row.script.press(joystickButton(1, 16));
    row.frame();
    EXPECT_EQ(row.clicks[0], 3);
}

TEST(InputModule, NavigationSwitchedOffMovesAndSubmitsNothing) {
    Row row;
    row.es.sendNavigationEvents = false;
    row.script.press(KeyCode::RightArrow);
    row.script.press(KeyCode::Return);
    row.frame(5);
    EXPECT_EQ(row.selected(), 0);
    EXPECT_EQ(row.clicks[0], 0);
    // Switched back on with the arrow still held: no move at once, the repeat clock kept running.
    row.es.sendNavigationEvents = true;
    row.frame();
    EXPECT_EQ(row.selected(), 0);
    EXPECT_EQ(row.clicks[0], 0);  // Return went down while navigation was off
    row.frame(20);
    EXPECT_EQ(row.selected(), 1);  // the repeat, half a second after the press
}

TEST(InputModule, WithNothingSelectedArrowsSelectNothing) {
    Row row;
    row.es.setSelectedGameObject(nullptr);
    row.script.press(KeyCode::RightArrow);
    row.script.press(KeyCode::Return);
    row.frame(40);
    EXPECT_EQ(row.es.currentSelectedGameObject(), nullptr);
    EXPECT_EQ(row.clicks, std::vector<int>(12, 0));
}

TEST(EventSystem, SelectionOnAHiddenObjectIsDropped) {
    Row row;
    std::vector<std::string> seen;
    auto& trigger = row.buttons[1]->gameObject().addComponent<EventTrigger>();
    trigger.add(UiEventType::Select, [&] { seen.push_back("select"); });
    trigger.add(UiEventType::Deselect, [&] { seen.push_back("deselect"); });
    row.es.setSelectedGameObject(&row.buttons[1]->gameObject());
    row.es.setSelectedGameObject(&row.buttons[1]->gameObject());  // already selected: no new events
    row.es.setSelectedGameObject(&row.buttons[2]->gameObject());
    EXPECT_EQ(seen, (std::vector<std::string>{"select", "deselect"}));

    row.buttons[2]->gameObject().setActive(false);
    EXPECT_EQ(row.es.currentSelectedGameObject(), nullptr);
    row.frame();
    row.buttons[2]->gameObject().setActive(true);
    EXPECT_EQ(row.es.currentSelectedGameObject(), nullptr);  // it does not come back with its page
}
