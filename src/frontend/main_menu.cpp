/*
 * Keeps the track table's stored state and draws the track on show. On creation it checks the
 * table, settles the current track number, fills empty boards on a first start, writes the
 * designer unlocks and then calls ShowTrack. Lock state lives in the prefs rather than in the
 * component, so ShowTrack reads back what the creation step has just stored.
 */
#include "frontend/main_menu.h"

#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

std::string defaultLeaderboardText(const _LeadName& lead) {
    std::string text;
    // Stopping at the shorter list keeps a board with unequal names and scores from being read
    // past its end.
    const size_t rows = std::min(lead.Names.size(), lead.Score.size());
    for (size_t j = 0; j < rows; ++j) {
        const std::string score = std::to_string(lead.Score[j]);
        text += lead.Names[j] + "," + score + ",," + score + ",";
    }
    return text;
}

pr::Image* imageOf(const pr::Ref<pr::GameObject>& object) {
    return object ? object->getComponent<pr::Image>() : nullptr;
}

// Lengths are compared first because the loop below uses one index for both LeadName and
// SceneName.
std::string MainMenu::tableProblem() const {
    const size_t n = SceneName.size();
    if (TableName.size() != n || UnlockOrLock.size() != n || TableSpriteList.size() != n ||
        TableBackgroundSpriteList.size() != n || TableVector2SpriteList.size() != n || LeadName.size() != n)
        return "the track table's lists differ in length";
    for (size_t i = 0; i < n; ++i)
        if (LeadName[i].Names.size() != LeadName[i].Score.size())
            return "the default leaderboard of " + SceneName[i] + " has not one score per name";
    return "";
}

bool MainMenu::isUnlocked(int i) const {
    if (i < 0 || i >= trackCount()) return false;
    return pr::prefsOf(runtime()).getString(keys::trackLock(SceneName[size_t(i)])) == keys::Unlocked;
}

void MainMenu::onCreate() {
    pr::Prefs& prefs = pr::prefsOf(runtime());
    // A problem is only logged and creation carries on, so the loops below and ShowTrack check
    // each list's own length.
    if (const std::string problem = tableProblem(); !problem.empty())
        runtime().log().write("ZNK Creator : " + problem);
    int current = 0;
    if (prefs.hasKey(keys::LastTableLoaded)) {
        current = prefs.getInt(keys::LastTableLoaded);
        // A track file may have been removed since the number was stored.
        if (current < 0 || current >= trackCount()) current = 0;
    } else {
        prefs.setInt(keys::LastTableLoaded, 0);
        runtime().log().write("Start for the first Time");
        // A board that already holds runs (a store that raced from the command line first, or one
        // restored from elsewhere) is kept: the defaults only fill boards that are absent or empty.
        for (size_t i = 0; i < LeadName.size() && i < SceneName.size(); ++i) {
            const std::string key = keys::trackLead(SceneName[i]);
            if (prefs.getString(key).empty()) prefs.setString(key, defaultLeaderboardText(LeadName[i]));
        }
    }
    CurrentScene = current;
    // Must come before ShowTrack, which reads the lock from the prefs. A false entry writes
    // nothing, so a track unlocked earlier stays unlocked.
    for (size_t i = 0; i < UnlockOrLock.size() && i < SceneName.size(); ++i)
        if (UnlockOrLock[i]) prefs.setString(keys::trackLock(SceneName[i]), keys::Unlocked);
    ShowTrack(CurrentScene);
}

void MainMenu::ShowTrack(int c) {
    const int n = trackCount();
    // With no tracks this return also prevents the remainder by zero in the thumbnail steps below.
    if (n == 0 || c < 0 || c >= n) return;
    const size_t i = size_t(c);
    if (ButtonLock) ButtonLock->setActive(!isUnlocked(c));
    if (TextTableName && i < TableName.size()) TextTableName->text = TableName[i];
    if (pr::Image* bg = imageOf(S_CurrentBackground); bg && i < TableBackgroundSpriteList.size()) {
        bg->sprite = TableBackgroundSpriteList[i];
        const pr::Vec2 scale = i < TableVector2SpriteList.size() ? TableVector2SpriteList[i] : pr::Vec2(1.0f);
        S_CurrentBackground->transform().setLocalScale(pr::Vec3(scale.x, scale.y, 1.0f));
    }
    auto thumb = [&](const pr::Ref<pr::GameObject>& slot, int k) {
        if (pr::Image* img = imageOf(slot); img && size_t(k) < TableSpriteList.size())
            img->sprite = TableSpriteList[size_t(k)];
    };
    // Neighbours wrap round the table: with 5 tracks and c = 0 the previous one is (0 - 1 + 5) % 5
    // = 4, and with c = 4 the next one is 5 % 5 = 0. Adding n keeps the left side from going
    // negative.
    thumb(S_LastScene, (c - 1 + n) % n);
    thumb(S_CurrentScene, c);
    thumb(S_NextScene, (c + 1) % n);
}
