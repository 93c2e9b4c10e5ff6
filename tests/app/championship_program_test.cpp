// The headless championship, run as a child process with its own preference store: championship 0 on a
// fresh store plays both its tracks to the final standings; player 1's win opens championship 1 and its
// tracks, and the wallet holds exactly the coins the results reported.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// The store and any altered copy of the data folder live under this folder's path, so a test that
// declares its own `dir` starts with no stored progress.
struct TempDir : programtest::TempDir {
    TempDir() : programtest::TempDir("pocketrace-champ") {}
};

namespace fs = std::filesystem;

}  // namespace

// Runs the series in a child process, checks its JSON report against the championship file, then
// opens the store the child left behind and checks that it agrees with the report. The outcome
// hangs on the seed: with another one a computer car may lead and nothing would be unlocked.
TEST(ChampionshipProgram, AWinOnAFreshStoreOpensTheNextChampionshipAndPaysWhatItReports) {
    TempDir dir;
    const std::string store = (dir.path / "prefs.sqlite").string();
    const ProgramRun r = run("--headless --championship 0 --laps 1 --json --seed 2 --prefs " + store);
    ASSERT_EQ(r.status, 0) << r.out;
    // The last argument turns exceptions off: output that is not JSON gives a discarded value, so
    // the next line fails and prints the raw text instead of the test ending in a parse error.
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    // Track names and levels are read from the championship file rather than written here, so the
    // expectations follow the data when its tracks are changed.
    const championshipInventory inv = readChampionshipInventory(fs::path(POCKETRACE_DATA_DIR) / kChampionshipsFile);
    const _Championship& first = inv.listOfChampionship[0];

    EXPECT_TRUE(j["completed"].get<bool>());
    EXPECT_EQ(j["title"], "Final Result");
    // Must stop the test on a mismatch, because the loop below uses the race index to look into
    // the championship's own lists.
    ASSERT_EQ(j["races"].size(), first.scenesName.size());
    int coins = 0;
    // Running totals over the races, indexed by slot: slot k belongs to player number k + 1, which
    // the standings check below relies on.
    std::vector<int> points(8, 0);
    for (size_t i = 0; i < j["races"].size(); ++i) {
        const auto& race = j["races"][i];
        SCOPED_TRACE(race["track"].get<std::string>());
        EXPECT_EQ(race["track"], first.scenesName[i]);
        EXPECT_EQ(race["difficulty"], first.AI_Difficulty[i]);
        EXPECT_TRUE(race["finished"].get<bool>());
        ASSERT_EQ(race["slots"].size(), 8u);
        // Nine entries let a place from 1 to 8 be the index directly; entry 0 stays unused. The
        // two range checks come before the lookup to keep it in bounds. Eight places within 1 to 8
        // and none repeated means that no place is left empty.
        std::vector<bool> seen(9, false);
        for (size_t k = 0; k < 8; ++k) {
            const auto& slot = race["slots"][k];
            const int place = slot["position"].get<int>();
            ASSERT_GE(place, 1);
            ASSERT_LE(place, 8);
            EXPECT_FALSE(seen[size_t(place)]) << "two cars in place " << place;
            seen[size_t(place)] = true;
            // First place earns 9 - 1 = 8 points and eighth place 9 - 8 = 1.
            EXPECT_EQ(slot["points"].get<int>(), 9 - place) << k;
            points[k] += slot["points"].get<int>();
        }
        coins += race["coins"].get<int>();
    }
    // The series total must be the sum of the races' coins, and the same sum is held against the
    // wallet at the end.
    EXPECT_EQ(j["coins"].get<int>(), coins);
    // The standings add up the races' points, highest first.
    ASSERT_EQ(j["standings"].size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        const auto& s = j["standings"][k];
        // Player numbers count from 1 and the totals from 0, so player 3's points are compared
        // with points[2].
        EXPECT_EQ(s["points"].get<int>(), points[size_t(s["playerNumber"].get<int>() - 1)]);
        // Equal points are allowed next to each other; only a rise from one row to the next is
        // wrong. The first row has no row before it.
        if (k > 0) EXPECT_LE(s["points"].get<int>(), j["standings"][k - 1]["points"].get<int>());
    }
    // With this seed the test driver wins the series, which opens championship 1 and its tracks.
    ASSERT_EQ(j["standings"][0]["playerNumber"], 1) << "the test driver no longer wins with this seed";
    EXPECT_TRUE(j["nextChampionshipUnlocked"].get<bool>());

    // The child has ended by now, so this reads what it really left on disk, not what it reported.
    pr::Log log;
    auto prefs = pr::SqlitePrefs::open(store, log);
    ASSERT_TRUE(prefs);
    // One flag per championship, with a comma after the last one too. Here the second flag has
    // turned True; the key's odd spelling is the stored one and must be kept.
    EXPECT_EQ(prefs->getString("chamionnshipState"), "True,True,False,False,");
    for (const std::string& scene : inv.listOfChampionship[1].scenesName)
        EXPECT_EQ(prefs->getString(scene + "_Lock"), "Unlocked") << scene;
    const std::vector<float> jar = PlayerPrefsX::GetFloatArray(*prefs, log, "jar");
    // Guards the lookup below: a missing or short array stops the test here instead of being read
    // past its end.
    ASSERT_GT(jar.size(), size_t(Justasec::S));
    // The stored number is scaled, so it is divided before the comparison. If the races reported
    // 50 coins, the quotient has to be 150.
    EXPECT_EQ(jar[Justasec::S] / Justasec::M, 100.0f + float(coins));  // a new player's 100 and the rewards
}

// Losing the series is not a failure of the program: it still exits with 0 and a full report, but
// the second flag in the store stays False.
TEST(ChampionshipProgram, ASeriesAComputerCarLeadsOpensNothing) {
    TempDir dir;
    const std::string store = (dir.path / "prefs.sqlite").string();
    const ProgramRun r = run("--headless --championship 0 --laps 1 --json --seed 3 --prefs " + store);
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    // A precondition rather than a result: if player 1 led the standings, the checks below would
    // be testing the wrong case.
    ASSERT_NE(j["standings"][0]["playerNumber"], 1) << "the test driver now wins with this seed";
    EXPECT_FALSE(j["nextChampionshipUnlocked"].get<bool>());
    pr::Log log;
    auto prefs = pr::SqlitePrefs::open(store, log);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->getString("chamionnshipState"), "True,False,False,False,");
}

TEST(ChampionshipProgram, ALockedOrUnknownChampionshipIsRefusedInOneLine) {
    TempDir dir;
    // Begins with a space because it is appended straight to the arguments of a case.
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
        // The order of the redirections matters: standard error is first sent to where the output
        // is captured, and only then is standard output thrown away. The other way round both
        // would be lost and `out` would be empty.
        const ProgramRun r = run(c.args + store, "2>&1 >/dev/null");
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        // Exactly one newline means a single message line, with no usage text or second complaint
        // around it.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
}

namespace {

/// The last line of a program's output (its final word on standard error).
std::string lastLine(const std::string& out) {
    // Trailing newlines are dropped first, or the search below would find the final one and return
    // an empty string: "a\nb\n" becomes "a\nb" and gives "b".
    std::string s = out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    const size_t at = s.rfind('\n');
    // With no newline left, the whole text is the last line.
    return at == std::string::npos ? s : s.substr(at + 1);
}

/// A copy of the game's data folder in `dir`, its championship file replaced by `championships`.
fs::path dataWith(const TempDir& dir, const std::string& championships) {
    const fs::path data = dir.path / "data";
    // The copy includes subfolders, and tests damage only this copy, so the real data folder stays
    // as it is for the others.
    fs::copy(POCKETRACE_DATA_DIR, data, fs::copy_options::recursive);
    // An empty string keeps the copied championship file. The temporary stream closes at the end
    // of the statement, so the text is on disk before a child process reads it.
    if (!championships.empty()) std::ofstream(data / "championships.json") << championships;
    return data;
}

}  // namespace

// A disk that fills during the series: the standings stand, but the run fails and says what it could
// not store (the coins and the unlock among it); what was stored before stays.
TEST(ChampionshipProgram, ADiskThatFillsDuringTheSeriesFailsTheRunAndSaysWhatWasNotStored) {
    TempDir dir;
    const std::string store = (dir.path / "prefs.sqlite").string();
    // Stores a value under normal conditions first; the last check of the test reads it back to
    // show that the failed writes did not cost older data.
    ASSERT_EQ(run("prefs --prefs " + store + " set marker --int 1").status, 0);
    const programtest::ProgramStreams r = programtest::runOnAFillingDisk(
        "--headless --championship 0 --laps 1 --json --seed 2 --prefs " + store, 64 * 1024);
    // A status of its own: the other tests here see 1 for a race that did not finish and 2 for a
    // refusal. The report still has to be whole JSON on standard output.
    EXPECT_EQ(r.status, 3) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_FALSE(j["stored"].get<bool>());
    ASSERT_TRUE(j["notStored"].is_array());
    const auto& lost = j["notStored"];
    EXPECT_NE(std::find(lost.begin(), lost.end(), "jar"), lost.end()) << lost;  // the wallet's coins
    EXPECT_NE(r.err.find("pocketrace: could not store "), std::string::npos) << r.err;
    EXPECT_NE(run("prefs --prefs " + store + " get marker").out.find("1"), std::string::npos);
}

TEST(ChampionshipProgram, EachRaceReportsTheLevelItRanAt) {
    TempDir dir;
    // The two levels differ, so a report that took the level from the wrong race would show 0
    // instead of 2.
    const fs::path data = dataWith(dir, R"({"championships": [{"championshipName": "Two Levels", "tracks": [
        {"scene": "Track_Meadow", "name": "Meadow", "AI_Difficulty": 2},
        {"scene": "Track_Harbour", "name": "Harbour", "AI_Difficulty": 0}]}]})");
    // The child inherits the environment, so this has to be set before the run and removed after
    // it, or later runs in this process would use the altered data too.
    setenv("POCKETRACE_DATA_DIR", data.c_str(), 1);
    // A second of game time: the first race does not finish, and reports the level it was run at.
    const ProgramRun r = run("--headless --championship 0 --json --timeout 1 --prefs " + (dir.path / "p.sqlite").string());
    unsetenv("POCKETRACE_DATA_DIR");
    EXPECT_EQ(r.status, 1);
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    // The series stops at the race that ran out of time, so the second track is not reported.
    ASSERT_EQ(j["races"].size(), 1u);
    EXPECT_EQ(j["races"][0]["difficulty"], 2);
}

// What keeps a series from being held is refused before its first race is paid for: exit 2, one last
// line naming the file, the field and the problem (or the championship and its race).
TEST(ChampionshipProgram, ASeriesThatCannotBeHeldIsRefusedBeforeItsFirstRace) {
    const std::string meadow = R"({"scene": "Track_Meadow", "name": "Meadow", "AI_Difficulty": 0})";
    const struct Case {
        const char* what;
        std::string championships;
        // Damages further files in the copied folder, after the championship file is written; a
        // null entry is skipped.
        std::function<void(const fs::path&)> alsoBreak;
        std::string says;  // "@" stands for the data folder
    } cases[] = {
        {"a track that is no track",
         R"({"championships": [{"championshipName": "A", "tracks": [)" + meadow +
             R"(, {"scene": "Track_Nowhere", "name": "N", "AI_Difficulty": 0}]}]})",
         nullptr, "championship 0 (A): race 2 is on 'Track_Nowhere', which is not a track of the game"},
        {"a track twice", R"({"championships": [{"championshipName": "A", "tracks": [)" + meadow + ", " + meadow + "]}]}",
         nullptr, "@/championships.json: championships[0].tracks[1].scene: \"Track_Meadow\" is already race 1 of this championship"},
        {"two championships of one name",
         R"({"championships": [{"championshipName": "A", "tracks": [)" + meadow +
             R"(]}, {"championshipName": "A", "tracks": [)" + meadow + "]}]}",
         nullptr, "@/championships.json: championships[1].championshipName: \"A\" is already the name of championships[0]"},
        {"no usable car file", "", [](const fs::path& d) { std::ofstream(d / "cars.json") << "{}"; },
         "no cars for the race: @/cars.json: cars: must be an array of cars"},
        {"no usable inventory", "", [](const fs::path& d) { std::ofstream(d / "inventory_car.json") << "[1"; },
         "the race cannot be set up: @/inventory_car.json: is not valid JSON: line 1, column"},
        {"no difficulty file", "", [](const fs::path& d) { fs::remove(d / "difficulty.json"); },
         "the race cannot be set up: @/difficulty.json: does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so that one case's broken files cannot cause the next
        // one's refusal.
        TempDir dir;
        const fs::path data = dataWith(dir, c.championships);
        if (c.alsoBreak) c.alsoBreak(data);
        setenv("POCKETRACE_DATA_DIR", data.c_str(), 1);
        const ProgramRun r = run("--headless --championship 0 --laps 1 --prefs " + (dir.path / "p.sqlite").string(),
                                 "2>&1 >/dev/null");
        unsetenv("POCKETRACE_DATA_DIR");
        EXPECT_EQ(r.status, 2) << r.out;
        std::string says = c.says;
        // The folder's path is only known once it exists, hence the placeholder in the table. Only
        // the first "@" is replaced, and a message without one is compared as it stands.
        if (const size_t at = says.find('@'); at != std::string::npos) says.replace(at, 1, data.string());
        // Other lines may come before the refusal here, so only the last one is searched.
        EXPECT_NE(lastLine(r.out).find(says), std::string::npos) << r.out;
    }
}

TEST(ChampionshipProgram, ALockedFirstChampionshipSaysWhatOpensIt) {
    TempDir dir;
    const std::string store = (dir.path / "prefs.sqlite").string();
    // Sets up a state that play starting from a fresh store does not show above: the first
    // championship closed while the second is open.
    ASSERT_EQ(run("prefs --prefs " + store + " set chamionnshipState --string False,True,False,False,").status, 0);
    const ProgramRun r = run("--headless --championship 0 --prefs " + store, "2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2);
    // Advice to win an earlier championship would be useless for number 0, so the message must
    // leave it out and name the stored key instead.
    EXPECT_EQ(r.out.find("win the one before it"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("no championship comes before it"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("chamionnshipState"), std::string::npos) << r.out;
}
