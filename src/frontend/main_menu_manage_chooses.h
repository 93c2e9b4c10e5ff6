#pragma once
// MainMenuManageChooses: the two choices that start every offline race (one or two players; the game
// mode), the online button, and the mode page's navigation between its back and confirm buttons.

#include <optional>
#include <string>

#include "frontend/znk_change_button_navigation.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The hub's and the mode page's choices (see the file comment).
class MainMenuManageChooses : public pr::Component {
  public:
    std::string b_ModeSoloMulti = "Solo";  ///< last player-count choice
    std::string b_GameMode = "Arcade";     ///< last game-mode choice
    std::optional<ZNK_ChangeButtonNavigation> changeBtnNavigation;  ///< created before the first frame
    pr::Ref<pr::Button> btn_BackSelectMode, btn_ValidateChampionship, btn_ValidateArcadeTrial;

    void onStart() override;

    /// "Solo" stores 1 player, "Multi" 2; any other text stores nothing.
    void Choose_Solo_Or_Multi(const std::string& newMode);
    /// Stores "Arcade", "TimeTrial" or "Championship" and sets the car page's second and third displays.
    void Choose_GameMode(const std::string& newMode);
    /// Stores the online mode and loads the lobby through the loading page.
    void ZNK_PressButtonOnlineMultiplayer();
    /// Down from the back button leads to the championship confirm button.
    void ZNK_PressButtonChampionship();
    void ZNK_PressButtonBackFromChampionship();
    /// Down from the back button leads to the Arcade / Time Trial confirm button.
    void ZNK_PressButtonArcadeTrial();
    void ZNK_PressButtonBackFromArcadeTrial();

    /// The lobby's loading sequence: page 10, two ends of frame, then the background load.
    pr::Routine F_LoadLobby();

  private:
    void downFromBackTo(pr::Button* target);
};
