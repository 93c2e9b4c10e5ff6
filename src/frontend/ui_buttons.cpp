/*
 * Drives the track page: browsing tracks, showing whether the current one is locked, stepping the
 * difficulty and loading the chosen scene. The track table in MainMenu holds the shared position,
 * CurrentScene, which browse moves and the load and unlock methods read back clamped. showLock
 * turns the table's answer into the page's look and into b_lock on the "TrackSelection" object;
 * the play press tests b_lock first, then goes either straight to F_LoadTrack or through
 * Unlock_A_Lock, which checks the stored lock again.
 */
#include "frontend/ui_buttons.h"
#include "frontend/leaderboard_display.h"

#include "audio/manage_audio.h"

#include <algorithm>
#include <cmath>

#include "audio/manage_audio.h"
#include "frontend/app_links.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

namespace {

// An index into Menu_Manager's List_GroupCanvas, so reordering the pages means changing it too.
constexpr int kLoadingPage = 10;
constexpr const char* kLockedLine = "Script your code to unlock this Scene";

template <class T>
T* componentOn(pr::Runtime& rt, std::string_view objectName) {
    // Null both when the object is missing and when it lacks the component; callers must check.
    pr::GameObject* o = rt.find(objectName);
    return o ? o->getComponent<T>() : nullptr;
}

}  // namespace

std::string difficultyLabel(int difficulty) {
    switch (difficulty) {
        case 0: return "Easy";
        case 1: return "Medium";
        case 2: return "Expert";
        default: return "";
    }
}

UIButtons* UIButtons::trackSelectionButtons() const {
    return componentOn<UIButtons>(runtime(), "TrackSelection");
}

void UIButtons::onCreate() {
    // The platform's background loads have no priority to lower: a load is cut into frame-sized steps.
    if (!obj_MainMenu) obj_MainMenu = componentOn<MainMenu>(runtime(), "ScrollMenu_Manager");
    if (obj_MainMenu) showLock(obj_MainMenu->CurrentScene);
    if (TextDifficulty) TextDifficulty->text = difficultyLabel(pr::prefsOf(runtime()).getInt(keys::DifficultyChoise));
}

void UIButtons::onStart() {
    MainMenu* table = obj_MainMenu.get();
    if (!table || !table->ButtonLock) return;
    // With no scene names the clamp and the index are skipped, and the key built from the empty
    // name is not looked up below. This method can only clear b_lock, never set it.
    const std::string key = keys::trackLock(table->SceneName.empty() ? "" : table->SceneName[size_t(
                                std::clamp(table->CurrentScene, 0, table->trackCount() - 1))]);
    pr::Prefs& prefs = pr::prefsOf(runtime());
    if (!table->SceneName.empty() && prefs.hasKey(key) && prefs.getString(key) == keys::Unlocked) b_lock = false;
}

void UIButtons::showLock(int c) {
    MainMenu* table = obj_MainMenu.get();
    if (!table) return;
    const bool unlocked = table->isUnlocked(c);
    if (TextLockHow && c >= 0 && size_t(c) < lockHints.size()) TextLockHow->text = lockHints[size_t(c)];
    // Hides a refusal left from an earlier press, which may concern another track.
    if (TextRefusal) TextRefusal->gameObject().setActive(false);
    if (pr::Button* play = PlayButton.get())
        if (pr::Graphic* face = play->graphic()) {
            // A negative red means the colour has not been captured yet. It is taken once, before
            // the first tint; reading it again later could pick up the grey as the normal colour.
            if (playColour_.x < 0.0f) playColour_ = face->color;
            // Greyed, as a disabled control looks; it stays selectable so that a press can say why.
            face->color = unlocked ? playColour_ : pr::Vec4(0.32f, 0.34f, 0.4f, 0.9f);
        }
    // The flag is written on the "TrackSelection" object's component, which may not be this one.
    // Without a ButtonLock the flag is set even for an unlocked track, and the press then loads
    // through Unlock_A_Lock.
    UIButtons* owner = trackSelectionButtons();
    if (table->ButtonLock && unlocked) {
        table->ButtonLock->setActive(false);
        if (owner) owner->b_lock = false;
    } else {
        if (table->ButtonLock) table->ButtonLock->setActive(true);
        if (owner) owner->b_lock = true;
    }
}

void UIButtons::browse(int step) {
    MainMenu* table = obj_MainMenu.get();
    if (!table || table->trackCount() == 0) return;
    const int n = table->trackCount();
    int c = std::clamp(table->CurrentScene, 0, n - 1) + step;
    // Wraps both ways: with 5 tracks, stepping back from 0 gives -1 and so 4, and stepping on from
    // 4 gives 5 % 5 = 0.
    if (c < 0) c = n - 1;
    c %= n;
    table->CurrentScene = c;
    table->ShowTrack(c);
    showLock(c);
    if (TextTableName) TextTableName->text = table->TableName[size_t(c)];
    // Skipped when this background is the very object the table holds as its own. The table's
    // name, sprite and scale lists are indexed by track without a size check, so each needs an
    // entry per track.
    if (pr::Image* bg = imageOf(S_CurrentBackground); bg && S_CurrentBackground != table->S_CurrentBackground) {
        bg->sprite = table->TableBackgroundSpriteList[size_t(c)];
        const pr::Vec2 s = table->TableVector2SpriteList[size_t(c)];
        S_CurrentBackground->transform().setLocalScale(pr::Vec3(s.x, s.y, 1.0f));
    }
    pr::prefsOf(runtime()).setInt(keys::LastTableLoaded, c);
}

void UIButtons::LastScene() { browse(-1); }
void UIButtons::NextScene() { browse(1); }

void UIButtons::chooseDifficulty() {
    pr::Prefs& prefs = pr::prefsOf(runtime());
    int d = 0;
    // With nothing stored, the first press writes 0 instead of stepping to 1. After that the value
    // goes round: a stored 2 gives 3 % 3 = 0.
    if (prefs.hasKey(keys::DifficultyChoise)) d = (prefs.getInt(keys::DifficultyChoise) + 1) % 3;
    // A damaged negative value would stay negative under %, and no table has such a row.
    if (d < 0) d = 0;
    prefs.setInt(keys::DifficultyChoise, d);
    if (TextDifficulty) TextDifficulty->text = difficultyLabel(d);
}

void UIButtons::LoadASceneWhenPlayIsPressed_MainMenu() {
    if (!b_lock) {
        MainMenu* table = obj_MainMenu.get();
        if (!table || table->trackCount() == 0) return;
        const int c = std::clamp(table->CurrentScene, 0, table->trackCount() - 1);
        // One load at a time: a second press while loading changes nothing.
        if (!isRoutineRunning("F_LoadTrack")) startRoutine("F_LoadTrack", F_LoadTrack(table->SceneName[size_t(c)]));
        return;
    }
    Unlock_A_Lock();
}

void UIButtons::Unlock_A_Lock() {
    MainMenu* table = obj_MainMenu.get();
    if (!table || table->trackCount() == 0) return;
    const int c = std::clamp(table->CurrentScene, 0, table->trackCount() - 1);
    if (table->TextTableName) table->TextTableName->text = table->TableName[size_t(c)];
    const std::string key = keys::trackLock(table->SceneName[size_t(c)]);
    pr::Prefs& prefs = pr::prefsOf(runtime());
    // Decides from the store, not from b_lock, so a track whose unlock is already stored loads
    // even if the flag is still set.
    if (!table->ButtonLock || (prefs.hasKey(key) && prefs.getString(key) == keys::Unlocked)) {
        if (!isRoutineRunning("F_LoadTrack")) startRoutine("F_LoadTrack", F_LoadTrack(table->SceneName[size_t(c)]));
    }
    else {
        runtime().log().write(kLockedLine);
        ManageAudio::PlayInterfaceSound(runtime(), InterfaceSound::Refusal);
        // The refusal appears on the "TrackSelection" component's text, with that component's hint
        // for the track; an empty or absent hint leaves just the first sentence.
        if (UIButtons* owner = trackSelectionButtons(); owner && owner->TextRefusal) {
            pr::Text& t = *owner->TextRefusal;
            const std::string how = size_t(c) < owner->lockHints.size() ? owner->lockHints[size_t(c)] : "";
            t.text = "This track is locked." + (how.empty() ? std::string() : " " + how + ".");
            t.gameObject().setActive(true);
        }
    }
}

// The name is taken by value because the routine runs on over later frames, after the caller's
// arguments are gone.
pr::Routine UIButtons::F_LoadTrack(std::string sceneName) {
    if (menuManager) menuManager->GoToOtherPageWithHisNumber(kLoadingPage);
    co_await pr::endOfFrame();
    loading_ = runtime().loadSceneAsync(sceneName);
    if (!loading_) co_return;
    ManageAudio::FadeOutEveryMusic(runtime());
    // Activation is held back so that the loop can show a full bar before the new scene takes
    // over.
    loading_->setAllowSceneActivation(false);
    while (!loading_->isDone()) {
        // Progress is scaled so that 0.9 counts as complete: 0.45 shows as 50% and 0.9 as 100%.
        const float p = std::clamp(loading_->progress() / 0.9f, 0.0f, 1.0f);
        if (LoadingText) LoadingText->text = "Loading " + std::to_string(int(std::lround(p * 100.0f))) + "%";
        if (LoadingBar) LoadingBar->fillAmount = p;
        // An exact comparison, so activation depends on the load reporting precisely 0.9f. It
        // comes after the text and bar are set, which therefore already read 100%.
        if (loading_->progress() == 0.9f) loading_->setAllowSceneActivation(true);
        co_await pr::nextFrame();
    }
}

void UIButtons::F_Reward() {
    MainMenu* table = obj_MainMenu.get();
    if (!table || table->trackCount() == 0) return;
    const int c = std::clamp(table->CurrentScene, 0, table->trackCount() - 1);
    pr::prefsOf(runtime()).setString(keys::trackLock(table->SceneName[size_t(c)]), keys::Unlocked);
    b_lock = false;
    if (table->ButtonLock) table->ButtonLock->setActive(false);
    // The table's own list is updated along with the stored key, before showLock asks the table
    // again and redraws the page.
    if (size_t(c) < table->UnlockOrLock.size()) table->UnlockOrLock[size_t(c)] = true;
    showLock(c);
}

void UIButtons::ShowRewardedAd() { runtime().log().write("Ads not ready rewardedVideo"); }

void UIButtons::ScriptYourCodeToUnlockThisScene() { runtime().log().write(kLockedLine); }

void UIButtons::UIButtonUpdateLeaderboardSystem() {
    if (pr::GameObject* o = runtime().find("LeaderboardSystem"))
        if (auto* display = o->getComponent<LeaderboardDisplay>()) display->UpdateLeaderboard();
}

void UIButtons::F_QuitGame() {
    runtime().log().write("Quit");
    quitApplication(runtime());
}
