// The results boards: rows in finishing order, race points, the coin reward (paid once, doubled by a
// watched video), the race names, the sound fade, and on the championship board the standings and the
// unlock of the next championship.
#include <gtest/gtest.h>

#include "ads/ads_controller.h"
#include "championship/championship_m.h"
#include "championship/update_sprite_scale.h"
#include "frontend/ui_effects.h"
#include "persistence/justasec.h"
#include "race/time_result.h"
#include "race_fixture.h"

#include <cmath>
#include <set>

using racefix::RaceWorld;

namespace {

/// A race on the stadium with `cars` grid slots, set up and waiting at its countdown.
struct Board {
    RaceWorld w;
    explicit Board(int cars = 8, const char* mode = "Arcade", int players = 1)
        : w([&] {
              content::RaceChoices c;
              c.mode = mode;
              c.players = players;
              return c;
          }()) {
        w.load();
        w.gm().howManyCarsInRace = cars;
        w.frames(3);
    }
    LapCounter& lc() { return w.lapCounter(); }
    TimeResult& board(const char* name = "Result_Arcade") { return *w.object(name).getComponent<TimeResult>(); }
    float coins() { return Justasec::Instance(w.rt)->getd(); }
    void show(int page) {
        w.pages().GoToOtherPageWithHisNumber(page);
        w.frames(1);
    }
    /// Marks slot k finished at `position` with a time that follows the position.
    void finish(int k, int position) {
        lc().raceFinished[size_t(k)] = true;
        lc().carPosition[size_t(k)] = position;
        lc().carTime[size_t(k)] = 30.0f + float(position);
    }
    /// Every car finished; player 1 at `p1`, the others in slot order around it.
    void finishAll(int p1) {
        const int n = int(lc().carPosition.size());
        finish(0, p1);
        int next = 1;
        for (int k = 1; k < n; ++k) {
            if (next == p1) ++next;
            finish(k, next++);
        }
    }
    std::string cell(const TimeResult& b, size_t row, int child) {
        return b.listScore[row]->transform().child(child)->gameObject().getComponent<pr::Text>()->text;
    }
};

}  // namespace

TEST(TimeResult, RacePointsAndTheRewardFollowTheFieldAndThePlace) {
    const struct {
        int cars, p1, points, lo, hi;  // lo 0: no reward
    } cases[] = {
        {4, 1, 4, 0, 0}, {8, 1, 8, 152, 304}, {8, 3, 6, 114, 228}, {8, 4, 5, 0, 0}, {6, 1, 6, 114, 228},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cars << " cars, player 1 in " << c.p1);
        Board b(c.cars);
        const float before = b.coins();
        b.finishAll(c.p1);
        b.show(6);
        b.w.frames(c.cars);  // a frame adds the rows that are due in slot order
        TimeResult& r = b.board();
        ASSERT_EQ(r.listScore.size(), size_t(c.cars));
        for (int row = 0; row < c.cars; ++row) {
            EXPECT_EQ(r.listPoints[size_t(row)], c.cars - row);
            EXPECT_EQ(b.cell(r, size_t(row), 0), std::to_string(row + 1));
        }
        EXPECT_EQ(r.listCarPosition[size_t(c.p1 - 1)], 0);
        EXPECT_EQ(b.cell(r, size_t(c.p1 - 1), 2), std::to_string(30 + c.p1) + ":000");
        const float paid = b.coins() - before;
        if (c.lo == 0) {
            EXPECT_EQ(paid, 0.0f);
            EXPECT_FALSE(r.RewardsPanel->activeSelf());
        } else {
            EXPECT_GE(paid, float(c.lo));
            EXPECT_LE(paid, float(c.hi));
            EXPECT_EQ(std::fmod(paid, float(c.points)), 0.0f);  // a whole number of coins per point
            EXPECT_EQ(r.rew, paid);
            EXPECT_EQ(r.Price->text, std::to_string(int(paid)));
            EXPECT_TRUE(r.RewardsPanel->activeSelf());
            EXPECT_TRUE(r.doubleBtn->activeSelf());  // the ads controller can offer a video
        }
    }
}

TEST(TimeResult, EachRacePointPaysNineteenToThirtyEightCoins) {
    // The same board paying player 1's win again and again: the coins per point over 400 rewards.
    Board b(8);
    b.finish(0, 1);
    b.show(6);
    TimeResult& r = b.board();
    std::set<int> perPoint;
    for (int i = 0; i < 400; ++i) {
        r.TimeIsCalulated.assign(r.TimeIsCalulated.size(), false);
        r.PositionCounter = 1;
        r.b_RewardPaid = false;
        b.w.frames(1);
        ASSERT_TRUE(r.b_RewardPaid) << i;
        ASSERT_EQ(std::fmod(r.rew, 8.0f), 0.0f);
        perPoint.insert(int(r.rew) / 8);
    }
    EXPECT_EQ(*perPoint.begin(), 19);
    EXPECT_EQ(*perPoint.rbegin(), 38);
    EXPECT_EQ(perPoint.size(), 20u) << "every amount from 19 to 38 is drawn";
}

TEST(TimeResult, TheRewardIsPaidOnceAndAWatchedVideoPaysItOnceMore) {
    Board b(8);
    const float before = b.coins();
    b.finishAll(1);
    b.show(6);
    b.w.frames(8);
    TimeResult& r = b.board();
    const float rew = r.rew;
    ASSERT_GT(rew, 0.0f);
    // Leaving the page and coming back, more frames: nothing more.
    b.show(5);
    b.show(6);
    b.w.frames(30);
    EXPECT_EQ(b.coins() - before, rew);
    EXPECT_EQ(r.listScore.size(), 8u);

    // A watched video: the ads controller's reward event reaches the board shown.
    ASSERT_TRUE(r.doubleBtn->activeSelf());
    AdsController::RewardRec(b.w.rt).raise();
    EXPECT_EQ(b.coins() - before, 2.0f * rew);
    EXPECT_EQ(r.Price->text, std::to_string(int(2.0f * rew)));
    EXPECT_FALSE(r.doubleBtn->activeSelf());
    // A board no longer shown does not listen.
    b.show(5);
    AdsController::RewardRec(b.w.rt).raise();
    EXPECT_EQ(b.coins() - before, 2.0f * rew);
}

TEST(TimeResult, WithoutAnAdsControllerNoVideoIsOffered) {
    Board b(8);
    b.w.rt.destroy(*b.w.rt.find("AdsController"));
    b.w.frames(1);
    ASSERT_EQ(AdsController::instance(b.w.rt), nullptr);
    b.finishAll(1);
    b.show(6);
    b.w.frames(8);
    TimeResult& r = b.board();
    EXPECT_TRUE(r.RewardsPanel->activeSelf());
    EXPECT_FALSE(r.doubleBtn->activeSelf());
    r.ShowVideo();  // nothing to ask
}

TEST(TimeResult, RowsComeInTheOrderTheCarsCrossedTheLine) {
    Board b(4);
    b.show(6);
    TimeResult& r = b.board();
    // Slot 0 crossed second, slot 2 first; where the race display had them does not matter.
    b.finish(0, 1);
    b.lc().carTime[0] = 33.0f;
    b.finish(2, 3);
    b.lc().carTime[2] = 31.0f;
    b.w.frames(1);
    EXPECT_EQ(r.listCarPosition, (std::vector<int>{2}));  // slots are looked at in order: 0 waits a frame
    b.w.frames(1);
    EXPECT_EQ(r.listCarPosition, (std::vector<int>{2, 0}));
    b.finish(3, 2);
    b.lc().carTime[3] = 40.0f;
    b.w.frames(1);
    EXPECT_EQ(r.listCarPosition, (std::vector<int>{2, 0, 3}));
    EXPECT_EQ(r.PositionCounter, 4);
    EXPECT_EQ(r.listPoints, (std::vector<int>{4, 3, 2}));
}

TEST(TimeResult, RowsNameThePlayersAndTheComputerDrivers) {
    Board b(4, "Arcade", 2);
    b.show(6);
    TimeResult& r = b.board();
    b.finishAll(1);
    b.w.frames(1);  // in slot order, every row is due in this frame
    ASSERT_EQ(r.listScore.size(), 4u);
    EXPECT_EQ(b.cell(r, 0, 1), "You");
    EXPECT_EQ(b.cell(r, 1, 1), "P2");
    for (size_t row = 2; row < 4; ++row) {
        const std::string name = b.cell(r, row, 1);
        const size_t digits = name.find_first_of("0123456789");
        ASSERT_NE(digits, std::string::npos) << name;
        const int number = std::stoi(name.substr(digits));
        EXPECT_GE(number, 22);
        EXPECT_LE(number, 67887);
        const std::string driver = name.substr(0, digits);
        EXPECT_NE(std::find(r.CPUNames.begin(), r.CPUNames.end(), driver), r.CPUNames.end()) << name;
    }
    // With useCarName the computer cars carry their car's name.
    pr::Text t;
    r.useCarName = true;
    r.PlayerName(3, &t);
    EXPECT_EQ(t.text, b.w.car(4)->gameObject().name());
}

TEST(TimeResult, TheCarsSoundsFadeWhileTheBoardShows) {
    Board b(4);
    b.show(6);
    CarController* car = b.w.car(2);
    ASSERT_TRUE(car && car->audio_);
    car->stopRoutine("ZNK_I_audioFadeIn");  // the engine's own fade-in at the start
    car->audio_->volume = 1.0f;
    if (car->objSkid_Sound) car->objSkid_Sound->volume = 1.0f;
    b.w.frames(60);  // one second
    EXPECT_NEAR(car->audio_->volume, 0.9f, 0.01f);
    if (car->objSkid_Sound) EXPECT_NEAR(car->objSkid_Sound->volume, 0.0f, 0.02f);
}

TEST(ChampionshipBoard, TheEarlyStandingsListTheCarsStillRacing) {
    Board b(8, "Championship");
    championshipM& m = *championshipM::instance(b.w.rt);
    ASSERT_GE(m.championshipCount(), 2);
    m.currentSelectedChampionship = 0;
    m.ResetChampionshipRun();
    b.finish(0, 1);
    b.show(12);
    TimeResult& r = b.board("Result_Championship");
    ASSERT_EQ(r.listScore.size(), 1u);
    EXPECT_EQ(b.cell(r, 0, 3), "+8");
    // The button answers only once the opening stamp has landed.
    r.ZNK_NextTrackOrRestartChampionship();
    EXPECT_FALSE(r.b_btn_NextTrack);
    for (int i = 0; i < 600 && !r.objStamp_01->b_AnimationEnded; ++i)
        b.w.frames(1);
    r.ZNK_NextTrackOrRestartChampionship();
    ASSERT_TRUE(r.b_btn_NextTrack);
    ASSERT_EQ(r.listScore.size(), 8u);
    // Rows of the cars still racing: their current place, no time.
    for (size_t row = 1; row < 8; ++row)
        EXPECT_EQ(b.cell(r, row, 2), "00:000");
    // The standings: a track follows, player 1 leads with 8 points.
    EXPECT_EQ(r.txt_ScreenTitle->text, "Global Result");
    EXPECT_EQ(m.currentTrackInTheList, 1);
    EXPECT_TRUE(r.objNextTrack->activeSelf());
    EXPECT_FALSE(r.objNextPage->activeSelf());
    EXPECT_FALSE(r.objTxt_Time->activeSelf());
    EXPECT_EQ(b.cell(r, 0, 1), "YOU");
    EXPECT_EQ(b.cell(r, 0, 3), "8");
    // Each computer car keeps its driver over the series: the standings name the race's drivers
    // (without their number), seven different names.
    std::set<std::string> drivers;
    for (size_t row = 1; row < 8; ++row) {
        const int slot = r.listCarPosition[row];
        ASSERT_LT(size_t(slot), m.driverNames.size());
        drivers.insert(m.driverNames[size_t(slot)].name);
    }
    EXPECT_EQ(drivers.size(), 7u);
    for (size_t row = 1; row < 8; ++row)
        EXPECT_TRUE(drivers.count(b.cell(r, row, 1))) << b.cell(r, row, 1);
    EXPECT_EQ(m.listScore.size(), 8u);
    EXPECT_EQ(m.listScore[0], 8);
    EXPECT_EQ(r.updateSpriteScale->trackPositionInList->text,
              "Track 2/" + std::to_string(m.current()->TracksName.size()));
    // Pressing again adds nothing.
    r.ZNK_NextTrackOrRestartChampionship();
    EXPECT_EQ(m.listScore[0], 8);
}

TEST(ChampionshipBoard, TheLastTrackShowsTheFinalResultAndALocalLeaderUnlocksTheNextOnce) {
    const struct {
        int players, championship, leader;
        bool unlocks;
    } cases[] = {
        {1, 0, 0, true}, {1, 0, 3, false}, {2, 0, 1, true}, {1, 0, 1, false}, {1, 3, 0, false},  // the last
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, championship " << c.championship
                                        << ", leader slot " << c.leader);
        Board b(4, "Championship", c.players);
        championshipM& m = *championshipM::instance(b.w.rt);
        ASSERT_EQ(m.championshipCount(), 4);
        m.currentSelectedChampionship = c.championship;
        const int last = int(m.current()->scenesName.size()) - 1;
        m.currentTrackInTheList = last;
        const std::string before = b.w.prefs().getString("chamionnshipState");
        b.show(12);
        TimeResult& r = b.board("Result_Championship");
        std::vector<int> order = {c.leader};
        for (int k = 0; k < 4; ++k)
            if (k != c.leader) order.push_back(k);
        r.ZNK_NextTrackOrRestartChampionship_Part2(order, {10, 8, 6, 4});
        EXPECT_EQ(r.txt_ScreenTitle->text, "Final Result");
        EXPECT_EQ(m.currentTrackInTheList, last + 1);
        EXPECT_TRUE(r.objRestartChampionship->activeSelf());
        EXPECT_EQ(r.grp_Medal->activeSelf(), c.unlocks);
        if (!c.unlocks) {
            EXPECT_EQ(b.w.prefs().getString("chamionnshipState"), before);
            continue;
        }
        EXPECT_EQ(b.w.prefs().getString("chamionnshipState"), "True,True,False,False,");
        for (const std::string& scene : m.championship(1)->scenesName)
            EXPECT_EQ(b.w.prefs().getString(scene + "_Lock"), "Unlocked") << scene;
        // Winning it again changes nothing.
        r.grp_Medal->setActive(false);
        b.w.prefs().setString("Track_Hilltop_Lock", "");
        r.ZNK_checkIfNewChampionshipNeedToBeUnlocked(order, {10, 8, 6, 4});
        EXPECT_FALSE(r.grp_Medal->activeSelf());
        EXPECT_EQ(b.w.prefs().getString("Track_Hilltop_Lock"), "");
        EXPECT_EQ(b.w.prefs().getString("chamionnshipState"), "True,True,False,False,");
    }
}
