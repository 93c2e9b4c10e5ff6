#pragma once
// The championship definitions: championshipInventory (the list, in unlock order) and _Championship (one
// series of tracks), read from data/championships.json (docs/championship.md describes the file).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/core.h"

/// One championship: a series of tracks raced in order with the same field of cars.
struct _Championship {
    std::string championshipName = "New Championship";
    std::vector<std::string> scenesName;    ///< track scene names, in race order (the series' length)
    std::vector<std::string> scenesSprite;  ///< preview picture per track (empty: none)
    std::vector<std::string> TracksName;    ///< display name per track (the count shown to the player)
    std::vector<int> AI_Difficulty;         ///< computer drivers' level per track, 0 Easy to 2 Expert
    std::string championshipIconOn, championshipIconOff;  ///< icon pictures (empty: a plain tile)
    pr::Vec2 championshipIconSize{0.5f, 0.5f};            ///< icon scale on the selection screen
    bool UnlockChampionship = true;  ///< open from the start (used only while no unlock state is stored)
    bool showInfoInCustomEditor = true;  ///< authoring aid, no effect
};

/// The championships of the game, in the order they unlock.
struct championshipInventory {
    std::vector<_Championship> listOfChampionship;
    /// Winning a championship also unlocks the next championship's tracks in Arcade and Time Trial.
    bool UnlockTrackInArcadeAndTimeTrial = true;
    int CheckModification = 0;  ///< authoring aid, no effect
};

/// How championship i opens, as the player reads it: "Win the <championship before it> to open it"; empty
/// for the first one (no championship comes before it) or an index outside the list.
std::string unlockHint(const championshipInventory& inv, int i);

/// The championship file in the data folder.
inline constexpr const char* kChampionshipsFile = "championships.json";

/// Reads a championship file; throws pr::DataError naming the file, the field and the problem.
championshipInventory readChampionshipInventory(const std::filesystem::path& file);

/// Reads a championship file from text (the file's name is used in messages only).
championshipInventory parseChampionshipInventory(const std::string& text, const std::string& fileName);

/// Reads the file; on any problem reports it through log.error and returns no championships.
championshipInventory loadChampionshipInventory(const std::filesystem::path& file, pr::Log& log);

/// Reports through log.error every championship track that is not a scene of `scenes`. The championship
/// keeps it (so stored unlock entries keep their places): racing it returns to the championship page.
void checkChampionshipTracks(const championshipInventory& inv, const std::string& fileName,
                             const pr::SceneList& scenes, pr::Log& log);
