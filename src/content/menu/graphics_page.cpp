// Page 7, the graphics settings: the screen resolution (arrows through the display's sizes, "Apply"
// switches to it fullscreen) and the four quality levels, the current one marked (QualitySelector).
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "frontend/quality_selector.h"
#include "frontend/ui_effects.h"
#include "platform/render/quality.h"

namespace content::menu {

using pr::Vec2;
using pr::Vec4;

// Builds the page around one QualitySelector. The function creates the texts and buttons, stores
// in the selector the ones it has to update, and the buttons call back into it: the arrows pass a
// step of -1 or +1, a quality button passes the index of its level. The selector's two quality
// lists are filled in the order of pr::QualitySettings::levels(), so the same index means the same
// level everywhere.
pr::GameObject& buildGraphicsPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Graphics", "Graphics");
    backButton(s, p);
    auto* mp = p.getComponent<MenuPage>();
    mp->backPage = kSettingsPage;

    pr::GameObject& holder = s.createObject("QualitySelector", &p.transform());
    holder.addComponent<pr::RectTransform>().stretch();
    auto& selector = holder.addComponent<QualitySelector>();
    // The click handlers keep this weak link and test it, so a click that comes after the selector
    // is gone does nothing.
    pr::Ref<QualitySelector> ref(&selector);

    label(s, p, "txt_ResolutionCaption", "Screen resolution", Vec2(0.0f, 190.0f), Vec2(500.0f, 36.0f), 26.0f,
          colours::muted);
    panel(s, p, "ResolutionBox", Vec2(0.0f, 130.0f), Vec2(300.0f, 64.0f));
    selector.txt_Resolution = &label(s, p, "txt_Resolution", "", Vec2(0.0f, 130.0f), Vec2(300.0f, 64.0f), 34.0f,
                                     colours::accent);
    auto& down = button(s, p, "btn_ResolutionDown", "<", Vec2(-195.0f, 130.0f), Vec2(72.0f, 64.0f), [ref] {
        if (ref) ref->ChooseResolution(-1);
    });
    button(s, p, "btn_ResolutionUp", ">", Vec2(195.0f, 130.0f), Vec2(72.0f, 64.0f), [ref] {
        if (ref) ref->ChooseResolution(+1);
    });
    button(s, p, "btn_ResolutionApply", "Apply, full screen", Vec2(0.0f, 50.0f), Vec2(360.0f, 64.0f), [ref] {
        if (ref) ref->ValidateResolution();
    });

    label(s, p, "txt_QualityCaption", "Picture quality", Vec2(0.0f, -40.0f), Vec2(500.0f, 36.0f), 26.0f,
          colours::muted);
    const auto& levels = pr::QualitySettings::levels();
    const float spacing = 250.0f;
    for (size_t i = 0; i < levels.size(); ++i) {
        // Centres the row on x = 0 for whatever number of levels there is: four levels give -375,
        // -125, 125 and 375, which leaves 30 units between buttons 220 wide. With no levels the
        // loop does not run, so size() - 1 is not evaluated on an empty list.
        const float x = (float(i) - 0.5f * float(levels.size() - 1)) * spacing;
        const int level = int(i);
        auto& btn = button(s, p, "btn_Quality_" + levels[i].name, levels[i].name, Vec2(x, -110.0f),
                           Vec2(220.0f, 72.0f), [ref, level] {
                               if (ref) ref->ChooseQualitySettings(level);
                           });
        selector.l_QualityButtons.emplace_back(&btn);
        // The mark of the level in use: an accent bar under its button.
        pr::Image& tick = panel(s, p, "Checkmark_" + levels[i].name, Vec2(x, -158.0f), Vec2(200.0f, 8.0f),
                                colours::accent);
        // One button and one mark are added per pass; skipping either for some level would shift
        // the marks against the buttons.
        selector.l_QualityCheckmarks.emplace_back(&tick.gameObject());
    }
    label(s, p, "txt_QualityHelp", "Lower levels draw fewer shadows, particles and trees, and not as far.",
          Vec2(0.0f, -245.0f), Vec2(1000.0f, 30.0f), 22.0f, colours::muted);
    // The focus starts on an arrow rather than on "Apply", so confirming right after arrival does
    // not switch the display mode.
    mp->firstSelected = &down.gameObject();
    return p;
}

}  // namespace content::menu
