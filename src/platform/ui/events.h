#pragma once
// UI events: pointer, selection and submit events, the receivers that handle them, and EventTrigger,
// the component that binds callbacks to them. Part of the UI's public face (platform/ui/ui.h).
//
// Delivery. An event goes to one object: every enabled receiver on it that handles the event's type is
// called, in component order. Pointer events start at the graphic under the pointer and rise to the
// nearest object (itself or an ancestor) that has a receiver for them; selection and submit events go
// to the selected object only. The input module (event_system.h) decides when each event is sent.

#include <functional>
#include <vector>

#include "platform/core/core.h"

namespace pr {

/// The kinds of UI event.
enum class UiEventType : uint8_t {
    PointerEnter,  ///< a pointer came over the object (or one of its children)
    PointerExit,   ///< it left
    PointerDown,   ///< a pointer went down over it
    PointerUp,     ///< the pointer that went down over it went up (wherever it is then)
    PointerClick,  ///< down and up over the same object
    Select,        ///< the object became the event system's selection
    Deselect,      ///< it stopped being the selection
    Submit,        ///< the submit button was pressed while it was selected
    Cancel,        ///< the cancel button was pressed while it was selected
    Drag,          ///< a pointer held down moved, past the drag threshold (every frame it moves after that)
    Scroll         ///< the mouse wheel turned over it
};

/// What a receiver learns about an event.
struct UiEventData {
    UiEventType type = UiEventType::Submit;
    int pointerId = 0;             ///< pointer events: kMousePointer or a finger's id
    Vec2 position{0.0f};           ///< pointer events: window pixels, bottom-left origin
    Vec2 delta{0.0f};              ///< Drag: movement since the last event (pixels); Scroll: wheel turns
    GameObject* target = nullptr;  ///< the object the event was sent to
};

/// A component that takes UI events; inherit it next to Component.
class UiEventReceiver {
  public:
    virtual ~UiEventReceiver() = default;
    /// True for the event types this receiver wants (an object with no receiver for a pointer event
    /// lets it rise to its parent).
    virtual bool handlesUiEvent(UiEventType type) const = 0;
    /// Called with each event of a type it handles.
    virtual void onUiEvent(const UiEventData& event) = 0;
};

/// Binds callbacks to UI events on its object. It handles exactly the types it has entries for.
class EventTrigger : public Component, public UiEventReceiver {
  public:
    using Callback = std::function<void(const UiEventData&)>;
    /// One binding: the event type and its callback.
    struct Entry {
        UiEventType eventID;
        Callback callback;
    };
    std::vector<Entry> triggers;

    /// Adds a binding.
    void add(UiEventType type, Callback callback);
    /// Adds a binding whose callback takes no argument.
    void add(UiEventType type, std::function<void()> callback);

    bool handlesUiEvent(UiEventType type) const override;
    void onUiEvent(const UiEventData& event) override;
};

/// Sends an event to `target`'s enabled receivers of that type; true when at least one took it.
/// Receivers that a callback destroys or disables meanwhile are skipped.
bool sendUiEvent(GameObject& target, UiEventData event);
/// The object at or above `from` with an enabled receiver for `type`; null when there is none.
GameObject* uiEventHandlerOf(GameObject* from, UiEventType type);

}  // namespace pr
