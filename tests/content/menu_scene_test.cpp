// The main menu scene: its entry on first start and on every return, the rate window, the track table's
// stored data, browsing, the lock and the reward, the difficulty, loading with its read-out, the mode
// page, back, and its layout at the window sizes the game supports.
#include "menu_test_world.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ads/ads_controller.h"
#include "frontend/app_links.h"
#include "platform/ads/ads.h"
#include "platform/core/open_url.h"

namespace fs = std::filesystem;

using menutest::World;
using namespace content::menu;

TEST(MainMenuEntry, FirstStartStoresTheTrackDataAndOpensTheHub) {
    World w;
    pr::Prefs& p = w.prefs();
    EXPECT_TRUE(w.logged("Start for the first Time"));
    EXPECT_TRUE(w.logged("Start On hub Menu"));
    EXPECT_EQ(p.getInt(keys::LastTableLoaded), 0);
    // A board is a flat list with four fields per run: name, milliseconds, a note that may be
    // empty, and the milliseconds again. Every field ends with a comma, the last one too.
    EXPECT_EQ(p.getString(keys::trackLead("Track_A")), "AA,61000,,61000,B,62000,,62000,");
    EXPECT_EQ(p.getString(keys::trackLead("Track_C")), "AC,61002,,61002,B,62000,,62000,");
    EXPECT_EQ(p.getString(keys::trackLock("Track_A")), "Unlocked");
    EXPECT_EQ(p.getString(keys::trackLock("Track_B")), "Unlocked");
    // A locked track has no key at all. Being locked is the absence of "Unlocked", not a value of
    // its own.
    EXPECT_FALSE(p.hasKey(keys::trackLock("Track_C")));
    EXPECT_EQ(w.page(), kHubPage);
    EXPECT_TRUE(w.shown("Page_Hub"));
    EXPECT_EQ(w.selected(), "btn_OnePlayer");
    // The counter goes up once per start, so the first start leaves it at 1, well short of the
    // rate window.
    EXPECT_EQ(p.getInt(keys::rate), 1);
    EXPECT_FALSE(w.shown("RateWindow"));
    EXPECT_EQ(w.text("txt_Coins"), "100");  // the wallet's starting balance
}

TEST(MainMenuEntry, LaterStartsKeepTheBoardsAndRepeatTheDesignerUnlocks) {
    // Worlds built on one store act as successive starts of the game: the preferences carry over
    // and everything else is new.
    auto store = std::make_shared<pr::MemoryPrefs>();
    { World first(store); }
    store->setString(keys::trackLead("Track_A"), "ME,50000,,50000,");
    // Track B is open by design, so the next start has to write this key again, while the edited
    // board of Track A must survive.
    store->deleteKey(keys::trackLock("Track_B"));
    store->setInt(keys::LastTableLoaded, 1);
    World second(store);
    EXPECT_FALSE(second.logged("Start for the first Time"));
    EXPECT_EQ(store->getString(keys::trackLead("Track_A")), "ME,50000,,50000,");
    EXPECT_EQ(store->getString(keys::trackLock("Track_B")), "Unlocked");
    EXPECT_EQ(second.table().CurrentScene, 1);
}

TEST(MainMenuEntry, AFirstStartKeepsBoardsThatAlreadyHoldRuns) {
    // A store that raced from the command line before the menu ever opened, or was restored from elsewhere.
    auto store = std::make_shared<pr::MemoryPrefs>();
    store->setString(keys::trackLead("Track_A"), "ME,50000,,50000,");
    store->setString(keys::trackLead("Track_B"), "");
    World w(store);
    // Boards already in the store do not make this a later start. The first-start work still runs,
    // but it fills a board only where the store holds none or an empty one.
    EXPECT_TRUE(w.logged("Start for the first Time"));
    EXPECT_EQ(store->getString(keys::trackLead("Track_A")), "ME,50000,,50000,");
    EXPECT_EQ(store->getString(keys::trackLead("Track_B")), "AB,61001,,61001,B,62000,,62000,");  // empty: filled
    EXPECT_EQ(store->getString(keys::trackLead("Track_C")), "AC,61002,,61002,B,62000,,62000,");
}

TEST(MainMenuEntry, TheBannerShowsOnTheFirstPageAfterTheBootScreen) {
    for (bool fromRace : {false, true}) {
        SCOPED_TRACE(fromRace ? "back from a race" : "after the boot screen");
        // With false the menu is not started here, so the adverts and the boot scene can come
        // first. startMenu() below opens it.
        World w(std::make_shared<pr::MemoryPrefs>(), false);
        pr::ads::NetworkSettings quick;
        quick.initDelay = 0.0;
        quick.loadDelay = 0.0;
        pr::ads::MobileAds& ads = pr::ads::MobileAds::install(w.rt, quick);
        w.rt.loadSceneNow("Boot");
        AdsController* c = nullptr;
        {
            pr::Runtime::BuildScope build(w.rt);
            c = &w.rt.createObject("AdsController").addComponent<AdsController>();
        }
        // Starting the network and loading the banner take more than one step, so flush and frame
        // are repeated. With both delays at zero, four rounds are enough, and the assertion after
        // the loop stops the test if they are not.
        for (int i = 0; i < 4; ++i) {
            ads.flush();
            w.frame();
        }
        ASSERT_TRUE(c->bannerView && c->bannerView->isLoaded());
        EXPECT_FALSE(c->bannerView->isShown());  // never over the boot screen
        if (fromRace) {
            // This flag and the mode are what a race leaves behind. They must be stored before
            // startMenu(), which picks the first page from them.
            w.prefs().setInt(keys::WeAreOnTrack, 1);
            w.prefs().setString(keys::Which_GameMode, keys::Championship);
        }
        w.startMenu();
        EXPECT_EQ(w.page(), fromRace ? kChampionshipPage : kHubPage);
        EXPECT_TRUE(c->bannerView->isShown());
    }
}

TEST(MainMenuEntry, AStoredTrackNumberBeyondTheTableFallsBackToTheFirstTrack) {
    // The table has three tracks, 0 to 2. The cases are the first number past the end, one far
    // beyond it and one below zero.
    for (int stored : {3, 99, -1}) {
        auto store = std::make_shared<pr::MemoryPrefs>();
        store->setInt(keys::LastTableLoaded, stored);
        World w(store);
        EXPECT_EQ(w.table().CurrentScene, 0) << stored;
        EXPECT_EQ(w.table().TextTableName->text, "Track A") << stored;
        // Stepping on from track 0 stores 1, so the bad number is gone from the store after the
        // first step.
        w.trackButtons().NextScene();
        EXPECT_EQ(store->getInt(keys::LastTableLoaded), 1) << stored;
    }
}

TEST(MainMenuEntry, ReturningFromARaceOpensThePageOfItsMode) {
    struct Case {
        const char* mode;
        int page;
        const char* selected;
        bool boardShown;
    };
    // Arcade and the time trial both return to the track page but differ in what it shows. The
    // online mode has no page of its own here and falls back to the hub.
    const Case cases[] = {{"Arcade", kTrackPage, "btn_Play", false},
                          {"TimeTrial", kTrackPage, "btn_Play", true},
                          {"Championship", kChampionshipPage, "slot_01", false},
                          {"OnlineMultiPlayer", kHubPage, "btn_OnePlayer", false}};
    for (const Case& c : cases) {
        auto store = std::make_shared<pr::MemoryPrefs>();
        store->setInt(keys::WeAreOnTrack, 1);
        store->setString(keys::Which_GameMode, c.mode);
        World w(store);
        EXPECT_EQ(w.page(), c.page) << c.mode;
        EXPECT_EQ(w.selected(), c.selected) << c.mode;
        // The flag is used up on entry. If it stayed at 1, the next ordinary start would be taken
        // for a return from a race.
        EXPECT_EQ(store->getInt(keys::WeAreOnTrack), 0) << c.mode;
        // The leaderboard button and the difficulty share the page but never show together: the
        // time trial has the board, Arcade has the difficulty.
        if (c.page == kTrackPage) {
            EXPECT_EQ(w.shown("btn_Leaderboard"), c.boardShown) << c.mode;
            EXPECT_EQ(w.shown("LeaderboardShadow"), c.boardShown) << c.mode;
            EXPECT_EQ(w.shown("btn_Difficulty"), !c.boardShown) << c.mode;
            EXPECT_EQ(w.shown("txt_DifficultyCaption"), !c.boardShown) << c.mode;
        }
    }
}

TEST(MainMenuEntry, TheRateWindowShowsFromTheFifthStartUntilThePlayerRates) {
    auto store = std::make_shared<pr::MemoryPrefs>();
    for (int start = 1; start <= 4; ++start) {
        World w(store);
        EXPECT_FALSE(w.shown("RateWindow")) << start;
        // The log gives the count before it is raised: start 1 logs 0 and start 4 logs 3, while
        // the store then holds 1 and 4.
        EXPECT_TRUE(w.logged("Rate Increase " + std::to_string(start - 1))) << start;
    }
    {
        World fifth(store);
        EXPECT_EQ(store->getInt(keys::rate), 5);
        EXPECT_TRUE(fifth.shown("RateWindow"));
        // The window takes the selection during a frame, not at the moment it appears.
        fifth.frame();
        EXPECT_EQ(fifth.selected(), "btn_RateUs");  // the window holds the selection
        // Later just hides the window. The count stays as it is, so the next start shows the
        // window again.
        fifth.click("btn_RateLater");
        EXPECT_FALSE(fifth.shown("RateWindow"));
    }
    {
        World sixth(store);  // not rated: shown again
        EXPECT_TRUE(sixth.shown("RateWindow"));
        sixth.frame();
        sixth.click("btn_RateUs");
        // Rating stores 10, which marks the player as having rated. The seventh start neither
        // raises it nor shows the window.
        EXPECT_EQ(store->getInt(keys::rate), 10);
        const AppLinks& links = appLinksOf(sixth.rt);
        ASSERT_EQ(links.openedAddresses.size(), 1u);
        EXPECT_EQ(links.openedAddresses[0], links.storePages.gamePage);
    }
    World seventh(store);
    EXPECT_FALSE(seventh.shown("RateWindow"));
    EXPECT_EQ(store->getInt(keys::rate), 10);
}

TEST(MainMenuHub, ThePromotionOpensThePromotedGamesPageAndQuitAsksToClose) {
    World w;
    w.click("btn_NewRelease");
    w.click("btn_Quit");
    const AppLinks& links = appLinksOf(w.rt);
    // Two buttons were pressed but one address was opened: quitting sets quitAsked and opens
    // nothing.
    ASSERT_EQ(links.openedAddresses.size(), 1u);
    EXPECT_EQ(links.openedAddresses[0], links.storePages.promotedGamePage);
    // Headless, the runtime's address opener records instead of opening.
    auto* recorder = dynamic_cast<pr::RecordingUrlOpener*>(&pr::urlOpenerOf(w.rt));
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->opened, links.openedAddresses);
    EXPECT_TRUE(links.quitAsked);
}

TEST(TrackPage, BrowsingWrapsWithItsThumbnailsAndRemembersTheTrack) {
    World w;
    MainMenu& t = w.table();
    // Reads the three pictures from left to right: previous track, current track, next track.
    auto sprites = [&] {
        return std::vector<std::string>{t.S_LastScene->getComponent<pr::Image>()->sprite,
                                        t.S_CurrentScene->getComponent<pr::Image>()->sprite,
                                        t.S_NextScene->getComponent<pr::Image>()->sprite};
    };
    // Builds the expected pictures from track numbers in the same order, so thumbs(1, 2, 0) means
    // track 2 in the middle with the next one wrapped round to 0.
    auto thumbs = [&](int a, int b, int c) {
        return std::vector<std::string>{t.TableSpriteList[size_t(a)], t.TableSpriteList[size_t(b)],
                                        t.TableSpriteList[size_t(c)]};
    };
    w.click("btn_OnePlayer");
    w.click("btn_Arcade");
    w.click("btn_ValidateArcadeTrial");
    w.click("btn_CarsContinue");
    ASSERT_EQ(w.page(), kTrackPage);
    w.click("btn_NextScene");
    w.click("btn_NextScene");
    EXPECT_EQ(t.CurrentScene, 2);
    // Two steps from track 0 reach track 2, the last one, whose right neighbour is track 0 again.
    EXPECT_EQ(sprites(), thumbs(1, 2, 0));
    w.click("btn_NextScene");
    EXPECT_EQ(t.CurrentScene, 0);
    EXPECT_EQ(sprites(), thumbs(2, 0, 1));
    EXPECT_EQ(w.prefs().getInt(keys::LastTableLoaded), 0);
    EXPECT_EQ(w.text("TextTableName"), "Track A");
    // Stepping back from track 0 wraps the other way, to track 2.
    w.click("btn_LastScene");
    EXPECT_EQ(t.CurrentScene, 2);
    EXPECT_EQ(sprites(), thumbs(1, 2, 0));
    EXPECT_EQ(w.prefs().getInt(keys::LastTableLoaded), 2);
    EXPECT_EQ(t.S_CurrentBackground->getComponent<pr::Image>()->sprite, t.TableBackgroundSpriteList[2]);
    // The pictures differ from track to track.
    EXPECT_NE(t.TableSpriteList[0], t.TableSpriteList[1]);
}

TEST(TrackPage, EitherPlayersPadStepsTheTrackWithItsDpadOrStick) {
    World w;
    pr::ScriptedInput in(w.rt);
    ASSERT_EQ(in.connectPad("Pad 1"), 1);
    ASSERT_EQ(in.connectPad("Pad 2"), 2);
    w.click("btn_OnePlayer");
    w.click("btn_Arcade");
    w.click("btn_ValidateArcadeTrial");
    w.click("btn_CarsContinue");
    ASSERT_EQ(w.page(), kTrackPage);
    MainMenu& t = w.table();
    // A press held over a few frames, as a finger holds a d-pad: one step each, pad 1's or pad 2's.
    const struct {
        // Button 7 steps forward and button 6 steps back. The expected tracks build on one
        // another, 0 to 1, 2 and back to 1, so the order of the presses matters.
        pr::KeyCode button;
        int track;
    } presses[] = {{pr::joystickButton(2, 7), 1}, {pr::joystickButton(1, 7), 2}, {pr::joystickButton(2, 6), 1}};
    for (const auto& p : presses) {
        SCOPED_TRACE(pr::keyCodeName(p.button));
        in.press(p.button);
        w.frame(3);
        in.release(p.button);
        w.frame();
        EXPECT_EQ(t.CurrentScene, p.track);
    }
    // The stick stays pushed for three frames and still counts as one step, from track 1 to track
    // 2. It is then centred, which ends the push.
    in.setAxis(2, 1, 0.9f);  // pad 2's stick
    w.frame(3);
    in.setAxis(2, 1, 0.0f);
    w.frame();
    EXPECT_EQ(t.CurrentScene, 2);
}

TEST(TrackPage, ALockedTrackCannotStartUntilTheRewardUnlocksItForGood) {
    auto store = std::make_shared<pr::MemoryPrefs>();
    // The stored track decides where the menu opens, so the test meets the locked track without
    // browsing to it.
    store->setInt(keys::LastTableLoaded, 2);  // Track C, locked
    {
        World w(store);
        w.showPage(kTrackPage);
        EXPECT_TRUE(w.shown("ButtonLock"));
        EXPECT_TRUE(w.trackButtons().b_lock);
        // Race! looks disabled, the lock says how the track opens, and a press says why it is refused.
        const pr::Vec4 grey = w.get<pr::Image>("btn_Play").color;
        EXPECT_LT(grey.r, 0.5f);
        EXPECT_EQ(w.text("txt_LockedHow"), "Unlock it below to race it");
        EXPECT_FALSE(w.shown("txt_PlayRefusal"));
        // The button still reacts to a press although it looks disabled. The refusal happens in
        // its handler, which is why the scene and the page must be unchanged a few frames later.
        w.click("btn_Play");
        w.frame(3);
        EXPECT_TRUE(w.logged("Script your code to unlock this Scene"));
        EXPECT_EQ(w.rt.activeScene()->name(), "Menu");
        EXPECT_EQ(w.page(), kTrackPage);
        EXPECT_TRUE(w.shown("txt_PlayRefusal"));
        EXPECT_EQ(w.text("txt_PlayRefusal"), "This track is locked. Unlock it below to race it.");
        // Left and right step the track at once (the selection stays on Race!), and the refusal goes.
        pr::ScriptedInput in(w.rt);
        // One step left of Track C is Track B, which is open, so the lock and the refusal text
        // both have to go.
        in.tap(pr::KeyCode::LeftArrow);
        w.frame();
        EXPECT_EQ(w.table().CurrentScene, 1);
        EXPECT_EQ(w.selected(), "btn_Play");
        EXPECT_FALSE(w.shown("txt_PlayRefusal"));
        EXPECT_FALSE(w.shown("ButtonLock"));
        EXPECT_GT(w.get<pr::Image>("btn_Play").color.r, 0.7f) << "an open track's Race! has its own colour";
        // Back to Track C, still locked. The key is held over three frames to show that holding it
        // does not repeat the step. This also stores track 2 again, where the next start opens.
        in.press(pr::KeyCode::RightArrow);
        w.frame(3);
        in.release(pr::KeyCode::RightArrow);
        w.frame();
        EXPECT_EQ(w.table().CurrentScene, 2) << "one step per press";

        // No advert network is installed in this test, so no rewarded video can be ready. The
        // track is unlocked all the same, and the log line tells this case apart.
        w.click("btn_Reward");
        EXPECT_TRUE(w.logged("Ads not ready rewardedVideo"));
        EXPECT_FALSE(w.shown("ButtonLock"));
        EXPECT_FALSE(w.trackButtons().b_lock);
        EXPECT_EQ(store->getString(keys::trackLock("Track_C")), "Unlocked");
    }
    // A second world on the same store shows that the unlock was saved and did not just change the
    // open page.
    World next(store);  // the next start
    EXPECT_FALSE(next.trackButtons().b_lock);
    next.showPage(kTrackPage);
    EXPECT_FALSE(next.shown("ButtonLock"));
    next.click("btn_Play");
    next.frame(4);
    EXPECT_EQ(next.rt.activeScene()->name(), "Track_C");
}

TEST(TrackPage, TheDifficultyCyclesFromEasyOnAFreshStore) {
    World w;
    EXPECT_FALSE(w.prefs().hasKey(keys::DifficultyChoise));
    w.showPage(kTrackPage);
    EXPECT_EQ(w.text("btn_Difficulty"), "Easy");
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        w.click("btn_Difficulty");
        seen.push_back(w.text("btn_Difficulty"));
    }
    // On a fresh store the button reads Easy before any press, and the first press gives Easy
    // again. Medium comes with the second press, and the fourth wraps round to Easy, stored as 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"Easy", "Medium", "Expert", "Easy"}));
    EXPECT_EQ(w.prefs().getInt(keys::DifficultyChoise), 0);
}

namespace {

/// Writes down a text at the end of every frame (after the frame's routines, before a scene switch).
class TextRecorder : public pr::Component {
  public:
    pr::Ref<pr::Text> text;
    // Not owned. The vector must outlive the last frame in which the recorder runs.
    std::vector<std::string>* out = nullptr;
    void onStart() override { startRoutine(Record()); }
    // Runs until its component goes away. Nothing inside ends the loop, so the wait at its top is
    // what hands control back to the frame.
    pr::Routine Record() {
        for (;;) {
            co_await pr::endOfFrame();
            // A text is added only when it differs from the last one recorded, so the list holds
            // the changes and not one entry per frame. While either pointer is unset, nothing is
            // recorded.
            if (text && out && (out->empty() || out->back() != text->text)) out->push_back(text->text);
        }
    }
};

}  // namespace

TEST(TrackPage, LoadingShowsTheLoadingPageAndCountsToAHundred) {
    World w;
    w.showPage(kTrackPage);
    w.click("btn_NextScene");
    std::vector<std::string> readouts;
    auto& rec = w.rt.createObject("Recorder").addComponent<TextRecorder>();
    // Both fields are set before the first frame runs, so the recorder misses none of the
    // read-out.
    rec.text = w.object("LoadingText")->getComponent<pr::Text>();
    rec.out = &readouts;
    w.trackButtons().LoadASceneWhenPlayIsPressed_MainMenu();
    w.trackButtons().LoadASceneWhenPlayIsPressed_MainMenu();  // pressed twice: still one load
    w.frame();
    EXPECT_EQ(w.page(), kLoadingPage);
    EXPECT_EQ(w.text("txt_LoadingWhat"), "Track B");
    // The load may take any number of frames up to 400. Past that the scene check below fails
    // instead of the test hanging.
    for (int i = 0; i < 400 && w.rt.activeScene()->name() == "Menu"; ++i) w.frame();
    EXPECT_EQ(w.rt.activeScene()->name(), "Track_B");
    ASSERT_GE(readouts.size(), 2u);
    EXPECT_EQ(readouts.front(), "Loading 0%");
    EXPECT_EQ(readouts.back(), "Loading 100%");
    // Starts below zero so that the first figure, 0, passes the comparison.
    int last = -1;
    for (const std::string& r : readouts) {  // the figure only grows
        // "Loading " is eight characters long, so "Loading 37%" leaves "37%", and stoi stops at
        // the percent sign and returns 37.
        const int percent = std::stoi(r.substr(8));
        EXPECT_GE(percent, last) << r;
        last = percent;
    }
}

TEST(ModePage, ChoicesAreStoredAndTheConfirmButtonFollowsTheMode) {
    World w;
    // This variable does not hide the keys:: names used below, because a name in front of :: is
    // looked up among namespaces and types, not variables.
    pr::ScriptedInput keys(w.rt);
    MainMenuManageChooses& c = w.get<MainMenuManageChooses>("MainMenuManageChooses");
    // An unknown choice must leave the store untouched rather than write a default player count.
    c.Choose_Solo_Or_Multi("Trio");
    EXPECT_FALSE(w.prefs().hasKey(keys::HowManyPlayers));
    w.click("btn_TwoPlayers");
    EXPECT_EQ(w.prefs().getInt(keys::HowManyPlayers), 2);
    EXPECT_EQ(w.page(), kModePage);
    EXPECT_FALSE(w.shown("btn_TimeTrial"));  // a one-player mode
    keys.tap(pr::KeyCode::Escape);
    w.frame();
    EXPECT_EQ(w.page(), kHubPage);

    w.click("btn_OnePlayer");
    EXPECT_TRUE(w.shown("btn_TimeTrial"));
    EXPECT_FALSE(w.shown("btn_ValidateArcadeTrial"));
    auto& back = w.get<pr::Button>("btn_BackSelectMode");
    w.click("btn_TimeTrial");
    EXPECT_EQ(w.prefs().getString(keys::Which_GameMode), "TimeTrial");
    EXPECT_FALSE(w.on("J2"));  // the time trial has no second car
    EXPECT_TRUE(w.shown("btn_ValidateArcadeTrial"));
    EXPECT_EQ(w.selected(), "btn_ValidateArcadeTrial");
    // Moving down from the back button has to lead to the continue button now on show. The link is
    // set again with each mode, as the championship check further down proves with its own button.
    EXPECT_EQ(back.navigation.selectOnDown.get(), &w.get<pr::Button>("btn_ValidateArcadeTrial"));
    // The chosen mode stays marked while the selection is on its continue button; one mark at a time.
    EXPECT_TRUE(w.shown("btn_TimeTrial_Chosen"));
    EXPECT_FALSE(w.shown("btn_Arcade_Chosen"));
    w.click("btn_Arcade");
    EXPECT_TRUE(w.shown("btn_Arcade_Chosen"));
    EXPECT_FALSE(w.shown("btn_TimeTrial_Chosen"));
    EXPECT_FALSE(w.on("J2"));  // one player: slot 1 is a computer car in the row of small displays
    w.click("btn_Championship");
    EXPECT_EQ(w.prefs().getString(keys::Which_GameMode), "Championship");
    // The championship has a continue button of its own, so the one shared by Arcade and the time
    // trial has to disappear.
    EXPECT_FALSE(w.shown("btn_ValidateArcadeTrial"));
    EXPECT_EQ(w.selected(), "btn_ValidateChampionship");
    EXPECT_EQ(back.navigation.selectOnDown.get(), &w.get<pr::Button>("btn_ValidateChampionship"));
    w.click("btn_ValidateChampionship");
    EXPECT_EQ(w.page(), kChampionshipPage);
    keys.tap(pr::KeyCode::Escape);
    w.frame();
    EXPECT_EQ(w.page(), kModePage);
    // A new visit starts from a clean choice: no mark, no continue button.
    EXPECT_FALSE(w.shown("btn_Championship_Chosen"));
    EXPECT_FALSE(w.shown("btn_ValidateChampionship"));
}

TEST(MenuBack, EscapeAndThePadsEastButtonGoBackAPageAndQuickTapsMove) {
    World w;
    pr::ScriptedInput in(w.rt);
    in.connectPad("Pad");
    // A tap shorter than a frame still moves the selection.
    ASSERT_EQ(w.selected(), "btn_OnePlayer");
    in.tap(pr::KeyCode::DownArrow);
    w.frame();
    EXPECT_EQ(w.selected(), "btn_TwoPlayers");
    // The same pad button that steps the track on the track page moves the selection here, where
    // the page has nothing of its own to step.
    in.tap(pr::joystickButton(1, 7));
    w.frame();
    EXPECT_EQ(w.selected(), "btn_Settings");
    w.click("btn_Settings");
    w.click("btn_Sound");
    ASSERT_EQ(w.page(), kSoundPage);
    in.tap(pr::KeyCode::Escape);
    w.frame();
    EXPECT_EQ(w.page(), kSettingsPage);
    // Button 17 of the pad does what Escape does, one page per press: from the sound page to the
    // settings, then to the hub.
    in.tap(pr::joystickButton(1, 17));
    w.frame();
    EXPECT_EQ(w.page(), kHubPage);
    in.tap(pr::KeyCode::Escape);  // the hub has nowhere to go back to
    w.frame();
    EXPECT_EQ(w.page(), kHubPage);
    // The track page goes back to the car page, with the car displays set for the mode.
    w.prefs().setString(keys::Which_GameMode, "TimeTrial");
    // The mode page is skipped here, so the mode and the player count it would have stored are
    // written by hand. The car page reads them to decide that the second display belongs to the
    // computer.
    w.prefs().setInt(keys::HowManyPlayers, 1);
    w.showPage(kTrackPage);
    in.tap(pr::KeyCode::Escape);
    w.frame();
    EXPECT_EQ(w.page(), kCarPage);
    EXPECT_FALSE(w.shown("J2"));
    EXPECT_EQ(w.text("TextPlayer2"), "CPU");
}

TEST(MenuLayout, EveryPageFitsTheScreenAtEverySupportedSize) {
    World w;
    // The first two sizes are 16:9. 800 by 480 is 5:3, both the smallest and the relatively
    // narrowest, so it is where a layout is most likely to run over an edge.
    const std::pair<int, int> sizes[] = {{1280, 720}, {1920, 1080}, {800, 480}};
    std::vector<pr::UiDrawItem> items;
    for (auto [width, height] : sizes) {
        pr::uiScreenOf(w.rt).setSize(width, height);
        // Pages are opened by number and not through their buttons, so a page added under
        // kMenuPageCount is checked without touching this test.
        for (int page = 0; page < kMenuPageCount; ++page) {
            w.pages().GoToOtherPageWithHisNumber(page);
            w.frame();
            pr::collectUiDrawItems(w.rt, items);
            int texts = 0;
            for (const pr::UiDrawItem& item : items) {
                const pr::Rect r = item.screenRect;
                const std::string name = item.graphic->gameObject().name();
                // These three are left out of the bounds check, so they may reach past the
                // window's edges. They are not counted as texts either.
                if (name == "Backdrop" || name == "S_CurrentBackground" || name == "RateWindow") continue;
                EXPECT_GE(r.x, 0.0f) << name << " page " << page << " at " << width << "x" << height;
                EXPECT_GE(r.y, 0.0f) << name << " page " << page << " at " << width << "x" << height;
                EXPECT_LE(r.x + r.width, float(width)) << name << " page " << page << " at " << width;
                EXPECT_LE(r.y + r.height, float(height)) << name << " page " << page << " at " << height;
                // Only texts more than half opaque count, so a page whose texts have faded out
                // fails the minimum below.
                if (dynamic_cast<pr::Text*>(item.graphic) && item.color.a > 0.5f) ++texts;
            }
            EXPECT_GE(texts, 3) << "page " << page;  // its texts, the coins, back
        }
    }
}

TEST(MainMenuHub, TheOnlineButtonStoresTheModeAndTheLobbyLeadsBack) {
    World w;
    w.click("btn_Online");
    EXPECT_EQ(w.prefs().getString(keys::Which_GameMode), "OnlineMultiPlayer");
    EXPECT_EQ(w.page(), kLoadingPage);
    EXPECT_EQ(w.text("txt_LoadingWhat"), "Online lobby");
    // The scene switch needs a few frames after the loading page appears, and the same holds for
    // the way back.
    w.frame(4);
    ASSERT_EQ(w.rt.activeScene()->name(), "ZNK_Lobby");
    pr::ScriptedInput in(w.rt);
    in.tap(pr::KeyCode::Escape);
    w.frame(4);
    ASSERT_EQ(w.rt.activeScene()->name(), "Menu");
    w.frame(2);
    // The stored mode is still the online one, so this matches the return from an online race: the
    // hub opens, not the loading page that was left.
    EXPECT_EQ(w.page(), kHubPage);
}

TEST(StorePagesFile, ReadsBothAddressesAndKeepsTheDefaultsForABadFile) {
    // The process id keeps test runs going on at the same time from writing to one another's file.
    const fs::path file = fs::temp_directory_path() / ("pocketrace_store_" + std::to_string(::getpid()) + ".json");
    pr::Log log;
    std::vector<std::string> errors;
    // Collects whatever the loader logs, so the test can count complaints as well as compare
    // addresses.
    log.setSink([&](std::string_view l) { errors.emplace_back(l); });
    const StorePages defaults;
    EXPECT_EQ(content::loadStorePages(file, log).gamePage, defaults.gamePage);  // no file: no complaint
    EXPECT_TRUE(errors.empty());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the loader reads it.
    std::ofstream(file) << R"({"gamePage": "https://example.org/a", "promotedGamePage": "https://example.org/b"})";
    const StorePages read = content::loadStorePages(file, log);
    EXPECT_EQ(read.gamePage, "https://example.org/a");
    EXPECT_EQ(read.promotedGamePage, "https://example.org/b");
    // Four ways to be wrong: an address that is not a web one, an unknown name, a list in place of
    // an object, and text that breaks off. Each must leave the default address and log exactly one
    // line.
    for (const char* bad : {R"({"gamePage": "file:///bin/sh"})", R"({"shop": "https://x.org"})", "[1]", "{"}) {
        std::ofstream(file) << bad;
        // Cleared for each case, otherwise the count of one would include the complaints of the
        // cases before it.
        errors.clear();
        const StorePages kept = content::loadStorePages(file, log);
        EXPECT_EQ(kept.gamePage, defaults.gamePage) << bad;
        EXPECT_EQ(errors.size(), 1u) << bad;
    }
    fs::remove(file);
}

TEST(SoundPage, TheVolumeSliderIsSelectedAndMovesWithTheArrows) {
    World w;
    w.click("btn_Settings");
    w.click("btn_Sound");
    ASSERT_EQ(w.selected(), "Slider_Volume");
    auto& slider = w.get<pr::Slider>("Slider_Volume");
    const float before = slider.value();
    pr::ScriptedInput in(w.rt);
    // Held for three frames, so the test asks just for a lower value and does not depend on how
    // far one frame moves the slider.
    in.press(pr::KeyCode::LeftArrow);
    w.frame(3);
    in.release(pr::KeyCode::LeftArrow);
    w.frame();
    EXPECT_LT(slider.value(), before);
    EXPECT_EQ(w.selected(), "Slider_Volume");
    // The slider uses left and right itself. Were the tap treated as navigation, the selection
    // would jump to a neighbouring control.
    in.tap(pr::KeyCode::RightArrow);  // a quick tap does not leave the slider either
    w.frame();
    EXPECT_EQ(w.selected(), "Slider_Volume");
}

TEST(MenuAdverts, AnInterstitialOwnsTheKeysUntilItIsClosed) {
    World w(std::make_shared<pr::MemoryPrefs>(), false);
    pr::ads::NetworkSettings quick;
    quick.initDelay = 0.0;
    quick.loadDelay = 0.0;
    // The advert can be closed only after 0.2 seconds. The 30 frames run further down have to
    // cover that time.
    quick.interstitialCloseDelay = 0.2;
    pr::ads::MobileAds& sdk = pr::ads::MobileAds::install(w.rt, quick);
    w.startMenu();
    for (int i = 0; i < 4; ++i) {
        sdk.flush();
        w.frame();
    }
    // Leaves the hub first, because Escape does nothing there. On this page a key that slipped
    // past the advert would show as a page change.
    w.click("btn_Leaderboards");
    ASSERT_EQ(w.page(), kLeaderboardsPage);
    AdsController* ads = AdsController::instance(w.rt);
    ASSERT_NE(ads, nullptr);
    // The call in the condition both tries to show the advert and reports whether it did, so the
    // loop ends on success without showing a second one. After a refusal, another flush and frame
    // give the load time to finish.
    for (int i = 0; i < 4 && !ads->ShowInterstitial(false); ++i) {  // until one has loaded
        sdk.flush();
        w.frame();
    }
    ASSERT_TRUE(ads->coversScreen());
    w.frame(30);  // the close control appears and is selected
    // With the selection on the close control, Return closes the advert. The keys before it must
    // not move the selection away.
    ASSERT_EQ(w.selected(), "Btn_CloseAd");

    pr::ScriptedInput in(w.rt);
    in.tap(pr::KeyCode::Escape);  // not the page's back, under the advert
    w.frame();
    EXPECT_EQ(w.page(), kLeaderboardsPage);
    EXPECT_EQ(w.selected(), "Btn_CloseAd");
    // The page under the advert has controls of its own, so a down arrow that reached it could
    // take the selection.
    in.tap(pr::KeyCode::DownArrow);
    w.frame();
    EXPECT_EQ(w.selected(), "Btn_CloseAd");
    in.tap(pr::KeyCode::Return);  // closes it
    w.frame(2);
    EXPECT_FALSE(ads->coversScreen());
    // Return closed the advert and did nothing else: the page below neither changed nor took the
    // key as a press of its own.
    EXPECT_EQ(w.page(), kLeaderboardsPage);
    in.tap(pr::KeyCode::Escape);  // and the keys are the menu's again
    w.frame();
    EXPECT_EQ(w.page(), kHubPage);
}
