// The championship manager: one instance across scene loads, the stored unlock state (first start,
// stored lists of another length, b_InitSave), points over a series, and loading the series' tracks.
#include <gtest/gtest.h>

#include "championship_fixture.h"

using champfix::World;

TEST(ChampionshipManager, OneInstanceLivesOnAcrossScenesAndPutsWallsOnTheirLayer) {
    World w;
    w.load("Menu");
    championshipM* first = &w.manager();
    EXPECT_EQ(w.rt.find("Wall_1")->layer(), 16);
    EXPECT_TRUE(first->b_GlobalSkidMark);
    EXPECT_TRUE(globalSkidMarkOn(w.rt));  // the cars' skid marks follow the manager's switch
    first->b_GlobalSkidMark = false;
    EXPECT_FALSE(globalSkidMarkOn(w.rt));
    first->b_GlobalSkidMark = true;
    w.rt.loadSceneNow("T_A");
    w.frames(2);
    EXPECT_EQ(championshipM::instance(w.rt), first);
    EXPECT_EQ(w.rt.findAllWithTag("Wall").size(), 1u);
    EXPECT_EQ(w.rt.find("Wall_1")->layer(), 16);  // the track's walls too, though its manager goes
    int managers = 0;
    for (championshipM* m : w.rt.findComponents<championshipM>())
        managers += m != nullptr;
    EXPECT_EQ(managers, 1);
}

TEST(ChampionshipManager, FirstStartStoresEachChampionshipsDefault) {
    World w({2, 2, 2});
    w.load("Menu");
    EXPECT_EQ(w.state(), "True,False,False,");
    EXPECT_EQ(w.manager().listChampionshipState, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(w.logged("List of unlock championship doesn't exist"));
}

TEST(ChampionshipManager, AStoredListOfAnotherLengthIsReadSafelyAndLeftAsItIs) {
    const struct {
        const char* stored;
        std::vector<bool> used;
    } cases[] = {
        {"True,True,", {true, true, false}},                          // a championship was added
        {"True,", {true, false, false}},
        {"", {true, false, false}},                                   // nothing usable: the defaults
        {"False,True,True,True,False,", {false, true, true}},         // championships were removed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        World w({2, 2, 2});
        w.prefs().setString("chamionnshipState", c.stored);
        w.load("Menu");
        EXPECT_EQ(w.manager().listChampionshipState, c.used);
        EXPECT_EQ(w.state(), c.stored);  // only an unlock rewrites it
    }
    // An unlock keeps the entries beyond the definitions.
    World w({2, 2, 2});
    w.prefs().setString("chamionnshipState", "True,False,False,True,False,");
    w.load("Menu");
    w.manager().listChampionshipState[1] = true;
    w.manager().ZNK_Save_ChampionshipData();
    EXPECT_EQ(w.state(), "True,True,False,True,False,");
}

TEST(ChampionshipManager, InitSaveForgetsTheStoredStateOnEveryStart) {
    World w({2, 2, 2}, /*initSave=*/true);
    w.prefs().setString("chamionnshipState", "True,True,True,");
    w.load("Menu");
    EXPECT_EQ(w.state(), "True,False,False,");
    EXPECT_EQ(w.manager().listChampionshipState, (std::vector<bool>{true, false, false}));
}

TEST(ChampionshipManager, PointsAddUpOverASeriesAndTheStandingsPutTheHighestFirst) {
    World w({3, 2});
    w.load("Race");
    championshipM& m = w.manager();
    auto& board = *w.rt.find("Result_Championship")->getComponent<champfix::RecordingBoard>();
    // Three races of four cars, rows in finishing order (slot, race points 4 3 2 1); player 1 (slot 0)
    // finishes 1st, 3rd and 2nd.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {2, 3, 0, 1}, {3, 0, 1, 2}};
    for (const auto& order : orders)
        m.ZNK_CalculateResult(order, {4, 3, 2, 1});
    EXPECT_EQ(m.listScore, (std::vector<int>{9, 6, 7, 8}));
    ASSERT_EQ(board.cars.size(), 3u);
    EXPECT_EQ(board.cars.back(), (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(board.points.back(), (std::vector<int>{9, 8, 7, 6}));
    // Equal totals keep slot order (after the first race: 4 3 2 1, no ties; two cars tied below).
    m.ResetChampionshipRun();
    m.ZNK_CalculateResult({1, 0, 2, 3}, {2, 2, 1, 1});
    EXPECT_EQ(board.cars.back(), (std::vector<int>{0, 1, 2, 3}));
    // A row of a slot beyond the list grows it instead of writing past it.
    m.ZNK_CalculateResult({0, 1, 2, 3, 6}, {5, 4, 3, 2, 1});
    EXPECT_EQ(m.listScore.size(), 7u);
    EXPECT_EQ(m.listScore[6], 1);
}

TEST(ChampionshipManager, LoadsTheCurrentTrackOnceItsLoadIsReady) {
    World w({3, 2});
    w.load("Menu");
    championshipM& m = w.manager();
    m.currentSelectedChampionship = 0;
    m.currentTrackInTheList = 1;
    m.ZNK_LoadASceneWhenPlayIsPressed_MainMenu();
    for (int i = 0; i < 10 && w.rt.activeScene()->name() == "Menu"; ++i)
        w.frames(1);
    EXPECT_EQ(w.rt.activeScene()->name(), "T_B");
    EXPECT_EQ(championshipM::instance(w.rt), &m);
    // The restart goes back to the first track with no points.
    m.listScore = {4, 3, 2, 1};
    m.ZNK_Init_Championship();
    for (int i = 0; i < 10 && w.rt.activeScene()->name() == "T_B"; ++i)
        w.frames(1);
    EXPECT_EQ(w.rt.activeScene()->name(), "T_A");
    EXPECT_EQ(m.currentTrackInTheList, 0);
    EXPECT_TRUE(m.listScore.empty());
}

TEST(ChampionshipManager, ATrackThatCannotBeLoadedReturnsToTheChampionshipPage) {
    // From the menu: the championship page shows again.
    {
        World w({2});
        w.inv->listOfChampionship[0].scenesName[0] = "No_Such_Track";
        w.load("Menu");
        w.manager().ZNK_LoadASceneWhenPlayIsPressed_MainMenu();
        w.frames(3);
        EXPECT_EQ(w.rt.activeScene()->name(), "Menu");
        EXPECT_EQ(w.pages().CurrentPage, 11);
        EXPECT_TRUE(w.logged("No_Such_Track"));
    }
    // From a race (past the series' end here): back to the menu, which opens on the championship page.
    {
        World w({2});
        w.load("Race");
        w.manager().currentTrackInTheList = 5;
        w.manager().ZNK_LoadASceneWhenPlayIsPressed_MainMenu();
        w.frames(3);
        EXPECT_EQ(w.rt.activeScene()->name(), "Menu");
        EXPECT_EQ(w.prefs().getInt("WeAreOnTrack"), 1);
        EXPECT_EQ(w.prefs().getString("Which_GameMode"), "Championship");
        EXPECT_TRUE(w.logged("has no track 5"));
    }
}
