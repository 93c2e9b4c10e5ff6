/*
 * Reads the stored preference on every call and compares it as text.
 */
#include "vehicle/game_mode.h"

#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

bool gameModeIsOnline(pr::Runtime& rt) {
    return pr::prefsOf(rt).getString(keys::Which_GameMode) == keys::OnlineMultiPlayer;
}
