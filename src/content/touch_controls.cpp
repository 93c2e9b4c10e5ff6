#include "content/touch_controls.h"

#include <string>

#include "input/mobile_buttons.h"
#include "platform/render/render.h"

namespace content {

using pr::Vec2;
using pr::Vec4;

void TouchSetFollowsView::onFrame() {
    pr::GameObject* v = view.get();
    auto* cam = v && v->activeInHierarchy() ? v->getComponent<pr::Camera>() : nullptr;
    auto* rect = getComponent<pr::RectTransform>();
    if (!cam || !rect) return;
    const pr::ViewportRect& r = cam->rect;
    rect->anchorMin = Vec2(pr::clamp01(r.x), pr::clamp01(r.y));
    rect->anchorMax = Vec2(pr::clamp01(r.x + r.width), pr::clamp01(r.y + r.height));
    const bool isShort = rect->canvasRect().height < shortBelow;
    for (Spot& spot : spots)
        if (spot.rect) spot.rect->anchoredPosition = isShort ? spot.shortView : spot.tall;
}

namespace {

struct TouchButton {
    const char* name;
    const char* label;
    Vec2 anchor;     // corner of the view it sits in
    Vec2 tall;       // its centre from that corner in a tall view
    Vec2 shortView;  // and in a short one
    Vec2 size;
    float fontSize;
    bool MobileButtons::*flag;
};

// Thumb-sized: the driving buttons are 130 units (about 1.3 cm on a phone held sideways), 10 apart, so a
// thumb between two of them presses one. A side-by-side view (620 units wide) keeps 40 units between
// the left pair and the right pair.
// In a short view the pedals move in from the edge, clear of the pause button at the top right of the
// screen, which is the right end of the upper view's bottom edge.
// clang-format off
const TouchButton kButtons[] = {
    {"Btn_Mobile_Left",       "<",       {0.0f, 0.0f}, {85.0f, 85.0f},   {85.0f, 85.0f},   {130.0f, 130.0f}, 70.0f, &MobileButtons::btn_Left},
    {"Btn_Mobile_Right",      ">",       {0.0f, 0.0f}, {225.0f, 85.0f},  {225.0f, 85.0f},  {130.0f, 130.0f}, 70.0f, &MobileButtons::btn_Right},
    {"Btn_Mobile_Accelerate", "GAS",     {1.0f, 0.0f}, {-85.0f, 85.0f},  {-185.0f, 85.0f}, {130.0f, 130.0f}, 32.0f, &MobileButtons::btn_Accelerate},
    {"Btn_Mobile_Break",      "BRAKE",   {1.0f, 0.0f}, {-225.0f, 85.0f}, {-325.0f, 85.0f}, {130.0f, 130.0f}, 28.0f, &MobileButtons::btn_Break},
    {"Btn_Mobile_NOS",        "NITRO",   {1.0f, 0.0f}, {-85.0f, 210.0f}, {-465.0f, 85.0f}, {130.0f, 100.0f}, 26.0f, &MobileButtons::btn_NOS},
    {"Btn_Mobile_Respawn",    "RESPAWN", {1.0f, 0.0f}, {-225.0f, 210.0f},{-605.0f, 85.0f}, {130.0f, 100.0f}, 20.0f, &MobileButtons::btn_Respawn},
};
// clang-format on

pr::GameObject& touchSet(pr::Scene& s, pr::GameObject& canvas, int player, pr::GameObject& view,
                         InitMobileInputs& inputs, const std::string& name) {
    pr::GameObject& set = s.createObject(name, &canvas.transform());
    set.addComponent<pr::RectTransform>().stretch();
    auto& follow = set.addComponent<TouchSetFollowsView>();
    follow.view = &view;
    for (const TouchButton& b : kButtons) {
        pr::GameObject& o =
            s.createObject(std::string(b.name) + "_P" + std::to_string(player), &set.transform());
        auto& rect = o.addComponent<pr::RectTransform>().place(b.anchor, Vec2(0.5f), b.tall, b.size);
        follow.spots.push_back({pr::Ref<pr::RectTransform>(&rect), b.tall, b.shortView});
        auto& img = o.addComponent<pr::Image>();
        img.color = Vec4(0.1f, 0.14f, 0.22f, 0.55f);
        auto& label = o.addComponent<pr::Text>();
        label.text = b.label;
        label.fontSize = b.fontSize;
        label.alignment = pr::TextAnchor::MiddleCenter;
        label.color = Vec4(1.0f, 1.0f, 1.0f, 0.9f);
        label.raycastTarget = false;
        auto& mb = o.addComponent<MobileButtons>();
        mb.grpInputs = &inputs;
        mb.*(b.flag) = true;
    }
    return set;
}

}  // namespace

void addTouchControls(pr::Scene& s, pr::GameObject& canvas, pr::GameObject& view1, pr::GameObject& view2) {
    auto& p1 = canvas.addComponent<InitMobileInputs>();
    pr::GameObject& set1 = touchSet(s, canvas, 1, view1, p1, "MobileButtons_P1");
    pr::GameObject& set2 = s.createObject("MobileButtons_P2", &canvas.transform());
    set2.addComponent<pr::RectTransform>().stretch();
    auto& p2 = set2.addComponent<InitMobileInputs>();
    p2.playerNumber = 2;
    // Player 2's buttons sit in a child, so that showing and hiding player 2's set leaves its
    // InitMobileInputs reachable for player 2's car.
    pr::GameObject& buttons2 = touchSet(s, set2, 2, view2, p2, "MobileButtons_P2_Buttons");
    auto& display = canvas.addComponent<MobileButtonsDisplay>();
    display.sets = {pr::Ref<pr::GameObject>(&set1), pr::Ref<pr::GameObject>(&buttons2)};
    set1.setActive(false);
    buttons2.setActive(false);
}

}  // namespace content
