/*
 * Computes where UI elements sit by building a frame for each object from its root down. A root
 * canvas supplies the first frame and the pixel scale, or the screen does when there is no canvas;
 * childFrame then places each object inside its parent's frame. The rectangle queries on
 * RectTransform go through frameOf, which caches nothing, so a changed anchor, position or window
 * size shows in the next call.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace pr {

Rect Rect::fromCorners(Vec2 a, Vec2 b) {
    const Vec2 lo = glm::min(a, b), hi = glm::max(a, b);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rect flipY(const Rect& r, float frameHeight) {
    // A rectangle at y 100, 50 high, in a 720 high frame lands at 570; flipping it again gives 100
    // back.
    return {r.x, frameHeight - r.y - r.height, r.width, r.height};
}

// ---- Screen ----

void UiScreen::setSize(int width, int height) {
    // At least one pixel keeps the ratios in pixelsPerUnit above zero, where log2 is finite.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

UiScreen& uiScreenOf(Runtime& rt) {
    if (UiScreen* s = rt.service<UiScreen>()) return *s;
    auto s = std::make_shared<UiScreen>();
    rt.setService(s);
    return *s;
}

// ---- Canvas ----

float Canvas::pixelsPerUnit() const {
    // A scale of zero or less falls back to 1, because size() divides by this result.
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    const UiScreen& screen = uiScreenOf(runtime());
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    const float m = clamp01(matchWidthOrHeight);
    // At match 0.5, a 2560 × 720 window against a 1280 × 720 reference has ratios 2 and 1, giving
    // about 1.41 pixels per unit.
    const float wr = float(screen.width()) / referenceResolution.x;
    const float hr = float(screen.height()) / referenceResolution.y;
    // Blend in log space, so that a screen twice as wide and half as high keeps the scale at match 0.5.
    return std::exp2(std::log2(wr) * (1.0f - m) + std::log2(hr) * m);
}

Vec2 Canvas::size() const {
    const UiScreen& screen = uiScreenOf(runtime());
    return Vec2(float(screen.width()), float(screen.height())) / pixelsPerUnit();
}

bool Canvas::isRootCanvas() const {
    const Transform* parent = transform().parent();
    // The search starts on the parent object, so this canvas cannot count itself.
    return !parent || !parent->gameObject().getComponentInParent<Canvas>();
}

// ---- RectTransform ----

RectTransform& RectTransform::stretch(Vec2 insetMin, Vec2 insetMax) {
    anchorMin = Vec2(0.0f);
    anchorMax = Vec2(1.0f);
    // With the pivot in the middle, the rectangle spans the anchor box shrunk by the insets.
    sizeDelta = -(insetMin + insetMax);
    // In a parent 200 wide with insets of 10 left and 30 right, the width is 200 - 40 = 160 and
    // the centre moves by -10 to 90, so the element spans 10 to 170.
    anchoredPosition = (insetMin - insetMax) * 0.5f;
    pivot = Vec2(0.5f);
    return *this;
}

RectTransform& RectTransform::place(Vec2 anchor, Vec2 newPivot, Vec2 position, Vec2 size) {
    // Equal anchors give an anchor box of zero size, so sizeDelta is the element's whole size.
    anchorMin = anchorMax = anchor;
    pivot = newPivot;
    anchoredPosition = position;
    sizeDelta = size;
    return *this;
}

Rect RectTransform::rect() const {
    const ElementFrame f = frameOf(gameObject());
    return Rect::fromCorners(f.min, f.max);
}

Rect RectTransform::canvasRect() const {
    return frameOf(gameObject()).canvasRect();
}

Rect RectTransform::screenRect() const {
    return frameOf(gameObject()).screenRect();
}

RectTransform& rectTransformOf(GameObject& object) {
    if (RectTransform* r = object.getComponent<RectTransform>()) return *r;
    return object.addComponent<RectTransform>();
}

// ---- Frames ----

Rect ElementFrame::canvasRect() const {
    // A negative local scale swaps the two corners; fromCorners puts them back in order.
    return Rect::fromCorners(offset + scale * min, offset + scale * max);
}

Rect ElementFrame::screenRect() const {
    const Rect r = canvasRect();
    return {r.x * pixelsPerUnit, r.y * pixelsPerUnit, r.width * pixelsPerUnit, r.height * pixelsPerUnit};
}

ElementFrame canvasFrame(const Canvas& canvas) {
    ElementFrame f;
    f.canvas = &canvas;
    f.pixelsPerUnit = canvas.pixelsPerUnit();
    // min and offset stay 0 and scale stays 1: the root canvas covers the screen whatever its own
    // transform says.
    f.max = canvas.size();
    return f;
}

ElementFrame childFrame(const ElementFrame& parent, const GameObject& child) {
    const Transform& t = child.transform();
    const Vec2 localOffset(t.localPosition().x, t.localPosition().y);
    const Vec2 localScale(t.localScale().x, t.localScale().y);

    // Copying the parent passes the canvas and pixelsPerUnit down; the rectangle, offset and scale
    // are replaced below.
    ElementFrame f = parent;
    Vec2 pivotPoint = localOffset;  // in the parent's units
    if (const RectTransform* rt = child.getComponent<RectTransform>()) {
        const Vec2 psize = parent.max - parent.min;
        const Vec2 boxMin = parent.min + rt->anchorMin * psize;
        const Vec2 boxSize = (rt->anchorMax - rt->anchorMin) * psize;
        const Vec2 size = boxSize + rt->sizeDelta;
        // For a parent from -100 to 100, anchor 1, pivot 1, position -10 and size 50, the pivot
        // point is 100 + 0 - 10 = 90. The element then runs from -50 to 0 around it, which is 40
        // to 90 in the parent.
        pivotPoint += boxMin + rt->pivot * boxSize + rt->anchoredPosition;
        f.min = -rt->pivot * size;
        f.max = (Vec2(1.0f) - rt->pivot) * size;
    } else {
        // Fills the parent's rectangle, moved by the local offset.
        f.min = parent.min;
        f.max = parent.max;
    }
    // The pivot point is in the parent's units, so only the parent's scale applies to it. The
    // element's own scale affects just what is measured from its pivot, including its children.
    f.offset = parent.offset + parent.scale * pivotPoint;
    f.scale = parent.scale * localScale;
    return f;
}

ElementFrame frameOf(const GameObject& object) {
    const Canvas* canvas = object.getComponent<Canvas>();
    // A canvas nested in another one falls through and is placed like any other child.
    if (canvas && canvas->isRootCanvas()) return canvasFrame(*canvas);
    ElementFrame parent;
    if (const Transform* p = object.transform().parent()) {
        parent = frameOf(p->gameObject());
    } else {
        const UiScreen& screen = uiScreenOf(object.runtime());
        // The default frame has no canvas and one pixel per unit, so a root object without a
        // canvas is placed as a child of the window.
        parent.max = Vec2(float(screen.width()), float(screen.height()));
    }
    return childFrame(parent, object);
}

}  // namespace pr
