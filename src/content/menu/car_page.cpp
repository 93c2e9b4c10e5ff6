// Page 3, the car page. PLACEHOLDER until car selection and purchase are built: it shows the grid's car
// displays as plain boxes (their visibility already follows the mode and player count), keeps each
// player's last car, gives the computer slots random cars, and moves on to the track page.
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "content/race_scene.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

namespace content::menu {

using pr::Vec2;

namespace {

/// What the car page stores until it is built: the local players keep their stored cars, every
/// computer slot gets a random car of its list.
void storePlaceholderCarChoices(pr::Runtime& rt) {
    pr::Prefs& prefs = pr::prefsOf(rt);
    RaceChoices c;
    c.mode = prefs.getString(keys::Which_GameMode);
    c.players = prefs.getInt(keys::HowManyPlayers) == 2 ? 2 : 1;
    c.difficulty = prefs.getInt(keys::DifficultyChoise);
    for (int slot = 0; slot < 2; ++slot) c.playerCars[size_t(slot)] = prefs.getInt(keys::Player_CarLastSelection(slot));
    // storeRaceChoices writes mode, players and difficulty too: the same values go back.
    const bool hadDifficulty = prefs.hasKey(keys::DifficultyChoise);
    storeRaceChoices(rt, c);
    if (!hadDifficulty) prefs.deleteKey(keys::DifficultyChoise);
}

}  // namespace

pr::GameObject& buildCarPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    // Named so that the page manager hides the banner advert on it.
    pr::GameObject& p = page(s, b.canvas, "Page_CarSelection", "Choose your car");
    backButton(s, p);
    p.getComponent<MenuPage>()->backPage = kModePage;
    placeholderNote(s, p, "Car selection", Vec2(0.0f, 200.0f));

    // The car displays of grid slots 0..3 (the track page's car set-up shows and hides 1..3).
    const char* names[] = {"J1", "J2", "J3", "J4"};
    pr::GameObject* displays[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto& box = panel(s, p, std::string("CarDisplay_") + names[i], Vec2(-390.0f + 260.0f * float(i), 40.0f),
                          Vec2(230.0f, 190.0f));
        displays[i] = &box.gameObject();
    }
    label(s, *displays[0], "txt_Player1", "P1", Vec2(0.0f, 60.0f), Vec2(200.0f, 40.0f), 30.0f, colours::accent);
    auto& p2 = label(s, *displays[1], "TextPlayer2", "CPU", Vec2(0.0f, 60.0f), Vec2(200.0f, 40.0f), 30.0f,
                     colours::accent);
    label(s, *displays[2], "txt_Cpu3", "CPU", Vec2(0.0f, 60.0f), Vec2(200.0f, 40.0f), 30.0f, colours::muted);
    label(s, *displays[3], "txt_Cpu4", "CPU", Vec2(0.0f, 60.0f), Vec2(200.0f, 40.0f), 30.0f, colours::muted);
    pr::GameObject& p2Buttons = s.createObject("Buttons_Choose_Car", &displays[1]->transform());
    p2Buttons.addComponent<pr::RectTransform>().stretch();
    label(s, p2Buttons, "txt_P2Choice", "Player 2 picks here", Vec2(0.0f, -50.0f), Vec2(220.0f, 30.0f), 18.0f,
          colours::muted);
    p2Buttons.setActive(false);
    b.trackSelection.J2 = displays[1];
    b.trackSelection.J3 = displays[2];
    b.trackSelection.J4 = displays[3];
    b.trackSelection.TextPlayer2 = &p2;
    b.trackSelection.Buttons_Choose_Car = &p2Buttons;

    pr::Ref<pr::GameObject> pageRef(&p);
    auto toTracks = b.goTo(kTrackPage);
    auto& next = button(s, p, "btn_CarsContinue", "Continue", Vec2(0.0f, -200.0f), Vec2(360.0f, 74.0f),
                        [pageRef, toTracks] {
                            if (pageRef) storePlaceholderCarChoices(pageRef->runtime());
                            toTracks();
                        },
                        ButtonKind::Strong);
    p.getComponent<MenuPage>()->firstSelected = &next.gameObject();
    return p;
}

}  // namespace content::menu
