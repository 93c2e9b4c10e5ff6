/*
 * Moves a tall content rectangle behind a shorter viewport and stacks its rows. Wheel, drag,
 * normalized and selection-driven scrolling all end in setScrollPosition, which clamps, moves the
 * content and notifies listeners. They rely on place(), which lays out the rows first, because the
 * row heights decide the content height and that decides how far scrolling can go. It also runs on
 * enable and each frame, so changes to the rows take effect without a call.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>

#include "platform/ui/event_system.h"

namespace pr {

// ---- VerticalLayout ----

void VerticalLayout::apply() {
    float y = padding;
    bool first = true;
    for (Transform* child : transform().children()) {
        GameObject& row = child->gameObject();
        if (!row.activeSelf() || row.destroyRequested()) continue;
        RectTransform& r = rectTransformOf(row);
        if (!first) y += spacing;
        first = false;
        r.anchorMin = Vec2(0.0f, 1.0f);
        r.anchorMax = Vec2(1.0f, 1.0f);
        r.pivot = Vec2(0.5f, 1.0f);
        r.anchoredPosition = Vec2(0.0f, -y);
        r.sizeDelta.x = -2.0f * padding;
        y += r.sizeDelta.y;
    }
    rectTransformOf(gameObject()).sizeDelta.y = y + padding;
}

// ---- ScrollRect ----

float ScrollRect::viewportHeight() const {
    const ElementFrame f = frameOf(gameObject());
    return f.max.y - f.min.y;
}

float ScrollRect::maxScroll() const {
    const RectTransform* c = content.get();
    return c ? std::max(0.0f, c->sizeDelta.y - viewportHeight()) : 0.0f;
}

// Clamping here pulls the view back when rows go away, without calling onValueChanged.
void ScrollRect::place() {
    RectTransform* c = content.get();
    if (!c) return;
    // Must come before the clamp below: apply() sets the height that maxScroll() reads.
    if (auto* layout = c->getComponent<VerticalLayout>(); layout && layout->enabled()) layout->apply();
    c->anchorMin = Vec2(0.0f, 1.0f);
    c->anchorMax = Vec2(1.0f, 1.0f);
    c->pivot = Vec2(0.5f, 1.0f);
    c->sizeDelta.x = 0.0f;
    scroll_ = std::clamp(scroll_, 0.0f, maxScroll());
    c->anchoredPosition = Vec2(0.0f, scroll_);
}

void ScrollRect::setScrollPosition(float position) {
    place();
    const float before = scroll_;
    // A NaN or infinite position becomes 0, since clamp would let NaN through into scroll_.
    scroll_ = std::clamp(std::isfinite(position) ? position : 0.0f, 0.0f, maxScroll());
    place();
    if (scroll_ != before) {
        // Iterates over a copy, so a callback may add or remove listeners.
        const auto callbacks = onValueChanged;
        for (const auto& f : callbacks)
            if (f) f(verticalNormalizedPosition());
    }
}

float ScrollRect::verticalNormalizedPosition() const {
    const float m = maxScroll();
    return m > 0.0f ? 1.0f - scroll_ / m : 1.0f;
}

void ScrollRect::setVerticalNormalizedPosition(float t) {
    place();
    setScrollPosition((1.0f - clamp01(t)) * maxScroll());
}

void ScrollRect::scrollToShow(const GameObject& object) {
    place();
    const ElementFrame view = frameOf(gameObject());
    const float k = view.pixelsPerUnit * view.scale.y;  // pixels per unit of the content's movement
    if (!(k > 0.0f)) return;
    const Rect v = view.screenRect(), r = frameOf(object).screenRect();
    // Screen y points up. The top edge is tested first, so a row taller than the viewport that
    // sticks out at both ends gets its top aligned.
    float shift = 0.0f;  // pixels the content must move up
    if (r.yMax() > v.yMax())
        shift = -(r.yMax() - v.yMax());
    else if (r.y < v.y)
        shift = v.y - r.y;
    if (shift == 0.0f) return;
    float target = scroll_ + shift / k;
    // The first and last rows take the layout's padding with them.
    const VerticalLayout* layout = content.get() ? content.get()->getComponent<VerticalLayout>() : nullptr;
    const float pad = layout ? layout->padding + layout->spacing : 0.0f;
    if (target <= pad) target = 0.0f;
    if (target >= maxScroll() - pad) target = maxScroll();
    setScrollPosition(target);
}

bool ScrollRect::handlesUiEvent(UiEventType type) const {
    return type == UiEventType::Scroll || type == UiEventType::Drag;
}

void ScrollRect::onUiEvent(const UiEventData& event) {
    if (event.type == UiEventType::Scroll) {
        // A positive wheel delta moves towards the top: from 100, a delta of 1 at sensitivity 40
        // gives 60.
        setScrollPosition(scroll_ - event.delta.y * scrollSensitivity);
    } else if (event.type == UiEventType::Drag) {
        const ElementFrame view = frameOf(gameObject());
        const float k = view.pixelsPerUnit * view.scale.y;
        if (k > 0.0f) setScrollPosition(scroll_ + event.delta.y / k);  // the content follows the finger
    }
}

void ScrollRect::onEnable() {
    place();
}

void ScrollRect::onFrame() {
    place();
    RectTransform* c = content.get();
    EventSystem* es = eventSystemOf(runtime());
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    // Reacts only when the selection changes; otherwise the user could not scroll away from a
    // selected row.
    if (selected == lastSelected_.get()) return;
    lastSelected_ = selected;
    if (!selected || !c) return;
    for (Transform* t = &selected->transform(); t; t = t->parent())
        if (t == &c->transform()) {
            scrollToShow(*selected);
            return;
        }
}

}  // namespace pr
