/*
 * Any wipe of the preferences comes before the routine starts, so it cannot erase the WeAreOnTrack
 * value written after the wait.
 */
#include "race/init_page.h"

#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

void InitPage::onCreate() {
    if (ForcePlayerPrefsInitialization) pr::prefsOf(runtime()).deleteAll();
    startRoutine("F_WaitBeforeLaunchingGame", F_WaitBeforeLaunchingGame());
}

pr::Routine InitPage::F_WaitBeforeLaunchingGame() {
    co_await pr::waitSeconds(WaitDuration);
    pr::prefsOf(runtime()).setInt(keys::WeAreOnTrack, 0);
    runtime().loadScene(1);
}
