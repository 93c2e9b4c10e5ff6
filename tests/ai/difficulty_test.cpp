// The difficulty table: the game's file, malformed files, which cars read which column, and the random
// draws it sets the odds of.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include <unistd.h>

#include "ai_world.h"
#include "platform/prefs/prefs.h"

using namespace pr;
namespace fs = std::filesystem;

namespace {

// Checks the reader on the shipped table and on damaged copies, then steps computer cars in a
// small world to see which values reach their CarAI. The random checks copy the "drivers" stream
// before the cars draw and replay the same calls on the copy. The replay must therefore match the
// car code in order and number of draws, since one draw more or less shifts every later value.
const fs::path kGameTable = fs::path(POCKETRACE_DATA_DIR) / kDifficultyFile;

// An empty vector gives 0/0, which is NaN, so the comparisons in the test of the game's table fail
// rather than pass on a missing column list.
float mean(const std::vector<float>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0f) / float(v.size());
}
// The sum is converted before the division, so the mean keeps its fraction: rates 50 and 51 give
// 50.5, not 50.
float mean(const std::vector<int>& v) {
    return float(std::accumulate(v.begin(), v.end(), 0)) / float(v.size());
}

/// A world whose "Game_Manager" holds a difficulty table with recognisable values: column c of level L
/// has addGlobalSpeedOffset 10·L + c, rates 7, ranges −0.5·(c + 1).
struct TableWorld : AiWorld {
    explicit TableWorld(int level) {
        pr::prefsOf(rt).setInt(keys::DifficultyChoise, level);
        auto& dm = rt.createObject("Game_Manager").addComponent<DifficultyManager>();
        for (int l = 0; l < 3; ++l) {
            _difficulties d;
            for (int c = 0; c < 7; ++c) {
                // Levels lie 10 apart and columns run from 0 to 6, so no two cells share a value
                // and the number read back identifies its cell: 20 can only be level 2, column 0.
                d.addGlobalSpeedOffset.push_back(10.0f * float(l) + float(c));
                d.waypointSuccesRate.push_back(7);
                d.waypointMinTarget.push_back(-0.5f * float(c + 1));
                d.waypointMaxTarget.push_back(0.5f * float(c + 1));
                d.speedSuccesRate.push_back(7);
                // These values serve as minima only. The maximum stays the car's own, which the
                // column test below expects to be 0.
                d.speedOffset.push_back(-0.01f * float(c + 1));
                d.rotationSuccesRate.push_back(7);
                d.rotationOffset.push_back(-float(c + 1));
            }
            dm.difficulties.push_back(d);
        }
    }
};

}  // namespace

TEST(DifficultyTable, TheGamesTableHasThreeLevelsFromForgivingToNearTheBestLine) {
    const std::vector<_difficulties> levels = readDifficulties(kGameTable);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].name, "Easy");
    EXPECT_EQ(levels[2].name, "Expert");
    // The columns check does not stop the test, so a level with a wrong column count is still
    // compared with the one before it.
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].columns(), 7u) << "one column per computer car";
        // The first level has no predecessor, and with an unsigned index i - 1 would wrap round to
        // a huge number.
        if (i == 0) continue;
        EXPECT_GT(mean(levels[i].addGlobalSpeedOffset), mean(levels[i - 1].addGlobalSpeedOffset));
        EXPECT_GT(mean(levels[i].waypointSuccesRate), mean(levels[i - 1].waypointSuccesRate));
        EXPECT_GT(mean(levels[i].speedSuccesRate), mean(levels[i - 1].speedSuccesRate));
        EXPECT_GT(mean(levels[i].rotationSuccesRate), mean(levels[i - 1].rotationSuccesRate));
    }
    EXPECT_GE(mean(levels[2].waypointSuccesRate), 90.0f);
}

TEST(DifficultyTable, AMalformedFileNamesTheFileAndTheField) {
    const std::string good = R"({"name": "L", "addGlobalSpeedOffset": [0, 0], "waypointSuccesRate": [50, 50],
        "waypointMinTarget": [-0.1, -0.1], "waypointMaxTarget": [0.1, 0.1], "speedSuccesRate": [50, 50],
        "speedOffset": [-0.1, -0.1], "rotationSuccesRate": [50, 50], "rotationOffset": [-5, -5]})";
    struct Case {
        std::string text, field;
    };
    // Swaps the first occurrence of `from` in the sound level and wraps the result as a whole
    // table. "[50, 50]" occurs three times, so replacing it always hits waypointSuccesRate. `from`
    // must occur in `good`, because replace throws when find returns npos.
    auto level = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return R"({"difficulties": [)" + s + "]}";
    };
    // Broken JSON has no field to name, so its field is empty. A column list of one entry against
    // two is reported by the list's name, a bad entry by its index as well. The large numbers are
    // valid JSON that does not fit the target type: 1e39 is just above the largest float, about
    // 3.4e38, and 18446744073709551615 is 2^64 - 1, which would turn into -1 if it were narrowed
    // to an int.
    const Case cases[] = {
        {"{", ""},
        {R"({"difficulties": []})", "difficulties"},
        {level(R"("speedOffset": [-0.1, -0.1], )", ""), "difficulties[0].speedOffset"},
        {level("[50, 50]", "[50]"), "difficulties[0].waypointSuccesRate"},
        {level("[50, 50]", "[50, 150]"), "difficulties[0].waypointSuccesRate[1]"},
        {level("[-5, -5]", R"([-5, "x"])"), "difficulties[0].rotationOffset[1]"},
        {R"({"difficulties":[{"name":[]}]})", "difficulties[0].name"},
        {level("[-5, -5]", "[-5, 1e300]"), "difficulties[0].rotationOffset[1]"},
        {level("[0, 0]", "[0, 1e39]"), "difficulties[0].addGlobalSpeedOffset[1]"},
        {level("[50, 50]", "[50, 18446744073709551615]"), "difficulties[0].waypointSuccesRate[1]"},
    };
    // The process id keeps test processes running at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("pocketrace_difficulty_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "difficulty.json";
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the reader opens the file. Opening it also truncates the previous case.
        std::ofstream(file) << c.text;
        try {
            readDifficulties(file);
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const DataError& e) {
            EXPECT_EQ(e.file(), file.string());
            EXPECT_EQ(e.field(), c.field) << e.what();
        }
    }
    // The unmodified level must load, which shows that the refusals above come from the replaced
    // part and not from the template.
    std::ofstream(file) << R"({"difficulties": [)" + good + "]}";
    EXPECT_EQ(readDifficulties(file).size(), 1u);
    fs::remove_all(dir);
}

TEST(DifficultyTable, ComputerCarsTakeTheirColumnOfTheStoredLevelAndCarOneNeverReadsIt) {
    TableWorld w(2);
    w.target(1, Vec3(0, 0, 20));
    w.target(2, Vec3(2, 0, 20));
    w.target(9, Vec3(4, 0, 20));
    CarController& one = w.computer(1, testdrive::kStart);  // its AI on, as if it were a computer car
    CarController& two = w.computer(2, testdrive::kStart + Vec3(2, 0, 0));
    // Car 2 reads column 0, so car 9 would need column 7, one past the last index, 6.
    CarController& nine = w.computer(9, testdrive::kStart + Vec3(4, 0, 0));  // beyond the table's 7 columns
    // A copy, taken before the step, so that it still stands where the cars' first draw will be.
    Random before = w.rt.random("drivers");
    w.steps(1);
    // car 1: scene values, no offsets, no draws
    EXPECT_EQ(one.offsetSpeedDifficultyManager, 0.0f);
    EXPECT_EQ(one.carAI->successRate_BestTargetPos, 100);
    EXPECT_FLOAT_EQ(one.carAI->TargetPosMin, -0.15f);
    EXPECT_FLOAT_EQ(one.carAI->offsetRandomEulerAngleMin, -10.0f);
    // car 2: column 0 of level 2; only the minima of the speed and yaw ranges come from the table
    CarAI& ai = *two.carAI;
    EXPECT_EQ(two.offsetSpeedDifficultyManager, 20.0f);
    EXPECT_EQ(ai.successRate_BestTargetPos, 7);
    EXPECT_FLOAT_EQ(ai.TargetPosMin, -0.5f);
    EXPECT_FLOAT_EQ(ai.TargetPosMax, 0.5f);
    EXPECT_FLOAT_EQ(ai.offsetSpeedMin, -0.01f);
    EXPECT_FLOAT_EQ(ai.offsetSpeedMax, 0.0f);
    EXPECT_FLOAT_EQ(ai.offsetRandomEulerAngleMin, -1.0f);
    EXPECT_FLOAT_EQ(ai.offsetRandomEulerAngleMax, 0.0f);
    // car 9 has no column: it keeps its scene values
    EXPECT_EQ(nine.offsetSpeedDifficultyManager, 0.0f);
    EXPECT_EQ(nine.carAI->successRate_BestTargetPos, 100);
    // the only draws were car 2's three (aim, speed, yaw), with rates of 7 %
    Random twin = before;
    const int aim = twin.range(0, 101);
    // The second draw happens only on a miss. An aim of 5 gives 0 and uses one draw; an aim of 30
    // uses a second one for the offset. Speed and yaw follow the same pattern.
    const float x = aim <= 7 ? 0.0f : twin.range(-0.5f, 0.5f);
    const int speed = twin.range(0, 101);
    const float s = speed <= 7 ? 0.0f : twin.range(-0.01f, 0.0f);
    const int yaw = twin.range(0, 101);
    const float e = yaw <= 7 ? 0.0f : twin.range(-1.0f, 0.0f);
    EXPECT_FLOAT_EQ(ai.Target->transform().localPosition().x, x);
    EXPECT_FLOAT_EQ(two.randomSpeedOffset, s);
    EXPECT_FLOAT_EQ(ai.offsetRandomEulerAngle, e);
    // Equal next values show that both streams advanced equally far; a draw by car 1 or car 9
    // would have pushed the world's stream ahead.
    EXPECT_EQ(w.rt.random("drivers").next(), twin.next());
}

TEST(DifficultyTable, RandomValuesTakeTheBestValueWhenTheDrawIsAtMostTheRate) {
    AiWorld w;
    w.target(3, Vec3(0, 0, 20));
    CarController& car = w.computer(3);
    w.steps(1);
    CarAI& ai = *car.carAI;
    // None of the three ranges contains 0, so a value of exactly 0 can only mean that the best
    // value was taken.
    ai.TargetPosMin = 0.2f;
    ai.TargetPosMax = 0.3f;
    ai.offsetSpeedMin = -0.3f;
    ai.offsetSpeedMax = -0.2f;
    ai.offsetRandomEulerAngleMin = -20.0f;
    ai.offsetRandomEulerAngleMax = -10.0f;
    // The draw runs from 0 to 100, so rate 100 hits every time, rate 0 still hits on a draw of 0,
    // and rate 50 hits on 51 of the 101 values.
    for (int rate : {100, 0, 50}) {
        ai.successRate_BestTargetPos = ai.successRate_BestOffsetSpeed =
            ai.successRate_BestOffsetRandomEulerAngle = rate;
        for (int k = 0; k < 50; ++k) {
            Random twin = w.rt.random("drivers");
            ai.F_RandomCarValues();
            const bool bestAim = twin.range(0, 101) <= rate;
            const float x = ai.Target->transform().localPosition().x;
            EXPECT_EQ(x == 0.0f, bestAim) << rate;
            if (!bestAim) {
                EXPECT_GE(x, 0.2f);
                EXPECT_LE(x, 0.3f);
                // The result is dropped; the call only moves the copy past the offset the car
                // drew, so that the speed draw lines up.
                twin.range(0.2f, 0.3f);
            }
            const bool bestSpeed = twin.range(0, 101) <= rate;
            EXPECT_EQ(car.randomSpeedOffset == 0.0f, bestSpeed);
            if (!bestSpeed) twin.range(-0.3f, -0.2f);
            // No catch-up draw is needed after a yaw miss, because the copy is taken afresh in the
            // next round.
            EXPECT_EQ(ai.offsetRandomEulerAngle == 0.0f, twin.range(0, 101) <= rate);
        }
    }
    // not allowed: nothing is drawn or changed
    ai.allowRandomValues = false;
    const float x = ai.Target->transform().localPosition().x;
    Random twin = w.rt.random("drivers");
    ai.F_RandomCarValues();
    EXPECT_EQ(ai.Target->transform().localPosition().x, x);
    EXPECT_EQ(w.rt.random("drivers").next(), twin.next());
}
