#pragma once
// What a drawer needs from the UI each frame, and pointer hit testing over the same list. Part of the
// UI's public face (platform/ui/ui.h).
//
// Order, back to front: root canvases by sortingOrder (equal orders by creation), and inside a canvas
// its hierarchy depth first, a parent before its children and earlier children before later ones; the
// graphics of one object in component order. Inactive objects, disabled graphics and disabled canvases
// are left out. Hit testing walks the same order front to back. A RectMask clips everything below it
// (nested masks: the overlap).

#include <vector>

#include "platform/core/core.h"
#include "platform/ui/elements.h"
#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"

namespace pr {

/// One graphic to draw.
struct UiDrawItem {
    Graphic* graphic = nullptr;  ///< a Text or an Image (dynamic_cast to tell)
    const Canvas* canvas = nullptr;
    Rect canvasRect;   ///< canvas units, bottom-left origin, y up
    Rect screenRect;   ///< window pixels, bottom-left origin, y up
    Vec2 scale{1.0f};  ///< the element's scale relative to its canvas (multiplies text size)
    /// The colour to draw with: the graphic's colour × the tint of the control it shows, with the
    /// alpha of the canvas groups above multiplied in.
    Vec4 color{1.0f};
    /// The state of the control whose target graphic this is (Normal for plain graphics).
    SelectionState state = SelectionState::Normal;
    /// True when a pointer over it stops here: a raycast target under groups that block pointers.
    bool blocksPointer = false;
    /// Set under a RectMask: only the part inside `clip` (window pixels, bottom-left origin) is drawn
    /// and can be hit.
    bool clipped = false;
    Rect clip;
};

/// Every graphic to draw this frame, back to front, into `out` (cleared first; reused without
/// allocating once it has grown).
void collectUiDrawItems(Runtime& rt, std::vector<UiDrawItem>& out);
/// The same, returning a new list.
std::vector<UiDrawItem> collectUiDrawItems(Runtime& rt);
/// The object of the topmost graphic under `screenPosition` (window pixels) that blocks pointers; null
/// when none does. `scratch` is working space.
GameObject* raycastUi(Runtime& rt, Vec2 screenPosition, std::vector<UiDrawItem>& scratch);

}  // namespace pr
