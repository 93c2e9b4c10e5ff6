// The championship selection screen and the any-key page: the window of three slots, the padlocks and
// the track counts, a refused choice, and the first track loading once a key is pressed.
#include <gtest/gtest.h>

#include "championship_fixture.h"

using champfix::World;

namespace {

// A null reference counts as not shown, so EXPECT_FALSE also passes for an object that was never
// set. The object's own active flag is read, not its parents'.
bool shown(const pr::Ref<pr::GameObject>& o) {
    return o && o->activeSelf();
}

// Needs the Menu scene loaded first. It jumps straight to page 11, and the frame afterwards lets
// the screen fill its slots before a test reads them.
void openSelection(World& w) {
    w.pages().GoToOtherPageWithHisNumber(11);
    w.frames(1);
}

}  // namespace

TEST(SelectionScreen, AWindowOfThreeSlotsScrollsOverFiveChampionships) {
    // One number per championship, its track count: C0 has 1 and C2 has 3, which gives "1 Track"
    // and "3 Tracks" below, singular and plural.
    World w({1, 2, 3, 2, 2});
    w.load("Menu");
    openSelection(w);
    v2_Championship& s = *w.menuPages.screen;
    EXPECT_EQ(s.currentstartValue, 0);
    EXPECT_FALSE(shown(s.lastChampionship));
    EXPECT_TRUE(shown(s.nextChampionship));
    EXPECT_EQ(s._Text[0]->text, "C0");
    EXPECT_EQ(s.listTextTrackNumberInTheChamp[0]->text, "1 Track");
    EXPECT_EQ(s.listTextTrackNumberInTheChamp[2]->text, "3 Tracks");
    EXPECT_FALSE(shown(s.listPadlock[0]));
    EXPECT_TRUE(shown(s.listPadlock[1]));
    EXPECT_TRUE(shown(s.objSelector[0]));

    s.NextChamp();
    EXPECT_TRUE(shown(s.nextChampionship));
    EXPECT_TRUE(shown(s.lastChampionship));
    s.NextChamp();
    // Five championships in three slots leave 5 - 3 = 2 as the last start value. Slot 2 then shows
    // championship 2 + 2 = 4, "C4".
    EXPECT_EQ(s.currentstartValue, 2);
    EXPECT_FALSE(shown(s.nextChampionship));  // hidden after two scrolls
    EXPECT_EQ(s._Text[2]->text, "C4");
    s.NextChamp();  // nothing beyond
    EXPECT_EQ(s.currentstartValue, 2);
    s.LastChamp();
    EXPECT_TRUE(shown(s.lastChampionship));
    s.LastChamp();
    EXPECT_FALSE(shown(s.lastChampionship));  // and the left one after scrolling back
    EXPECT_EQ(s.currentstartValue, 0);
}

TEST(SelectionScreen, OpensOnTheLastChampionshipPlayed) {
    World w({1, 1, 1, 1, 1});
    // One flag per championship, with a comma after the last one too. It is written before the
    // scene loads, so the menu starts with all five open.
    w.prefs().setString("chamionnshipState", "True,True,True,True,True,");
    w.load("Menu");
    w.manager().currentSelectedChampionship = 4;
    openSelection(w);
    v2_Championship& s = *w.menuPages.screen;
    // Championship 4 cannot sit in the first slot, because the window starts at 2 at the latest.
    // It therefore lands in slot 4 - 2 = 2, and that slot carries the selector.
    EXPECT_EQ(s.currentstartValue, 2);
    EXPECT_TRUE(shown(s.objSelector[2]));
    EXPECT_FALSE(shown(s.objSelector[0]));
    EXPECT_EQ(s._Text[2]->text, "C4");
    EXPECT_TRUE(shown(s.lastChampionship));
    EXPECT_FALSE(shown(s.nextChampionship));
}

TEST(SelectionScreen, FewerChampionshipsThanSlotsHideTheEmptySlots) {
    World w({2, 2});
    w.load("Menu");
    openSelection(w);
    v2_Championship& s = *w.menuPages.screen;
    EXPECT_TRUE(shown(s.slot_01[1]));
    EXPECT_FALSE(shown(s.slot_01[2]));
    EXPECT_EQ(s._Text[2]->text, "");
    EXPECT_FALSE(shown(s.nextChampionship));
}

TEST(SelectionScreen, ALockedChampionshipSaysWhatOpensItAndIsRefusedWithItsSound) {
    World w({2, 2, 2});
    w.load("Menu");
    openSelection(w);
    v2_Championship& s = *w.menuPages.screen;
    // Each padlock says what opens its championship: winning the one before it.
    EXPECT_EQ(s.listTextLockHow[1]->text, "Win the\nC0\nto open it");
    EXPECT_EQ(s.listTextLockHow[2]->text, "Win the\nC1\nto open it");
    EXPECT_FALSE(s.txtRefusal->gameObject().activeSelf());
    // Championship 1 is still locked, so the start question stays closed and the current
    // championship stays 0.
    s.SelectANewChampionship(1);
    EXPECT_FALSE(shown(s.Grp_YesNo_Start));
    EXPECT_EQ(w.manager().currentSelectedChampionship, 0);
    EXPECT_EQ(s.audioSource->clip, s.audioWrong);
    EXPECT_TRUE(w.logged("Championship can't be played"));
    EXPECT_TRUE(s.txtRefusal->gameObject().activeSelf());
    EXPECT_EQ(s.txtRefusal->text, "This championship is locked. Win the C0 to open it.");

    s.SelectANewChampionship(0);
    EXPECT_FALSE(s.txtRefusal->gameObject().activeSelf());  // an accepted choice clears the refusal
    EXPECT_TRUE(shown(s.Grp_YesNo_Start));
    EXPECT_EQ(s.audioSource->clip, s.audioClick);
    // The selection moves to the validate button, so the player can confirm without a pointer.
    EXPECT_EQ(pr::eventSystemOf(w.rt)->currentSelectedGameObject(), s.btn_Validate.get());
    EXPECT_TRUE(w.logged("Championship can be played"));
}

TEST(SelectionScreen, TheFirstTrackLoadsOnAKeyOnceTheAnyKeyPageTakesKeys) {
    World w({2, 2});
    w.load("Menu");
    openSelection(w);
    v2_Championship& s = *w.menuPages.screen;
    s.SelectANewChampionship(0);
    s.btn_Validate->getComponent<pr::Button>()->invokeOnClick();  // "Start"
    w.frames(1);
    EXPECT_EQ(w.pages().CurrentPage, 9);
    // A key held during the first half second does nothing.
    w.keys->press(pr::KeyCode::Return);
    // Return is never released in this test. The same held key is ignored for these 20 frames and
    // starts the load once the page takes keys.
    w.frames(20);
    EXPECT_EQ(w.pages().CurrentPage, 9);
    EXPECT_EQ(w.rt.activeScene()->name(), "Menu");
    MenuTransition& next = *w.menuPages.nextRace;
    for (int i = 0; i < 20 && !next.b_isLoadingTrack; ++i)
        w.frames(1);
    ASSERT_TRUE(next.b_isLoadingTrack);
    EXPECT_EQ(w.pages().CurrentPage, 10);  // the loading page
    // The frame limit turns a load that never finishes into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 10 && w.rt.activeScene()->name() == "Menu"; ++i)
        w.frames(1);
    EXPECT_EQ(w.rt.activeScene()->name(), "T_A");
}
