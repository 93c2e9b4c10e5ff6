// Page 2, the track page: the shown track's background, three thumbnails with the browse arrows, its
// name and lock, the difficulty (or, in Time Trial, the best times), the reward unlock and play.
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"

#include "content/championship_content.h"
#include "frontend/menu_page.h"
#include "frontend/ui_buttons.h"

#include <algorithm>

namespace content::menu {

using pr::Vec2;
using pr::Vec4;

namespace {

/// How a locked track opens: the championships open one after the other, each by winning the one
/// before it, and opening one opens its tracks. So a track opens by winning the championship before
/// the first one that holds it; the reward control opens any track at once.
std::string lockHint(const championshipInventory* champs, const std::string& scene) {
    if (champs)
        for (size_t i = 1; i < champs->listOfChampionship.size(); ++i) {
            const auto& names = champs->listOfChampionship[i].scenesName;
            if (std::find(names.begin(), names.end(), scene) != names.end()) return unlockHint(*champs, int(i));
        }
    return "Unlock it below to race it";
}

}  // namespace

pr::GameObject& buildTrackPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    // Named so that the page manager hides the banner advert on it.
    pr::GameObject& p = page(s, b.canvas, "Page_TrackSelection", "");
    MainMenu& table = b.table;
    UIButtons& ui = b.trackButtons;

    pr::Image& background = picture(s, p, "S_CurrentBackground", "", Vec2(0.0f), Vec2(100.0f));
    background.gameObject().getComponent<pr::RectTransform>()->stretch();
    table.S_CurrentBackground = &background.gameObject();
    // The title goes over the background, so it is added after it.
    label(s, p, "Page_TrackSelection_Title", "Choose a track", Vec2(0.0f, 300.0f), Vec2(900.0f, 64.0f), 46.0f);
    auto& back = backButton(s, p);

    auto& last = picture(s, p, "S_LastScene", "", Vec2(-440.0f, 95.0f), Vec2(224.0f, 140.0f));
    last.color = Vec4(0.75f, 0.75f, 0.75f, 1.0f);
    auto& current = picture(s, p, "S_CurrentScene", "", Vec2(0.0f, 95.0f), Vec2(448.0f, 280.0f));
    auto& next = picture(s, p, "S_NextScene", "", Vec2(440.0f, 95.0f), Vec2(224.0f, 140.0f));
    next.color = last.color;
    table.S_LastScene = &last.gameObject();
    table.S_CurrentScene = &current.gameObject();
    table.S_NextScene = &next.gameObject();

    auto& prevBtn = button(s, p, "btn_LastScene", "<", Vec2(-278.0f, 95.0f), Vec2(72.0f, 96.0f),
                           b.on<UIButtons>(ui, [](UIButtons& u) { u.LastScene(); }));
    auto& nextBtn = button(s, p, "btn_NextScene", ">", Vec2(278.0f, 95.0f), Vec2(72.0f, 96.0f),
                           b.on<UIButtons>(ui, [](UIButtons& u) { u.NextScene(); }));
    // The arrows are for pointers and fingers: Left and Right (keys, d-pad, stick) step the track
    // directly, as on the car page, so the page's keys walk its buttons up and down only.
    for (pr::Button* arrow : {&prevBtn, &nextBtn}) {
        pr::Navigation n = arrow->navigation;
        n.mode = pr::NavigationMode::None;
        arrow->navigation = n;
    }
    auto& stepper = p.addComponent<SideStepper>();
    stepper.page = &p;
    pr::Ref<UIButtons> uiRef(&ui);
    stepper.step = [uiRef](int dir) {
        if (!uiRef) return;
        if (dir < 0)
            uiRef->LastScene();
        else
            uiRef->NextScene();
    };

    auto& name = label(s, p, "TextTableName", "", Vec2(0.0f, -85.0f), Vec2(900.0f, 56.0f), 42.0f, colours::accent);
    table.TextTableName = &name;

    // The lock: a veil over the thumbnail and, below, the reward unlock; shown only for a locked track.
    pr::GameObject& lock = s.createObject("ButtonLock", &p.transform());
    lock.addComponent<pr::RectTransform>().stretch();
    panel(s, lock, "Lock_Veil", Vec2(0.0f, 95.0f), Vec2(448.0f, 280.0f), Vec4(0.02f, 0.03f, 0.07f, 0.72f));
    label(s, lock, "txt_Locked", "Locked", Vec2(0.0f, 125.0f), Vec2(440.0f, 60.0f), 48.0f, colours::text);
    ui.TextLockHow = &label(s, lock, "txt_LockedHow", "", Vec2(0.0f, 65.0f), Vec2(440.0f, 36.0f), 22.0f,
                            colours::muted);
    {
        const std::shared_ptr<const championshipInventory> champs = championshipsOf(s.runtime());
        for (const TrackDef& t : b.tracks) ui.lockHints.push_back(lockHint(champs.get(), t.sceneName));
    }
    auto& reward = button(s, lock, "btn_Reward", "Unlock now", Vec2(0.0f, -228.0f), Vec2(300.0f, 70.0f),
           b.on<UIButtons>(ui, [](UIButtons& u) {
               u.ShowRewardedAd();
               u.F_Reward();
           }));
    table.ButtonLock = &lock;

    // Difficulty (Arcade, Championship) or best times (Time Trial): the entry shows the one that fits. The
    // bottom row stays clear of a banner advert at the bottom of the screen.
    auto& diffCaption = label(s, p, "txt_DifficultyCaption", "Computer cars", Vec2(-420.0f, -160.0f),
                              Vec2(300.0f, 30.0f), 22.0f, colours::muted);
    auto& diff = button(s, p, "btn_Difficulty", "", Vec2(-420.0f, -228.0f), Vec2(300.0f, 70.0f),
                        b.on<UIButtons>(ui, [](UIButtons& u) { u.chooseDifficulty(); }));
    ui.TextDifficulty = &buttonText(diff);
    b.init.difficulty_01 = &diffCaption.gameObject();
    b.init.difficulty_02 = &diff.gameObject();

    auto& shadow = panel(s, p, "LeaderboardShadow", Vec2(-420.0f, -193.0f), Vec2(320.0f, 140.0f));
    auto openBoard = b.openLeaderboards(kTrackPage);
    auto& board = button(s, p, "btn_Leaderboard", "Best times", Vec2(-420.0f, -228.0f), Vec2(300.0f, 70.0f),
                         [openBoard] { openBoard(); });
    label(s, shadow.gameObject(), "txt_LeaderboardCaption", "Time Trial", Vec2(0.0f, 45.0f), Vec2(310.0f, 30.0f),
          22.0f, colours::muted);
    b.init.leaderboard = &board.gameObject();
    b.init.leaderboardShadow = &shadow.gameObject();

    auto& play = button(s, p, "btn_Play", "Race!", Vec2(420.0f, -228.0f), Vec2(300.0f, 74.0f),
                        b.on<UIButtons>(ui, [](UIButtons& u) { u.LoadASceneWhenPlayIsPressed_MainMenu(); }),
                        ButtonKind::Strong);

    addShine(s, play);
    ui.PlayButton = &play;
    // Why play was refused, above the button.
    pr::Text& refusal = label(s, p, "txt_PlayRefusal", "", Vec2(300.0f, -160.0f), Vec2(560.0f, 30.0f), 21.0f,
                              colours::placeholder, pr::TextAnchor::MiddleRight);
    refusal.gameObject().setActive(false);
    ui.TextRefusal = &refusal;
    auto& column = p.addComponent<KeysColumn>();
    column.controls = {&back, &diff, &board, &reward, &play};
    auto* mp = p.getComponent<MenuPage>();
    mp->firstSelected = &play.gameObject();
    // Back leads to the car page, whose displays are set for the mode first.
    pr::Ref<TrackSelection> selection(&b.trackSelection);
    auto toCars = b.goTo(kCarPage);
    mp->onBack = [selection, toCars] {
        if (selection) selection->BackFromTrackSelection();
        toCars();
    };
    pr::Ref<MainMenuInit> init(&b.init);
    pr::Ref<MainMenu> tableRef(&table);
    pr::Ref<UIButtons> buttonsRef(&ui);
    mp->onShow = [init, tableRef, buttonsRef] {
        if (init) init->ShowModeObjects();
        if (tableRef) tableRef->ShowTrack(tableRef->CurrentScene);
        if (tableRef && buttonsRef) buttonsRef->showLock(tableRef->CurrentScene);
    };
    b.init.Case01_FirstSelectedObject = &play.gameObject();
    return p;
}

}  // namespace content::menu
