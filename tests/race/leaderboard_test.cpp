// The time-trial board: reading a stored board, the name entry of page 9 (buttons and keys) and what it
// stores, and the two time formats.

#include <cstdio>

#include <gtest/gtest.h>

#include "race/leaderboard_system.h"
#include "race/race_time.h"
#include "race_fixture.h"

using racefix::RaceWorld;

namespace {

/// A time trial on the stadium with the name-entry page open for a run of `ms` milliseconds.
struct NameEntry {
    RaceWorld w;
    LeaderboardSystem* board = nullptr;
    explicit NameEntry(int ms, const std::string& lastName = "") : w(timeTrial()) {
        if (!lastName.empty()) w.prefs().setString(keys::LastTimeTrialPlayer, lastName);
        w.load();
        w.frames(2);
        w.prefs().setInt(keys::CurrentScore, ms);
        w.pages().GoToOtherPageWithHisNumber(9);
        board = w.object("LeaderboardSystem").getComponent<LeaderboardSystem>();
        board->InitPlayerScore();
        pr::eventSystemOf(w.rt)->setSelectedGameObject(&w.object("btn_ValidateLetter"));  // as the race manager does
        w.frames(1);
    }
    static content::RaceChoices timeTrial() {
        content::RaceChoices c;
        c.mode = "TimeTrial";
        return c;
    }
    std::string name() { return w.text("txt_PlayerName"); }
    void click(const char* button) {
        w.object(button).getComponent<pr::Button>()->invokeOnClick();
        w.frames(1);
    }
    void tap(pr::KeyCode k) {
        w.keys->tap(k);
        w.frames(1);
    }
    /// Turns the wheel until `letter` is under the cursor.
    void turnTo(const std::string& letter) {
        for (int i = 0; i < 64 && board->letterUnderCursor() != letter; ++i) board->Display_Next_Letter();
    }
    std::string lead() { return w.prefs().getString(keys::trackLead("Stadium")); }
};

}  // namespace

TEST(LeaderboardRead, WellFormedEntriesAreKeptAndTheRestSkipped) {
    struct Case {
        const char* stored;
        std::vector<std::pair<std::string, int>> entries;
        int skipped;
    } cases[] = {
        {"", {}, 0},
        {"ANA,61000,,61000,", {{"ANA", 61000}}, 0},
        {"ANA,61000,,61000,BOB,59000,lap 3,59000,", {{"ANA", 61000}, {"BOB", 59000}}, 0},
        {"ANA,61000,,61000", {{"ANA", 61000}}, 0},                    // the last "," left off
        {"ANA,61000,,61000,BOB,59000,", {{"ANA", 61000}}, 1},         // a piece of an entry
        {"ANA,61000,,61.5,BOB,59000,,59000,", {{"BOB", 59000}}, 1},   // a total that is not whole
        {"ANA,fast,,61000,", {}, 1},                                   // a score that is not a number
        {"ANA,61000,,99999999999,", {}, 1},                            // beyond an int
        {"<xml version=\"1.0\"/>", {}, 1},                             // another tool's text
        {",,,,", {}, 1},
        {"-,0,,0,", {{"-", 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const LeaderboardRead r = parseLeaderboard(c.stored);
        ASSERT_EQ(r.entries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(r.entries[i].name, c.entries[i].first);
            EXPECT_EQ(r.entries[i].total, c.entries[i].second);
        }
        EXPECT_EQ(r.skipped, c.skipped);
    }
}

TEST(LeaderboardFormat, TheBoardAndTheRaceClockSideBySide) {
    struct Case {
        float t;
        const char* board;
        const char* clock;
    } cases[] = {{83.456f, "01:23:456", "1:23:456"}, {7.25f, "00:07:250", "07:250"}, {0.0f, "00:00:000", "00:000"},
                 {600.0f, "10:00:000", "10:00:000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(LeaderboardSystem::F_Timer(c.t), c.board);
        EXPECT_EQ(raceTimeText(c.t), c.clock);
    }
}

/// "mm:ss:fff" read back as milliseconds; -1 when the text is not in that shape.
long long readBoardTime(const std::string& text) {
    long long m = 0;
    int s = 0, f = 0, used = 0;
    if (std::sscanf(text.c_str(), "%lld:%2d:%3d%n", &m, &s, &f, &used) != 3 || used != int(text.size())) return -1;
    if (text.size() < 9 || s >= 60 || f >= 1000) return -1;
    return m * 60000 + s * 1000 + f;
}

TEST(LeaderboardFormat, EveryWholeMillisecondOfTheFirstTwentyMinutesReadsBackExactly) {
    long long wrong = 0, firstWrong = -1;
    for (long long ms = 0; ms <= 1200000; ++ms)  // the float reading goes wrong from 128.002 s on
        if (readBoardTime(LeaderboardSystem::F_TimerMs(ms)) != ms && wrong++ == 0) firstWrong = ms;
    EXPECT_EQ(wrong, 0) << "first wrong: " << firstWrong << " ms reads " << LeaderboardSystem::F_TimerMs(firstWrong);
    EXPECT_EQ(LeaderboardSystem::F_TimerMs(-5), "00:00:000");
    EXPECT_EQ(LeaderboardSystem::F_TimerMs(6000000), "100:00:000");
}

TEST(NameEntry, OpensWithTheLastNameOrADashAndTheRunsTime) {
    NameEntry fresh(83456);
    EXPECT_EQ(fresh.name(), "-");
    EXPECT_EQ(fresh.w.text("txt_Leaderboard_Score"), "01:23:456");
    EXPECT_EQ(fresh.board->letterUnderCursor(), "A");
    NameEntry again(61000, "ZOE");
    EXPECT_EQ(again.name(), "ZOE");
    NameEntry slow(128002);  // past two minutes a float second count lies one millisecond low
    EXPECT_EQ(slow.w.text("txt_Leaderboard_Score"), "02:08:002");
}

TEST(NameEntry, LettersDashAndTheLimitOfFive) {
    NameEntry e(61000);
    e.click("btn_ValidateLetter");  // "-" is replaced by the letter under the cursor
    EXPECT_EQ(e.name(), "A");
    e.click("btn_DeleteLetter");  // the last letter of a one-letter name leaves "-"
    EXPECT_EQ(e.name(), "-");
    e.click("btn_DeleteLetter");
    EXPECT_EQ(e.name(), "-");
    for (const char* l : {"B", "C", "D", "E", "F", "G"}) {
        e.turnTo(l);
        e.click("btn_ValidateLetter");
    }
    EXPECT_EQ(e.name(), "BCDEF");  // the sixth letter is refused
    e.click("btn_DeleteLetter");
    EXPECT_EQ(e.name(), "BCDE");
    e.turnTo("");  // the wheel's empty entry is a space
    e.click("btn_ValidateLetter");
    EXPECT_EQ(e.name(), "BCDE ");
}

TEST(NameEntry, TheWheelWrapsBothWaysAndNeverOffersAComma) {
    NameEntry e(61000);
    LeaderboardSystem& b = *e.board;
    const int n = int(b.arrChara.size());
    for (const std::string& c : b.arrChara) EXPECT_EQ(c.find(','), std::string::npos);
    b.cmpt = 0;
    b.Display_Last_Letter();
    EXPECT_EQ(b.cmpt, n - 1);
    b.Display_Next_Letter();
    EXPECT_EQ(b.cmpt, 0);
    EXPECT_EQ(e.w.text("txt_Center_0"), b.arrChara[0]);
    EXPECT_EQ(e.w.text("txt_Center_8"), b.arrChara[8]);

    // A scene author's wheel with a comma in it: the comma is dropped before the first frame.
    RaceWorld w;
    w.load();
    pr::GameObject& o = w.rt.createObject("Wheel");
    auto& own = o.addComponent<LeaderboardSystem>();
    own.arrChara = {"A", ",", "B", "x,y"};
    w.frames(1);
    EXPECT_EQ(own.arrChara, (std::vector<std::string>{"A", "B"}));
}

TEST(NameEntry, KeysTurnAddDeleteAndSave) {
    NameEntry e(61000);
    e.tap(pr::KeyCode::RightArrow);
    EXPECT_EQ(e.board->letterUnderCursor(), "B");
    e.tap(pr::KeyCode::LeftArrow);
    e.tap(pr::KeyCode::LeftArrow);
    EXPECT_EQ(e.board->letterUnderCursor(), e.board->arrChara.back());
    e.tap(pr::KeyCode::RightArrow);
    e.tap(pr::KeyCode::Return);  // presses the selected add button
    e.tap(pr::KeyCode::Return);
    EXPECT_EQ(e.name(), "AA");
    e.tap(pr::KeyCode::Backspace);
    EXPECT_EQ(e.name(), "A");
    e.tap(pr::KeyCode::Tab);
    EXPECT_EQ(e.lead(), "A,61000,,61000,");
    e.w.frames(1);
    EXPECT_EQ(e.w.rt.activeScene()->name(), "Menu");
}

TEST(NameEntry, EachConfirmAppendsTheRunInItsStoredForm) {
    NameEntry e(61000);
    e.w.prefs().setString(keys::trackLead("Stadium"), "OLD,70000,,70000,");
    for (const char* l : {"A", "N", "A"}) {
        e.turnTo(l);
        e.click("btn_ValidateLetter");
    }
    e.board->Validate();
    e.board->Validate();  // confirming twice stores the run twice
    EXPECT_EQ(e.lead(), "OLD,70000,,70000,ANA,61000,,61000,ANA,61000,,61000,");
    EXPECT_EQ(e.w.prefs().getString(keys::LastTimeTrialPlayer), "ANA");

    NameEntry none(0);  // a run whose clock never started, under the name "-"
    none.board->Validate();
    EXPECT_EQ(none.lead(), "-,0,,0,");
}
