#pragma once
// Scroll views: a viewport that shows part of a taller content rectangle, and the vertical layout that
// stacks rows in that content. Part of the UI's public face (platform/ui/ui.h); widgets.h builds one.
//
// The content hangs from the top of the viewport (anchors (0, 1)–(1, 1), pivot (0.5, 1)): its width
// follows the viewport, its height is whatever its VerticalLayout (when it has one) needs for its rows.
// The scroll position is how far the content has moved up, in the content's units: 0 shows its top,
// maxScroll() its bottom. The mouse wheel over the view, and a finger or the mouse dragging it (also
// starting on a row: a drag past the input module's threshold scrolls instead of clicking), move it;
// it never scrolls past the ends. When the selection moves to an object inside the content (keyboard or
// pad), the view scrolls just enough to show it whole.

#include <functional>
#include <vector>

#include "platform/ui/events.h"
#include "platform/ui/layout.h"

namespace pr {

/// Stacks the active children of its object from the top, each as high as its RectTransform's
/// sizeDelta.y and as wide as the object less the padding, and sets the object's height to fit them.
class VerticalLayout : public Component {
  public:
    float spacing = 4.0f;
    float padding = 0.0f;
    /// Places the rows now (the scroll view does it every frame before it scrolls).
    void apply();
};

/// A scrolling viewport (see the header comment). Put it on the viewport object, with a RectMask so
/// rows outside it are neither drawn nor clickable.
class ScrollRect : public Component, public UiEventReceiver {
  public:
    /// The content that scrolls (a child of this object).
    Ref<RectTransform> content;
    /// Content units per wheel notch.
    float scrollSensitivity = 40.0f;
    std::vector<std::function<void(float)>> onValueChanged;

    /// How far the content has moved up (0 .. maxScroll()).
    float scrollPosition() const { return scroll_; }
    void setScrollPosition(float position);
    /// The furthest the content can move: its height less the viewport's, at least 0.
    float maxScroll() const;
    /// The scroll position as a fraction: 1 at the top, 0 at the bottom (1 when nothing scrolls).
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float t);
    /// Scrolls just enough that `object` (inside the content) is shown whole.
    void scrollToShow(const GameObject& object);

    bool handlesUiEvent(UiEventType type) const override;
    void onUiEvent(const UiEventData& event) override;
    void onEnable() override;
    void onFrame() override;

  private:
    void place();
    float viewportHeight() const;
    float scroll_ = 0.0f;
    Ref<GameObject> lastSelected_;
};

}  // namespace pr
