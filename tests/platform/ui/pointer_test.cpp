// Pointer hit testing, pointer-down and pointer-up triggers, clicks, hover and selection by pointer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

using namespace pr;
using uitest::UiWorld;

namespace {

/// A canvas with an event system; `log` collects what triggers and buttons report.
struct Pointers : UiWorld {
    EventSystem& es = eventSystem();
    GameObject& c = canvas();
    std::vector<std::string> log;

    Button& loggedButton(GameObject& parent, const std::string& name, Vec2 center, Vec2 size = {100, 50}) {
        Button& b = button(parent, name, center, size);
        b.onClick.push_back([this, name] { log.push_back(name + ":click"); });
        return b;
    }
    EventTrigger& trigger(GameObject& o, std::initializer_list<UiEventType> types) {
        auto& t = o.addComponent<EventTrigger>();
        for (UiEventType type : types)
            t.add(type,
                  [this, &o, type](const UiEventData&) { log.push_back(o.name() + ":" + label(type)); });
        return t;
    }
    static std::string label(UiEventType t) {
        switch (t) {
            case UiEventType::PointerEnter:
                return "enter";
            case UiEventType::PointerExit:
                return "exit";
            case UiEventType::PointerDown:
                return "down";
            case UiEventType::PointerUp:
                return "up";
            case UiEventType::PointerClick:
                return "click";
            default:
                return "other";
        }
    }
    /// A finger taps at p: down in one frame, up in the next.
    void tapAt(Vec2 p, int finger = 0) {
        script.pointerDown(finger, p);
        frame();
        script.pointerUp(finger, p);
        frame();
    }
};

}  // namespace

TEST(PointerHits, TopmostBlockingGraphicTakesThePress) {
    Pointers w;
    w.loggedButton(w.c, "back", {200, 200});
    Button& front = w.loggedButton(w.c, "front", {220, 200});  // later sibling: drawn and hit above
    w.frame();

    w.tapAt({215, 200});
    EXPECT_EQ(w.log, (std::vector<std::string>{"front:click"}));

    // A group that does not block lets the pointer through to what lies below.
    w.log.clear();
    auto& g = front.gameObject().addComponent<CanvasGroup>();
    g.blocksRaycasts = false;
    w.tapAt({215, 200});
    EXPECT_EQ(w.log, (std::vector<std::string>{"back:click"}));

    // A plain panel (no handler) above blocks the press; a graphic that is no raycast target does not.
    w.log.clear();
    GameObject& panel = w.element(w.c, "panel", {0, 0}, {0, 0}, {0, 0}, {640, 720});
    auto& img = panel.addComponent<Image>();
    w.tapAt({215, 200});
    EXPECT_TRUE(w.log.empty());
    img.raycastTarget = false;
    w.tapAt({215, 200});
    EXPECT_EQ(w.log, (std::vector<std::string>{"back:click"}));

    // Nothing under the pointer: nothing happens.
    w.log.clear();
    w.tapAt({1000, 600});
    EXPECT_TRUE(w.log.empty());
}

TEST(PointerHits, ACanvasSortedAboveWinsAndScreenScalingIsFollowed) {
    Pointers w;
    uiScreenOf(w.rt).setSize(2560, 1440);  // two pixels per unit
    GameObject& top = w.canvas("Top", 10);
    w.loggedButton(w.c, "under", {200, 200});
    w.loggedButton(top, "over", {200, 200});
    w.frame();
    w.tapAt({400, 400});
    EXPECT_EQ(w.log, (std::vector<std::string>{"over:click"}));
    w.log.clear();
    w.tapAt({200, 200});  // unit (100, 100): outside both
    EXPECT_TRUE(w.log.empty());
}

TEST(PointerTriggers, DownAndUpGoToThePressedObjectWhereverThePointerGoes) {
    Pointers w;
    GameObject& pad = w.element(w.c, "accelerate", {0, 0}, {0, 0}, {0, 0}, {100, 100});
    pad.addComponent<Image>();
    w.trigger(pad, {UiEventType::PointerDown, UiEventType::PointerUp});
    // A child graphic: presses on it rise to the trigger.
    GameObject& icon = w.element(pad, "icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40});
    icon.addComponent<Image>();
    w.frame();

    w.script.pointerDown(0, {50, 50});
    w.frame();
    EXPECT_EQ(w.log, (std::vector<std::string>{"accelerate:down"}));
    w.script.pointerMove(0, {600, 600});  // slides off the button while held
    w.frame(3);
    w.script.pointerUp(0, {600, 600});
    w.frame();
    EXPECT_EQ(w.log, (std::vector<std::string>{"accelerate:down", "accelerate:up"}));

    // Two fingers on two triggers at once.
    w.log.clear();
    GameObject& brake = w.element(w.c, "brake", {0, 0}, {0, 0}, {200, 0}, {100, 100});
    brake.addComponent<Image>();
    w.trigger(brake, {UiEventType::PointerDown, UiEventType::PointerUp});
    w.script.pointerDown(0, {50, 50});
    w.script.pointerDown(1, {250, 50});
    w.frame();
    w.script.pointerUp(1, {250, 50});
    w.frame();
    w.script.pointerUp(0, {50, 50});
    w.frame();
    EXPECT_EQ(w.log,
              (std::vector<std::string>{"accelerate:down", "brake:down", "brake:up", "accelerate:up"}));
}

TEST(PointerClicks, NeedDownAndUpOnTheSameButton) {
    Pointers w;
    Button& a = w.loggedButton(w.c, "a", {100, 100});
    w.loggedButton(w.c, "b", {300, 100});
    GameObject& label = w.rt.createObject("label", &a.transform());
    label.addComponent<Text>().text = "A";
    w.frame();

    w.script.pointerDown(0, {100, 100});
    w.frame();
    w.script.pointerUp(0, {300, 100});  // released over b
    w.frame();
    EXPECT_TRUE(w.log.empty());

    w.tapAt({90, 110});  // on the label: the click rises to its button
    EXPECT_EQ(w.log, (std::vector<std::string>{"a:click"}));

    w.log.clear();
    a.interactable = false;
    w.tapAt({100, 100});
    EXPECT_TRUE(w.log.empty());
}

TEST(PointerSelection, PressSelectsAControlAndEmptySpaceClearsIt) {
    Pointers w;
    Button& a = w.loggedButton(w.c, "a", {100, 100});
    Button& b = w.loggedButton(w.c, "b", {300, 100});
    GameObject& touch = w.element(w.c, "touch", {0, 0}, {0, 0}, {500, 0}, {100, 100});
    touch.addComponent<Image>();
    w.trigger(touch, {UiEventType::PointerDown});
    w.frame();

    w.tapAt({100, 100});
    EXPECT_EQ(w.es.currentSelectedGameObject(), &a.gameObject());
    EXPECT_EQ(a.state(), SelectionState::Selected);
    w.es.setSelectedGameObject(&b.gameObject());
    w.tapAt({1000, 600});
    EXPECT_EQ(w.es.currentSelectedGameObject(), nullptr);
    w.es.setSelectedGameObject(&b.gameObject());
    w.tapAt({550, 50});  // a touch control that is not selectable takes the focus off the buttons
    EXPECT_EQ(w.es.currentSelectedGameObject(), nullptr);
    // A control with no navigation is not selected by a press, but still clicks.
    a.navigation.mode = NavigationMode::None;
    w.tapAt({100, 100});
    EXPECT_EQ(w.es.currentSelectedGameObject(), nullptr);
    EXPECT_EQ(w.log.back(), "a:click");
}

TEST(PointerHover, EnterAndExitFollowTheObjectUnderTheMouse) {
    Pointers w;
    Button& a = w.button(w.c, "a", {100, 100});
    w.trigger(a.gameObject(), {UiEventType::PointerEnter, UiEventType::PointerExit});
    GameObject& label = w.element(a.gameObject(), "label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 20});
    label.addComponent<Text>();
    w.frame();

    w.script.pointerMove(kMousePointer, {60, 100});
    w.frame();
    EXPECT_EQ(a.state(), SelectionState::Highlighted);
    w.script.pointerMove(kMousePointer, {100, 100});  // onto the child: still inside the button
    w.frame();
    w.script.pointerMove(kMousePointer, {600, 600});
    w.frame();
    EXPECT_EQ(w.log, (std::vector<std::string>{"a:enter", "a:exit"}));
    EXPECT_EQ(a.state(), SelectionState::Normal);

    // Held down over it, the button shows pressed.
    w.script.pointerMove(kMousePointer, {100, 100});
    w.script.pointerDown(kMousePointer, {100, 100});
    w.frame();
    EXPECT_EQ(a.state(), SelectionState::Pressed);
    w.script.pointerUp(kMousePointer, {100, 100});
    w.frame();
    EXPECT_EQ(a.state(), SelectionState::Selected);
}
