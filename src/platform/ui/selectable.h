#pragma once
// Controls the keyboard, a gamepad and pointers can select: the Selectable base (interactable flag,
// navigation neighbours, visual state) and Button. Part of the UI's public face (platform/ui/ui.h).
//
// Navigation. Moving the selection in a direction asks the selected control for its neighbour there:
//   Explicit     the neighbour set for that direction;
//   Automatic    the best-placed control in that direction (see findSelectable);
//   Horizontal   automatic for left and right, none up and down; Vertical the other way round;
//   None         never a neighbour (and a None control is not selected by pointer presses either).
// A neighbour is only taken while it is interactable; otherwise the move does nothing.

#include <functional>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/elements.h"
#include "platform/ui/enabled_list.h"
#include "platform/ui/events.h"

namespace pr {

class Selectable;
class EventSystem;

/// A direction of keyboard and gamepad navigation.
enum class MoveDirection : uint8_t { None, Left, Right, Up, Down };

/// How a control finds its neighbours.
enum class NavigationMode : uint8_t { None, Horizontal, Vertical, Automatic, Explicit };

/// A control's navigation settings (a value: copy, change, write back).
struct Navigation {
    NavigationMode mode = NavigationMode::Automatic;
    Ref<Selectable> selectOnUp;
    Ref<Selectable> selectOnDown;
    Ref<Selectable> selectOnLeft;
    Ref<Selectable> selectOnRight;
};

/// The visual state of a control, for drawing.
enum class SelectionState : uint8_t { Normal, Highlighted, Pressed, Selected, Disabled };

/// The tints a control gives its target graphic in each state. Every control shares one focus look:
/// the selected (and the hovered) face lightens, whatever its colour, and the window draws a bright
/// frame round the selected one.
struct ColorBlock {
    Vec4 normal{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 highlighted{1.12f, 1.12f, 1.15f, 1.0f};
    Vec4 pressed{0.7f, 0.7f, 0.7f, 1.0f};
    Vec4 selected{1.25f, 1.25f, 1.3f, 1.0f};
    Vec4 disabled{0.6f, 0.6f, 0.6f, 0.5f};
};

/// Base of every control that can be selected. A subclass that overrides onEnable or onDisable calls
/// the base's too (it keeps the runtime's EnabledList<Selectable>: a search for the controls under an
/// object skips the walk of its whole tree when none of the enabled ones lies under it).
class Selectable : public Component, public UiEventReceiver {
  public:
    /// The control's own switch; see isInteractable for the effective state.
    bool interactable = true;
    Navigation navigation;
    ColorBlock colors;
    /// The graphic tinted by the state; when empty, the first graphic on this object.
    Ref<Graphic> targetGraphic;

    /// Interactable itself, under canvas groups that all allow interaction, and active and enabled.
    bool isInteractable() const;
    /// True while this control's object is the event system's selection.
    bool isSelected() const;
    /// The current visual state: Disabled, Pressed, Selected, Highlighted or Normal, in that priority.
    SelectionState state() const;
    /// The tint of the current state.
    Vec4 stateTint() const;
    /// The graphic that shows the state (targetGraphic, or the first graphic on the object); may be null.
    Graphic* graphic() const;

    /// The neighbour the navigation settings give in a direction, or null (see the header comment).
    Selectable* findSelectableOn(MoveDirection dir) const;
    Selectable* findSelectableOnLeft() const { return findSelectableOn(MoveDirection::Left); }
    Selectable* findSelectableOnRight() const { return findSelectableOn(MoveDirection::Right); }
    Selectable* findSelectableOnUp() const { return findSelectableOn(MoveDirection::Up); }
    Selectable* findSelectableOnDown() const { return findSelectableOn(MoveDirection::Down); }
    /// The automatic choice: among interactable controls (navigation not None) whose centre lies ahead
    /// of this control's edge in `dir` (screen axes, y up), the one that scores highest on
    /// (distance ahead) / (squared distance), favouring near controls straight ahead.
    Selectable* findSelectable(Vec2 dir) const;

    /// Makes this control the selection of the scene's event system.
    void select();
    /// A navigation move while this control is selected, before the selection moves: true when the
    /// control used it (a slider's left and right, a text field being edited), so the selection stays.
    virtual bool onMove(MoveDirection) { return false; }

    bool handlesUiEvent(UiEventType type) const override;
    void onUiEvent(const UiEventData& event) override;
    void onEnable() override;
    void onDisable() override;
    ~Selectable() override;

  private:
    EventSystem* eventSystem() const;

    EnabledList<Selectable>* enabledList_ = nullptr;  // while listed there

    mutable Ref<EventSystem> eventSystem_;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
};

/// A clickable button.
class Button : public Selectable {
  public:
    /// Called in order on click.
    std::vector<std::function<void()>> onClick;
    /// Clicks the button: runs onClick when it is interactable (groups included) and active.
    void click();
    /// Runs onClick whatever the button's state, as a script invoking the click event does.
    void invokeOnClick();

    bool handlesUiEvent(UiEventType type) const override;
    void onUiEvent(const UiEventData& event) override;
};

}  // namespace pr
