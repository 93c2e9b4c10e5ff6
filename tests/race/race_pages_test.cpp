// The race scene's pages: each number the race uses is its own page, and the pages later issues fill in
// already lead somewhere.
#include <gtest/gtest.h>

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
