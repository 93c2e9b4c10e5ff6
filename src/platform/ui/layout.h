#pragma once
// UI layout: screen-space canvases scaled from a reference resolution, and rect transforms placed by
// anchors, pivot, anchored position and size delta. Part of the UI's public face (platform/ui/ui.h).
//
// Units and axes. Canvas units have their origin at the bottom left of the screen, y up; a canvas spans
// the whole window, which it measures as (window pixels / pixelsPerUnit). Screen rectangles are window
// pixels with the origin at the bottom left, y up: the frame input pointers use. (flipY turns either
// into the top-left, y-down frame a drawer may want.)
//
// How an element is placed inside its parent's rectangle P (in the parent's own units):
//   anchor box    from P.min + anchorMin · P.size to P.min + anchorMax · P.size
//   size          anchor box size + sizeDelta
//   pivot point   anchor box min + pivot · anchor box size + anchoredPosition + the object's local position
//   rectangle     size placed so that its pivot sits on the pivot point
// The object's Transform adds to this: its local position (x, y) is an offset in the parent's units (so
// tweens and curve-driven motion move UI elements), and its local scale (x, y) scales the element and
// everything below it about the element's pivot. Rotation and z are ignored by the UI.
// An object with no RectTransform inside a canvas fills its parent's rectangle (it groups, moves and
// scales its children like any element). An object that lies under no canvas is laid out against the
// screen, one unit per pixel.

#include <string>

#include "platform/core/core.h"

namespace pr {

/// An axis-aligned rectangle: the corner with the smallest coordinates, and the size.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    /// True when p lies inside (edges included).
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    /// The rectangle spanning two corners given in any order.
    static Rect fromCorners(Vec2 a, Vec2 b);
    bool operator==(const Rect&) const = default;
};

/// The same rectangle in a frame whose y axis points the other way (bottom-left ↔ top-left origin),
/// in a frame `frameHeight` high.
Rect flipY(const Rect& r, float frameHeight);

/// The window size the UI lays out against, in pixels. One per runtime (uiScreenOf); the window sets
/// it when it opens and whenever it is resized. Headless runs keep the default 1280 × 720.
class UiScreen {
  public:
    int width() const { return width_; }
    int height() const { return height_; }
    /// Sets the size; values below 1 are taken as 1.
    void setSize(int width, int height);

  private:
    int width_ = 1280, height_ = 720;
};

/// The runtime's UI screen (registered on first use).
UiScreen& uiScreenOf(Runtime& rt);

/// How a canvas converts between its units and pixels.
enum class CanvasScaleMode {
    ConstantPixelSize,   ///< pixelsPerUnit = scaleFactor
    ScaleWithScreenSize  ///< pixelsPerUnit blends the width and height ratios to the reference resolution
};

/// A screen-space canvas: the root of a UI hierarchy, drawn over every camera. Canvases with a higher
/// sortingOrder are drawn over (and hit before) lower ones; equal orders go by creation order. A Canvas
/// below another canvas is laid out and drawn as an ordinary element of the outer one.
class Canvas : public Component {
  public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    /// The screen size the layout was made for.
    Vec2 referenceResolution{1280.0f, 720.0f};
    /// 0 follows the width ratio, 1 the height ratio, between blends them (geometric mean at 0.5).
    float matchWidthOrHeight = 0.5f;
    /// Pixels per unit in ConstantPixelSize mode.
    float scaleFactor = 1.0f;
    int sortingOrder = 0;

    /// Pixels per canvas unit at the current screen size:
    /// (w / refW)^(1 − match) · (h / refH)^match when scaling with the screen.
    float pixelsPerUnit() const;
    /// The screen in canvas units.
    Vec2 size() const;
    /// True when no canvas lies above this one.
    bool isRootCanvas() const;
};

/// The placement of a UI element inside its parent (see the header comment).
class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};

    /// Fills the parent, inset by `insetMin` (left, bottom) and `insetMax` (right, top).
    RectTransform& stretch(Vec2 insetMin = Vec2(0.0f), Vec2 insetMax = Vec2(0.0f));
    /// A fixed-size element whose pivot sits `position` away from one anchor point of the parent.
    RectTransform& place(Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size);

    /// The element's rectangle in its own units, relative to its pivot.
    Rect rect() const;
    /// The rectangle in its canvas's units (bottom-left origin, y up).
    Rect canvasRect() const;
    /// The rectangle in window pixels (bottom-left origin, y up).
    Rect screenRect() const;
};

/// The RectTransform of an object, added when it has none.
RectTransform& rectTransformOf(GameObject& object);

/// Where an element sits: its rectangle in its own units (relative to its pivot) and the mapping from
/// those units to canvas units (canvas = offset + scale · local).
struct ElementFrame {
    Vec2 min{0.0f}, max{0.0f};
    Vec2 offset{0.0f};
    Vec2 scale{1.0f};
    const Canvas* canvas = nullptr;  ///< the root canvas, null when the element lies under none
    float pixelsPerUnit = 1.0f;

    /// The rectangle in canvas units.
    Rect canvasRect() const;
    /// The rectangle in window pixels.
    Rect screenRect() const;
};

/// The frame of a root canvas.
ElementFrame canvasFrame(const Canvas& canvas);
/// The frame of `child` inside its parent's frame.
ElementFrame childFrame(const ElementFrame& parent, const GameObject& child);
/// The frame of any object, worked out from its root down.
ElementFrame frameOf(const GameObject& object);

}  // namespace pr
