/*
 * Turns pointer events, the event system's selection and the interactable check into a control's
 * visual state, and finds the neighbour for a directional move. Pointer events only set two flags;
 * state() works the result out on each call, so a change of selection or of a canvas group shows
 * without any notification. A move ends in an explicit link or in a scored search over the
 * runtime's Selectables. Button adds clicks and submits and leaves other events to the base.
 */
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"

namespace pr {

// ---- Selectable ----

bool Selectable::isInteractable() const {
    return interactable && isActiveAndEnabled() && groupStateOf(gameObject()).interactable;
}

// The lookup is cached because isSelected() can run on every state query. It is repeated when the
// cached system is gone or inactive. The result may be null, so callers test it.
EventSystem* Selectable::eventSystem() const {
    EventSystem* es = eventSystem_.get();
    if (!es || !es->isActiveAndEnabled()) {
        es = eventSystemOf(runtime());
        eventSystem_ = es;
    }
    return es;
}

bool Selectable::isSelected() const {
    const EventSystem* es = eventSystem();
    return es && es->currentSelectedGameObject() == &gameObject();
}

SelectionState Selectable::state() const {
    // Disabled is tested first because a press sets pointerDown_ even on a control that is not
    // interactable. If the control becomes interactable before the release, it then shows Pressed.
    if (!isInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    if (isSelected()) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Vec4 Selectable::stateTint() const {
    switch (state()) {
        case SelectionState::Highlighted:
            return colors.highlighted;
        case SelectionState::Pressed:
            return colors.pressed;
        case SelectionState::Selected:
            return colors.selected;
        case SelectionState::Disabled:
            return colors.disabled;
        case SelectionState::Normal:
            break;
    }
    return colors.normal;
}

Graphic* Selectable::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return getComponent<Graphic>();
}

Selectable* Selectable::findSelectableOn(MoveDirection dir) const {
    const bool horizontal = dir == MoveDirection::Left || dir == MoveDirection::Right;
    switch (navigation.mode) {
        case NavigationMode::None:
            return nullptr;
        case NavigationMode::Explicit: {
            const Ref<Selectable>* ref = nullptr;
            switch (dir) {
                case MoveDirection::Left:
                    ref = &navigation.selectOnLeft;
                    break;
                case MoveDirection::Right:
                    ref = &navigation.selectOnRight;
                    break;
                case MoveDirection::Up:
                    ref = &navigation.selectOnUp;
                    break;
                case MoveDirection::Down:
                    ref = &navigation.selectOnDown;
                    break;
                // Leaving here guarantees that ref is set when it is dereferenced below.
                case MoveDirection::None:
                    return nullptr;
            }
            Selectable* s = ref->get();
            return s && s->isInteractable() ? s : nullptr;
        }
        case NavigationMode::Horizontal:
            if (!horizontal) return nullptr;
            break;
        case NavigationMode::Vertical:
            if (horizontal) return nullptr;
            break;
        case NavigationMode::Automatic:
            break;
    }
    switch (dir) {
        case MoveDirection::Left:
            return findSelectable({-1.0f, 0.0f});
        case MoveDirection::Right:
            return findSelectable({1.0f, 0.0f});
        case MoveDirection::Up:
            return findSelectable({0.0f, 1.0f});
        case MoveDirection::Down:
            return findSelectable({0.0f, -1.0f});
        case MoveDirection::None:
            break;
    }
    return nullptr;
}

Selectable* Selectable::findSelectable(Vec2 dir) const {
    const float len = glm::length(dir);
    // Written as a negation so that a NaN length is refused along with zero, before the division.
    if (!(len > 0.0f)) return nullptr;
    dir /= len;
    // Start from the point where a ray from the centre along dir leaves this control's rectangle.
    const Rect mine = frameOf(gameObject()).screenRect();
    // Dividing by the larger component puts the direction on the edge of a square of half-width 1,
    // which half the size then scales to the rectangle. For a 200 × 50 control, right gives an
    // offset of (100, 0), and an even up-right diagonal gives the corner (100, 25).
    const Vec2 edgeDir = dir / std::max(std::abs(dir.x), std::abs(dir.y));
    const Vec2 from = mine.center() + edgeDir * 0.5f * mine.size();

    Selectable* best = nullptr;
    float bestScore = 0.0f;
    runtime().forEachComponent<Selectable>([&](Selectable& c) {
        Selectable* s = &c;
        if (s == this || s->navigation.mode == NavigationMode::None || !s->isInteractable()) return;
        const Vec2 v = frameOf(s->gameObject()).screenRect().center() - from;
        const float ahead = glm::dot(dir, v);
        // Besides dropping controls behind the edge, this excludes a zero v, which would make the
        // score divide by zero.
        if (ahead <= 0.0f) return;
        // This equals the cosine of the angle off dir divided by the distance. A control 100
        // straight ahead scores 100 / 10000 = 0.01; one 60 ahead and 80 aside is equally far but
        // scores 0.006.
        const float score = ahead / glm::dot(v, v);
        // The strict comparison keeps the first control visited when scores tie.
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    });
    return best;
}

void Selectable::select() {
    if (EventSystem* es = eventSystem()) es->setSelectedGameObject(&gameObject());
}

bool Selectable::handlesUiEvent(UiEventType type) const {
    return type == UiEventType::PointerEnter || type == UiEventType::PointerExit ||
           type == UiEventType::PointerDown || type == UiEventType::PointerUp;
}

void Selectable::onUiEvent(const UiEventData& event) {
    switch (event.type) {
        case UiEventType::PointerEnter:
            pointerInside_ = true;
            break;
        case UiEventType::PointerExit:
            // A held press is left alone here, so dragging off the control keeps it Pressed until
            // PointerUp.
            pointerInside_ = false;
            break;
        case UiEventType::PointerDown:
            if (isInteractable() && navigation.mode != NavigationMode::None) select();
            pointerDown_ = true;
            break;
        case UiEventType::PointerUp:
            pointerDown_ = false;
            break;
        default:
            break;
    }
}

void Selectable::onEnable() { EnabledList<Selectable>::join(*this, enabledList_); }

void Selectable::onDisable() {
    // Both flags are cleared so that a control enabled again does not come back highlighted or
    // pressed from an earlier pointer visit.
    pointerInside_ = false;
    pointerDown_ = false;
    EnabledList<Selectable>::leave(*this, enabledList_);
}

// Covers a control destroyed while it is still listed.
Selectable::~Selectable() { EnabledList<Selectable>::leave(*this, enabledList_); }

// ---- Button ----

void Button::click() {
    if (!isInteractable()) return;
    invokeOnClick();
}

void Button::invokeOnClick() {
    const auto handlers = onClick;  // a handler may change the list
    for (const auto& h : handlers)
        if (h) h();
}

bool Button::handlesUiEvent(UiEventType type) const {
    // The base's types must be included, or the button would stop receiving the enter, exit, down
    // and up events that drive its tint.
    return type == UiEventType::PointerClick || type == UiEventType::Submit ||
           Selectable::handlesUiEvent(type);
}

void Button::onUiEvent(const UiEventData& event) {
    if (event.type == UiEventType::PointerClick || event.type == UiEventType::Submit)
        click();
    else
        Selectable::onUiEvent(event);
}

}  // namespace pr
