#pragma once
// UIButtons: the controls of the track page — browsing with wrap-around, the lock, the difficulty, play
// with the loading read-out, the reward unlock, the leaderboard refresh and quitting. Several controls may
// carry one; the lock flag that counts is the one on the scene object "TrackSelection".

#include <memory>
#include <string>
#include <vector>

#include "frontend/main_menu.h"
#include "frontend/menu_manager.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// "Easy", "Medium" or "Expert" for 0, 1, 2; "" for any other value.
std::string difficultyLabel(int difficulty);

/// The track page's operations (see the file comment).
class UIButtons : public pr::Component {
  public:
    pr::Ref<MainMenu> obj_MainMenu;             ///< found on "ScrollMenu_Manager" on creation
    bool b_lock = true;                         ///< the shown track is locked
    pr::Ref<pr::GameObject> S_CurrentBackground;
    pr::Ref<pr::Text> TextTableName;
    pr::Ref<pr::Text> TextDifficulty;
    pr::Ref<Menu_Manager> menuManager;          ///< shows the loading page (10) while a track loads
    pr::Ref<pr::Text> LoadingText;              ///< "Loading N%"
    pr::Ref<pr::Image> LoadingBar;              ///< optional: its fill amount follows the read-out
    bool RewardsAds = false;                    ///< carried; not read
    pr::Ref<pr::GameObject> Loading_Screen;     ///< carried; not read
    /// How each locked track opens (by track index), shown in TextLockHow while that track is shown.
    std::vector<std::string> lockHints;
    pr::Ref<pr::Text> TextLockHow;
    /// The play button: it looks disabled while the shown track is locked (a press still says why).
    pr::Ref<pr::Button> PlayButton;
    /// Says why play was refused (a locked track); hidden again when another track shows.
    pr::Ref<pr::Text> TextRefusal;

    void onCreate() override;
    void onStart() override;

    /// Browse to the previous track (wrapping to the last).
    void LastScene();
    /// Browse to the next track (wrapping to the first).
    void NextScene();
    /// Easy → Medium → Expert → Easy ("DifficultyChoise"; 0 on a fresh store).
    void chooseDifficulty();
    /// Play: loads the shown track when it is unlocked.
    void LoadASceneWhenPlayIsPressed_MainMenu();
    /// Play on a track that may be locked: starts it only when it is unlocked after all.
    void Unlock_A_Lock();
    /// The reward unlock: the shown track is unlocked for good.
    void F_Reward();
    /// The watch-video control: no advert is requested yet.
    void ShowRewardedAd();
    /// The control a scene author has not scripted yet.
    void ScriptYourCodeToUnlockThisScene();
    /// Rebuilds the main menu's leaderboard display for the shown track.
    void UIButtonUpdateLeaderboardSystem();
    /// Closes the application.
    void F_QuitGame();

    /// The loading sequence of the shown track (page 10, then the read-out until the scene replaces this).
    pr::Routine F_LoadTrack(std::string sceneName);
    /// The background load in progress, or null.
    const std::shared_ptr<pr::AsyncLoad>& loading() const { return loading_; }

    /// Shows track c's lock state: the lock, its hint, the play button's look.
    void showLock(int c);

  private:
    void browse(int step);
    UIButtons* trackSelectionButtons() const;
    std::shared_ptr<pr::AsyncLoad> loading_;
    pr::Vec4 playColour_{-1.0f};  // the play button's own colour, kept while it looks disabled
};
