#pragma once
// TimeResult: a results board. One row per car, added in finishing order while the computer cars keep
// racing behind the page; a coin reward for player 1 in a large field, with the offer to double it
// through a rewarded video; the cars' sounds fade while it shows. On the Championship results page
// ("Result_Championship") it goes on to the standings, the next track, a restart or the final result.
//
// Sections of time_result.cpp: first frame; rows; race names; reward; sound fade; standings; unlocking.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "championship/championship_m.h"
#include "frontend/znk_change_button_navigation.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

class LapCounter;
class objStamp;
class UpdateSpriteScale;

/// The results board (see the header comment).
class TimeResult : public ChampionshipBoard {
  public:
    // ---- Links and settings (set by the scene) ----
    pr::Ref<LapCounter> lapCounter;  ///< when empty, the one on "StartLine_lapCounter"
    pr::Ref<pr::RectTransform> objScoreContent;  ///< the parent of the rows (a scroll view's content)
    /// One row. Its children in order: 0 position, 1 name, 2 time, 3 points (championship board).
    std::shared_ptr<const pr::ObjectTemplate> objScore;
    float rowHeight = 40.0f;  ///< rows stand this far apart, from the top of the content
    bool useCarName = false;  ///< computer cars are named after their car, not a driver
    std::string stringForPlayerText = "P";  ///< prefix of the second local player's name
    std::vector<std::string> CPUNames;      ///< driver names for computer cars (at least one)
    float fadeSpeed = 0.1f;                 ///< engine-sound fade, per second
    pr::Ref<pr::GameObject> RewardsPanel, doubleBtn;
    pr::Ref<pr::Text> Price;
    pr::Ref<pr::Text> txt_ScreenTitle;
    std::string s_NewTitleGlobalresult = "Global Result";
    std::string s_NewTitleFinalResult = "Final Result";
    pr::Ref<pr::GameObject> objNextPage, objNextTrack, objRestartChampionship;
    pr::Ref<pr::Button> btn_MainMenu, btn_NextPage, btn_NextTrack, btn_RestartChampionship;
    pr::Ref<pr::GameObject> objTxt_Time;
    pr::Ref<pr::GameObject> grp_Medal;
    pr::Ref<objStamp> objStamp_01, objStamp_02, objStamp_03;
    pr::Ref<UpdateSpriteScale> updateSpriteScale;

    // ---- State ----
    std::vector<bool> TimeIsCalulated;  ///< per slot: the car has its row
    int PositionCounter = 1;            ///< the position whose row comes next
    std::vector<pr::Ref<pr::GameObject>> listScore;  ///< the rows, in the order they were added
    std::vector<int> listPoints;       ///< per row: race points
    std::vector<int> listCarPosition;  ///< per row: the slot (0-based)
    bool b_btn_NextTrack = false;      ///< the board is complete: no more rows
    float rew = 0.0f;                  ///< coins won in this race
    bool b_RewardPaid = false;         ///< the race's reward is in the wallet
    std::unique_ptr<ZNK_ChangeButtonNavigation> changeBtnNavigation;

    void onStart() override;
    /// While enabled, a watched rewarded video (the ads controller's RewardRec) calls DoubleReward.
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

    /// The race points of a position: number of slots + 1 − position.
    int RacePoints(int position) const;
    /// Writes the race name of slot `value` into `objNameTxt`.
    void PlayerName(int value, pr::Text* objNameTxt);
    /// A time in seconds in the race time format.
    static std::string F_Timer(float value);
    /// Asks the ads controller for a rewarded video (the double-reward button).
    void ShowVideo();
    /// A rewarded video was watched: the reward is paid once more and the offer goes.
    void DoubleReward();

    /// The standings button: completes the board and hands the race's points to the championship
    /// manager (only once the opening stamp has landed).
    void ZNK_NextTrackOrRestartChampionship();
    void ZNK_NextTrackOrRestartChampionship_Part2(const std::vector<int>& carName,
                                                  const std::vector<int>& carPoints) override;
    /// After the series' last track: the next championship unlocks when a local player leads.
    void ZNK_checkIfNewChampionshipNeedToBeUnlocked(const std::vector<int>& carName,
                                                    const std::vector<int>& carPoints);
    void ZNK_RestartChampionship() override;
    void ZNK_LoadNextChampionshipTrack() override;

  private:
    std::vector<int> place_;         // the race order, asked every frame (kept, so asking allocates nothing)
    std::vector<size_t> placeOrder_;
    void addRow(int slot);
    void rows();
    void fadeSounds();
    int slots() const;
    LapCounter* counter();
    const ComputerDriver& driverOf(int slot);
    std::vector<ComputerDriver> driverNames_;
    uint64_t rewardListener_ = 0;  ///< DoubleReward on the ads controller's reward event, while enabled  ///< outside a championship: this race's drivers, per slot
    bool championshipMode() const;
};
