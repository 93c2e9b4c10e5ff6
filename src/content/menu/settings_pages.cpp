// Page 5, the settings hub, and the places of the two settings pages other parts of the game fill:
// page 6 sound and page 7 graphics.
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"

namespace content::menu {

using pr::Vec2;

pr::GameObject& buildSettingsPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Settings", "Settings");
    backButton(s, p);
    p.getComponent<MenuPage>()->backPage = kHubPage;
    auto& sound = button(s, p, "btn_Sound", "Sound", Vec2(0.0f, 60.0f), Vec2(420.0f, 72.0f), b.goTo(kSoundPage));
    button(s, p, "btn_Graphics", "Graphics", Vec2(0.0f, -30.0f), Vec2(420.0f, 72.0f), b.goTo(kGraphicsPage));
    // The place for a further settings button: y = -120.
    p.getComponent<MenuPage>()->firstSelected = &sound.gameObject();
    return p;
}

/// The sound page: the menu's audio objects add the volume slider and the mute toggle to it
/// (addMenuAudio in menu_scene.cpp); the slider is what the page selects first.
pr::GameObject& buildSoundPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Sound", "Sound");
    auto& back = backButton(s, p);
    p.getComponent<MenuPage>()->backPage = kSettingsPage;
    p.getComponent<MenuPage>()->firstSelected = &back.gameObject();
    label(s, p, "txt_Volume", "Volume", Vec2(0.0f, 95.0f), Vec2(420.0f, 36.0f), 26.0f, colours::muted);
    return p;
}

/// PLACEHOLDER page: the graphics settings build their controls into it.
pr::GameObject& buildGraphicsPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Graphics", "Graphics");
    auto& back = backButton(s, p);
    p.getComponent<MenuPage>()->backPage = kSettingsPage;
    p.getComponent<MenuPage>()->firstSelected = &back.gameObject();
    placeholderNote(s, p, "Resolution and quality", Vec2(0.0f, 40.0f));
    return p;
}

}  // namespace content::menu
