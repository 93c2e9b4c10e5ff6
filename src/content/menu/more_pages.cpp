// The places of pages other parts of the game fill: page 9 (free) and page 11 championships. Each is
// a PLACEHOLDER page with its title, a note and the way back.
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"

namespace content::menu {

using pr::Vec2;

namespace {

pr::GameObject& placeholderPage(MenuBuild& b, const std::string& name, const std::string& title,
                                const std::string& what, int backPage) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, name, title);
    auto& back = backButton(s, p);
    p.getComponent<MenuPage>()->backPage = backPage;
    p.getComponent<MenuPage>()->firstSelected = &back.gameObject();
    if (!what.empty()) placeholderNote(s, p, what, Vec2(0.0f, 40.0f));
    return p;
}

}  // namespace

/// Free: the next page added takes this number.
pr::GameObject& buildReservedPage(MenuBuild& b) { return placeholderPage(b, "Page_Reserved", "", "", kHubPage); }

/// PLACEHOLDER page: the championship selection builds into it (and resets its run through
/// MainMenuInit::resetChampionshipRun).
pr::GameObject& buildChampionshipPage(MenuBuild& b) {
    return placeholderPage(b, "Page_Championship", "Championship", "Championship selection", kModePage);
}

}  // namespace content::menu
