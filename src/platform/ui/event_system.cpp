#include "platform/ui/event_system.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"

namespace pr {

// ---- EventSystem ----

GameObject* EventSystem::currentSelectedGameObject() const {
    GameObject* o = selected_.get();
    return o && o->activeInHierarchy() && !o->destroyRequested() ? o : nullptr;
}

void EventSystem::setSelectedGameObject(GameObject* object) {
    // Deselect and Select handlers run inside this call; letting them select again would nest a
    // second change within a half-finished one.
    if (selecting_) {
        runtime().log().write(
            "UI: the selection was changed from inside a Select or Deselect event; ignored");
        return;
    }
    GameObject* old = selected_.get();
    // Selecting the same object again does nothing only while it is active; if it was hidden
    // meanwhile, it hears Deselect and Select again.
    if (old == object && (!object || currentSelectedGameObject())) return;
    selecting_ = true;
    if (old) sendUiEvent(*old, {UiEventType::Deselect});
    // Assigned between the two events, so Deselect handlers still find the old object selected and
    // Select handlers find the new one.
    selected_ = object;
    if (object) sendUiEvent(*object, {UiEventType::Select});
    selecting_ = false;
}

GameObject* EventSystem::raycast(Vec2 screenPosition) {
    return raycastUi(runtime(), screenPosition, scratch_);
}

void EventSystem::onStart() {
    if (GameObject* first = firstSelectedGameObject.get()) setSelectedGameObject(first);
}

void EventSystem::onFrame() {
    // A selection on a hidden page is no selection: drop it, so it does not come back with the page.
    if (selected_.get() && !currentSelectedGameObject()) selected_.reset();
    if (auto* module = getComponent<StandaloneInputModule>(); module && module->isActiveAndEnabled())
        module->process(*this);
}

void EventSystem::onEnable() { EnabledList<EventSystem>::join(*this, enabledList_); }

void EventSystem::onDisable() { EnabledList<EventSystem>::leave(*this, enabledList_); }

EventSystem::~EventSystem() { EnabledList<EventSystem>::leave(*this, enabledList_); }

EventSystem* eventSystemOf(Runtime& rt) {
    // The enabled one, without a search through every component of the runtime; with several, the
    // first of them in creation order, as the search gives it.
    const auto* list = rt.service<EnabledList<EventSystem>>();
    if (!list || list->items.empty()) return nullptr;
    if (list->items.size() == 1 && list->items.front()->isActiveAndEnabled()) return list->items.front();
    return rt.findComponent<EventSystem>();
}

// ---- StandaloneInputModule ----

void StandaloneInputModule::process(EventSystem& events) {
    const Input& in = inputOf(runtime());
    // processPointer marks the pointers reported this frame; states still unmarked afterwards get
    // their exit events and are erased.
    for (PointerState& s : pointers_)
        s.seen = false;
    for (const Pointer& p : in.pointers())
        processPointer(events, p);
    // Pointers that are gone (a finger lifted last frame, never reported up) leave what they were over.
    for (size_t i = 0; i < pointers_.size(); ++i)
        if (!pointers_[i].seen) {
            Pointer gone;
            gone.id = pointers_[i].id;
            moveHover(pointers_[i], nullptr, gone);
        }
    std::erase_if(pointers_, [](const PointerState& s) { return !s.seen; });
    processNavigation(events);
}

StandaloneInputModule::PointerState& StandaloneInputModule::pointerState(int id) {
    for (PointerState& s : pointers_)
        if (s.id == id) return s;
    PointerState& s = pointers_.emplace_back();
    s.id = id;
    return s;
}

namespace {

/// The nearest object at or above `o` with an enabled control.
GameObject* selectableOwner(GameObject* o) {
    // A disabled control doesn't end the search: the walk goes on to an enabled one further up.
    for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        if (const Selectable* s = t->gameObject().getComponent<Selectable>(); s && s->isActiveAndEnabled())
            return &t->gameObject();
    return nullptr;
}

/// The object and its ancestors, nearest first, as weak links.
std::vector<Ref<GameObject>> chainOf(GameObject* o) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        chain.emplace_back(&t->gameObject());
    return chain;
}

UiEventData pointerEvent(UiEventType type, const Pointer& p) {
    UiEventData e;
    e.type = type;
    e.pointerId = p.id;
    e.position = p.position;
    return e;
}

}  // namespace

// Exits are sent before enters, both nearest first. Moving from C to its sibling D under B sends
// an exit to C and an enter to D, while B hears nothing; moving to null sends exits all the way
// up.
void StandaloneInputModule::moveHover(PointerState& s, GameObject* now, const Pointer& p) {
    GameObject* old = s.hovered.get();
    if (old == now) return;
    s.hovered = now;
    // Objects above both keep the pointer: only the parts of the two chains below the common ancestor
    // get exit and enter.
    const std::vector<Ref<GameObject>> oldChain = chainOf(old), newChain = chainOf(now);
    auto inNew = [&](const Ref<GameObject>& o) {
        return std::find(newChain.begin(), newChain.end(), o) != newChain.end();
    };
    auto inOld = [&](const Ref<GameObject>& o) {
        return std::find(oldChain.begin(), oldChain.end(), o) != oldChain.end();
    };
    for (const Ref<GameObject>& o : oldChain) {
        if (inNew(o)) break;
        if (GameObject* g = o.get()) sendUiEvent(*g, pointerEvent(UiEventType::PointerExit, p));
    }
    for (const Ref<GameObject>& o : newChain) {
        if (inOld(o)) break;
        if (GameObject* g = o.get()) sendUiEvent(*g, pointerEvent(UiEventType::PointerEnter, p));
    }
}

// The raycast is done once, so hover, press, wheel and release in this frame all use the same hit,
// even if a handler changes the UI in between.
void StandaloneInputModule::processPointer(EventSystem& events, const Pointer& p) {
    GameObject* hit = events.raycast(p.position);
    {
        PointerState& s = pointerState(p.id);
        s.seen = true;
        moveHover(s, hit, p);
    }
    if (p.down) {
        // Pressing outside the selected control clears the selection before PointerDown is sent. A
        // press on a child such as a label counts as its control, so the selection stays.
        if (selectableOwner(hit) != events.currentSelectedGameObject()) events.setSelectedGameObject(nullptr);
        GameObject* pressed = uiEventHandlerOf(hit, UiEventType::PointerDown);
        if (pressed)
            sendUiEvent(*pressed, pointerEvent(UiEventType::PointerDown, p));
        else if (!(pressed = uiEventHandlerOf(hit, UiEventType::PointerUp)))
            pressed = uiEventHandlerOf(hit, UiEventType::PointerClick);
        PointerState& s = pointerState(p.id);
        s.pressed = pressed;
        s.downHit = hit;
        s.dragging.reset();
        // downPosition stays put to measure the drag threshold, while lastPosition advances with
        // each drag event to give its delta.
        s.downPosition = s.lastPosition = p.position;
        s.held = true;
    } else if (p.held) {
        processDrag(pointerState(p.id), p);
    }
    if (p.id == kMousePointer) {
        const Vec2 wheel = inputOf(runtime()).mouseScrollDelta();
        if (wheel != Vec2(0.0f))
            if (GameObject* target = uiEventHandlerOf(hit, UiEventType::Scroll)) {
                UiEventData e = pointerEvent(UiEventType::Scroll, p);
                e.delta = wheel;
                sendUiEvent(*target, e);
            }
    }
    if (p.up) {
        PointerState& s = pointerState(p.id);
        if (s.held && !p.down) processDrag(s, p);  // the last stretch of a drag
        s.held = false;
        s.dragging.reset();
        s.downHit.reset();
        // The press is taken out of the state before any event is sent, and the weak reference is
        // read again after PointerUp because that handler may destroy the object.
        Ref<GameObject> pressedRef = pointerState(p.id).pressed;
        pointerState(p.id).pressed.reset();
        if (GameObject* pressed = pressedRef.get()) {
            sendUiEvent(*pressed, pointerEvent(UiEventType::PointerUp, p));
            // A click needs the release to resolve to the same handler as the press; the graphics
            // hit may differ, such as a button's label and its background.
            if (pressedRef.get() && uiEventHandlerOf(hit, UiEventType::PointerClick) == pressedRef.get())
                sendUiEvent(*pressedRef.get(), pointerEvent(UiEventType::PointerClick, p));
        }
        // A lifted finger no longer hovers over anything, while the mouse stays where it is.
        if (p.id != kMousePointer) moveHover(pointerState(p.id), nullptr, p);
    }
}

void StandaloneInputModule::processDrag(PointerState& s, const Pointer& p) {
    if (!s.held) return;
    if (!s.dragging.get()) {
        // Searched from where the press began, not from what is under the pointer now, so a drag
        // keeps its target after leaving it.
        GameObject* handler = uiEventHandlerOf(s.downHit.get(), UiEventType::Drag);
        if (!handler) return;
        // A handler that also owns the press starts dragging at the first movement. Any other,
        // such as a scroll area around a button, waits for dragThreshold: with 10, a move of 6
        // starts nothing, and at 12 the first delta is the whole 12, since lastPosition is still
        // the press position.
        const bool own = handler == s.pressed.get();
        if (!own && glm::length(p.position - s.downPosition) < dragThreshold) return;
        if (p.position == s.lastPosition) return;
        s.dragging = handler;
        if (!own)
            if (GameObject* pressed = s.pressed.get()) {
                s.pressed.reset();  // the press becomes a drag: no click
                sendUiEvent(*pressed, pointerEvent(UiEventType::PointerUp, p));
            }
    }
    // Needed for a drag already under way, which skips the block above: a pointer at rest sends no
    // events.
    if (p.position == s.lastPosition) return;
    UiEventData e = pointerEvent(UiEventType::Drag, p);
    e.delta = p.position - s.lastPosition;
    s.lastPosition = p.position;
    if (GameObject* target = s.dragging.get()) sendUiEvent(*target, e);
}

namespace {

/// A key or d-pad button of the built-in "Horizontal" / "Vertical" axes pressed and let go again
/// between two frame starts: the axes read held keys only, so such a tap would be lost. None when
/// there was no such tap.
MoveDirection quickTap(const Input& in) {
    struct Tap {
        KeyCode key;
        MoveDirection dir;
    };
    static const Tap taps[] = {
        {KeyCode::LeftArrow, MoveDirection::Left},  {KeyCode::RightArrow, MoveDirection::Right},
        {KeyCode::UpArrow, MoveDirection::Up},      {KeyCode::DownArrow, MoveDirection::Down},
        {KeyCode::A, MoveDirection::Left},          {KeyCode::D, MoveDirection::Right},
        {KeyCode::W, MoveDirection::Up},            {KeyCode::S, MoveDirection::Down},
        // Any pad's d-pad (the any-pad button codes).
        {joystickButton(0, 6), MoveDirection::Left}, {joystickButton(0, 7), MoveDirection::Right},
        {joystickButton(0, 4), MoveDirection::Up},   {joystickButton(0, 5), MoveDirection::Down},
    };
    for (const Tap& t : taps)
        if (in.getKeyDown(t.key) && !in.getKey(t.key)) return t.dir;
    return MoveDirection::None;
}

}  // namespace

void StandaloneInputModule::processNavigation(EventSystem& events) {
    const Input& in = inputOf(runtime());
    const double now = runtime().time().time();
    const float x = in.getAxisRaw(horizontalAxis), y = in.getAxisRaw(verticalAxis);
    MoveDirection dir = MoveDirection::None;
    if (std::max(std::abs(x), std::abs(y)) >= moveDeadZone) {
        if (std::abs(x) > std::abs(y))
            dir = x > 0.0f ? MoveDirection::Right : MoveDirection::Left;
        else
            dir = y > 0.0f ? MoveDirection::Up : MoveDirection::Down;
    }
    // A tap moves once and leaves nothing held behind.
    const MoveDirection tap = dir == MoveDirection::None && horizontalAxis == "Horizontal" && verticalAxis == "Vertical"
                                  ? quickTap(in)
                                  : MoveDirection::None;
    // The repeat clock runs while navigation is off too, so switching it back on with a direction held
    // does not fire a move at once.
    bool move = false;
    constexpr double kSlack = 1e-9;  // game time is a sum of frame times
    if (dir == MoveDirection::None) {
        lastDirection_ = MoveDirection::None;
        if (tap != MoveDirection::None) {
            move = true;
            dir = tap;
        }
    } else if (dir != lastDirection_) {
        move = true;
        lastDirection_ = dir;
        nextMoveTime_ = now + repeatDelay;
    } else if (now + kSlack >= nextMoveTime_) {
        move = true;
        nextMoveTime_ = now + (inputActionsPerSecond > 0.0f ? 1.0 / inputActionsPerSecond : 1e9);
    }
    if (!events.sendNavigationEvents) return;

    // Submit and cancel act on what was selected when they were pressed, before any move.
    if (GameObject* sel = events.currentSelectedGameObject(); sel && in.getButtonDown(submitButton))
        sendUiEvent(*sel, {UiEventType::Submit});
    if (GameObject* sel = events.currentSelectedGameObject(); sel && in.getButtonDown(cancelButton))
        sendUiEvent(*sel, {UiEventType::Cancel});
    if (!move || !events.sendNavigationEvents) return;
    if (GameObject* sel = events.currentSelectedGameObject()) {
        Selectable* s = sel->getComponent<Selectable>();
        if (s && s->isActiveAndEnabled()) {
            if (s->isInteractable() && s->onMove(dir)) return;
            if (Selectable* next = s->findSelectableOn(dir)) events.setSelectedGameObject(&next->gameObject());
        }
    }
}

}  // namespace pr
