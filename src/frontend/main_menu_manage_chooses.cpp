/*
 * Stores the player count and game mode, and adapts the car page's displays and the mode page's
 * navigation to them. The player count is also kept in a member that the mode choice reads, so it
 * has to be chosen first: changing it later does not update the displays.
 */
#include "frontend/main_menu_manage_chooses.h"

#include "frontend/load_a_scene.h"
#include "frontend/menu_manager.h"
#include "frontend/obj_ref_main_menu.h"
#include "frontend/track_selection.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

namespace {

constexpr int kLoadingPage = 10;
constexpr const char* kLobbyScene = "ZNK_Lobby";

// Null when either the object or the component is missing, so callers need a single test.
template <class T>
T* componentOn(pr::Runtime& rt, std::string_view objectName) {
    pr::GameObject* o = rt.find(objectName);
    return o ? o->getComponent<T>() : nullptr;
}

}  // namespace

void MainMenuManageChooses::onStart() {
    if (!changeBtnNavigation) changeBtnNavigation.emplace();
}

void MainMenuManageChooses::Choose_Solo_Or_Multi(const std::string& newMode) {
    b_ModeSoloMulti = newMode;
    if (newMode == "Solo")
        pr::prefsOf(runtime()).setInt(keys::HowManyPlayers, 1);
    else if (newMode == "Multi")
        pr::prefsOf(runtime()).setInt(keys::HowManyPlayers, 2);
}

void MainMenuManageChooses::Choose_GameMode(const std::string& newMode) {
    b_GameMode = newMode;
    // Any other text is remembered in b_GameMode but leaves the stored mode unchanged.
    if (newMode == keys::Arcade || newMode == keys::TimeTrial || newMode == keys::Championship)
        pr::prefsOf(runtime()).setString(keys::Which_GameMode, newMode);
    TrackSelection* ts = componentOn<TrackSelection>(runtime(), "TrackSelection");
    objRef_MainMenu* ref = componentOn<objRef_MainMenu>(runtime(), "ObjectsReference");
    // The mode is already stored here, so a scene without the car page still keeps the choice.
    if (!ts) return;
    auto show = [](const pr::Ref<pr::GameObject>& o, bool on) {
        if (o) o->setActive(on);
    };
    if (newMode == keys::TimeTrial) {
        show(ts->J2, false);
    } else if (newMode == keys::Arcade || newMode == keys::Championship) {
        // A missing reference object counts as four cars or fewer.
        const bool more = ref && ref->showMoreThan4Cars;
        // Each case sets one display and leaves the other as it was. Arcade with more than four
        // cars and "Multi" hides J3 and does not touch J2.
        if (!more)
            show(ts->J2, true);
        else if (b_ModeSoloMulti == "Solo")
            show(ts->J2, false);
        else if (b_ModeSoloMulti == "Multi")
            show(ts->J3, false);
    }
}

void MainMenuManageChooses::ZNK_PressButtonOnlineMultiplayer() {
    pr::prefsOf(runtime()).setString(keys::Which_GameMode, keys::OnlineMultiPlayer);
    startRoutine("F_LoadLobby", F_LoadLobby());
}

pr::Routine MainMenuManageChooses::F_LoadLobby() {
    if (Menu_Manager* m = componentOn<Menu_Manager>(runtime(), "Canvas_MainMenu"))
        m->GoToOtherPageWithHisNumber(kLoadingPage);
    // The page switch has taken effect by now; the two waits give the loading page time to be
    // drawn before the load begins.
    co_await pr::endOfFrame();
    co_await pr::endOfFrame();
    LoadAScene::LoadInBackground(runtime(), kLobbyScene);
}

void MainMenuManageChooses::downFromBackTo(pr::Button* target) {
    // Repeats the check in onStart, so a press that arrives before it still finds the helper.
    if (!changeBtnNavigation) changeBtnNavigation.emplace();
    changeBtnNavigation->ZNK_NewButtonNavigation(btn_BackSelectMode.get(), target, "Down");
}

void MainMenuManageChooses::ZNK_PressButtonChampionship() { downFromBackTo(btn_ValidateChampionship.get()); }
void MainMenuManageChooses::ZNK_PressButtonBackFromChampionship() {
    downFromBackTo(btn_ValidateChampionship.get());
}
void MainMenuManageChooses::ZNK_PressButtonArcadeTrial() { downFromBackTo(btn_ValidateArcadeTrial.get()); }
void MainMenuManageChooses::ZNK_PressButtonBackFromArcadeTrial() {
    downFromBackTo(btn_ValidateArcadeTrial.get());
}
