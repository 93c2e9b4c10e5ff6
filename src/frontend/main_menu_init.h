#pragma once
// MainMenuInit: the main menu's entry. It resets the championship run and opens the page that fits where
// the player comes from: the hub on first arrival and after online play, the track page after an Arcade or
// Time Trial race, the championship page after a Championship race.

#include <functional>

#include "frontend/menu_manager.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The main menu's entry sequence (see the file comment).
class MainMenuInit : public pr::Component {
  public:
    pr::Ref<Menu_Manager> menuManager;
    pr::Ref<pr::EventSystem> eventSystem;
    pr::Ref<pr::GameObject> Case01_FirstSelectedObject;  ///< selected on the track page after a race
    pr::Ref<pr::GameObject> Case02_FirstSelectedObject;  ///< selected on the hub
    pr::Ref<pr::GameObject> Case03_FirstSelectedObject;  ///< carried; not used
    pr::Ref<pr::GameObject> leaderboard, leaderboardShadow;  ///< shown in Time Trial
    pr::Ref<pr::GameObject> difficulty_01, difficulty_02, difficulty_03, difficulty_04;  ///< shown otherwise
    /// Resets the championship manager's run (current track 0, no points). PLACEHOLDER until the
    /// championship manager exists: it sets this when it is created; unset, there is no run to reset.
    std::function<void()> resetChampionshipRun;
    /// A tester's switch: when 0 or more, the entry opens this page instead of choosing one.
    int openOnPage = -1;

    void onCreate() override;
    /// The entry sequence: waits for the end of the frame, then resets and chooses the page.
    pr::Routine F_Init();
    /// Shows the leaderboard or the difficulty objects for the stored mode.
    void ShowModeObjects();
};
