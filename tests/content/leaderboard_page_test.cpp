// The main menu's best-times page: the shown track's board sorted fastest first, at most 50 lines, damaged
// boards shown as far as they are sound and never rewritten, and the way in from the hub and the track page.

#include <cstdio>

#include <gtest/gtest.h>

#include "menu_test_world.h"
#include "race/leaderboard_system.h"

using menutest::World;
using namespace content::menu;

namespace {

std::vector<std::string> lines(const std::string& column) {
    std::vector<std::string> out;
    const std::string start = "<color=#FFFFFFFF>", end = "\n</color>";
    size_t at = 0;
    while (column.compare(at, start.size(), start) == 0) {
        const size_t stop = column.find(end, at);
        if (stop == std::string::npos) break;
        out.push_back(column.substr(at + start.size(), stop - at - start.size()));
        at = stop + end.size();
    }
    EXPECT_EQ(at, column.size()) << "every line is one colour-tagged value";
    return out;
}

}  // namespace

TEST(LeaderboardPage, SixtyRunsShowTheFiftyFastestWithAZeroRunOnTop) {
    World w;
    std::string board;
    for (int i = 0; i < 59; ++i) board += "P" + std::to_string(i) + "," + std::to_string(90000 - i * 500) + ",," +
                                          std::to_string(90000 - i * 500) + ",";
    board += "ZERO,0,,0,";
    w.prefs().setString(keys::trackLead("Track_A"), board);
    w.click("btn_Leaderboards");
    EXPECT_EQ(w.page(), kLeaderboardsPage);
    EXPECT_EQ(w.text("txt_OnLeaderboard_LCD_Name"), "Track A");
    const auto pos = lines(w.text("txt_OnLeaderboard_Position"));
    const auto names = lines(w.text("txt_OnLeaderboard_Name"));
    const auto times = lines(w.text("txt_OnLeaderboard_Score"));
    const auto notes = lines(w.text("txt_OnLeaderboard_Loop"));
    ASSERT_EQ(pos.size(), 50u);
    ASSERT_EQ(names.size(), 50u);
    ASSERT_EQ(times.size(), 50u);
    ASSERT_EQ(notes.size(), 50u);
    EXPECT_EQ(pos.front(), "1");
    EXPECT_EQ(pos.back(), "50");
    EXPECT_EQ(names[0], "ZERO");
    EXPECT_EQ(times[0], "00:00:000");
    EXPECT_EQ(names[1], "P58");  // 61 000 ms
    EXPECT_EQ(times[1], "01:01:000");
    EXPECT_EQ(names[49], "P10");  // the 50th fastest; P9 and slower are not shown
    EXPECT_EQ(notes[0], "");
}

TEST(LeaderboardPage, LongRunsShowTheirStoredMillisecondExactly) {
    // Runs from two minutes to about an hour, 50 per board; many of these read 1 ms low through a float.
    World w;
    for (int start = 128002; start < 3600000; start += 350001) {
        std::string board;
        std::vector<std::string> want;
        for (int i = 0; i < 50; ++i) {
            const int ms = start + i * 997;
            board += "R," + std::to_string(ms) + ",," + std::to_string(ms) + ",";
            char buf[32];
            std::snprintf(buf, sizeof buf, "%02d:%02d:%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
            want.push_back(buf);
        }
        w.prefs().setString(keys::trackLead("Track_A"), board);
        w.get<LeaderboardSystem>("LeaderboardSystem").UpdateLeaderboard();
        EXPECT_EQ(lines(w.text("txt_OnLeaderboard_Score")), want) << "board from " << start << " ms";
    }
}

TEST(LeaderboardPage, ADamagedBoardShowsItsSoundEntriesAndIsNotRewritten) {
    World w;
    const std::string damaged = "ANA,61000,,61000,BAD,12x,,12x,<junk>,BOB,59000,note,59000,TAIL,1,";
    w.prefs().setString(keys::trackLead("Track_A"), damaged);
    w.click("btn_Leaderboards");
    // Pieces of four: ANA… ok, BAD… not whole, then "<junk>,BOB,59000,note" has a total that is no number,
    // then "59000,TAIL,1," is a piece: only ANA is sound.
    EXPECT_EQ(lines(w.text("txt_OnLeaderboard_Name")), (std::vector<std::string>{"ANA"}));
    EXPECT_EQ(w.prefs().getString(keys::trackLead("Track_A")), damaged);
    const int writes = w.store->writeCount();
    w.get<LeaderboardSystem>("LeaderboardSystem").UpdateLeaderboard();
    EXPECT_EQ(w.store->writeCount(), writes);  // reading writes nothing

    w.prefs().setString(keys::trackLead("Track_A"), "ANA,61000,,61000,X,oops,,5,BOB,59000,lap 2,59000,");
    w.pages().GoToOtherPageWithHisNumber(kHubPage);
    w.frame();
    w.click("btn_Leaderboards");
    EXPECT_EQ(lines(w.text("txt_OnLeaderboard_Name")), (std::vector<std::string>{"BOB", "ANA"}));
    EXPECT_EQ(lines(w.text("txt_OnLeaderboard_Loop")), (std::vector<std::string>{"lap 2", ""}));
}

TEST(LeaderboardPage, OpensFromTheHubAndTheTrackPageAndGoesBackThere) {
    World w;
    pr::ScriptedInput in(w.rt);
    auto back = [&] {
        in.tap(pr::KeyCode::Escape);
        w.frame();
    };
    w.click("btn_Leaderboards");
    EXPECT_EQ(w.page(), kLeaderboardsPage);
    back();
    EXPECT_EQ(w.page(), kHubPage);

    w.prefs().setString(keys::Which_GameMode, "TimeTrial");
    w.showPage(kTrackPage);
    w.click("btn_NextScene");
    w.click("btn_Leaderboard");
    EXPECT_EQ(w.page(), kLeaderboardsPage);
    EXPECT_EQ(w.text("txt_OnLeaderboard_LCD_Name"), "Track B");
    // The default board of Track B, fastest first.
    EXPECT_EQ(lines(w.text("txt_OnLeaderboard_Name")), (std::vector<std::string>{"AB", "B"}));
    w.click("btn_LeaderboardNext");  // browse on: Track C
    EXPECT_EQ(w.text("txt_OnLeaderboard_LCD_Name"), "Track C");
    back();
    EXPECT_EQ(w.page(), kTrackPage);
}
