#pragma once
// The event system (the current selection) and the standalone input module that turns keys, gamepads
// and pointers into UI events. Part of the UI's public face (platform/ui/ui.h).
//
// Each frame, in the event system's onFrame: a selection whose object has gone inactive or been
// destroyed is dropped; then the input module on the same object, when enabled, processes
//   1. every pointer (mouse and fingers, whatever sendNavigationEvents says): enter and exit as the
//      object under it changes; on going down, the selection is cleared unless the pointer is over the
//      selected control (or a child of it), then PointerDown rises from the graphic under the pointer and
//      a pressed control selects itself; on going up, PointerUp goes to the object that took the press,
//      and PointerClick follows when the click handler under the pointer is that same object. A finger
//      leaves (exit) when it goes up. While held, moving sends Drag to the nearest Drag handler at or
//      above where it went down: at once when that is the object that took the press (a slider), else
//      once it has moved dragThreshold pixels, when the press is handed over (PointerUp to the
//      pressed object, and no click: dragging a scroll view's row scrolls instead of clicking). The
//      mouse wheel sends Scroll to the nearest Scroll handler under the mouse;
//   2. navigation (only while sendNavigationEvents is set): the submit and cancel buttons, once per
//      press, send Submit and Cancel to the selected object; then the horizontal and vertical axes move
//      the selection one step when they first leave the dead zone or change direction, again after
//      repeatDelay seconds of game time, then inputActionsPerSecond times a second while held.
// With nothing selected, navigation moves nothing (arrow keys that steer a car must not pick buttons).

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/enabled_list.h"
#include "platform/ui/selectable.h"

namespace pr {

class StandaloneInputModule;

/// The scene's UI event hub: holds the current selection and runs its input module each frame.
class EventSystem : public Component {
  public:
    /// Navigation and submit/cancel are processed only while this is set.
    bool sendNavigationEvents = true;
    /// Selected before the first frame, when set.
    Ref<GameObject> firstSelectedGameObject;

    /// The selected object; null when none, or when it is not active in the hierarchy.
    GameObject* currentSelectedGameObject() const;
    /// Makes `object` the selection (null clears it): Deselect goes to the old selection, then Select to
    /// the new one. Ignored (and logged) when called from inside one of those events.
    void setSelectedGameObject(GameObject* object);
    /// True while Select or Deselect events are being delivered.
    bool alreadySelecting() const { return selecting_; }
    /// The object of the topmost pointer-blocking graphic under a point (window pixels), or null.
    GameObject* raycast(Vec2 screenPosition);

    void onStart() override;
    void onFrame() override;
    void onEnable() override;
    void onDisable() override;
    ~EventSystem() override;

  private:
    EnabledList<EventSystem>* enabledList_ = nullptr;  // while listed there (eventSystemOf asks it)
    Ref<GameObject> selected_;
    bool selecting_ = false;
    std::vector<UiDrawItem> scratch_;
};

/// Keyboard, gamepad and pointer input for the event system on the same object.
class StandaloneInputModule : public Component {
  public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    std::string submitButton = "Submit";
    std::string cancelButton = "Cancel";
    /// Repeated moves per second while a direction is held, after the first repeat.
    float inputActionsPerSecond = 10.0f;
    /// Seconds a direction is held before it repeats.
    float repeatDelay = 0.5f;
    /// Axis magnitude below which there is no move.
    float moveDeadZone = 0.5f;
    /// Pixels a pointer moves before its press turns into a drag of something else.
    float dragThreshold = 10.0f;

    /// Runs one frame of input for `events` (called by the event system).
    void process(EventSystem& events);

  private:
    struct PointerState {
        int id = 0;
        Ref<GameObject> hovered;  // the graphic under the pointer
        Ref<GameObject> pressed;  // the object that took PointerDown (or the click handler)
        Ref<GameObject> downHit;  // the graphic it went down on
        Ref<GameObject> dragging;  // the drag handler, once dragging
        Vec2 downPosition{0.0f}, lastPosition{0.0f};
        bool held = false;
        bool seen = false;
    };
    void processNavigation(EventSystem& events);
    void processPointer(EventSystem& events, const Pointer& p);
    void processDrag(PointerState& s, const Pointer& p);
    void moveHover(PointerState& s, GameObject* now, const Pointer& p);
    PointerState& pointerState(int id);

    MoveDirection lastDirection_ = MoveDirection::None;
    double nextMoveTime_ = 0.0;
    std::vector<PointerState> pointers_;
};

/// The first enabled event system of the live scenes, or null.
EventSystem* eventSystemOf(Runtime& rt);

}  // namespace pr
