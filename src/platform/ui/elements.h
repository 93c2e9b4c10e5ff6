#pragma once
// The drawn UI elements (texts and images) and canvas groups. Part of the UI's public face
// (platform/ui/ui.h).
//
// Canvas groups combine down the hierarchy: an element's alpha is the product of the alphas of every
// enabled group on its object and above it; it is interactable only while every one of those groups is
// interactable, and it can be hit by a pointer only while every one blocks pointer input. A group with
// ignoreParentGroups cuts off the groups above it.

#include <memory>
#include <string>

#include "platform/core/core.h"

namespace pr {

/// Something drawn in a rectangle: a text or an image.
class Graphic : public Component {
  public:
    /// Tint (texts: the colour outside colour tags); its alpha is multiplied by the canvas groups'.
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    /// When false, pointers pass through this graphic to whatever lies below it.
    bool raycastTarget = true;
};

/// Where a text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// A line or block of text; may hold <color=#RRGGBBAA> tags (see color_tags.h). "\n" breaks lines.
class Text : public Graphic {
  public:
    std::string text;
    /// Letter height in canvas units.
    float fontSize = 24.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// A text field's caret: the byte offset in `text` it stands before, or −1 for none (set by
    /// InputField while it is edited; the drawer draws a bar there).
    int caretIndex = -1;

    /// The text as it reads on screen, without its colour tags.
    std::string plainText() const;
};

/// A picture (by name; empty draws a plain rectangle) with a tint and a fill amount 0..1. Below 1 only
/// that fraction of the picture is shown, from its left edge.
class Image : public Graphic {
  public:
    std::string sprite;
    float fillAmount = 1.0f;
};

struct Texture;  // platform/render: the UI only passes it on to the drawer

/// A picture given as a texture, typically a camera's render target (Camera::targetTexture): what
/// that camera sees, inside a page (car displays). No texture draws a plain rectangle in `color`.
class RawImage : public Graphic {
  public:
    std::shared_ptr<Texture> texture;
};

/// Clips the graphics of its object's children to its rectangle, for drawing and for pointers (scroll
/// views, text fields).
class RectMask : public Component {};

/// Alpha and input flags for an element and everything under it.
class CanvasGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    /// When set, the groups above this one have no effect on it or its children.
    bool ignoreParentGroups = false;
};

/// What the canvas groups on and above an object allow.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
};

/// `above` (the state of the parent) combined with the enabled groups on `object` itself.
GroupState combineGroups(const GroupState& above, const GameObject& object);
/// The combined state of every group on `object` and its ancestors.
GroupState groupStateOf(const GameObject& object);

}  // namespace pr
