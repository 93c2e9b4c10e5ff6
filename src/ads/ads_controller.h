#pragma once
// AdsController: the one component through which the game shows adverts (banner, interstitial,
// rewarded video). One per runtime, kept across scene loads; a later one destroys its own object.
// Other components reach it through AdsController::instance and skip their call when there is none.
//
// The network calls back on its own thread; everything that touches the game (requests, log lines,
// the reward listeners) is moved to the main thread first.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/core.h"

/// A listener of the reward event.
using OnRewardRecieve = std::function<void()>;

/// The reward event's listener list. Adding and removing are lock-free (compare-and-swap on an
/// immutable list), so they are safe from any thread, also while the event is being raised: a raise
/// runs the listeners of the list it started with.
class RewardEvent {
  public:
    using Handle = uint64_t;
    RewardEvent() = default;
    ~RewardEvent();
    RewardEvent(const RewardEvent&) = delete;
    RewardEvent& operator=(const RewardEvent&) = delete;

    /// Adds a listener; keep the handle to remove it.
    Handle add(OnRewardRecieve listener);
    /// Removes a listener (unknown handles are ignored).
    void remove(Handle handle);
    /// Runs every listener, in the order they were added.
    void raise() const;
    size_t listenerCount() const;

  private:
    struct Entry {
        Handle handle;
        OnRewardRecieve listener;
    };
    struct List {
        std::vector<Entry> entries;
        List* retired = nullptr;  // the chain of replaced lists
    };
    void replace(const std::function<void(std::vector<Entry>&)>& change);

    std::atomic<List*> current_{nullptr};
    // Replaced lists stay until the event goes: a raise on another thread may still be walking one.
    // A run adds and removes a handful of listeners, so this stays small.
    std::atomic<List*> retired_{nullptr};
    std::atomic<Handle> next_{1};
};

/// The ads controller component (see the header comment).
class AdsController : public pr::Component {
  public:
    /// Advert unit identifiers (set by the scene).
    std::string androidInterstitial;
    std::string androidBanner;
    std::string androidRewarded;
    /// The test-device identifier of the global request settings and the one of each banner and
    /// interstitial request (settings; 32 hex digits).
    std::string testDeviceGlobal = "3F1D8E0C5B2A49D7A6E8C0B1D2F3A4B5";
    std::string testDeviceRequest = "9C8B7A6F5E4D3C2B1A0F9E8D7C6B5A49";

    std::shared_ptr<pr::ads::BannerView> bannerView;
    std::shared_ptr<pr::ads::InterstitialAd> normalInterstitial;
    std::shared_ptr<pr::ads::InterstitialAd> videoInterstitial;
    std::shared_ptr<pr::ads::RewardedAd> rewardedAd;

    /// The surviving controller of this runtime, or null.
    static AdsController* instance(pr::Runtime& rt);
    /// Raised on the main thread when the player has earned a reward.
    static RewardEvent& RewardRec(pr::Runtime& rt);

    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    void RequestInterstitial(bool video, bool showAfterLoaded);
    /// Shows a loaded interstitial (true), or asks for a new one (false).
    bool ShowInterstitial(bool video);
    void RequestRewardedVideo();
    void AdsShowVideo();
    /// True while an interstitial or the rewarded video covers the screen: the keys belong to it then.
    bool coversScreen() const;
    /// The request every banner and interstitial uses.
    pr::ads::AdRequest createAdRequest() const;

    void onCreate() override;
    /// Hides the banner while the scene shown is not the main menu: a banner never covers a race.
    void onFrame() override;

  private:
    void InitializationComplete();
    void log(const std::string& line);
    std::shared_ptr<pr::ads::InterstitialAd> shown_;  // the interstitial shown last
    bool bannerHidden_ = false;  // the last banner call was a hide (kept for a banner made later)
};
