/*
 * Builds each control as a small tree of objects: a root that carries the control component, and
 * children for its texts and moving parts. Every builder starts with child(), which centres the
 * root in its parent at a default size, and most add texts through label(). The parts are then
 * linked into the control, and where a starting value is set, that happens after the links it
 * concerns. Child graphics have raycastTarget switched off, so the pointer reaches the root and
 * its control. Scroll views are filled afterwards with addScrollRow.
 */
#include "platform/ui/widgets.h"

namespace pr {

namespace {

GameObject& child(GameObject& parent, const std::string& name, Vec2 size) {
    GameObject& o = parent.scene().createObject(name, &parent.transform());
    rectTransformOf(o).place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), size);
    return o;
}

// The text fills its parent at first; callers that need margins call stretch again on the returned
// text's object.
Text& label(GameObject& parent, const std::string& name, const std::string& text, const Vec4& color,
            float size, TextAnchor alignment) {
    GameObject& o = parent.scene().createObject(name, &parent.transform());
    rectTransformOf(o).stretch();
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.color = color;
    t.fontSize = size;
    t.alignment = alignment;
    // Keeps the text from taking pointer hits meant for the control underneath.
    t.raycastTarget = false;
    return t;
}

}  // namespace

Button& makeButton(GameObject& parent, const std::string& name, const std::string& text, const WidgetLook& look) {
    GameObject& o = child(parent, name, Vec2(240.0f, 56.0f));
    // On the same object as the Button and not set as targetGraphic: Selectable::graphic() finds
    // it there by itself.
    o.addComponent<Image>().color = look.panel;
    auto& b = o.addComponent<Button>();
    label(o, "Label", text, look.text, look.fontSize, TextAnchor::MiddleCenter);
    return b;
}

Toggle& makeToggle(GameObject& parent, const std::string& name, const std::string& text, const WidgetLook& look) {
    GameObject& o = child(parent, name, Vec2(320.0f, 48.0f));
    auto& hit = o.addComponent<Image>();  // the whole row takes the pointer
    hit.color = Vec4(0.0f);
    GameObject& box = o.scene().createObject("Background", &o.transform());
    // The box covers x from 4 to 44 in the row, and the label below starts at 56, which leaves a
    // gap of 12.
    rectTransformOf(box).place(Vec2(0.0f, 0.5f), Vec2(0.0f, 0.5f), Vec2(4.0f, 0.0f), Vec2(40.0f, 40.0f));
    auto& boxImage = box.addComponent<Image>();
    boxImage.color = look.panel;
    boxImage.raycastTarget = false;
    GameObject& mark = box.scene().createObject("Checkmark", &box.transform());
    // Insets of 9 on every side leave a 22 by 22 mark inside the 40 by 40 box.
    rectTransformOf(mark).stretch(Vec2(9.0f), Vec2(9.0f));
    auto& markImage = mark.addComponent<Image>();
    markImage.color = look.accent;
    markImage.raycastTarget = false;
    auto& t = o.addComponent<Toggle>();
    // Needed because the row's own Image is fully transparent: left to the default, the tint would
    // go to that one and not show.
    t.targetGraphic = &boxImage;
    t.graphic = &markImage;
    t.setIsOnWithoutNotify(false);
    Text& l = label(o, "Label", text, look.text, look.fontSize, TextAnchor::MiddleLeft);
    rectTransformOf(l.gameObject()).stretch(Vec2(56.0f, 0.0f), Vec2(0.0f));
    return t;
}

Slider& makeSlider(GameObject& parent, const std::string& name, float minValue, float maxValue, bool whole,
                   const WidgetLook& look) {
    GameObject& o = child(parent, name, Vec2(320.0f, 32.0f));
    o.addComponent<Image>().color = look.panel;
    GameObject& fill = o.scene().createObject("Fill", &o.transform());
    auto& fillImage = fill.addComponent<Image>();
    fillImage.color = look.accent;
    fillImage.raycastTarget = false;
    GameObject& handle = o.scene().createObject("Handle", &o.transform());
    // At 44 high on a track of 32, the handle sticks out 6 above and 6 below.
    rectTransformOf(handle).place(Vec2(0.0f, 0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(20.0f, 44.0f));
    auto& handleImage = handle.addComponent<Image>();
    handleImage.color = look.text;
    handleImage.raycastTarget = false;
    auto& s = o.addComponent<Slider>();
    // The range, the rounding mode and both rects are assigned before the starting value, so the
    // value is set on a fully configured slider.
    s.minValue = minValue;
    s.maxValue = maxValue;
    s.wholeNumbers = whole;
    s.fillRect = &rectTransformOf(fill);
    s.handleRect = &rectTransformOf(handle);
    s.setValueWithoutNotify(minValue);
    return s;
}

Dropdown& makeDropdown(GameObject& parent, const std::string& name, std::vector<std::string> options,
                       const WidgetLook& look) {
    GameObject& o = child(parent, name, Vec2(320.0f, 48.0f));
    o.addComponent<Image>().color = look.panel;
    auto& d = o.addComponent<Dropdown>();
    d.options = std::move(options);
    d.fontSize = look.fontSize * 0.9f;
    d.textColor = look.text;
    Text& caption = label(o, "Label", "", look.text, look.fontSize, TextAnchor::MiddleLeft);
    // The right inset of 44 keeps long captions clear of the arrow, leaving 320 - 14 - 44 = 262
    // for the text at the default width.
    rectTransformOf(caption.gameObject()).stretch(Vec2(14.0f, 0.0f), Vec2(44.0f, 0.0f));
    Text& arrow = label(o, "Arrow", "\u25BC", look.accent, look.fontSize * 0.8f, TextAnchor::MiddleRight);
    rectTransformOf(arrow.gameObject()).stretch(Vec2(0.0f), Vec2(14.0f, 0.0f));
    d.captionText = &caption;
    // Comes after options and captionText, so the first choice is set with both in place.
    d.setValueWithoutNotify(0);
    return d;
}

InputField& makeInputField(GameObject& parent, const std::string& name, const std::string& placeholder,
                           int characterLimit, const WidgetLook& look) {
    GameObject& o = child(parent, name, Vec2(360.0f, 48.0f));
    o.addComponent<Image>().color = look.panel;
    // Clips the texts to the field, so input longer than the box does not spill over its
    // neighbours.
    o.addComponent<RectMask>();
    Text& text = label(o, "Text", "", look.text, look.fontSize, TextAnchor::MiddleLeft);
    rectTransformOf(text.gameObject()).stretch(Vec2(12.0f, 0.0f), Vec2(12.0f, 0.0f));
    Text& hint = label(o, "Placeholder", placeholder, look.hint, look.fontSize, TextAnchor::MiddleLeft);
    // Same insets as the typed text, so both start at the same place.
    rectTransformOf(hint.gameObject()).stretch(Vec2(12.0f, 0.0f), Vec2(12.0f, 0.0f));
    auto& f = o.addComponent<InputField>();
    f.characterLimit = characterLimit;
    f.textComponent = &text;
    f.placeholder = &hint;
    return f;
}

ScrollRect& makeScrollView(GameObject& parent, const std::string& name, const WidgetLook& look) {
    GameObject& o = child(parent, name, Vec2(480.0f, 320.0f));
    // Darkens the panel colour to 70% and keeps its alpha, which sets the view apart from rows
    // drawn in the plain panel colour.
    o.addComponent<Image>().color = look.panel * Vec4(0.7f, 0.7f, 0.7f, 1.0f);
    o.addComponent<RectMask>();
    // Gets no placement here: ScrollRect::place() sets its anchors, pivot, width and position, and
    // the layout sets its height.
    GameObject& content = o.scene().createObject("Content", &o.transform());
    auto& layout = content.addComponent<VerticalLayout>();
    layout.padding = 6.0f;
    auto& view = o.addComponent<ScrollRect>();
    view.content = &rectTransformOf(content);
    return view;
}

GameObject& addScrollRow(ScrollRect& view, const std::string& name, float height) {
    RectTransform* content = view.content.get();
    // Without a content object the row goes directly under the viewport, where it does not scroll.
    GameObject& parent = content ? content->gameObject() : view.gameObject();
    GameObject& row = parent.scene().createObject(name, &parent.transform());
    // Only the height matters when the parent has a layout; apply() then sets the anchors,
    // position and width.
    rectTransformOf(row).sizeDelta = Vec2(0.0f, height);
    // Lays out at once, so positions and content height are right before the next frame. With
    // padding 6 and spacing 4, a first row of 56 makes the content 68 high and a second makes it
    // 128.
    if (auto* layout = parent.getComponent<VerticalLayout>()) layout->apply();
    return row;
}

RawImage& makeRawImage(GameObject& parent, const std::string& name, std::shared_ptr<Texture> texture) {
    GameObject& o = child(parent, name, Vec2(320.0f, 180.0f));
    auto& r = o.addComponent<RawImage>();
    // The image holds a share of the texture, so the texture lives at least as long as the image
    // refers to it.
    r.texture = std::move(texture);
    return r;
}

}  // namespace pr
