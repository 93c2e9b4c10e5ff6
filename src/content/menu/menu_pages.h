#pragma once
// Inside the main menu's builder: the page numbers, what every page builder is given, and the builders.
// Each page lives in its own file (hub_page.cpp, mode_page.cpp, track_page.cpp, car_page.cpp,
// loading_page.cpp, settings_pages.cpp, controls_page.cpp, more_pages.cpp); menu_scene.cpp puts them together. Adding a
// page: docs/frontend.md.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/track.h"
#include "frontend/main_menu.h"
#include "frontend/main_menu_init.h"
#include "frontend/main_menu_manage_chooses.h"
#include "frontend/menu_manager.h"
#include "frontend/menu_page.h"
#include "frontend/obj_ref_main_menu.h"
#include "frontend/track_selection.h"
#include "frontend/ui_buttons.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace content::menu {

/// The main menu's page numbers: the index of each page in the page manager's list.
enum MenuPageNumber : int {
    kHubPage = 0,           ///< first arrival, after online play
    kModePage = 1,          ///< Arcade, Time Trial, Championship
    kTrackPage = 2,         ///< the track page; after an Arcade or Time Trial race
    kCarPage = 3,           ///< car selection and purchase
    kControlsPage = 4,      ///< control remapping (controls_page.cpp)
    kSettingsPage = 5,      ///< the settings hub: sound, graphics
    kSoundPage = 6,         ///< sound settings: the master volume and mute
    kGraphicsPage = 7,      ///< graphics settings: resolution and quality
    kLeaderboardsPage = 8,  ///< the best times of the shown track
    kChampionshipStartPage = 9,  ///< championship: any key starts the first track
    kLoadingPage = 10,      ///< shown while a scene loads
    kChampionshipPage = 11, ///< championship selection; after a Championship race
    kMenuPageCount = 12
};

/// What a page builder gets: the scene, the canvas to build under, and the menu's components (created
/// when the scene goes live; their fields may be set now).
struct MenuBuild {
    pr::Scene& s;
    pr::GameObject& canvas;
    const std::vector<TrackDef>& tracks;
    Menu_Manager& pages;
    MainMenuManageChooses& chooses;
    MainMenuInit& init;
    MainMenu& table;           ///< on "ScrollMenu_Manager"
    UIButtons& trackButtons;   ///< on "TrackSelection"
    TrackSelection& trackSelection;
    objRef_MainMenu& objectsReference;

    /// Where the best-times page goes back to (the page that opened it).
    std::shared_ptr<int> leaderboardBackPage = std::make_shared<int>(kHubPage);

    /// A click handler that shows page `number`.
    std::function<void()> goTo(int number) const;
    /// A click handler that opens the best-times page, whose back then leads to page `backTo`.
    std::function<void()> openLeaderboards(int backTo) const;
    /// A click handler that runs `f` on a component once the scene is live (a weak link to it).
    template <class T>
    std::function<void()> on(T& component, std::function<void(T&)> f) const {
        pr::Ref<T> ref(&component);
        return [ref, f] {
            if (ref) f(*ref);
        };
    }
};

/// A page builder: builds its page under b.canvas and returns it (an object made with menu::page()).
using PageBuilder = std::function<pr::GameObject&(MenuBuild& b)>;

pr::GameObject& buildHubPage(MenuBuild& b);
pr::GameObject& buildModePage(MenuBuild& b);
pr::GameObject& buildTrackPage(MenuBuild& b);
pr::GameObject& buildCarPage(MenuBuild& b);
/// A click handler that opens the car page and sets it up afresh (CarSelection::initCarSelection).
std::function<void()> openCarPage(MenuBuild& b);
pr::GameObject& buildControlsPage(MenuBuild& b);
pr::GameObject& buildSettingsPage(MenuBuild& b);
pr::GameObject& buildSoundPage(MenuBuild& b);
pr::GameObject& buildGraphicsPage(MenuBuild& b);
pr::GameObject& buildLeaderboardsPage(MenuBuild& b);
pr::GameObject& buildChampionshipStartPage(MenuBuild& b);
pr::GameObject& buildLoadingPage(MenuBuild& b);
pr::GameObject& buildChampionshipPage(MenuBuild& b);
/// The rate-the-game window over the pages (hidden; the page manager shows it).
pr::GameObject& buildRateWindow(MenuBuild& b);

}  // namespace content::menu
