#pragma once
// LeaderboardSystem: the time-trial name entry of a race scene (page 9) and the best-times display of the
// main menu (on the scene object "LeaderboardSystem"). One component does both; a scene sets the fields
// of the side it shows.
//
// Name entry: a letter wheel (`arrChara`, shown through `txt_Center`), the name being entered
// (`txt_PlayerName`, "-" for none) and the run's time. The page's buttons call the operations; while the
// entry is open (InitPlayerScore opens it) the keyboard and the pads drive it as well: left / right turn
// the wheel, a pad's Validate button adds the letter under the cursor (Enter and Space press the page's
// selected add button), Backspace or a pad's Back button deletes one, Tab or a pad's Pause button saves
// (`onSave` runs after Validate).
//
// Display: UpdateLeaderboard reads the shown track's "<scene>_Lead" board, sorts it fastest first and
// writes at most MaxScoreDisplay lines into the four column texts. Reading never writes the board.

#include <functional>
#include <string>
#include <vector>

#include "frontend/leaderboard_display.h"
#include "frontend/ui_effects.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "race/leaderboard_entries.h"

class LeaderboardSystem : public LeaderboardDisplay {
  public:
    pr::Ref<pr::EventSystem> eventSystem;
    pr::Ref<pr::StandaloneInputModule> standaloneInputModule;

    // ---- Name entry ----
    int MaxLetter = 5;                          ///< longest name
    std::vector<std::string> arrChara;          ///< the wheel in order; "" stands for a space; never ","
    std::vector<pr::Ref<pr::Text>> txt_Center;  ///< the visible part of the wheel, left to right
    int OffsetLetter = 4;                       ///< which txt_Center entry is the cursor
    int cmpt = 0;                               ///< wheel position: txt_Center[i] shows arrChara[(i + cmpt) mod n]
    int StartChara = 0;                         ///< wheel position at start; negative: the last entry
    pr::Ref<pr::Text> txt_PlayerName;           ///< the name being entered; "-" for none
    pr::Ref<pr::Text> txt_Leaderboard_Score;    ///< the run's time on the name-entry page
    /// Runs after a save from the keyboard or a pad (the confirm button of the page does the same).
    std::function<void()> onSave;
    /// Stamped onto the page when the entry opens (optional).
    pr::Ref<objStamp> scoreStamp;

    // ---- Display ----
    pr::Ref<pr::Text> txt_OnLeaderboard_LCD_Name;  ///< the track's name above the board
    pr::Ref<pr::Text> txt_OnLeaderboard_Position, txt_OnLeaderboard_Name, txt_OnLeaderboard_Score,
        txt_OnLeaderboard_Loop;  ///< the four columns, one line per run
    int MaxScoreDisplay = 50;    ///< most runs shown

    void onStart() override;
    void onFrame() override;

    /// txt_Leaderboard_Score shows the stored "CurrentScore" in the leaderboard format; opens the entry
    /// to the keyboard and the pads.
    void InitPlayerScore();
    /// Turns the wheel by one forwards / backwards and redraws it.
    void Display_Next_Letter();
    void Display_Last_Letter();
    /// Appends the letter under the cursor (a space for an empty wheel entry) while the name is shorter
    /// than MaxLetter; "-" is replaced.
    void AddLetter();
    /// Removes the last letter; a name of fewer than two letters becomes "-".
    void SupprLetter();
    /// Appends this run (the shown name, "CurrentScore") to the active scene's board and stores the name
    /// as "LastTimeTrialPlayer". Each call appends one entry.
    void Validate();
    /// Rebuilds the menu's display for the track the menu shows (see the file comment).
    void UpdateLeaderboard() override;

    /// The entered name (as shown) and the stored "CurrentScore".
    std::string PlayerName() const;
    int PlayerScore() const;
    /// The letter under the cursor ("" for a space).
    std::string letterUnderCursor() const;
    /// Whether the keyboard and pads drive the name entry now.
    bool entryOpen() const { return b_EntryOpen; }

    /// t seconds as "mm:ss:fff" (two-digit minutes, seconds, three-digit milliseconds): 83.456 → 01:23:456.
    static std::string F_Timer(float t);
    /// ms milliseconds in the same format, straight from the integer (negative reads as 0). The stored
    /// board and "CurrentScore" are whole milliseconds: formatting them through a float second count
    /// would read many times from about two minutes on one millisecond low.
    static std::string F_TimerMs(long long ms);

  private:
    void drawWheel();
    int wheelSize() const { return int(arrChara.size()); }
    bool b_EntryOpen = false;
    float lastHorizontal_ = 0.0f;
};
