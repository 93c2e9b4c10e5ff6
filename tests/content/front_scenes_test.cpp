// The placeholder menu stores the front end's choices and loads the chosen track.
#include <gtest/gtest.h>

#include "content/front_scenes.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"

namespace {

// Builds a small runtime with an empty start scene, the placeholder menu and one empty track, then
// clicks through the menu as a player would. The constructor loads the menu and runs a frame, so a
// test can read labels at once. Choices show up first in the button labels; the tests read them
// from the preferences after the track button has been clicked, as the race would find them. click
// runs a frame after each press, which is what lets a requested scene change take effect before
// the next check.
struct MenuWorld {
    pr::Runtime rt;
    MenuWorld() : rt(scenes()) {
        rt.log().setEnabled(false);
        // Set to 1 before the menu loads, so that the 0 read in the first test can only come from
        // the menu resetting it.
        pr::prefsOf(rt).setInt(keys::WeAreOnTrack, 1);
        rt.loadSceneNow("Menu");
        rt.frame(1.0 / 60.0);
    }
    // Static because the constructor calls it while rt is still being built.
    static pr::SceneList scenes() {
        pr::SceneList l;
        l.add("Boot", [](pr::Scene&) {});
        // The first string is the title on the button, the second is the scene to load; the
        // button's name is "btn_Track_" followed by the scene name.
        l.add("Menu", [](pr::Scene& s) { content::buildMenuPlaceholder(s, {{"Test Loop", "Track_Test"}}); });
        l.add("Track_Test", [](pr::Scene&) {});
        return l;
    }
    void click(const char* name) {
        rt.activeScene()->findAnyObject(name)->getComponent<pr::Button>()->click();
        rt.frame(1.0 / 60.0);
    }
    std::string label(const char* name) {
        return rt.activeScene()->findAnyObject(name)->getComponent<pr::Text>()->text;
    }
};

}  // namespace

TEST(MenuPlaceholder, StoresTheChoicesAndLoadsTheTrack) {
    MenuWorld w;
    pr::Prefs& prefs = pr::prefsOf(w.rt);
    EXPECT_EQ(prefs.getInt(keys::WeAreOnTrack), 0);
    EXPECT_EQ(w.label("btn_Mode"), "Mode: Arcade");
    EXPECT_EQ(w.label("btn_Players"), "Players: 1");
    EXPECT_EQ(w.label("btn_Difficulty"), "Difficulty: Easy");
    EXPECT_EQ(w.label("btn_Track_Track_Test"), "Race: Test Loop");

    w.click("btn_Players");
    w.click("btn_Difficulty");
    // Two clicks move the difficulty from Easy, past one level, to Expert, which is stored below
    // as 2.
    w.click("btn_Difficulty");
    EXPECT_EQ(w.label("btn_Players"), "Players: 2");
    EXPECT_EQ(w.label("btn_Difficulty"), "Difficulty: Expert");
    w.click("btn_Track_Track_Test");
    EXPECT_EQ(w.rt.activeScene()->name(), "Track_Test");
    EXPECT_EQ(prefs.getString(keys::Which_GameMode), "Arcade");
    EXPECT_EQ(prefs.getInt(keys::HowManyPlayers), 2);
    EXPECT_EQ(prefs.getInt(keys::DifficultyChoise), 2);
    for (int slot = 0; slot < 8; ++slot) {
        // Every slot needs a stored car, including the computer's. With two players, slots 0 and 1
        // hold car 0 and slots 2 to 7 hold one from 0 to 3.
        ASSERT_TRUE(prefs.hasKey(keys::Player_CarLastSelection(slot))) << slot;
        const int car = prefs.getInt(keys::Player_CarLastSelection(slot));
        if (slot < 2) {
            EXPECT_EQ(car, 0) << slot;  // the players' own cars
        } else {
            EXPECT_GE(car, 0) << slot;  // a computer car from the slot's list
            EXPECT_LT(car, 4) << slot;
        }
    }
}

TEST(MenuPlaceholder, ATimeTrialHasOnePlayer) {
    MenuWorld w;
    w.click("btn_Players");
    w.click("btn_Mode");
    EXPECT_EQ(w.label("btn_Mode"), "Mode: TimeTrial");
    // Changing to the time trial takes the count of 2 back to 1, and the next click on the players
    // button must not raise it again.
    EXPECT_EQ(w.label("btn_Players"), "Players: 1");
    w.click("btn_Players");
    EXPECT_EQ(w.label("btn_Players"), "Players: 1");
    w.click("btn_Track_Track_Test");
    EXPECT_EQ(pr::prefsOf(w.rt).getString(keys::Which_GameMode), "TimeTrial");
    EXPECT_EQ(pr::prefsOf(w.rt).getInt(keys::HowManyPlayers), 1);
}
