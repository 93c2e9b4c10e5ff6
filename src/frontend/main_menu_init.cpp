/*
 * Chooses the menu's first page once the creation frame has ended. The stored WeAreOnTrack flag
 * and game mode give a page number and a control to select, Menu_Manager switches to that page,
 * and the flag is then cleared. The mode also decides which objects show on the page.
 */
#include "frontend/main_menu_init.h"

#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

namespace {

constexpr int kHubPage = 0, kTrackPage = 2, kChampionshipPage = 11;

}  // namespace

void MainMenuInit::onCreate() { startRoutine("F_Init", F_Init()); }

pr::Routine MainMenuInit::F_Init() {
    // Menu_Manager hides the page its CurrentPage names, so the wait gives its onStart time to
    // find the page that is active.
    co_await pr::endOfFrame();
    if (resetChampionshipRun) resetChampionshipRun();
    pr::Prefs& prefs = pr::prefsOf(runtime());
    const std::string mode = prefs.getString(keys::Which_GameMode);
    int page = kHubPage;
    pr::GameObject* select = Case02_FirstSelectedObject.get();
    if (prefs.getInt(keys::WeAreOnTrack) != 1) {
        runtime().log().write("Start On hub Menu");
    } else if (mode == keys::OnlineMultiPlayer) {
    } else if (mode == keys::Championship) {
        page = kChampionshipPage;
        select = nullptr;
    } else {
        page = kTrackPage;
        select = Case01_FirstSelectedObject.get();
    }
    if (openOnPage >= 0) {
        page = openOnPage;
        select = nullptr;  // the page selects its own first control
    }
    if (menuManager) {
        menuManager->GoToOtherPageWithHisNumber(page);
        // Switching by number makes no ad request, so the banner is set here, without an
        // interstitial. CurrentPage is read after the switch, so a refused number leaves the
        // banner matching the page still shown.
        if (const pr::CanvasGroup* shown = menuManager->page(menuManager->CurrentPage))
            menuManager->BannerStep(*shown);
    }
    if (eventSystem && select) eventSystem->setSelectedGameObject(select);
    // Cleared once used, so the next menu opening goes to the hub unless the flag is set to 1
    // again.
    prefs.setInt(keys::WeAreOnTrack, 0);
    ShowModeObjects();
}

void MainMenuInit::ShowModeObjects() {
    const bool trial = pr::prefsOf(runtime()).getString(keys::Which_GameMode) == keys::TimeTrial;
    for (const auto* o : {&leaderboard, &leaderboardShadow})
        if (*o) (*o)->setActive(trial);
    for (const auto* o : {&difficulty_01, &difficulty_02, &difficulty_03, &difficulty_04})
        if (*o) (*o)->setActive(!trial);
}
