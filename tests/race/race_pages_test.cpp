// The race scene's pages: each number the race uses is its own page, and the pages later issues fill in
// already lead somewhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/prefs/run_records.h"
#include "race/ghost_data.h"
#include "race/race_time.h"
#include "race/time_trial_panel.h"
#include "race_fixture.h"

using racefix::RaceWorld;

TEST(RacePages, EveryNumberTheRaceUsesHasItsPage) {
    RaceWorld w;
    w.load();
    const Menu_Manager& menu = w.pages();
    ASSERT_EQ(menu.List_GroupCanvas.size(), 16u);
    const std::pair<int, const char*> used[] = {{0, "Page_Pause"},
                                                {5, "Page_Race"},
                                                {6, "Page_Results_Arcade"},
                                                {7, "Page_Start"},
                                                {9, "Page_Results_TimeTrial"},
                                                {10, "Page_Finish"},
                                                {12, "Page_Results_Championship"},
                                                {13, "Page_Transition"},
                                                {14, "Page_Loading"},
                                                {15, "Page_Pause_Online"}};
    for (auto [number, name] : used) {
        EXPECT_EQ(menu.List_GroupCanvas[size_t(number)]->gameObject().name(), name) << number;
        // Page numbers are where a page is first listed.
        for (int k = 0; k < number; ++k)
            EXPECT_NE(menu.List_GroupCanvas[size_t(k)].get(), menu.List_GroupCanvas[size_t(number)].get())
                << number;
    }
    // Only the page shown while the scene is set up starts visible.
    for (auto& page : menu.List_GroupCanvas)
        EXPECT_EQ(page->gameObject().activeSelf(), page->gameObject().name() == "Page_Start");
}

TEST(RacePages, TheResultsPagesLeadBackToTheMenu) {
    for (const char* button : {"btn_ResultsBack", "btn_SaveName", "btn_SkipName", "btn_MainMenu", "btn_BackToMenu"}) {
        SCOPED_TRACE(button);
        RaceWorld w;
        w.load();
        w.frames(1);
        pr::GameObject& b = w.object(button);
        const pr::Scene* race = w.rt.activeScene();
        b.getComponent<pr::Button>()->invokeOnClick();
        // Through the scene's loader: the loading page shows while the menu builds in the background.
        EXPECT_EQ(w.pages().CurrentPage, 14);
        EXPECT_TRUE(w.object("Page_Loading").activeSelf());
        for (int i = 0; i < 200 && w.rt.activeScene() == race; ++i) w.frames(1);
        EXPECT_EQ(w.rt.activeScene()->name(), "Menu");
    }
}

TEST(TimeTrialPanel, ShowsTheLapTimeAndFindsTheGhostsCrossingsOfTheLine) {
    content::RaceChoices choices;
    choices.mode = "TimeTrial";
    RaceWorld w(choices);
    w.load();
    for (int i = 0; i < 400 && !w.lapCounter().startTimer; ++i) w.frames(1);
    w.frames(60);
    EXPECT_EQ(w.text("TT_LapTime"), "Lap time " + raceTimeText(w.lapCounter().Timer));
    EXPECT_EQ(w.text("TT_BestLap"), "Best lap -");
    EXPECT_FALSE(w.object("TT_Ghost").activeSelf()) << "no stored ghost on a fresh store";

    // A run round a line at the origin facing +z: forwards over it twice (once too far to the side),
    // backwards once.
    std::vector<pr::Vec3> run;
    for (float z : {-1.0f, -0.5f, 0.5f, 1.0f}) run.emplace_back(0.0f, 0.0f, z);   // crosses at step 1.5
    for (float z : {0.5f, -0.5f}) run.emplace_back(0.0f, 0.0f, z);               // backwards
    for (float z : {-0.5f, 0.5f}) run.emplace_back(9.0f, 0.0f, z);               // off to the side
    for (float z : {-0.25f, 0.75f}) run.emplace_back(1.0f, 0.0f, z);             // crosses at step 8.25
    const std::vector<float> at = TimeTrialPanel::lineCrossings(run, 50, pr::Vec3(0.0f), pr::Vec3(0, 0, 1), 3.0f);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 1.5f / 50.0f, 1e-6f);
    EXPECT_NEAR(at[1], 8.25f / 50.0f, 1e-6f);
    EXPECT_EQ(TimeTrialPanel::gapText(0.42f), "+0.420");
    EXPECT_EQ(TimeTrialPanel::gapText(-1.25f), "-1.250");
}

namespace {

/// The point at distance `d` along the route's straight segments.
pr::Vec3 onSegments(const Route& route, float d) {
    const auto& w = route.waypoints();
    d = pr::repeat(d, route.length());
    size_t i = 0;
    while (i + 1 < w.size() && route.distanceOf(i + 1) <= d) ++i;
    const float span = route.distanceOf(i + 1) - route.distanceOf(i);
    return glm::mix(w[i], w[(i + 1) % w.size()], span > 0.0f ? (d - route.distanceOf(i)) / span : 0.0f);
}

/// A ghost going round the stadium's route at `speed` units a second from distance `from`, for `seconds`.
std::vector<pr::Vec3> ghostAlongRoute(const Route& route, float from, float speed, float seconds, int rate = 50) {
    std::vector<pr::Vec3> out;
    for (int i = 0; i <= int(seconds * float(rate)); ++i) out.push_back(onSegments(route, from + speed * float(i) / float(rate)));
    return out;
}

}  // namespace

TEST(TimeTrialPanel, TheGhostGapComparesTheClocksAtTheSameProgressAlongTheRoute) {
    const Route route(racefix::routeWaypoints());
    const float length = route.length();
    // Off the line a little to one side, the distance along the route is that of the road beside it.
    EXPECT_NEAR(TimeTrialPanel::distanceAlong(route, pr::Vec3(-5.3f, 0.0f, 0.0f), 0.0f, 0.0f), 2.8f, 1e-4f);
    // Starting just before the route's own start, at 2 units a second for a lap and a half.
    const float start = length - 0.5f;
    const std::vector<float> ghost = TimeTrialPanel::raceProgress(route, ghostAlongRoute(route, start, 2.0f, 0.75f * length));
    ASSERT_FALSE(ghost.empty());
    EXPECT_NEAR(ghost.front(), start, 1e-3f);
    EXPECT_NEAR(ghost.back() - ghost.front(), 1.5f * length, 0.05f);  // the laps add up, no jump at the wrap
    const struct {
        float ahead;  // the player's progress beyond the ghost's start
        float clock;
        float gap;    // + behind the ghost, − ahead of it
    } cases[] = {
        {0.0f, 0.5f, 0.5f},                           // still on the grid half a second in
        {2.0f, 1.5f, 0.5f},                           // where the ghost was at 1 s, half a second later
        {6.0f, 2.5f, -0.5f},                          // ahead
        {length + 1.0f, (length + 1.0f) / 2.0f + 0.25f, 0.25f},  // on the second lap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ahead);
        const float ghostClock = TimeTrialPanel::timeAtProgress(ghost, 50, ghost.front() + c.ahead);
        EXPECT_NEAR(c.clock - ghostClock, c.gap, 0.01f);
    }
    EXPECT_EQ(TimeTrialPanel::timeAtProgress(ghost, 50, ghost.back() + 1.0f), -1.0f);  // never came so far
}

TEST(TimeTrialPanel, TheGhostGapRunsDuringTheLapAndNotOnlyAtItsEnd) {
    content::RaceChoices choices;
    choices.mode = "TimeTrial";
    RaceWorld w(choices);
    // A stored ghost that drives away from the player's grid place at 2 units a second.
    const Route route(racefix::routeWaypoints());
    const pr::Vec3 grid = racefix::gridPosition(1);
    GhostRun run;
    run.track = "Stadium";
    run.timeMs = 30000;
    for (const pr::Vec3& p : ghostAlongRoute(route, TimeTrialPanel::distanceAlong(route, grid, 0.0f, 0.0f), 2.0f, 30.0f))
        run.samples.push_back({p, pr::Quat(1.0f, 0.0f, 0.0f, 0.0f)});
    ASSERT_TRUE(pr::runRecordsOf(w.rt).put(ghostRecordName("Stadium"), encodeGhost(run)));
    w.load();
    for (int i = 0; i < 400 && !w.lapCounter().startTimer; ++i) w.frames(1);
    EXPECT_EQ(w.text("TT_Ghost").rfind("Ghost ", 0), 0u);
    // The player stays on the grid: the ghost, which set off from there at the start, leads by the whole
    // clock, and the gap grows frame by frame long before any lap ends.
    for (int second = 1; second <= 3; ++second) {
        w.frames(60);
        ASSERT_EQ(w.lapCounter().lapsCounted(0), 0);
        const std::string shown = w.text("TT_Ghost");
        ASSERT_EQ(shown.rfind("Ghost +", 0), 0u) << shown;
        EXPECT_NEAR(std::strtof(shown.c_str() + 6, nullptr), w.lapCounter().Timer, 0.1f) << shown;
    }
}

TEST(RacePages, RaceAgainLoadsTheSameTrackThroughTheSceneLoader) {
    RaceWorld w;
    w.load();
    w.frames(1);
    const pr::Scene* race = w.rt.activeScene();
    const std::string name = race->name();
    w.object("btn_Restart").getComponent<pr::Button>()->invokeOnClick();
    EXPECT_EQ(w.rt.activeScene(), race);  // in the background, not at once
    for (int i = 0; i < 200 && w.rt.activeScene() == race; ++i) w.frames(1);
    ASSERT_NE(w.rt.activeScene(), race);
    EXPECT_EQ(w.rt.activeScene()->name(), name);
}
