/*
 * Holds a championship track's load back until a key is pressed, then starts it once. onEnable
 * resets the flags, the first frame after it starts the timed routine, and onFrame ignores input
 * until that routine raises b_WaitBeforeAllowsKey.
 */
#include "championship/menu_transition.h"

#include "championship/championship_m.h"
#include "championship/v2_championship.h"
#include "frontend/menu_manager.h"
#include "platform/input/input.h"

void MenuTransition::onEnable() {
    b_WaitBeforeAllowsKey = false;
    b_Once = false;
    b_isLoadingTrack = false;
}

void MenuTransition::onFrame() {
    if (!b_WaitBeforeAllowsKey) {
        // The wait spans many frames; b_Once keeps each of them from starting another routine.
        if (!b_Once) {
            b_Once = true;
            startRoutine("allowKeysAfterAWhile", allowKeysAfterAWhile());
        }
        return;
    }
    // A key tapped and let go between two frames counts as held in that frame.
    const pr::Input& input = pr::inputOf(runtime());
    if (!b_isLoadingTrack && (input.anyKey() || input.anyKeyDown())) startLoading();
}

pr::Routine MenuTransition::allowKeysAfterAWhile() {
    co_await pr::waitSeconds(0.5);
    b_WaitBeforeAllowsKey = true;
}

void MenuTransition::startLoading() {
    // Set first, so a key still held in later frames cannot start a second load before the next
    // onEnable.
    b_isLoadingTrack = true;
    if (canvasMainMenu && canvasGroup) canvasMainMenu->GoToOtherPage(canvasGroup.get());
    if (b_isMainMenu) {
        if (objChampionship) objChampionship->ZNK_LoadFirstChampionshipTrack();
        return;
    }
    if (!board)
        if (pr::GameObject* o = runtime().find("Result_Championship")) board = o->getComponent<ChampionshipBoard>();
    if (!board) return;
    if (whichButtonIsPressed == 0)
        board->ZNK_LoadNextChampionshipTrack();
    else
        board->ZNK_RestartChampionship();
}
