#pragma once
// The main menu's championship pages: the selection screen (page 11, v2_Championship) and the any-key
// page before the first track (page 9, MenuTransition), in the menu's look.

#include "platform/core/core.h"
#include "platform/ui/ui.h"

class Menu_Manager;
class MenuTransition;
class v2_Championship;

namespace content::menu {

/// The two pages once built.
struct ChampionshipPages {
    pr::GameObject* selection = nullptr;   ///< "Page_Championship"
    pr::GameObject* transition = nullptr;  ///< "Page_ChampionshipStart"
    v2_Championship* screen = nullptr;
    MenuTransition* nextRace = nullptr;
};

/// Builds the selection page under `canvas`; "back" leads to page `backPage`, "Start" to page
/// `transitionPage`.
pr::GameObject& buildChampionshipSelection(pr::Scene& s, pr::GameObject& canvas, int backPage, int transitionPage);
/// Builds the any-key page under `canvas`.
pr::GameObject& buildChampionshipStart(pr::Scene& s, pr::GameObject& canvas);
/// Links the any-key page to the selection screen and to the loading page of `pages`.
ChampionshipPages linkChampionshipPages(Menu_Manager& pages, int selectionPage, int transitionPage, int loadingPage);

}  // namespace content::menu
