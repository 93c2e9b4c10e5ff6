#pragma once
// MenuTransition: the page shown before a championship track loads. It waits half a second, then the
// first key or button held starts the load: the first track from the main menu's selection screen, or
// from a race scene's championship board the next track or a restart.

#include "platform/core/core.h"
#include "platform/ui/ui.h"

class ChampionshipBoard;
class Menu_Manager;
class v2_Championship;

/// The any-key page before a championship track loads (see the header comment).
class MenuTransition : public pr::Component {
  public:
    pr::Ref<v2_Championship> objChampionship;  ///< the selection screen (main menu)
    pr::Ref<ChampionshipBoard> board;          ///< race scenes: when empty, the one on "Result_Championship"
    pr::Ref<Menu_Manager> canvasMainMenu;      ///< the page manager
    pr::Ref<pr::CanvasGroup> canvasGroup;      ///< the page shown while the track loads
    bool b_isMainMenu = true;
    int whichButtonIsPressed = 0;  ///< race scenes: 0 next track, 1 restart
    bool b_WaitBeforeAllowsKey = false;
    bool b_Once = false;
    bool b_isLoadingTrack = false;

    /// Chooses what the transition does in a race scene (0 next track, 1 restart).
    void ZNK_Change_whichButtonIsPressed(int value) { whichButtonIsPressed = value; }

    /// Each time the page opens, the key guard starts again.
    void onEnable() override;
    void onFrame() override;

  private:
    pr::Routine allowKeysAfterAWhile();
    void startLoading();
};
