// The headless championship, run as a child process with its own preference store: championship 0 on a
// fresh store plays both its tracks to the final standings; player 1's win opens championship 1 and its
// tracks, and the wallet holds exactly the coins the results reported.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "program_run.h"
#include "championship/championship_inventory.h"
#include "persistence/justasec.h"
#include "persistence/player_prefs_x.h"
#include "platform/prefs/prefs.h"

namespace {

using programtest::ProgramRun;
using programtest::run;

// Runs the program through run() and compares its JSON report with the shipped championship list,
// then opens the preference database it left behind to check what was really saved. Each test uses
// its own temporary directory, so no progress carries over from another test. The seeds matter:
// one is expected to make player 1 win the series and the other to make a computer car lead, and
// both tests stop early if that no longer holds.
struct TempDir : programtest::TempDir {
    TempDir() : programtest::TempDir("pocketrace-champ") {}
};

namespace fs = std::filesystem;

}  // namespace

TEST(ChampionshipProgram, AWinOnAFreshStoreOpensTheNextChampionshipAndPaysWhatItReports) {
    TempDir dir;
    const std::string store = (dir.path / "prefs.sqlite").string();
    const ProgramRun r = run("--headless --championship 0 --laps 1 --json --seed 2 --prefs " + store);
    ASSERT_EQ(r.status, 0) << r.out;
    // With exceptions turned off, bad JSON yields a discarded value, which fails the is_object
    // check and prints the raw output.
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    // Tracks and difficulties are expected from the game's own data, so a changed championship
    // list needs no change here.
    const championshipInventory inv = readChampionshipInventory(fs::path(POCKETRACE_DATA_DIR) / kChampionshipsFile);
    const _Championship& first = inv.listOfChampionship[0];

    EXPECT_TRUE(j["completed"].get<bool>());
    EXPECT_EQ(j["title"], "Final Result");
    ASSERT_EQ(j["races"].size(), first.scenesName.size());
    int coins = 0;
    // Totals by player: index k is slot k of every race and belongs to player number k + 1.
    std::vector<int> points(8, 0);
    for (size_t i = 0; i < j["races"].size(); ++i) {
        const auto& race = j["races"][i];
        SCOPED_TRACE(race["track"].get<std::string>());
        EXPECT_EQ(race["track"], first.scenesName[i]);
        EXPECT_EQ(race["difficulty"], first.AI_Difficulty[i]);
        EXPECT_TRUE(race["finished"].get<bool>());
        ASSERT_EQ(race["slots"].size(), 8u);
        // Indexed by place, 1 to 8, so entry 0 stays unused. Eight slots within that range and
        // without a repeat fill every place once.
        std::vector<bool> seen(9, false);
        for (size_t k = 0; k < 8; ++k) {
            const auto& slot = race["slots"][k];
            const int place = slot["position"].get<int>();
            // Fatal, because the place is used as an index just below.
            ASSERT_GE(place, 1);
            ASSERT_LE(place, 8);
            EXPECT_FALSE(seen[size_t(place)]) << "two cars in place " << place;
            seen[size_t(place)] = true;
            // First place earns 8 points and last place 1. A player who comes first and then third
            // ends with 8 + 6 = 14.
            EXPECT_EQ(slot["points"].get<int>(), 9 - place) << k;
            points[k] += slot["points"].get<int>();
        }
        coins += race["coins"].get<int>();
    }
    EXPECT_EQ(j["coins"].get<int>(), coins);
    // The standings add up the races' points, highest first.
    ASSERT_EQ(j["standings"].size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        const auto& s = j["standings"][k];
        EXPECT_EQ(s["points"].get<int>(), points[size_t(s["playerNumber"].get<int>() - 1)]);
        // Equal totals may stand next to each other; only a rise down the list is wrong.
        if (k > 0) EXPECT_LE(s["points"].get<int>(), j["standings"][k - 1]["points"].get<int>());
    }
    // With this seed the test driver wins the series, which opens championship 1 and its tracks.
    ASSERT_EQ(j["standings"][0]["playerNumber"], 1) << "the test driver no longer wins with this seed";
    EXPECT_TRUE(j["nextChampionshipUnlocked"].get<bool>());

    pr::Log log;
    auto prefs = pr::SqlitePrefs::open(store, log);
    ASSERT_TRUE(prefs);
    // One entry per championship, each followed by a comma, the last one included. The win has
    // turned only the second entry to True.
    EXPECT_EQ(prefs->getString("chamionnshipState"), "True,True,False,False,");
    for (const std::string& scene : inv.listOfChampionship[1].scenesName)
        EXPECT_EQ(prefs->getString(scene + "_Lock"), "Unlocked") << scene;
    const std::vector<float> jar = PlayerPrefsX::GetFloatArray(*prefs, log, "jar");
    // Guards the index below: an absent or short array must stop the test rather than be read past
    // its end.
    ASSERT_GT(jar.size(), size_t(Justasec::S));
    // The balance is stored multiplied by Justasec::M, so it is divided back before the
    // comparison. Rewards of 50 would have to give 150.
    EXPECT_EQ(jar[Justasec::S] / Justasec::M, 100.0f + float(coins));  // a new player's 100 and the rewards
}

TEST(ChampionshipProgram, ASeriesAComputerCarLeadsOpensNothing) {
    TempDir dir;
    const std::string store = (dir.path / "prefs.sqlite").string();
    const ProgramRun r = run("--headless --championship 0 --laps 1 --json --seed 3 --prefs " + store);
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    // A win by player 1 would make the checks below meaningless, so the test stops and asks for
    // another seed.
    ASSERT_NE(j["standings"][0]["playerNumber"], 1) << "the test driver now wins with this seed";
    EXPECT_FALSE(j["nextChampionshipUnlocked"].get<bool>());
    pr::Log log;
    auto prefs = pr::SqlitePrefs::open(store, log);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->getString("chamionnshipState"), "True,False,False,False,");
}

TEST(ChampionshipProgram, ALockedOrUnknownChampionshipIsRefusedInOneLine) {
    TempDir dir;
    // The leading space matters, since this is appended directly to each case's arguments.
    const std::string store = " --prefs " + (dir.path / "prefs.sqlite").string();
    const struct {
        std::string args, says;
    } cases[] = {
        {"--headless --championship 1", "is locked"},
        {"--headless --championship 99", "there is no championship 99"},
        {"--headless --championship 0 --track Track_Meadow", "drop --track"},
        {"--headless --championship 0 --race --track Track_Meadow", "not both"},
    };
    for (const auto& c : cases) {
        // The order of the redirections matters: stderr is first pointed at the captured output,
        // then stdout is discarded, so r.out holds the error text alone. The other way round, both
        // would be lost.
        const ProgramRun r = run(c.args + store, "2>&1 >/dev/null");
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        // One newline in all means a single complete line, with no usage text or log output around
        // it.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
}
