// The house-ads network: events on its own thread, actions moved to the main thread, and full-screen
// adverts that take the screen's input while they show and give it back when they close.

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ads_world.h"

using adstest::AdsWorld;
using namespace pr::ads;

// Drives the house network directly, with no AdsController added. The usual order is to create an
// ad, call loadAd(), let ads.flush() finish the network's queued work, call show(), and then run
// frames, which carry out main-thread actions and bring the advert's scene objects up to date.
// Tests find those objects by name, as a player's screen would hold them. Derived fixtures change
// one setting each: shows that fail, a cap on interstitials, and no worker thread.
TEST_F(AdsWorld, TheNetworkCallsBackOnItsOwnThreadAndTheExecutorRunsOnTheMain) {
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id initThread, loadThread, actionThread;
    bool ran = false;
    ads.initialize([&] {
        initThread = std::this_thread::get_id();
        ads.runOnMainThread([&] {
            actionThread = std::this_thread::get_id();
            ran = true;
        });
    });
    std::shared_ptr<RewardedAd> video = ads.createRewarded("unit");
    video->onAdLoaded = [&] { loadThread = std::this_thread::get_id(); };
    video->loadAd(AdRequest{});
    // Completes the network's work, callbacks included, but leaves actions posted with
    // runOnMainThread() queued, which is why `ran` is still false below.
    ads.flush();
    EXPECT_TRUE(ads.initialized());
    EXPECT_TRUE(video->isLoaded());
    EXPECT_NE(initThread, main);
    EXPECT_EQ(loadThread, initThread);
    EXPECT_FALSE(ran);  // waits for the next frame
    rt.frame(0.02);
    EXPECT_TRUE(ran);
    EXPECT_EQ(actionThread, main);
}

TEST_F(AdsWorld, AnInterstitialTakesTheSelectionAndGivesItBackWhenClosed) {
    pr::GameObject* play;
    {
        pr::Runtime::BuildScope build(rt);
        pr::GameObject& canvas = rt.createObject("Canvas");
        canvas.addComponent<pr::Canvas>();
        play = &rt.createObject("Btn_Play", &canvas.transform());
        play->addComponent<pr::RectTransform>();
        play->addComponent<pr::Image>();
        play->addComponent<pr::Button>();
    }
    auto* es = rt.findComponent<pr::EventSystem>();
    ASSERT_TRUE(es);
    // Gives the advert a selection to take away, and so something definite to put back at the end.
    es->setSelectedGameObject(play);
    std::shared_ptr<InterstitialAd> ad = ads.createInterstitial("unit");
    ad->loadAd(AdRequest{});
    ads.flush();
    ASSERT_TRUE(ad->isLoaded());
    ad->show();
    EXPECT_TRUE(ad->isShowing());
    // Showing uses up the load: an advert on screen no longer counts as loaded.
    EXPECT_FALSE(ad->isLoaded());
    rt.frame(0.02);
    EXPECT_EQ(es->currentSelectedGameObject(), nullptr);  // keys reach nothing under the advert
    pr::GameObject* close = rt.find("Btn_CloseAd");
    EXPECT_EQ(close, nullptr);  // not before the wait
    // The close control is due after 0.5 s. One frame of 0.02 s has passed so far, and this brings
    // the total to about 0.62 s.
    runSeconds(0.6);
    close = rt.find("Btn_CloseAd");
    ASSERT_TRUE(close);
    EXPECT_EQ(es->currentSelectedGameObject(), close);
    // Closes through the real button, so the control's wiring is tested too; the frame after it is
    // what the removal and the returned selection are checked against.
    close->getComponent<pr::Button>()->click();
    rt.frame(0.02);
    EXPECT_FALSE(ad->isShowing());
    EXPECT_EQ(rt.find("Ad_Interstitial"), nullptr);
    EXPECT_EQ(es->currentSelectedGameObject(), play);
}

TEST_F(AdsWorld, ABannerIsAsWideAsTheScreenAndAsHighAsItsSizeAsks) {
    // The height goes up in steps with the height of the screen, and 400 itself still belongs to
    // the lowest one.
    EXPECT_EQ(BannerView::heightFor(400, AdSize::SmartBanner), 32);
    EXPECT_EQ(BannerView::heightFor(480, AdSize::SmartBanner), 50);
    EXPECT_EQ(BannerView::heightFor(1080, AdSize::SmartBanner), 90);
    std::shared_ptr<BannerView> banner = ads.createBanner("unit", AdSize::SmartBanner, AdPosition::Bottom);
    banner->loadAd(AdRequest{});
    ads.flush();
    // Set before the first frame that lays out the banner. At 1080 high the strip is 90, the same
    // value heightFor() gave above.
    pr::uiScreenOf(rt).setSize(1920, 1080);
    rt.frame(0.02);
    pr::GameObject* view = rt.find("Ad_Banner");
    ASSERT_TRUE(view);
    pr::Rect r = view->getComponent<pr::RectTransform>()->screenRect();
    EXPECT_NEAR(r.x, 0.0f, 0.5f);
    // Zero for a banner placed at the bottom: screenRect() measures y upwards from the screen's
    // lower edge.
    EXPECT_NEAR(r.y, 0.0f, 0.5f);
    EXPECT_NEAR(r.width, 1920.0f, 0.5f);
    EXPECT_NEAR(r.height, 90.0f, 0.5f);
    banner->hide();
    rt.frame(0.02);
    EXPECT_EQ(rt.find("Ad_Banner"), nullptr);
}

// Every show fails on this network. The setting has to be in place before AdsWorld's constructor
// installs the network, hence the lambda in the initialiser.
struct FailingShows : AdsWorld {
    FailingShows() : AdsWorld([] {
        auto s = quick();
        s.failShows = true;
        return s;
    }()) {}
};

TEST_F(FailingShows, AVideoThatCannotBeShownSaysSoAndPaysNothing) {
    std::shared_ptr<RewardedAd> video = ads.createRewarded("unit");
    std::string failure;
    bool earned = false;
    video->onAdFailedToShow = [&](const std::string& m) { failure = m; };
    video->onUserEarnedReward = [&](const Reward&) { earned = true; };
    video->loadAd(AdRequest{});
    ads.flush();
    video->show();
    // The first flush finished the load; this one lets the network deliver the failure that show()
    // caused.
    ads.flush();
    // Longer than the 1 s clip, so a video that was playing after all would have paid its reward
    // before the checks.
    runSeconds(1.5);
    ads.flush();
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(earned);
    EXPECT_FALSE(video->isShowing());
}

// Allows one interstitial an hour, far longer than the test runs.
struct CappedNetwork : AdsWorld {
    CappedNetwork() : AdsWorld([] {
        auto s = quick();
        s.interstitialCap = 3600.0;
        return s;
    }()) {}
};

TEST_F(CappedNetwork, NoInterstitialFillsWithinTheCapButVideosAndBannersDo) {
    std::shared_ptr<InterstitialAd> ad = ads.createInterstitial("unit");
    std::shared_ptr<RewardedAd> video = ads.createRewarded("unit");
    std::shared_ptr<BannerView> banner = ads.createBanner("unit", AdSize::SmartBanner, AdPosition::Bottom);
    ad->loadAd(AdRequest{});
    video->loadAd(AdRequest{});
    banner->loadAd(AdRequest{});
    ads.flush();
    // This is the first interstitial asked for and none has been shown, so the cap already counts
    // from the network's start.
    EXPECT_FALSE(ad->isLoaded());
    EXPECT_TRUE(video->isLoaded());
    EXPECT_TRUE(banner->isLoaded());
}

// Without a worker thread (the browser build) the frames run the network's work: nothing happens
// between frames, and every callback comes on the main thread, the network's own ones first.
struct ThreadlessNetwork : AdsWorld {
    ThreadlessNetwork() : AdsWorld([] {
        NetworkSettings s = quick();
        s.workerThread = false;
        return s;
    }()) {}
};

TEST_F(ThreadlessNetwork, TheFramesRunItsWorkAndEveryCallbackComesOnTheMainThread) {
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    ads.initialize([&] {
        order.push_back("initialised");
        threads.push_back(std::this_thread::get_id());
        ads.runOnMainThread([&] {
            order.push_back("main-thread action");
            threads.push_back(std::this_thread::get_id());
        });
    });
    std::shared_ptr<RewardedAd> video = ads.createRewarded("unit");
    video->onAdLoaded = [&] {
        order.push_back("loaded");
        threads.push_back(std::this_thread::get_id());
    };
    video->loadAd(AdRequest{});
    // initialize() and loadAd() only queue their work here, so not even the start may have run by
    // the time they return.
    EXPECT_TRUE(order.empty()) << "work ran before a frame";
    EXPECT_FALSE(ads.initialized());
    settle();
    EXPECT_TRUE(ads.initialized());
    EXPECT_TRUE(video->isLoaded());
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order.front(), "initialised");
    // Only the first place is fixed. The posted action may come before or after "loaded", so it is
    // searched for and not expected at an index.
    EXPECT_NE(std::find(order.begin(), order.end(), "main-thread action"), order.end());
    for (std::thread::id t : threads) EXPECT_EQ(t, main);
}
