#pragma once
// The championship's content: the definitions from data/championships.json, the championship manager
// object every race scene (and the menu) holds, and the main menu's championship pages: the selection
// screen (v2_Championship) and the any-key page before the first track (MenuTransition).

#include <functional>
#include <memory>
#include <string>

#include "championship/championship_inventory.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

class Menu_Manager;
class MenuTransition;
class v2_Championship;

namespace content {

/// The runtime's championship definitions (read on first use from the data folder; a file that cannot be
/// read is reported and gives no championships).
std::shared_ptr<const championshipInventory> championshipsOf(pr::Runtime& rt);

/// Adds "championshipManager" with the definitions. The first one of a runtime is kept across scene
/// loads; a later one removes itself.
void addChampionshipManager(pr::Scene& scene);

/// The main menu's championship pages.
struct ChampionshipMenuPages {
    pr::CanvasGroup* selection = nullptr;   ///< the selection screen (the menu's championship page)
    pr::CanvasGroup* transition = nullptr;  ///< the any-key page before the first track
    v2_Championship* screen = nullptr;
    MenuTransition* nextRace = nullptr;
    pr::GameObject* firstSelected = nullptr;  ///< the first slot
};

/// Builds the two pages with `makePage` (an empty hidden page by name). `onBack` runs for the page's back
/// button. Link them to the menu's page manager with linkChampionshipMenuPages once it exists.
ChampionshipMenuPages buildChampionshipMenuPages(pr::Scene& scene,
                                                 const std::function<pr::CanvasGroup&(const std::string&)>& makePage,
                                                 std::function<void()> onBack);

/// Links the pages to the menu's page manager; `loading` is the page shown while the track loads.
void linkChampionshipMenuPages(const ChampionshipMenuPages& pages, Menu_Manager& menu, pr::CanvasGroup* loading);

}  // namespace content
