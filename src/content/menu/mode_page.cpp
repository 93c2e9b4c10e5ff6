// Page 1, the mode page: Arcade, Time Trial (one-player games only) and Championship, each confirmed by
// its own continue button; back returns to the hub.
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

namespace content::menu {

using pr::Vec2;

namespace {

// Any mode other than the two tested gets the Arcade text, so a new mode needs its own line here.
const char* describe(const std::string& mode) {
    if (mode == keys::TimeTrial) return "Alone against the clock: set a time for the best-times list.";
    if (mode == keys::Championship) return "A series of tracks: race points add up, winners unlock more.";
    return "A single race against computer cars.";
}

}  // namespace

// Both continue buttons occupy the same spot, so at most one may be active. They are made before
// the cards because the cards' click handlers refer to them.
pr::GameObject& buildModePage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Mode", "Choose a mode");
    auto& back = backButton(s, p, "btn_BackSelectMode");
    p.getComponent<MenuPage>()->backPage = kHubPage;

    auto& description = label(s, p, "txt_ModeDescription", "", Vec2(0.0f, -105.0f), Vec2(1100.0f, 40.0f), 26.0f,
                              colours::muted);
    auto& validateArcade = button(s, p, "btn_ValidateArcadeTrial", "Continue", Vec2(0.0f, -200.0f),
                                  Vec2(360.0f, 74.0f), openCarPage(b), ButtonKind::Strong);
    auto& validateChampionship = button(s, p, "btn_ValidateChampionship", "Continue", Vec2(0.0f, -200.0f),
                                        Vec2(360.0f, 74.0f), b.goTo(kChampionshipPage), ButtonKind::Strong);
    // Both start hidden, so the player cannot continue before choosing a card.
    validateArcade.gameObject().setActive(false);
    validateChampionship.gameObject().setActive(false);
    b.chooses.btn_BackSelectMode = &back;
    b.chooses.btn_ValidateArcadeTrial = &validateArcade;
    b.chooses.btn_ValidateChampionship = &validateChampionship;

    // Each card's mark: an accent bar along its foot and "Chosen", shown on the chosen mode's card
    // while the selection moves on to its continue button.
    auto marks = std::make_shared<std::vector<pr::Ref<pr::GameObject>>>();
    pr::Ref<pr::Text> descriptionRef(&description);
    pr::Ref<pr::GameObject> arcadeRef(&validateArcade.gameObject()), championshipRef(&validateChampionship.gameObject());
    pr::Ref<MainMenuManageChooses> chooses(&b.chooses);
    // Choosing a mode shows its description and its continue button, and selects that button.
    auto choose = [=](const std::string& mode) {
        // The outer call fixes the mode for one card and the inner function runs at the click.
        // `marks` is still empty when the handlers are made; sharing the vector lets them see the
        // marks added further down, where a copy would stay empty.
        return [=] {
            if (!chooses) return;
            chooses->Choose_GameMode(mode);
            const bool championship = mode == keys::Championship;
            if (championship)
                chooses->ZNK_PressButtonChampionship();
            else
                chooses->ZNK_PressButtonArcadeTrial();
            if (descriptionRef) descriptionRef->text = describe(mode);
            // This order must match the loop that creates the marks. For Time Trial, the
            // comparison is true at index 1 only, so the middle card is marked and the other two
            // are cleared.
            const std::string_view order[] = {keys::Arcade, keys::TimeTrial, keys::Championship};
            for (size_t i = 0; i < marks->size(); ++i)
                if (pr::GameObject* m = (*marks)[i].get()) m->setActive(mode == order[i]);
            if (arcadeRef) arcadeRef->setActive(!championship);
            if (championshipRef) championshipRef->setActive(championship);
            // Picked after the buttons are switched, so the selection lands on the one that is now
            // active.
            pr::GameObject* target = championship ? championshipRef.get() : arcadeRef.get();
            if (pr::EventSystem* es = pr::eventSystemOf(chooses->runtime()); es && target)
                es->setSelectedGameObject(target);
        };
    };
    // Cards 360 wide at x = -390, 0 and 390 leave gaps of 30 and reach from -570 to 570, within
    // the ±600 that stays on screen.
    const Vec2 card(360.0f, 170.0f);
    auto& arcade = button(s, p, "btn_Arcade", "Arcade", Vec2(-390.0f, 60.0f), card, choose(std::string(keys::Arcade)));
    auto& trial = button(s, p, "btn_TimeTrial", "Time Trial", Vec2(0.0f, 60.0f), card, choose(std::string(keys::TimeTrial)));
    auto& championship =
        button(s, p, "btn_Championship", "Championship", Vec2(390.0f, 60.0f), card, choose(std::string(keys::Championship)));
    b.trackSelection.button_Trial = &trial.gameObject();
    for (pr::Button* c : {&arcade, &trial, &championship}) {
        pr::GameObject& mark = s.createObject(c->gameObject().name() + "_Chosen", &c->gameObject().transform());
        mark.addComponent<pr::RectTransform>().stretch();
        // Half the card's height is 85, so the bar's centre is at -79 and it covers -85 to -73,
        // flush with the foot. The "Chosen" label spans -65 to -37, 8 units above it.
        panel(s, mark, "Bar", Vec2(0.0f, -card.y * 0.5f + 6.0f), Vec2(card.x, 12.0f), colours::accent);
        label(s, mark, "txt_Chosen", "Chosen", Vec2(0.0f, -card.y * 0.5f + 34.0f), Vec2(card.x, 28.0f), 20.0f,
              colours::accent);
        mark.setActive(false);
        marks->emplace_back(&mark);
    }

    // Each visit starts from a clean choice; Time Trial is a one-player mode.
    pr::Ref<pr::GameObject> trialRef(&trial.gameObject());
    pr::Ref<pr::GameObject> pageRef(&p);
    p.getComponent<MenuPage>()->onShow = [=] {
        if (!pageRef) return;
        // Any player count other than 2 is treated as a one-player game.
        const bool solo = pr::prefsOf(pageRef->runtime()).getInt(keys::HowManyPlayers) != 2;
        if (trialRef) trialRef->setActive(solo);
        // Only the display is cleared. `chooses` is not called, so a mode picked on an earlier
        // visit is not changed here.
        if (arcadeRef) arcadeRef->setActive(false);
        if (championshipRef) championshipRef->setActive(false);
        if (descriptionRef) descriptionRef->text = "Pick how you want to race.";
        for (const pr::Ref<pr::GameObject>& m : *marks)
            if (m) m->setActive(false);
    };
    // Arcade is offered for every player count, whereas the Time Trial card can be hidden and
    // would make a poor first selection.
    p.getComponent<MenuPage>()->firstSelected = &arcade.gameObject();
    return p;
}

}  // namespace content::menu
