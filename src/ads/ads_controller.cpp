/*
 * Loads and shows the three kinds of advert and tells listeners when a reward was earned. Setup in
 * onCreate hands the network its configuration and starts it; the completion then makes the first
 * requests on the main thread. Showing and loading alternate: a show call with nothing loaded
 * starts a request instead, and a later call can show its result. The surviving controller and the
 * reward listeners sit in one service per runtime, so listeners can register before any controller
 * exists.
 */
#include "ads/ads_controller.h"

namespace {

constexpr int kMainMenuBuildIndex = 1;

/// The controller's state shared by every AdsController of one runtime (a runtime service).
struct AdsShared {
    pr::Ref<AdsController> instance;
    RewardEvent rewardRec;
};

// Creates the state on first use. The runtime keeps the shared_ptr, so the returned reference
// outlives the local one.
AdsShared& shared(pr::Runtime& rt) {
    if (auto* s = rt.service<AdsShared>()) return *s;
    auto s = std::make_shared<AdsShared>();
    rt.setService<AdsShared>(s);
    return *s;
}

}  // namespace

// ---- RewardEvent ----

RewardEvent::~RewardEvent() {
    // The current list is not part of the retired chain, so it is deleted separately. Nothing here
    // synchronises with other threads: no raise or change may still be running.
    delete current_.load();
    for (List* l = retired_.load(); l;) {
        List* next = l->retired;
        delete l;
        l = next;
    }
}

// Copies the current list, changes the copy and publishes it if nobody else published first. A
// lost race repeats the copy and the change, so `change` may run several times and must act only
// on the vector it is given. If two threads add to an empty event, the loser starts again from the
// winner's one-entry list and ends with two entries.
void RewardEvent::replace(const std::function<void(std::vector<Entry>&)>& change) {
    List* seen = current_.load(std::memory_order_acquire);
    for (;;) {
        auto* next = new List;
        if (seen) next->entries = seen->entries;
        change(next->entries);
        if (current_.compare_exchange_weak(seen, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
            if (seen) {
                // Push-only stack: no node is ever popped while the event lives, so there is no ABA.
                List* head = retired_.load(std::memory_order_relaxed);
                // A failed exchange reloads `head`, so the link has to be written again before
                // each try.
                do {
                    seen->retired = head;
                } while (!retired_.compare_exchange_weak(head, seen, std::memory_order_release,
                                                         std::memory_order_relaxed));
            }
            return;
        }
        delete next;  // another change won; `seen` now holds the list it made
    }
}

RewardEvent::Handle RewardEvent::add(OnRewardRecieve listener) {
    // The handle is drawn once, outside the retry loop, so a repeated change stores the same one.
    // Counting starts at 1, which leaves 0 usable as "no handle".
    const Handle h = next_.fetch_add(1);
    replace([&](std::vector<Entry>& entries) { entries.push_back({h, listener}); });
    return h;
}

void RewardEvent::remove(Handle handle) {
    replace([&](std::vector<Entry>& entries) {
        std::erase_if(entries, [&](const Entry& e) { return e.handle == handle; });
    });
}

// No lock is held, so a listener may add or remove listeners itself. Such changes count from the
// next raise: a listener removed during this one can still be called.
void RewardEvent::raise() const {
    const List* list = current_.load(std::memory_order_acquire);
    if (!list) return;
    for (const Entry& e : list->entries)
        if (e.listener) e.listener();
}

// Entries holding an empty function are counted too, although raise skips them.
size_t RewardEvent::listenerCount() const {
    const List* list = current_.load(std::memory_order_acquire);
    return list ? list->entries.size() : 0;
}

// ---- AdsController ----

AdsController* AdsController::instance(pr::Runtime& rt) {
    return shared(rt).instance.get();
}

RewardEvent& AdsController::RewardRec(pr::Runtime& rt) {
    return shared(rt).rewardRec;
}

void AdsController::log(const std::string& line) {
    runtime().log().write(line);
}

void AdsController::onCreate() {
    pr::Runtime& rt = runtime();
    rt.time().setTargetFrameRate(60);
    rt.log().setEnabled(false);
    AdsShared& s = shared(rt);
    if (!s.instance)
        s.instance = pr::Ref<AdsController>(this);
    else
        rt.destroy(gameObject());
    rt.dontDestroyOnLoad(gameObject());

    pr::ads::MobileAds& ads = pr::ads::MobileAds::of(rt);
    pr::ads::RequestConfiguration config;
    config.testDeviceIds = {"SIMULATOR", testDeviceGlobal};
    config.tagForChildDirectedTreatment = pr::ads::ChildDirected::Unspecified;
    // Set before initialize, so that the requests made on completion already run under this
    // configuration.
    ads.setRequestConfiguration(config);
    // The completion arrives on the network's thread; the controller's work moves to the main thread
    // (the interstitial request too: it writes the slot the main thread reads when showing).
    pr::Ref<AdsController> self(this);
    pr::ads::MobileAds* sdk = &ads;
    // The captured Ref is resolved only once the work runs on the main thread, because the
    // controller may be gone by then.
    ads.initialize([sdk, self] {
        sdk->runOnMainThread([self] {
            if (AdsController* c = self.get()) c->InitializationComplete();
        });
    });
}

void AdsController::InitializationComplete() {
    log("Initialization complete");
    RequestRewardedVideo();
    RequestBanner();
    RequestInterstitial(false, false);
}

void AdsController::onFrame() {
    if (instance(runtime()) != this || !bannerView || !bannerView->isShown()) return;
    const pr::Scene* scene = runtime().activeScene();
    // Hides the banner directly and leaves bannerHidden_ alone. Returning to the menu does not
    // bring it back; that takes a ShowBanner call.
    if (scene && scene->buildIndex() != kMainMenuBuildIndex) bannerView->hide();
}

pr::ads::AdRequest AdsController::createAdRequest() const {
    return pr::ads::AdRequestBuilder()
        .addTestDevice("SIMULATOR")
        .addTestDevice(testDeviceRequest)
        .addKeyword("game")
        .tagForChildDirectedTreatment(false)
        .addExtra("color_bg", "9B30FF")
        .build();
}

bool AdsController::coversScreen() const {
    // Asks shown_ and not the two slots, since a slot may already hold a newer advert that is
    // still loading.
    return (shown_ && shown_->isShowing()) || (rewardedAd && rewardedAd->isShowing());
}

void AdsController::RequestBanner() {
    bannerView = pr::ads::MobileAds::of(runtime()).createBanner(androidBanner, pr::ads::AdSize::SmartBanner,
                                                                  pr::ads::AdPosition::Bottom);
    bannerView->loadAd(createAdRequest());
    // A hide asked for before the banner existed (the menu opened on a page without one while the
    // network was still starting) still holds.
    if (bannerHidden_) bannerView->hide();
}

void AdsController::ShowBanner() {
    // Cleared before RequestBanner, which would otherwise hide the new banner at once.
    bannerHidden_ = false;
    if (bannerView)
        bannerView->show();
    else
        RequestBanner();
}

void AdsController::HideBanner() {
    log("Banner Hide");
    // Recorded even without a banner, so that RequestBanner can apply it later.
    bannerHidden_ = true;
    if (bannerView) bannerView->hide();
}

void AdsController::RequestInterstitial(bool video, bool /*showAfterLoaded: has no effect*/) {
    auto ad = pr::ads::MobileAds::of(runtime()).createInterstitial(androidInterstitial);
    ad->loadAd(createAdRequest());
    (video ? videoInterstitial : normalInterstitial) = std::move(ad);
}

bool AdsController::ShowInterstitial(bool video) {
    const std::shared_ptr<pr::ads::InterstitialAd>& ad = video ? videoInterstitial : normalInterstitial;
    if (ad && ad->isLoaded()) {
        shown_ = ad;  // kept: a later request replaces the slot while this one still covers the screen
        ad->show();
        return true;
    }
    // Nothing is shown for this call; the new advert can only serve a later one.
    RequestInterstitial(false, false);
    return false;
}

void AdsController::RequestRewardedVideo() {
    pr::Runtime& rt = runtime();
    pr::ads::MobileAds& sdk = pr::ads::MobileAds::of(rt);
    rewardedAd = sdk.createRewarded(androidRewarded);
    // Each handler runs on the network's thread and moves its work to the main thread.
    pr::Ref<AdsController> self(this);
    pr::ads::MobileAds* ads = &sdk;
    // Wraps work for the main thread and drops it if the controller no longer exists. It is
    // captured by value in each handler, because the handlers outlive this function.
    auto onMain = [ads, self](std::function<void(AdsController&)> work) {
        ads->runOnMainThread([self, work = std::move(work)] {
            if (AdsController* c = self.get()) work(*c);
        });
    };
    // All handlers are attached before loadAd, so no event of this load can be missed. A failed
    // load is only logged; the next AdsShowVideo finds nothing loaded and requests again.
    rewardedAd->onAdLoaded = [onMain] {
        onMain([](AdsController& c) { c.log("HandleRewardedAdLoaded event received"); });
    };
    rewardedAd->onAdFailedToLoad = [onMain](const std::string& message) {
        onMain([message](AdsController& c) {
            c.log("HandleRewardedAdFailedToLoad event received with message: " + message);
        });
    };
    rewardedAd->onAdOpening = [onMain] {
        onMain([](AdsController& c) { c.log("HandleRewardedAdOpening event received"); });
    };
    rewardedAd->onAdFailedToShow = [onMain](const std::string& message) {
        onMain([message](AdsController& c) {
            c.log("HandleRewardedAdFailedToShow event received with message: " + message);
        });
    };
    // The reward's contents are ignored: listeners learn only that one was earned. They run first,
    // then the next video is requested.
    rewardedAd->onUserEarnedReward = [onMain](const pr::ads::Reward&) {
        onMain([](AdsController& c) {
            c.log("HandleRewardedAdRewarded event received for ");
            RewardRec(c.runtime()).raise();
            c.RequestRewardedVideo();
        });
    };
    rewardedAd->onAdClosed = [onMain] {
        onMain([](AdsController& c) { c.log("HandleRewardedAdClosed event received"); });
    };
    // A plain request: the keyword, extras and test devices of createAdRequest do not apply to
    // rewarded videos.
    rewardedAd->loadAd(pr::ads::AdRequest{});
}

void AdsController::AdsShowVideo() {
    if (rewardedAd && rewardedAd->isLoaded())
        rewardedAd->show();
    else
        RequestRewardedVideo();
    // Written on both paths, so this line does not prove that a video appeared.
    log("Show it");
}
