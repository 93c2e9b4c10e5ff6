#include "app/ui_bridge.h"

#include "platform/ui/elements.h"
#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"

namespace app {
namespace {

pr::TextStyle styleOf(const pr::Text& t, const pr::UiDrawItem& item) {
    pr::TextStyle s;
    s.size = t.fontSize * item.canvas->pixelsPerUnit() * item.scale.y;
    s.color = item.color;
    using A = pr::TextAnchor;
    switch (t.alignment) {
        case A::UpperLeft: case A::MiddleLeft: case A::LowerLeft: s.align = pr::TextAlign::Left; break;
        case A::UpperCenter: case A::MiddleCenter: case A::LowerCenter: s.align = pr::TextAlign::Center; break;
        default: s.align = pr::TextAlign::Right; break;
    }
    switch (t.alignment) {
        case A::UpperLeft: case A::UpperCenter: case A::UpperRight: s.valign = pr::TextVAlign::Top; break;
        case A::MiddleLeft: case A::MiddleCenter: case A::MiddleRight: s.valign = pr::TextVAlign::Middle; break;
        default: s.valign = pr::TextVAlign::Bottom; break;
    }
    return s;
}

}  // namespace

void drawUiModel(pr::Runtime& rt, pr::UiDraw& draw, std::vector<pr::UiDrawItem>& scratch) {
    pr::collectUiDrawItems(rt, scratch);
    if (scratch.empty()) return;
    const int w = draw.screenWidth(), h = draw.screenHeight();
    draw.setReferenceResolution(float(w), float(h), 0.5f);  // one unit per pixel
    for (const pr::UiDrawItem& item : scratch) {
        const pr::Rect r = pr::flipY(item.screenRect, float(h));
        const pr::UiRect box{r.x, r.y, r.width, r.height};
        if (auto* text = dynamic_cast<pr::Text*>(item.graphic)) {
            if (!text->text.empty()) draw.text(box, text->text, styleOf(*text, item));
        } else if (auto* image = dynamic_cast<pr::Image*>(item.graphic)) {
            if (item.state == pr::SelectionState::Selected || item.state == pr::SelectionState::Pressed) {
                // The selected button wears a bright frame, so gamepad players see where they are.
                const float m = 4.0f;
                draw.fillRect({box.x - m, box.y - m, box.width + 2 * m, box.height + 2 * m},
                              pr::Vec4(1.0f, 0.85f, 0.2f, item.color.a));
            }
            draw.image(box, nullptr, item.color, image->fillAmount);
        }
    }
}

}  // namespace app
