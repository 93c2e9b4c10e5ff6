// The ads controller over the house network: the one surviving controller, its requests, the banner
// kept off races, every other interstitial, and rewards that reach the game on the main thread.

#include <thread>

#include "ads_world.h"
#include "frontend/menu_manager.h"

using adstest::AdsWorld;

// Drives AdsController through the AdsWorld fixture, whose network starts and loads with no delay
// but still works through a queue. A typical test adds the controller, calls settle(), which
// alternates ads.flush() with frames so that network work and the main-thread actions it posts
// both get done, then checks the public ad objects and the recorded log lines. Until that
// settling, the ad pointers are empty unless a Show call has created something. Two derived
// fixtures change the network's settings, and the last two tests use RewardEvent alone, without a
// runtime.
TEST_F(AdsWorld, ASecondControllerDestroysItselfAndTheFirstSurvivesSceneLoads) {
    AdsController& first = addController();
    // Held through a Ref because the object is destroyed during the next frame: the Ref then reads
    // as null, where a plain reference would dangle.
    pr::Ref<AdsController> second(&addController());
    rt.frame(0.02);
    EXPECT_FALSE(second.get());
    EXPECT_EQ(AdsController::instance(rt), &first);
    rt.loadSceneNow(2);
    rt.frame(0.02);
    EXPECT_EQ(AdsController::instance(rt), &first);
    EXPECT_EQ(rt.time().targetFrameRate(), 60);
}

TEST_F(AdsWorld, InitialisationRequestsAVideoABannerAndAnInterstitialWithTheFixedSettings) {
    AdsController& c = addController();
    EXPECT_FALSE(c.bannerView);  // nothing before the network reports it is ready
    settle();
    EXPECT_TRUE(logged("Initialization complete"));
    ASSERT_TRUE(c.bannerView && c.normalInterstitial && c.rewardedAd);
    EXPECT_FALSE(c.videoInterstitial);
    EXPECT_TRUE(c.bannerView->isLoaded() && c.normalInterstitial->isLoaded() && c.rewardedAd->isLoaded());
    EXPECT_EQ(ads.requestConfiguration().testDeviceIds,
              (std::vector<std::string>{"SIMULATOR", c.testDeviceGlobal}));
    EXPECT_EQ(ads.requestConfiguration().tagForChildDirectedTreatment, pr::ads::ChildDirected::Unspecified);
    // The order of the requests is not relied on; the loop tells them apart by whether the keyword
    // is empty.
    std::vector<pr::ads::AdRequest> seen = ads.requestsSeen();
    ASSERT_EQ(seen.size(), 3u);
    int plain = 0;
    for (const pr::ads::AdRequest& r : seen) {
        if (r.keyword.empty()) {  // the rewarded video's plain request
            EXPECT_TRUE(r.testDevices.empty() && r.extras.empty() && !r.childDirected);
            ++plain;
            continue;
        }
        EXPECT_EQ(r.keyword, "game");
        EXPECT_EQ(r.testDevices, (std::vector<std::string>{"SIMULATOR", c.testDeviceRequest}));
        // An explicit false, which is not the same as the unset optional that the plain request
        // must have.
        EXPECT_EQ(r.childDirected, std::optional<bool>(false));
        ASSERT_EQ(r.extras.size(), 1u);
        EXPECT_EQ(r.extras[0], (std::pair<std::string, std::string>{"color_bg", "9B30FF"}));
    }
    // Three requests with exactly one plain one means that the other two, for the banner and the
    // interstitial, went through the keyword checks.
    EXPECT_EQ(plain, 1);
}

TEST_F(AdsWorld, BannerCallsBeforeAndWithoutABanner) {
    AdsController& c = addController();
    c.HideBanner();  // nothing to hide yet: only the log line
    EXPECT_TRUE(logged("Banner Hide"));
    EXPECT_FALSE(c.bannerView);
    c.ShowBanner();  // before initialisation: creates and loads one
    // The banner object exists as soon as ShowBanner() returns; only its load has to wait for
    // settle().
    ASSERT_TRUE(c.bannerView);
    settle();
    EXPECT_TRUE(c.bannerView->isLoaded());
}

TEST_F(AdsWorld, AHideAskedForBeforeTheBannerExistsHoldsOnceItLoads) {
    // The menu opening straight on the track page while the network still starts.
    AdsController& c = addController();
    // No banner exists to receive this call, so the controller has to remember it until
    // initialisation creates one.
    c.HideBanner();
    settle();
    ASSERT_TRUE(c.bannerView && c.bannerView->isLoaded());
    EXPECT_FALSE(c.bannerView->isShown());
    c.ShowBanner();  // the next page that has one
    EXPECT_TRUE(c.bannerView->isShown());
}

TEST_F(AdsWorld, TheBannerNeverStaysOverARace) {
    AdsController& c = addController();
    settle();
    ASSERT_TRUE(c.bannerView && c.bannerView->isShown());
    // Scene 2 is the race and scene 1 the menu, in the order of makeList(). Nothing calls
    // HideBanner() here, so the controller itself must react to the scene change by the end of the
    // first frame.
    rt.loadSceneNow(2);
    rt.frame(0.02);
    EXPECT_FALSE(c.bannerView->isShown());
    rt.loadSceneNow(1);
    c.ShowBanner();
    rt.frame(0.02);
    EXPECT_TRUE(c.bannerView->isShown());
}

TEST_F(AdsWorld, AtMostEveryOtherInterstitialCallShowsOne) {
    AdsController& c = addController();
    EXPECT_FALSE(c.ShowInterstitial(true));  // no video slot: a normal one is asked for instead
    EXPECT_FALSE(c.videoInterstitial);
    settle();
    // Keeps the first advert reachable, since a later ShowInterstitial() call puts a new one in
    // normalInterstitial.
    std::shared_ptr<pr::ads::InterstitialAd> shown = c.normalInterstitial;
    EXPECT_TRUE(c.ShowInterstitial(false));
    EXPECT_TRUE(shown->isShowing());
    // This refused call is also what requests the replacement, which settle() then loads. The four
    // calls therefore return false, true, false, true.
    EXPECT_FALSE(c.ShowInterstitial(false));  // the shown one no longer counts as loaded
    EXPECT_NE(c.normalInterstitial, shown);
    settle();
    EXPECT_TRUE(c.ShowInterstitial(false));
}

TEST_F(AdsWorld, AWatchedVideoRewardsListenersOnTheMainThreadAndAsksForTheNextOne) {
    AdsController& c = addController();
    settle();
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::thread::id> calls;
    // Storing a thread id per call lets one vector prove both how often the listener ran and on
    // which thread.
    AdsController::RewardRec(rt).add([&] { calls.push_back(std::this_thread::get_id()); });
    std::shared_ptr<pr::ads::RewardedAd> video = c.rewardedAd;
    c.AdsShowVideo();
    EXPECT_TRUE(logged("Show it"));
    EXPECT_TRUE(video->isShowing());
    // The clip lasts 1 s. This and the four settling frames of 0.02 s reach about 0.58 s, so
    // nothing is due yet; the next 0.6 s goes past the end.
    runSeconds(0.5);
    settle();
    EXPECT_TRUE(calls.empty());  // half watched
    runSeconds(0.6);
    settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], main);
    EXPECT_TRUE(logged("HandleRewardedAdOpening event received"));
    EXPECT_TRUE(logged("HandleRewardedAdRewarded event received for "));
    EXPECT_NE(c.rewardedAd, video);  // a fresh video for the next reward
    // The reward was paid when the clip ran out, so closing afterwards must not pay it a second
    // time.
    video->close();
    settle();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(logged("HandleRewardedAdClosed event received"));
}

TEST_F(AdsWorld, AVideoClosedEarlyEarnsNothingAndTheNextShowAsksForANewOne) {
    AdsController& c = addController();
    settle();
    int rewards = 0;
    AdsController::RewardRec(rt).add([&] { ++rewards; });
    std::shared_ptr<pr::ads::RewardedAd> video = c.rewardedAd;
    c.AdsShowVideo();
    runSeconds(0.4);
    video->close();
    settle();
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(logged("HandleRewardedAdClosed event received"));
    EXPECT_EQ(c.rewardedAd, video);  // closing asks for nothing
    c.AdsShowVideo();                // not loaded any more: a new one is asked for, not shown
    EXPECT_NE(c.rewardedAd, video);
    // The line is logged on both calls although only the first put a video on screen, so it is no
    // proof that one was shown.
    EXPECT_EQ(count("Show it"), 2);
    // Twice the clip's length: had the new video been started by mistake, its reward would have
    // arrived by now.
    runSeconds(2.0);
    settle();
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdsWorld, AVideoOverASceneThatGoesClosesWithoutAReward) {
    AdsController& c = addController();
    settle();
    int rewards = 0;
    AdsController::RewardRec(rt).add([&] { ++rewards; });
    c.AdsShowVideo();
    // The scene changes while the clip is at its very start. The two seconds that follow would be
    // enough for a clip still running to finish and pay.
    rt.loadSceneNow(2);
    settle();
    runSeconds(2.0);
    settle();
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(logged("HandleRewardedAdClosed event received"));
}

// A network that never fills a request. The settings are built inside the base initialiser because
// AdsWorld's constructor already installs the network with them; quick() is static, so it can be
// called that early.
struct EmptyNetwork : AdsWorld {
    EmptyNetwork() : AdsWorld([] {
        auto s = quick();
        s.fillRate = 0.0f;
        return s;
    }()) {}
};

TEST_F(EmptyNetwork, NothingToShowIsOnlyLogged) {
    AdsController& c = addController();
    settle();
    EXPECT_TRUE(logged("HandleRewardedAdFailedToLoad event received with message: No fill"));
    EXPECT_FALSE(c.ShowInterstitial(false));
    c.AdsShowVideo();
    settle();
    // The ad objects exist even though their loads failed, so "nothing to show" has to be read
    // from their state and not from a null pointer.
    EXPECT_FALSE(c.rewardedAd->isShowing());
    EXPECT_FALSE(c.bannerView->isLoaded());
}

TEST_F(AdsWorld, SettlingRunsTheStartAndTheLoadsItAsksForWithoutAFrame) {
    AdsController& c = addController();
    const uint64_t frames = rt.time().frameCount();
    // This is the network's own settle(), not the fixture's: it runs no frame, which the unchanged
    // frame count proves. It has to follow the whole chain, from the start through the loads that
    // the start asks for to the main-thread actions they post. The argument is a limit, and true
    // means that everything finished within it.
    ASSERT_TRUE(ads.settle(10.0));
    EXPECT_EQ(rt.time().frameCount(), frames);
    EXPECT_TRUE(logged("Initialization complete"));
    ASSERT_TRUE(c.bannerView && c.normalInterstitial && c.rewardedAd);
    EXPECT_TRUE(c.bannerView->isLoaded() && c.normalInterstitial->isLoaded() && c.rewardedAd->isLoaded());
    EXPECT_TRUE(logged("HandleRewardedAdLoaded event received"));  // the load's own main-thread action
}

// The start takes an hour here, so initialisation is still pending whenever the test looks.
struct StartingNetwork : AdsWorld {
    StartingNetwork() : AdsWorld([] {
        pr::ads::NetworkSettings s = quick();
        s.initDelay = 3600.0;
        return s;
    }()) {}
};

TEST_F(StartingNetwork, SettlingGivesUpAtItsLimit) {
    addController();
    EXPECT_FALSE(ads.settle(0.0));
    EXPECT_FALSE(logged("Initialization complete"));
}

TEST_F(AdsWorld, PageSwitchesInTheMenuAskForTheBannerAndAnInterstitial) {
    AdsController& c = addController();
    settle();
    pr::Runtime::BuildScope build(rt);
    pr::GameObject& hub = rt.createObject("Page_Hub");
    auto& hubPage = hub.addComponent<pr::CanvasGroup>();
    pr::GameObject& track = rt.createObject("Page_TrackSelection");
    auto& trackPage = track.addComponent<pr::CanvasGroup>();
    // With the track page inactive, the hub is the page on view when the first switch is asked
    // for.
    track.setActive(false);
    auto& menu = rt.createObject("Menu_Manager").addComponent<Menu_Manager>();
    menu.List_GroupCanvas = {pr::Ref<pr::CanvasGroup>(&hubPage), pr::Ref<pr::CanvasGroup>(&trackPage)};
    (void)menu;
    // No frame runs between these calls and their checks: AdvertStep() acts on the controller
    // before it returns, and its argument is the page being switched to.
    EXPECT_EQ(menu.AdvertStep(trackPage), Menu_Manager::BannerRequest::Hide);
    EXPECT_FALSE(c.bannerView->isShown());
    EXPECT_TRUE(c.normalInterstitial->isShowing());  // the loaded one was shown
    EXPECT_EQ(menu.AdvertStep(hubPage), Menu_Manager::BannerRequest::Show);
    EXPECT_TRUE(c.bannerView->isShown());
}

// ---- The reward event's listener list ----

TEST(RewardEvent, ListenersChangedDuringARaiseTakeEffectFromTheNextOne) {
    RewardEvent e;
    std::vector<int> order;
    // Declared before the first listener, which captures it by reference; the real handle is
    // filled in below, before the first raise.
    RewardEvent::Handle second = 0;
    RewardEvent::Handle first = e.add([&] {
        order.push_back(1);
        e.remove(second);           // still runs this time
        e.add([&] { order.push_back(3); });
    });
    second = e.add([&] { order.push_back(2); });
    e.raise();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Without this the next raise would run the first listener again and add yet another copy of
    // the third. With 1 and 2 both removed, only the 3 added during the first raise is left.
    e.remove(first);
    order.clear();
    e.raise();
    EXPECT_EQ(order, (std::vector<int>{3}));
}

TEST(RewardEvent, AddsAndRemovesFromManyThreadsAreNeverLost) {
    RewardEvent e;
    std::atomic<int> raised{0};
    const RewardEvent::Handle kept = e.add([&] { ++raised; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each thread makes 300 add and remove pairs, 1200 in all, every one removing just the
            // handle it was given.
            for (int i = 0; i < 300; ++i) e.remove(e.add([] {}));
        });
    for (int i = 0; i < 300; ++i) e.raise();  // meanwhile, on this thread
    for (auto& t : threads) t.join();
    // Counted only after the joins, when no pair can be half done. A lost remove would leave more
    // than one listener, and 300 raises must have reached the kept one exactly 300 times.
    EXPECT_EQ(e.listenerCount(), 1u);
    EXPECT_EQ(raised.load(), 300);
    e.remove(kept);
    EXPECT_EQ(e.listenerCount(), 0u);
}
