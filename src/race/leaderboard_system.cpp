#include "race/leaderboard_system.h"

#include <cmath>
#include <cstdio>

#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

void LeaderboardSystem::InitPlayerScore() {
    const float t = float(pr::prefsOf(runtime()).getInt(keys::CurrentScore)) * 0.001f;
    if (txt_Leaderboard_Score) txt_Leaderboard_Score->text = F_Timer(t);
}

std::string LeaderboardSystem::F_Timer(float t) {
    if (!(t > 0.0f)) t = 0.0f;
    const long m = long(std::floor(t / 60.0f));
    const int s = int(std::floor(std::fmod(t, 60.0f)));
    const int f = int(std::floor(std::fmod(t * 1000.0f, 1000.0f)));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02ld:%02d:%03d", m, s, f);
    return buf;
}
