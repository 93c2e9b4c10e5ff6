// Lap counting: the clock format, the score, who ends the race, the lap displays, the positions and the
// finish-order repair. Crossings are made by handing the line a car's collider, with the car's lap count
// set as its path tracker would have it.
#include <gtest/gtest.h>

#include <random>

#include "race/race_time.h"
#include "race_fixture.h"

using racefix::RaceWorld;

namespace {

content::RaceChoices players(int n) {
    content::RaceChoices c;
    c.players = n;
    return c;
}

/// Car n crosses the line having wrapped its route `wraps` times.
void cross(RaceWorld& w, int n, int wraps) {
    CarController* car = w.car(n);
    car->getComponent<CarPathFollow>()->iLapCounter = 1 + wraps;
    w.lapCounter().onTriggerEnter(*car->BodyCollider->getComponent<pr::Collider>());
}

}  // namespace

TEST(RaceTime, ShowsSecondsBelowAMinuteAndMinutesFromThenOn) {
    struct Case {
        float t;
        const char* text;
    } cases[] = {{0.0f, "00:000"},      {7.25f, "07:250"},     {2.3f, "02:300"},       {59.999f, "59:999"},
                 {60.0f, "1:00:000"},   {65.3f, "1:05:300"},   {599.999f, "9:59:999"}, {600.0f, "10:00:000"},
                 {720.0f, "12:00:000"}, {3725.5f, "62:05:500"}};
    for (const Case& c : cases)
        EXPECT_EQ(raceTimeText(c.t), c.text) << c.t;
    EXPECT_EQ(raceTimeMilliseconds(12.3456f), 12346);
    EXPECT_EQ(raceTimeMilliseconds(61.0f), 61000);
}

TEST(LapCounter, ClockShowsTheRaceTimeOnceStarted) {
    RaceWorld w;
    w.load();
    w.frames(2);
    EXPECT_EQ(w.lapCounter().Timer, 0.0f);
    w.lapCounter().startTimer = true;
    w.lapCounter().Timer = 59.99f;
    w.frames(1, 0.125);
    EXPECT_EQ(w.text("Txt_Timer"), "1:00:115");
}

TEST(LapCounter, WhoEndsTheRace) {
    struct Case {
        const char* name;
        int players;
        std::vector<int> crossings;  // cars crossing after their last lap, in order
        int overAfter;               // the crossing (1-based) that ends the race, 0 for none
    } cases[] = {
        {"one player: the player's finish ends it", 1, {1}, 1},
        {"one player: a computer car in slot 2 ends nothing", 1, {2, 3}, 0},
        {"two players: player 1 first, then player 2", 2, {1, 3, 2}, 3},
        {"two players: player 2 first, then player 1", 2, {2, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWorld w(players(c.players), 3);
        w.load();
        w.frames(2);
        w.lapCounter().Timer = 12.3456f;
        for (size_t i = 0; i < c.crossings.size(); ++i) {
            const int n = c.crossings[i];
            cross(w, n, 3);
            EXPECT_TRUE(w.lapCounter().raceFinished[size_t(n - 1)]);
            EXPECT_FLOAT_EQ(w.lapCounter().carTime[size_t(n - 1)], 12.3456f);
            EXPECT_TRUE(w.car(n)->raceIsFinished);
            EXPECT_EQ(w.gm().b_RaceIsOver, c.overAfter != 0 && int(i) + 1 >= c.overAfter)
                << "crossing " << i + 1;
        }
        if (c.overAfter) {
            EXPECT_EQ(w.pages().CurrentPage, 10);
        }
        // Only a one-player race stores the player's time, in whole milliseconds.
        const bool scored = c.players == 1 && c.overAfter;
        EXPECT_EQ(w.prefs().hasKey(keys::CurrentScore), scored);
        if (scored) {
            EXPECT_EQ(w.prefs().getInt(keys::CurrentScore), 12346);
        }
    }
}

TEST(LapCounter, EarlierCrossingsOnlyUpdateTheLapDisplays) {
    RaceWorld w(players(2), 3);
    w.load();
    w.frames(2);
    EXPECT_EQ(w.text("Player1LapCounter"), "Lap 1/3");
    cross(w, 1, 1);
    cross(w, 2, 2);
    EXPECT_EQ(w.text("Player1LapCounter"), "Lap 2/3");
    EXPECT_EQ(w.text("Player2LapCounter"), "Lap 3/3");
    EXPECT_FALSE(w.lapCounter().raceFinished[0]);
    EXPECT_FALSE(w.lapCounter().raceFinished[1]);

    // Crossing again after finishing changes nothing but keeps the car stopped.
    cross(w, 1, 3);
    const float t = w.lapCounter().carTime[0];
    w.car(1)->raceIsFinished = false;
    w.lapCounter().Timer += 5.0f;
    cross(w, 1, 4);
    EXPECT_EQ(w.lapCounter().carTime[0], t);
    EXPECT_TRUE(w.car(1)->raceIsFinished);
}

TEST(LapCounter, WithLapCountingOffNobodyFinishes) {
    RaceWorld w;
    w.load();
    auto inv = std::make_shared<InventoryCar>(*content::raceDataOf(w.rt).inventoryCar);
    inv->b_LapCounter = false;
    w.lapCounter().inventoryItemCar = inv;
    w.frames(2);
    cross(w, 1, 5);
    EXPECT_FALSE(w.lapCounter().raceFinished[0]);
    EXPECT_FALSE(w.gm().b_RaceIsOver);
}

TEST(LapCounter, PositionsBeforeAndAfterTheStart) {
    RaceWorld w(players(2));
    w.load();
    w.frames(3);
    EXPECT_EQ(w.text("Player1Position"), "8/8");
    EXPECT_EQ(w.text("Player2Position"), "7/8");

    // The clock runs while the cars still wait: rank them by the progress their trackers report.
    LapCounter& lc = w.lapCounter();
    lc.startTimer = true;
    const float progress[] = {6.0f, 9.0f, 1.0f, 12.0f, 0.5f, 0.4f, 0.3f, 0.2f};
    for (int n = 1; n <= 8; ++n)
        w.car(n)->getComponent<CarPathFollow>()->progressDistance = progress[n - 1];
    w.frames(13);  // past one refresh of the displays
    const std::vector<int> expected = {3, 2, 4, 1, 5, 6, 7, 8};
    EXPECT_EQ(lc.carPosition, expected);
    EXPECT_EQ(w.text("Player1Position"), "3/8");
    EXPECT_EQ(w.text("Player2Position"), "2/8");
}

TEST(LapCounter, FinishOrderRepairSeparatesTiesByTime) {
    struct Case {
        const char* name;
        std::vector<int> positions;
        std::vector<float> times;
        std::vector<int> expected;
    } cases[] = {
        {"the place ahead is taken: the slower moves back",
         {1, 2, 2, 4, 5, 6, 7, 8},
         {10, 11, 12, 13, 14, 15, 16, 17},
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"the place ahead is free: the faster moves up",
         {1, 3, 3, 4, 5, 6, 7, 8},
         {10, 12, 11, 13, 14, 15, 16, 17},
         {1, 3, 2, 4, 5, 6, 7, 8}},
        {"a tie for first: the slower moves back",
         {1, 1, 3, 4, 5, 6, 7, 8},
         {11, 10, 12, 13, 14, 15, 16, 17},
         {2, 1, 3, 4, 5, 6, 7, 8}},
        {"equal times: the first of the pair moves back",
         {1, 2, 2, 4, 5, 6, 7, 8},
         {10, 11, 11, 13, 14, 15, 16, 17},
         {1, 3, 2, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWorld w;
        w.load();
        w.frames(2);
        LapCounter& lc = w.lapCounter();
        for (size_t k = 0; k < 8; ++k) {
            lc.raceFinished[k] = true;
            lc.carPosition[k] = c.positions[k];
            lc.carTime[k] = c.times[k];
        }
        w.frames(1);
        EXPECT_EQ(lc.carPosition, c.expected);
    }
}

// Whatever happens in the last frames — cars crossing the line in the same frame, the race ending the
// moment the players are through, before any repair of the finish order — the order the results show
// gives every car its own place, the finished ones first by their times, the rest by distance covered,
// and a car has all laps done exactly when it has finished.
TEST(LapCounter, TheResultsOrderIsAlwaysAPermutationWithTheFinishedCarsFirstByTime) {
    std::mt19937 rng(12);
    for (int race = 0; race < 40; ++race) {
        SCOPED_TRACE(race);
        RaceWorld w(players(1 + race % 2), 2);
        w.load();
        w.frames(2);
        LapCounter& lc = w.lapCounter();
        lc.startTimer = true;
        if (lc.trackLengthReference == 0.0f) lc.trackLengthReference = 25.0f;  // the stadium has no route
        const float lap = lc.trackLengthReference;
        std::vector<float> progress(8);
        for (int n = 1; n <= 8; ++n) {
            progress[size_t(n - 1)] = std::uniform_real_distribution<float>(0.0f, 0.9f * lap)(rng);
            w.car(n)->getComponent<CarPathFollow>()->progressDistance = progress[size_t(n - 1)];
        }
        w.frames(1);
        std::vector<int> wraps(8, 0);
        // distance covered, as the trackers (which move on by themselves) report it
        auto covered = [&](size_t k) {
            const CarPathFollow* t = w.car(int(k) + 1)->getComponent<CarPathFollow>();
            return lap * float(t->iLapCounter) + t->progressDistance;
        };
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            const std::vector<int> place = lc.finalPositions();
            std::vector<int> slotAt(9, -1);
            for (int k = 0; k < 8; ++k) {
                ASSERT_GE(place[size_t(k)], 1);
                ASSERT_LE(place[size_t(k)], 8);
                ASSERT_EQ(slotAt[size_t(place[size_t(k)])], -1) << "two cars in place " << place[size_t(k)];
                slotAt[size_t(place[size_t(k)])] = k;
                EXPECT_EQ(lc.lapsCounted(k) == lc.lapNumber, bool(lc.raceFinished[size_t(k)])) << k;
            }
            for (int p = 2; p <= 8; ++p) {
                const size_t a = size_t(slotAt[size_t(p - 1)]), b = size_t(slotAt[size_t(p)]);
                EXPECT_FALSE(!lc.raceFinished[a] && lc.raceFinished[b]) << "unfinished ahead of finished, place " << p;
                if (lc.raceFinished[a] && lc.raceFinished[b]) {
                    EXPECT_LE(lc.carTime[a], lc.carTime[b]) << p;
                }
                if (!lc.raceFinished[a] && !lc.raceFinished[b]) {
                    EXPECT_GE(covered(a), covered(b)) << p;
                }
            }
        };
        // Bursts of crossings: some cars complete a lap, some finish, several in one frame, with equal
        // times in a frame; the results are read right after a burst as well as frames later.
        for (int burst = 0; burst < 6; ++burst) {
            const int crossings = std::uniform_int_distribution<int>(1, 4)(rng);
            for (int c = 0; c < crossings; ++c) {
                const int n = std::uniform_int_distribution<int>(1, 8)(rng);
                wraps[size_t(n - 1)] = std::min(wraps[size_t(n - 1)] + 1, 2);
                cross(w, n, wraps[size_t(n - 1)]);
            }
            check("right after the crossings");
            w.frames(std::uniform_int_distribution<int>(0, 2)(rng));
            check("frames later");
        }
    }
}
