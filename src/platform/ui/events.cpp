/*
 * Finds which object should take a UI event and calls the receivers on it. Both steps use the same
 * test, takes(), so an object returned by uiEventHandlerOf had a willing receiver at that moment.
 * EventTrigger is one such receiver, matching events against its list of entries.
 */
#include "platform/ui/events.h"

#include <utility>

namespace pr {

void EventTrigger::add(UiEventType type, Callback callback) {
    triggers.push_back({type, std::move(callback)});
}

void EventTrigger::add(UiEventType type, std::function<void()> callback) {
    // The wrapper is never empty itself, so the check in onUiEvent cannot notice an empty cb; it
    // has to be tested inside.
    add(type, Callback([cb = std::move(callback)](const UiEventData&) {
            if (cb) cb();
        }));
}

bool EventTrigger::handlesUiEvent(UiEventType type) const {
    // An entry with an empty callback still counts, so the event stops at this object instead of
    // rising.
    for (const Entry& e : triggers)
        if (e.eventID == type) return true;
    return false;
}

void EventTrigger::onUiEvent(const UiEventData& event) {
    const auto entries = triggers;  // a callback may change the list
    for (const Entry& e : entries)
        if (e.eventID == event.type && e.callback) e.callback(event);
}

namespace {

bool takes(const Component& c, UiEventType type) {
    if (!c.isActiveAndEnabled() || c.destroyRequested()) return false;
    // Component and UiEventReceiver are unrelated bases, so this casts across the object and gives
    // null for a component that is no receiver.
    const auto* r = dynamic_cast<const UiEventReceiver*>(&c);
    return r && r->handlesUiEvent(type);
}

}  // namespace

bool sendUiEvent(GameObject& target, UiEventData event) {
    event.target = &target;
    // Callbacks may add, remove or destroy components: take weak links first and check each again.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : target.components())
        if (takes(*c, event.type)) receivers.emplace_back(c.get());
    bool any = false;
    for (const Ref<Component>& ref : receivers) {
        Component* c = ref.get();
        if (!c || !takes(*c, event.type)) continue;
        dynamic_cast<UiEventReceiver*>(c)->onUiEvent(event);
        any = true;
    }
    return any;
}

GameObject* uiEventHandlerOf(GameObject* from, UiEventType type) {
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
        GameObject& o = t->gameObject();
        for (const auto& c : o.components())
            if (takes(*c, type)) return &o;
    }
    return nullptr;
}

}  // namespace pr
