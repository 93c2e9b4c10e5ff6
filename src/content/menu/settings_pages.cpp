// Page 5, the settings hub (sound, graphics, the time-trial ghost switch), and page 6, sound. Page 7,
// graphics, is graphics_page.cpp.
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "race/ghost.h"
#include "vehicle/car_controller.h"

namespace content::menu {

using pr::Vec2;

pr::GameObject& buildSettingsPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Settings", "Settings");
    backButton(s, p);
    p.getComponent<MenuPage>()->backPage = kHubPage;
    auto& sound = button(s, p, "btn_Sound", "Sound", Vec2(0.0f, 60.0f), Vec2(420.0f, 72.0f), b.goTo(kSoundPage));
    button(s, p, "btn_Graphics", "Graphics", Vec2(0.0f, -30.0f), Vec2(420.0f, 72.0f), b.goTo(kGraphicsPage));
    // The time-trial ghost: on unless the player switches it off.
    auto& ghost = button(s, p, "btn_Ghost", "", Vec2(0.0f, -120.0f), Vec2(420.0f, 72.0f), {});
    pr::Ref<pr::Text> ghostText(&buttonText(ghost));
    pr::Ref<pr::GameObject> pageRef(&p);
    auto showGhost = [ghostText, pageRef] {
        if (ghostText && pageRef)
            ghostText->text = std::string("Time-trial ghost: ") + (ghostEnabled(pageRef->runtime()) ? "On" : "Off");
    };
    ghost.onClick.push_back([pageRef, showGhost] {
        if (!pageRef) return;
        pr::Runtime& rt = pageRef->runtime();
        pr::prefsOf(rt).setInt(keys::GhostEnabled, ghostEnabled(rt) ? 0 : 1);
        showGhost();
    });
    // The steering assist of keys and buttons (docs/vehicle.md): on unless the player switches it off.
    // Cars read it when a race starts.
    auto& assist = button(s, p, "btn_SteeringAssist", "", Vec2(0.0f, -210.0f), Vec2(420.0f, 72.0f), {});
    pr::Ref<pr::Text> assistText(&buttonText(assist));
    auto showAssist = [assistText, pageRef] {
        if (assistText && pageRef)
            assistText->text = std::string("Steering assist: ") +
                               (steeringAssistEnabled(pr::prefsOf(pageRef->runtime())) ? "On" : "Off");
    };
    assist.onClick.push_back([pageRef, showAssist] {
        if (!pageRef) return;
        pr::Prefs& prefs = pr::prefsOf(pageRef->runtime());
        prefs.setInt(keys::SteeringAssist, steeringAssistEnabled(prefs) ? 0 : 1);
        showAssist();
    });
    p.getComponent<MenuPage>()->onShow = [showGhost, showAssist] {
        showGhost();
        showAssist();
    };
    // The place for a further settings button: y = -300.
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

}  // namespace content::menu
