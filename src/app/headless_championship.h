#pragma once
// `pocketrace --headless --championship N …`: a whole championship without a window. The test driver
// drives the local players; between races the program does what a player does on the championship board:
// it waits for the computer cars (a while at most), presses the standings button, then "Next track" and
// a key on the page before the next race. The same options and seed give the same championship.

#include <cstdio>
#include <string>
#include <vector>

#include "app/headless_race.h"
#include "app/options.h"
#include "platform/core/core.h"

namespace app {

/// A line of the standings.
struct StandingResult {
    int playerNumber = 0;
    int points = 0;
};

/// The result of a headless championship.
struct ChampionshipResult {
    bool completed = false;    ///< every race finished and the final standings were shown
    bool setupFailed = false;  ///< the championship could not start (unknown, locked, unbound keys)
    std::string reason;
    int championship = 0;
    std::string name;
    int players = 1;
    uint64_t seed = 0;
    std::vector<RaceResult> races;
    std::vector<StandingResult> standings;  ///< after the last race shown, leader first
    std::string title;                      ///< the board's title over those standings
    bool nextUnlocked = false;              ///< the next championship unlocked with this one
    int coins = 0;                          ///< coins paid to player 1 over the series
    double wallSeconds = 0.0;
    std::vector<std::string> notStored;  ///< keys the store refused to keep (coins, unlocks, …)
    std::string notStoredWhy;
};

/// Game time the program waits on a board for the computer cars still racing before it presses the
/// standings button.
inline constexpr double kWaitForComputerCars = 60.0;

/// Starts championship `o.championship` as the championship page would: checks that it exists and is
/// unlocked, stores the choices and loads its first track with the manager set to the series' start.
/// False with `error` set when it cannot start.
bool startChampionship(pr::Runtime& rt, const Options& o, std::string& error);

/// Plays championship `o.championship` in `rt` (the game's scene list, physics, input, a store).
ChampionshipResult runChampionship(pr::Runtime& rt, const Options& o);

/// The result as JSON and as readable lines.
std::string championshipJson(const ChampionshipResult& r);
std::string championshipText(const ChampionshipResult& r);

/// The command: prints the result; exit status 0 completed, 1 a race did not finish, 2 the
/// championship could not start.
int runHeadlessChampionship(const Options& o, std::FILE* out, std::FILE* err);

}  // namespace app
