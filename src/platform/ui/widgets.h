#pragma once
// Ready-made controls with their parts and the default look, for pages to use as they are or restyle.
// Part of the UI's public face (platform/ui/ui.h). Each function makes a child of `parent` (in the
// parent's scene: it works in a scene builder and at run time) with a RectTransform that the caller
// places (rectTransformOf(widget.gameObject()).place(...)), and returns the control.
// docs/platform-ui.md shows each in use.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/input_field.h"
#include "platform/ui/scroll_view.h"

namespace pr {

/// The default look's colours and text size.
struct WidgetLook {
    Vec4 panel{0.16f, 0.18f, 0.24f, 1.0f};   ///< backgrounds of fields, tracks and boxes
    Vec4 accent{0.98f, 0.72f, 0.16f, 1.0f};  ///< check marks, slider fill, caret
    Vec4 text{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 hint{0.65f, 0.68f, 0.75f, 1.0f};    ///< placeholders
    float fontSize = 24.0f;
};

/// A button with a centred label (child "Label"), 240 × 56.
Button& makeButton(GameObject& parent, const std::string& name, const std::string& label,
                   const WidgetLook& look = {});
/// A toggle: a box (child "Background", the tinted graphic) with a check mark ("Checkmark") and a
/// label to its right ("Label"), 320 × 48.
Toggle& makeToggle(GameObject& parent, const std::string& name, const std::string& label,
                   const WidgetLook& look = {});
/// A slider: a track (the tinted graphic), its fill ("Fill") and a handle ("Handle"), 320 × 32.
Slider& makeSlider(GameObject& parent, const std::string& name, float minValue, float maxValue,
                   bool wholeNumbers, const WidgetLook& look = {});
/// A dropdown showing the chosen option ("Label") and an arrow, 320 × 48.
Dropdown& makeDropdown(GameObject& parent, const std::string& name, std::vector<std::string> options,
                       const WidgetLook& look = {});
/// A text field with its text ("Text") and placeholder ("Placeholder") clipped to it, 360 × 48.
InputField& makeInputField(GameObject& parent, const std::string& name, const std::string& placeholder,
                           int characterLimit = 0, const WidgetLook& look = {});
/// A scroll view: a clipped viewport (the returned ScrollRect's object, 480 × 320) holding the content
/// ("Content", with a VerticalLayout). Add rows with addScrollRow.
ScrollRect& makeScrollView(GameObject& parent, const std::string& name, const WidgetLook& look = {});
/// Adds a row `height` high at the bottom of the scroll view's content and returns it (an empty
/// object: give it an Image, a Button, texts...).
GameObject& addScrollRow(ScrollRect& view, const std::string& name, float height);
/// A picture of what a camera sees: give the camera `texture` as its targetTexture. 320 × 180.
RawImage& makeRawImage(GameObject& parent, const std::string& name, std::shared_ptr<Texture> texture);

}  // namespace pr
