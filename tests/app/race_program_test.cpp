// The headless race, run as a child process with its own preference store: a one-lap Arcade race and a
// one-lap Time Trial on every track finish with sensible results, and the same seed repeats the race.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "program_run.h"
#include "content/track.h"

namespace {

using programtest::ProgramRun;
using programtest::run;

struct TempDir : programtest::TempDir {
    TempDir() : programtest::TempDir("pocketrace-race") {}
};

namespace fs = std::filesystem;

std::vector<content::TrackDef> tracks() {
    pr::Log log;
    return content::loadTrackDefs(fs::path(POCKETRACE_DATA_DIR) / "tracks", log);
}

/// A race result: exit status 0 and the JSON it printed.
nlohmann::json race(const std::string& options, const TempDir& dir) {
    const ProgramRun r = run("--headless --race --json --laps 1 --prefs " +
                             (dir.path / "prefs.sqlite").string() + " " + options);
    EXPECT_EQ(r.status, 0) << options << "\n" << r.out;
    return nlohmann::json::parse(r.out, nullptr, false);
}

/// The order a result prints is honest: places 1..N each once (N cars), finished cars ahead of the
/// others and among themselves in the order of their times, and a car shows all laps done exactly when
/// it has finished.
bool honestOrder(const nlohmann::json& result) {
    const int laps = result["laps"].get<int>();
    std::vector<std::tuple<int, bool, double>> byPlace;  // position, finished, time
    for (const auto& s : result["slots"]) {
        if (s["driver"] == "none") continue;
        const bool finished = s["finished"].get<bool>();
        byPlace.emplace_back(s["position"].get<int>(), finished, s["raceTime"].get<double>());
        if (finished != (s["laps"].get<int>() == laps) || s["laps"].get<int>() > laps) return false;
    }
    std::sort(byPlace.begin(), byPlace.end());
    for (size_t i = 0; i < byPlace.size(); ++i) {
        if (std::get<0>(byPlace[i]) != int(i) + 1) return false;
        if (i == 0) continue;
        const auto &a = byPlace[i - 1], &b = byPlace[i];
        if (!std::get<1>(a) && std::get<1>(b)) return false;                                    // unfinished ahead
        if (std::get<1>(a) && std::get<1>(b) && std::get<2>(a) > std::get<2>(b)) return false;  // slower ahead
    }
    return true;
}

class RaceProgram : public testing::TestWithParam<content::TrackDef> {};

}  // namespace

namespace content {
/// Test names and messages show a track by its scene name.
void PrintTo(const TrackDef& def, std::ostream* os) {
    *os << def.sceneName;
}
}  // namespace content

TEST_P(RaceProgram, ArcadeAndTimeTrialFinishSensibly) {
    const content::TrackDef& def = GetParam();
    const double lap = content::routeLength(def);
    TempDir dir;
    for (const char* mode : {"Arcade", "TimeTrial"}) {
        SCOPED_TRACE(std::string(def.sceneName) + " " + mode);
        const nlohmann::json j = race("--track " + def.sceneName + " --mode " + mode + " --seed 3", dir);
        ASSERT_TRUE(j.is_object());
        EXPECT_TRUE(j["finished"].get<bool>());
        const auto& slots = j["slots"];
        ASSERT_EQ(slots.size(), 8u);
        const auto& p1 = slots[0];
        EXPECT_EQ(p1["driver"], "player");
        EXPECT_TRUE(p1["finished"].get<bool>());
        EXPECT_EQ(p1["laps"], 1);
        EXPECT_EQ(p1["respawns"], 0);
        // One lap at a racing pace: no faster than flat out at 5 units/s, and at least 2 units/s.
        const double t = p1["raceTime"].get<double>();
        EXPECT_GE(t, lap / 5.0);
        EXPECT_LE(t, lap / 2.0);
        EXPECT_LE(t, j["raceClock"].get<double>());
        EXPECT_NEAR(j["CurrentScore"].get<double>(), t * 1000.0, 1.0);
        const int p1Position = p1["position"].get<int>();
        EXPECT_GE(p1Position, 1);
        EXPECT_LE(p1Position, 8);
        if (std::string(mode) == "Arcade") {
            // Every computer car races; the places are 1..8, each once, the finished cars first in the
            // order they finished; a car shows its lap done exactly when it has finished.
            EXPECT_TRUE(honestOrder(j)) << slots.dump();
            for (size_t k = 1; k < 8; ++k)
                EXPECT_EQ(slots[k]["driver"], "computer") << k;
            // Race points by place, and player 1's coins: 19 to 38 a point from 6 points on.
            for (size_t k = 0; k < 8; ++k)
                EXPECT_EQ(slots[k]["points"].get<int>(), 9 - slots[k]["position"].get<int>()) << k;
            const int points = p1["points"].get<int>(), coins = j["coins"].get<int>();
            if (points >= 6) {
                EXPECT_GE(coins, 19 * points);
                EXPECT_LE(coins, 38 * points);
                EXPECT_EQ(coins % points, 0);
            } else {
                EXPECT_EQ(coins, 0);
            }
        } else {
            EXPECT_EQ(p1Position, 1);
            for (size_t k = 1; k < 8; ++k)
                EXPECT_EQ(slots[k]["driver"], "none") << k;
            EXPECT_TRUE(j["coins"].is_null());  // no results board in a time trial
            EXPECT_TRUE(p1["points"].is_null());
        }
        EXPECT_GT(j["physicsSteps"].get<int>(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, RaceProgram, testing::ValuesIn(tracks()),
                         [](const testing::TestParamInfo<content::TrackDef>& info) {
                             return info.param.sceneName;
                         });

// The same options and seed give the same race on a fresh store and on one that has seen other races
// (its wallet, best times and choices already stored): a race draws nothing from stored state it does
// not read.
TEST(RaceProgramRuns, TheSameSeedGivesTheSameRace) {
    const std::vector<content::TrackDef> defs = tracks();
    ASSERT_FALSE(defs.empty());
    // a track whose AI triggers draw during the race
    auto track = std::find_if(defs.begin(), defs.end(), [](const auto& d) { return !d.triggersAI.empty(); });
    ASSERT_NE(track, defs.end());
    TempDir fresh, used;
    race("--track " + defs.front().sceneName + " --mode TimeTrial --seed 5", used);
    const std::string options = "--track " + track->sceneName + " --players 2 --difficulty 2 --seed 11";
    nlohmann::json first = race(options, fresh), second = race(options, used);
    ASSERT_TRUE(first.is_object());
    first.erase("wallSeconds");
    second.erase("wallSeconds");
    EXPECT_EQ(first.dump(), second.dump());
    EXPECT_TRUE(first["CurrentScore"].is_null());  // a two-player race stores no score
}

TEST(RaceProgramRuns, FailuresSayWhyInOneLine) {
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"--headless --race --track Nowhere", 2, "unknown track 'Nowhere'"},
        {"--headless --race --track Menu", 2, "unknown track 'Menu'"},
        {"--headless --race --track " + tracks().front().sceneName + " --timeout 5", 1,
         "did not finish within 5 s of game time"},
        {"--headless --race --track x --players 4", 2, "--players needs 1 or 2"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const ProgramRun r =
            run(c.args + " --prefs " + (dir.path / "prefs.sqlite").string(), "2>&1 >/dev/null");
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    // A car file that cannot be read leaves no cars: the race cannot be set up, and says why at once
    // instead of running into its timeout.
    const fs::path data = dir.path / "data";
    fs::copy(POCKETRACE_DATA_DIR, data, fs::copy_options::recursive);
    std::ofstream(data / "cars.json") << R"({"cars":[{"name":"0","displayName":0}]})";
    setenv("POCKETRACE_DATA_DIR", data.c_str(), 1);
    const ProgramRun r = run("--headless --race --track " + tracks().front().sceneName + " --prefs " +
                                 (dir.path / "prefs.sqlite").string(),
                             "2>&1 >/dev/null");
    unsetenv("POCKETRACE_DATA_DIR");
    EXPECT_EQ(r.status, 2);
    const std::string says = "pocketrace: no cars for the race: " + (data / "cars.json").string() +
                             ": cars[0].displayName: must be a non-empty string\n";
    ASSERT_GE(r.out.size(), says.size());
    EXPECT_EQ(r.out.substr(r.out.size() - says.size()), says) << r.out;  // the last line, after the loader's
}

namespace {

/// The last line of a program's output (its final word on standard error).
std::string lastLine(const std::string& out) {
    std::string s = out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    const size_t at = s.rfind('\n');
    return at == std::string::npos ? s : s.substr(at + 1);
}

}  // namespace

// Each way a data folder can be broken: the race is refused at once (exit 2) and the last line names the
// file and what is wrong with it.
TEST(RaceProgramRuns, BrokenDataFilesAreRefusedNamingTheFileAndTheProblem) {
    const std::string meadow = tracks().front().sceneName;
    const struct Case {
        const char* what;
        std::function<void(const fs::path&)> breakIt;
        std::string says;  // in the last line; "@" stands for the data folder
    } cases[] = {
        {"no difficulty file", [](const fs::path& d) { fs::remove(d / "difficulty.json"); },
         "the race cannot be set up: @/difficulty.json: does not exist"},
        {"a difficulty file with a syntax error",
         [](const fs::path& d) { std::ofstream(d / "difficulty.json") << "{\n  \"difficulties\": [\n    {,\n"; },
         "@/difficulty.json: is not valid JSON: line 3, column 6"},
        {"the car file a folder", [](const fs::path& d) {
             fs::remove(d / "cars.json");
             fs::create_directory(d / "cars.json");
         },
         "no cars for the race: @/cars.json: is a folder, not a file"},
        {"the track file a folder", [](const fs::path& d) {
             fs::remove(d / "tracks" / "01_meadow.json");
             fs::create_directory(d / "tracks" / "01_meadow.json");
         },
         "unknown track '" + meadow + "' (see --list-scenes); track left out: @/tracks/01_meadow.json: is a folder, not a track file"},
        {"an empty tracks folder", [](const fs::path& d) {
             fs::remove_all(d / "tracks");
             fs::create_directory(d / "tracks");
         },
         "the folder @/tracks holds no track files (*.json)"},
        {"a track file of 17 MiB", [](const fs::path& d) {
             std::ofstream(d / "tracks" / "01_meadow.json") << std::string(17u << 20, ' ');
         },
         "@/tracks/01_meadow.json: is 17.0 MiB, more than a data file may be (16 MiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path data = dir.path / "data";
        fs::copy(POCKETRACE_DATA_DIR, data, fs::copy_options::recursive);
        c.breakIt(data);
        setenv("POCKETRACE_DATA_DIR", data.c_str(), 1);
        const ProgramRun r = run("--headless --race --json --track " + meadow + " --prefs " +
                                     (dir.path / "prefs.sqlite").string(),
                                 "2>&1 >/dev/null");
        unsetenv("POCKETRACE_DATA_DIR");
        EXPECT_EQ(r.status, 2) << r.out;
        std::string says = c.says;
        if (const size_t at = says.find('@'); at != std::string::npos) says.replace(at, 1, data.string());
        EXPECT_NE(lastLine(r.out).find(says), std::string::npos) << r.out;
    }
}

// A disk that fills during the race: the result stands, says what was not stored, and the run fails; so
// does a run with no store at all.
TEST(RaceProgramRuns, ADiskThatFillsFailsTheRunAndSaysWhatWasNotStored) {
    TempDir dir;
    const std::string store = (dir.path / "prefs.sqlite").string();
    ASSERT_EQ(run("prefs --prefs " + store + " set marker --int 1").status, 0);
    const programtest::ProgramStreams r = programtest::runOnAFillingDisk(
        "--headless --race --json --mode TimeTrial --laps 1 --track " + tracks().front().sceneName + " --prefs " + store,
        64 * 1024);
    EXPECT_EQ(r.status, 3) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_TRUE(j["finished"].get<bool>());
    EXPECT_FALSE(j["stored"].get<bool>());
    ASSERT_TRUE(j["notStored"].is_array());
    EXPECT_FALSE(j["notStored"].empty());
    EXPECT_NE(r.err.find("pocketrace: could not store "), std::string::npos) << r.err;
    // What was stored before stays.
    EXPECT_NE(run("prefs --prefs " + store + " get marker").out.find("1"), std::string::npos);

    // No store to be had at all (a folder at its path): the race plays from memory and says so the same way.
    const ProgramRun none = run("--headless --race --json --mode TimeTrial --laps 1 --track " +
                                tracks().front().sceneName + " --prefs " + dir.path.string());
    EXPECT_EQ(none.status, 3);
    const nlohmann::json k = nlohmann::json::parse(none.out, nullptr, false);
    ASSERT_TRUE(k.is_object()) << none.out;
    EXPECT_FALSE(k["stored"].get<bool>());
}

namespace {
class TrackOfItsOwnCharacter : public testing::TestWithParam<std::string> {};
}  // namespace

// The loose-surface, the high-and-jumping and the narrow icy track: an eight-car race finishes at every
// level, the player's test driver never needs a respawn and no computer car more than one.
TEST_P(TrackOfItsOwnCharacter, EightCarsFinishAtEveryDifficulty) {
    TempDir dir;
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE("difficulty " + std::to_string(d));
        const nlohmann::json j =
            race("--track " + GetParam() + " --difficulty " + std::to_string(d) + " --seed 5", dir);
        ASSERT_TRUE(j.is_object());
        EXPECT_TRUE(j["finished"].get<bool>());
        EXPECT_EQ(j["difficulty"], d);
        const auto& slots = j["slots"];
        ASSERT_EQ(slots.size(), 8u);
        EXPECT_TRUE(slots[0]["finished"].get<bool>());
        EXPECT_EQ(slots[0]["respawns"], 0);
        for (size_t k = 1; k < 8; ++k) {
            EXPECT_EQ(slots[k]["driver"], "computer") << k;
            EXPECT_LE(slots[k]["respawns"].get<int>(), 1) << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NewTracks, TrackOfItsOwnCharacter,
                         testing::Values("Track_DustBowl", "Track_Ridge", "Track_Frost"));
