/*
 * Turns UI events and setter calls into value changes for the three controls, and copies each
 * value onto the linked graphics, rectangles or caption. The notifying setters bring the new value
 * into range, store it and update the visuals before the callbacks run, so a callback sees the
 * control in its new state. Dropdown also builds a temporary object tree for its open list and
 * holds it by a weak link. That tree is a root of its own, so the dropdown has to remove it when
 * it is disabled or destroyed.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_view.h"

namespace pr {

namespace {

template <class T>
void notify(const std::vector<std::function<void(T)>>& callbacks, T value) {
    const auto copy = callbacks;  // a callback may change the list
    for (const auto& f : copy)
        if (f) f(value);
}

}  // namespace

// ---- Toggle ----

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    setIsOnWithoutNotify(on);
    notify(onValueChanged, on);
}

// Refreshes the graphic even when the state is unchanged, which setIsOn skips.
void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    show();
}

void Toggle::show() {
    if (Graphic* g = graphic.get()) g->setEnabled(isOn_);
}

void Toggle::onEnable() {
    Selectable::onEnable();
    show();
}

void Toggle::onStart() {
    show();  // a graphic linked after the toggle was created
}

bool Toggle::handlesUiEvent(UiEventType type) const {
    return type == UiEventType::PointerClick || type == UiEventType::Submit || Selectable::handlesUiEvent(type);
}

void Toggle::onUiEvent(const UiEventData& event) {
    if (event.type == UiEventType::PointerClick || event.type == UiEventType::Submit) {
        // While not interactable the toggle still consumes the click or submit, without flipping.
        if (isInteractable()) setIsOn(!isOn_);
    } else {
        Selectable::onUiEvent(event);
    }
}

// ---- Slider ----

float Slider::clampValue(float v) const {
    // The limits are public and may be reversed; std::clamp needs them in order.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN and both infinities become the lower limit.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    // Rounding can leave the range: with 0.6..2.6, 2.6 rounds to 3 and is brought back to 2. The
    // inner max keeps the bounds ordered when no whole number lies inside the range.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::max(std::ceil(lo), std::floor(hi)));
    return v;
}

void Slider::setValue(float v) {
    const float c = clampValue(v);
    // Compares after clamping, so asking for 5 on a 0..1 slider already at 1 calls nothing.
    if (c == value_) return;
    value_ = c;
    show();
    notify(onValueChanged, c);
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    show();
}

float Slider::normalizedValue() const {
    const float range = maxValue - minValue;
    // The range keeps its sign, so a reversed slider works: from 10 to 0, the value 7.5 gives -2.5
    // / -10 = 0.25. An empty range would divide by zero.
    return range == 0.0f ? 0.0f : clamp01((value_ - minValue) / range);
}

void Slider::setNormalizedValue(float t) {
    setValue(minValue + (maxValue - minValue) * clamp01(t));
}

void Slider::show() {
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        // The value goes into the anchors, as a fraction of the parent, with no offset or extra
        // size; the handle below keeps its own size.
        fill->anchorMin = Vec2(0.0f, 0.0f);
        fill->anchorMax = Vec2(t, 1.0f);
        fill->anchoredPosition = Vec2(0.0f);
        fill->sizeDelta = Vec2(0.0f);
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->anchorMin = handle->anchorMax = Vec2(t, 0.5f);
        handle->anchoredPosition = Vec2(0.0f);
    }
}

void Slider::onEnable() {
    Selectable::onEnable();
    // The limits may have been set after the value; this correction is silent.
    value_ = clampValue(value_);
    show();
}

void Slider::setFromPointer(Vec2 screen) {
    const Rect r = frameOf(gameObject()).screenRect();
    // Pixels from the left edge over the width: x = 150 on a slider from 100 to 300 gives 0.25.
    // Positions past either end are clamped by setNormalizedValue.
    if (r.width > 0.0f) setNormalizedValue((screen.x - r.x) / r.width);
}

bool Slider::onMove(MoveDirection dir) {
    if (dir != MoveDirection::Left && dir != MoveDirection::Right) return false;
    const float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
    setValue(value_ + (dir == MoveDirection::Right ? step : -step));
    // True even at the end of the range, so the input module does not move the selection off the
    // slider.
    return true;
}

bool Slider::handlesUiEvent(UiEventType type) const {
    // Claiming Drag makes the slider the drag's handler; when it also took the press, the input
    // module starts the drag without its distance threshold.
    return type == UiEventType::Drag || Selectable::handlesUiEvent(type);
}

void Slider::onUiEvent(const UiEventData& event) {
    Selectable::onUiEvent(event);
    if (!isInteractable()) return;
    if (event.type == UiEventType::PointerDown || event.type == UiEventType::Drag) setFromPointer(event.position);
}

// ---- Dropdown ----

int Dropdown::clampIndex(int v) const {
    // With three options 7 becomes 2 and -1 becomes 0. An empty list is handled apart because its
    // upper bound would be -1.
    return options.empty() ? 0 : std::clamp(v, 0, int(options.size()) - 1);
}

void Dropdown::setValue(int v) {
    const int c = clampIndex(v);
    // The same index can now have a different text, so the caption is refreshed even without a
    // change.
    if (c == value_) {
        refreshShownValue();
        return;
    }
    value_ = c;
    refreshShownValue();
    notify(onValueChanged, c);
}

void Dropdown::setValueWithoutNotify(int v) {
    value_ = clampIndex(v);
    refreshShownValue();
}

void Dropdown::refreshShownValue() {
    // `options` may have shrunk since the value was set; the index is corrected without calling
    // the callbacks.
    value_ = clampIndex(value_);
    if (Text* t = captionText.get()) t->text = options.empty() ? std::string() : options[size_t(value_)];
}

void Dropdown::onEnable() {
    Selectable::onEnable();
    refreshShownValue();
}

void Dropdown::onDisable() {
    hide();
    Selectable::onDisable();
}

void Dropdown::onDestroy() {
    hide();
}

void Dropdown::pick(int index) {
    // Closes first, so the selection has left the list before the callbacks run.
    hide();
    setValue(index);
}

void Dropdown::show() {
    if (isExpanded() || options.empty() || !isInteractable()) return;
    const ElementFrame frame = frameOf(gameObject());
    const Rect r = frame.screenRect();
    // Converts the dropdown's canvas units to window pixels, the unit of the list's own canvas.
    const float ppu = frame.pixelsPerUnit * frame.scale.y;
    const float rowH = itemHeight * ppu, pad = 4.0f * ppu;
    const float needed = rowH * float(options.size()) + 2.0f * pad;
    const float screenH = float(uiScreenOf(runtime()).height());
    // Below the dropdown when it fits, else above it, else on the side with more room, scrolling.
    const float roomBelow = std::max(0.0f, r.y), roomAbove = std::max(0.0f, screenH - r.yMax());
    // With y up, r.y is the room below. For a dropdown from y = 150 to 190 on a 720 pixel screen,
    // a list needing 208 does not fit in 150 but fits in the 530 above, so its bottom is 190.
    float height = needed, bottom = r.y - needed;
    if (needed > roomBelow) {
        if (needed <= roomAbove) {
            bottom = r.yMax();
        } else if (roomBelow >= roomAbove) {
            // Keeps at least one padded row, even where the room is smaller.
            height = std::max(roomBelow, rowH + 2.0f * pad);
            bottom = r.y - height;
        } else {
            height = std::max(roomAbove, rowH + 2.0f * pad);
            bottom = r.yMax();
        }
    }
    // The list lies on a canvas of its own over everything, measured in pixels; a blocker under it
    // takes clicks outside the list and closes it.
    GameObject& root = runtime().createObject(gameObject().name() + " List");
    auto& canvas = root.addComponent<Canvas>();
    canvas.scaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas.sortingOrder = 30000;
    list_ = &root;
    // A weak link, since the list's callbacks can outlive the dropdown.
    Ref<Dropdown> self(this);
    GameObject& blocker = runtime().createObject("Blocker", &root.transform());
    rectTransformOf(blocker).stretch();
    // Invisible, but still a raycast target; created before the panel, it lies beneath it.
    blocker.addComponent<Image>().color = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    auto& close = blocker.addComponent<Button>();
    close.navigation.mode = NavigationMode::None;
    close.onClick.push_back([self] {
        if (Dropdown* d = self.get()) d->hide();
    });

    // The options scroll when the list is taller than the room for it.
    GameObject& panel = runtime().createObject("Panel", &root.transform());
    rectTransformOf(panel).place(Vec2(0.0f), Vec2(0.0f), Vec2(r.x, bottom), Vec2(r.width, height));
    panel.addComponent<Image>().color = listColor;
    panel.addComponent<RectMask>();
    GameObject& content = runtime().createObject("Content", &panel.transform());
    auto& layout = content.addComponent<VerticalLayout>();
    layout.padding = pad;
    layout.spacing = 2.0f;
    auto& view = panel.addComponent<ScrollRect>();
    view.content = &rectTransformOf(content);
    view.scrollSensitivity = rowH;
    std::vector<Button*> items;
    for (size_t i = 0; i < options.size(); ++i) {
        GameObject& item =
            runtime().createObject("Item " + std::to_string(i) + ": " + options[i], &content.transform());
        // The 2 pixels taken off here return as layout spacing, so rows repeat every rowH and fit
        // the height computed above.
        rectTransformOf(item).sizeDelta = Vec2(0.0f, rowH - 2.0f);
        item.addComponent<Image>().color = itemColor;
        auto& b = item.addComponent<Button>();
        b.navigation.mode = NavigationMode::Explicit;
        const int index = int(i);
        b.onClick.push_back([self, index] {
            if (Dropdown* d = self.get()) d->pick(index);
        });
        // Cancel is sent to the selected object, which is a row while the list is open, so each
        // row needs its own trigger.
        item.addComponent<EventTrigger>().add(UiEventType::Cancel, std::function<void()>([self] {
            if (Dropdown* d = self.get()) d->hide();
        }));
        GameObject& label = runtime().createObject("Item Label", &item.transform());
        rectTransformOf(label).stretch(Vec2(10.0f * ppu, 0.0f), Vec2(6.0f * ppu, 0.0f));
        auto& text = label.addComponent<Text>();
        text.text = (index == value_ ? "\u2022 " : "   ") + options[i];
        text.fontSize = fontSize * ppu;
        text.color = textColor;
        text.alignment = TextAnchor::MiddleLeft;
        // Lets the pointer through to the row's image.
        text.raycastTarget = false;
        items.push_back(&b);
    }
    // Explicit links keep up and down inside the list; the first and last rows have no link
    // outward.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) items[i]->navigation.selectOnUp = items[i - 1];
        if (i + 1 < items.size()) items[i]->navigation.selectOnDown = items[i + 1];
    }
    // Places the rows now, because scrollToShow below depends on their positions.
    layout.apply();
    GameObject& current = items[size_t(value_)]->gameObject();
    if (EventSystem* es = eventSystemOf(runtime())) es->setSelectedGameObject(&current);
    view.scrollToShow(current);
}

void Dropdown::hide() {
    GameObject* list = list_.get();
    // Cleared first, so isExpanded is already false and a nested hide returns early.
    list_.reset();
    if (!list || list->destroyRequested()) return;
    EventSystem* es = eventSystemOf(runtime());
    // Has to be read before the destroy: an object that is inactive or marked for destruction no
    // longer counts as selected.
    const bool hadSelection = es && es->currentSelectedGameObject() &&
                              es->currentSelectedGameObject()->transform().root() == &list->transform();
    runtime().destroy(*list);
    list->setActive(false);  // gone from drawing and lookups at once
    // Hands the selection back only if the list held it, and not to a dropdown that is going away.
    if (hadSelection && isActiveAndEnabled() && !destroyRequested()) select();
}

bool Dropdown::handlesUiEvent(UiEventType type) const {
    return type == UiEventType::PointerClick || type == UiEventType::Submit || Selectable::handlesUiEvent(type);
}

void Dropdown::onUiEvent(const UiEventData& event) {
    if (event.type == UiEventType::PointerClick || event.type == UiEventType::Submit) {
        if (isExpanded())
            hide();
        else
            show();
    } else {
        Selectable::onUiEvent(event);
    }
}

}  // namespace pr
