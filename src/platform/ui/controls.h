#pragma once
// Value controls: Toggle, Slider and Dropdown. Part of the UI's public face (platform/ui/ui.h);
// widgets.h builds them with their parts and the default look.
//
// Value-changed events. Each control keeps a list of callbacks that hear the new value whenever it
// changes, whether a player or code changed it (setIsOn, setValue); setting the value it already has
// calls nothing. The ...WithoutNotify setters change the value silently (to show a stored setting).

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"

namespace pr {

/// An on/off switch: a click, a tap or submit flips it. Its `graphic` (a check mark) is shown while on.
class Toggle : public Selectable {
  public:
    /// Shown (enabled) while on, hidden while off.
    Ref<Graphic> graphic;
    std::vector<std::function<void(bool)>> onValueChanged;

    bool isOn() const { return isOn_; }
    /// Sets the state; the callbacks hear it when it changed.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);

    bool handlesUiEvent(UiEventType type) const override;
    void onUiEvent(const UiEventData& event) override;
    void onEnable() override;
    void onStart() override;

  private:
    void show();
    bool isOn_ = false;
};

/// A value between minValue and maxValue, dragged with a pointer along the slider's rectangle (left to
/// right), or moved with left and right while selected: one unit per move with wholeNumbers, else a
/// tenth of the range. Up and down move the selection as usual. Its `fillRect` is stretched from the
/// left to the value and its `handleRect` sits at it.
class Slider : public Selectable {
  public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    /// Values are rounded to whole numbers.
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    std::vector<std::function<void(float)>> onValueChanged;

    float value() const { return value_; }
    /// The value clamped to the range (and rounded with wholeNumbers); the callbacks hear it when it
    /// changed.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    /// The value as a fraction 0..1 of the range.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    bool onMove(MoveDirection dir) override;
    bool handlesUiEvent(UiEventType type) const override;
    void onUiEvent(const UiEventData& event) override;
    void onEnable() override;

  private:
    float clampValue(float v) const;
    void setFromPointer(Vec2 screen);
    void show();
    float value_ = 0.0f;
};

/// A choice among texts. A click, a tap or submit opens the list over everything else (below the
/// dropdown, or above it; a list taller than the screen's room scrolls), with the current option
/// selected and in view; up and down (keys, pad) move in it, submit or a click picks an option,
/// cancel or a click outside closes it unchanged. The caption shows the chosen option's text.
class Dropdown : public Selectable {
  public:
    /// The texts of the options, in order.
    std::vector<std::string> options;
    /// Shows the chosen option.
    Ref<Text> captionText;
    /// Height of one option row in the open list, in the dropdown's canvas units.
    float itemHeight = 40.0f;
    /// Colours of the open list.
    Vec4 listColor{0.12f, 0.13f, 0.17f, 0.97f};
    Vec4 itemColor{0.22f, 0.24f, 0.3f, 1.0f};
    Vec4 textColor{1.0f, 1.0f, 1.0f, 1.0f};
    float fontSize = 22.0f;
    std::vector<std::function<void(int)>> onValueChanged;

    /// The chosen option's index (0 with no options).
    int value() const { return value_; }
    /// Chooses option v (clamped to the options); the callbacks hear it when it changed.
    void setValue(int v);
    void setValueWithoutNotify(int v);
    /// Refreshes the caption after `options` changed.
    void refreshShownValue();

    /// True while the list is open (a page's back action should leave it to the list).
    bool isExpanded() const { return list_.get() != nullptr; }
    void show();
    void hide();

    bool handlesUiEvent(UiEventType type) const override;
    void onUiEvent(const UiEventData& event) override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    void pick(int index);
    int clampIndex(int v) const;
    int value_ = 0;
    Ref<GameObject> list_;
};

}  // namespace pr
