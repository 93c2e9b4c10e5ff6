#pragma once
// The results pages of a race scene: the Arcade results board (page 6), the Championship results board
// on "Result_Championship" (page 12), the championship's any-key page before the next track (13) and the
// page shown while it loads (14). Each board is a TimeResult over a list of rows in a scroll view.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content/driver_names.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

class MenuTransition;

namespace content {

/// What the race scene links to the results pages.
struct ResultsPages {
    pr::CanvasGroup *arcade = nullptr, *championship = nullptr, *transition = nullptr, *loading = nullptr;
    pr::GameObject* restart = nullptr;    ///< page 6: selected when it opens
    pr::GameObject* nextPage = nullptr;   ///< page 12: the standings button, selected when it opens
    MenuTransition* nextRace = nullptr;  ///< on page 13; the caller sets its page manager
};

/// Builds the four pages under the race canvas; `makePage` creates an empty hidden page by name. The
/// buttons find the scene's page manager ("Canvas_MainMenu") when they are clicked.
ResultsPages buildResultsPages(pr::Scene& scene, pr::GameObject& canvas,
                               const std::function<pr::CanvasGroup&(const std::string&)>& makePage);

/// The race scene's loading page: shown while the next track, the same track again or the menu loads.
inline constexpr int kRaceLoadingPage = 14;

/// Back to the menu from a race, through the scene's LoadAScene ("ZNK_LoadMenuScene"), which shows the
/// loading page first and fades the music out.
void backToMenuFromRace(pr::Runtime& rt);

/// The computer drivers' names, from data/driver_names.json (read once per runtime; a bad file is
/// reported and a built-in list is used).
const std::vector<std::string>& cpuDriverNames(pr::Runtime& rt);

}  // namespace content
