#pragma once
// Every preference key the game uses, in one place: fixed keys as constants, the others as builders.
// No other code spells a key as a literal. The kind, the value assumed when a key is absent, and who
// writes and reads each key are listed beside it (absent keys read as 0, 0.0 or "").

#include <string>
#include <string_view>

namespace keys {

// ---- Fixed keys ----
/// string: the selected game mode, one of the mode values below ("" when absent: none of them).
inline constexpr std::string_view Which_GameMode = "Which_GameMode";
/// int: local human players, 1 ("Solo") or 2 ("Multi").
inline constexpr std::string_view HowManyPlayers = "HowManyPlayers";
/// int: AI difficulty, 0 "Easy", 1 "Medium", 2 "Expert".
inline constexpr std::string_view DifficultyChoise = "DifficultyChoise";
/// int: 1 while a race scene is loaded, 0 after the main menu or the boot screen has started.
inline constexpr std::string_view WeAreOnTrack = "WeAreOnTrack";
/// int: index of the track last shown on the track page; absent means the game's first start.
inline constexpr std::string_view LastTableLoaded = "LastTableLoaded";
/// string: name entered by the last player who saved a time-trial result.
inline constexpr std::string_view LastTimeTrialPlayer = "LastTimeTrialPlayer";
/// int: player 1's finishing time in the last one-player race, in milliseconds.
inline constexpr std::string_view CurrentScore = "CurrentScore";
/// string: unlocked state of each championship ("True" or "False" per championship, each followed by ",").
inline constexpr std::string_view chamionnshipState = "chamionnshipState";
/// int: the rate-the-game counter (stops at 5; 10 once the player chose to rate).
inline constexpr std::string_view rate = "rate";
/// float: master volume 0.0 to 1.0 (1.0 written on first start).
inline constexpr std::string_view GlobalVolume = "GlobalVolume";
/// int: the renderer's quality level, 0 Low to 3 Ultra (absent: High), written by the graphics page.
inline constexpr std::string_view QualityLevel = "QualityLevel";
/// int: 0 when the player switched the time-trial ghost off (absent: on).
inline constexpr std::string_view GhostEnabled = "GhostEnabled";
/// int: 0 when the player switched the steering assist of keys and buttons off (absent: on).
inline constexpr std::string_view SteeringAssist = "SteeringAssist";
/// float array (PlayerPrefsX): the scrambled coin balance (see Justasec).
inline constexpr std::string_view jar = "jar";
/// 3-vector array (PlayerPrefsX): scrambled car ownership, one entry per car (see Justasec).
inline constexpr std::string_view cords = "cords";

/// The keys holding PlayerPrefsX float arrays and 3-vector arrays.
inline constexpr std::string_view floatArrayKeys[] = {jar};
inline constexpr std::string_view vector3ArrayKeys[] = {cords};

// ---- Keys built from a name or a number ----
/// int: for grid slot s (0 to 3), the index of the chosen car in that slot's car list.
std::string Player_CarLastSelection(int slot);
/// string: "Unlocked" when the track (by scene name) may be raced; anything else means locked.
std::string trackLock(std::string_view sceneName);
/// string: the time-trial leaderboard of the track (by scene name).
std::string trackLead(std::string_view sceneName);
/// string: a control binding, "PP_" + player (1 or 2) + "_" + device + "_" + action (names below).
std::string binding(int player, std::string_view device, std::string_view action);
/// string: the last unusable value found under `key`, kept aside when the game starts that key again.
std::string damagedCopy(std::string_view key);

/// The binding devices and actions (2 × 2 × 9 = 36 binding keys with the two players).
inline constexpr std::string_view bindingDevices[] = {"Desktop", "Pad"};
inline constexpr std::string_view bindingActions[] = {"Left",    "Right",    "Acceleration", "Break", "Other",
                                                      "Respawn", "Validate", "Back",         "Pause"};

// ---- Values with a fixed meaning ----
/// Values of Which_GameMode.
inline constexpr std::string_view Arcade = "Arcade";
inline constexpr std::string_view TimeTrial = "TimeTrial";
inline constexpr std::string_view Championship = "Championship";
inline constexpr std::string_view OnlineMultiPlayer = "OnlineMultiPlayer";
/// The value of a track's lock key that lets the track be raced.
inline constexpr std::string_view Unlocked = "Unlocked";

}  // namespace keys
