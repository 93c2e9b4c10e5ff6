// The championship's pages of the menu: page 9 (its any-key page) and page 11 (its selection).
#include "content/menu/championship_page.h"
#include "content/menu/menu_pages.h"

namespace content::menu {

/// The championship's any-key page before its first track.
pr::GameObject& buildChampionshipStartPage(MenuBuild& b) {
    return buildChampionshipStart(b.s, b.canvas);
}

/// The championship selection (its run is reset through MainMenuInit::resetChampionshipRun).
pr::GameObject& buildChampionshipPage(MenuBuild& b) {
    return buildChampionshipSelection(b.s, b.canvas, kModePage, kChampionshipStartPage);
}

}  // namespace content::menu
