#pragma once
// The mobile-ads facility: the public face of platform/ads. An SDK-shaped interface (global request
// settings, initialisation with a completion callback, a main-thread executor, banner, interstitial and
// rewarded-ad objects, an ad request builder) served by a house-ads network inside the game: it shows
// the game's own promotions, drawn by the UI, and never touches the network.
//
// Threads, as with a real SDK: initialisation, loads and the rewarded ad's events complete on the
// network's own thread, after the delays of its settings, and call back on that thread. Whatever
// touches the game must be moved to the main thread with MobileAds::runOnMainThread; the queued actions
// run at the start of the next frame. show() and hide() are called on the main thread (they build and
// change UI); what a shown advert raises (opening, reward, closed) is delivered on the network's thread.
//
// What a player sees (docs/platform-ads.md): a banner across the bottom of the screen, its height from
// the screen size; an interstitial covering the screen with a close control after a short wait; a
// rewarded video playing a short animated clip with the seconds left and a close control — watched to
// the end it earns the reward, closed early it earns nothing. Adverts are silent, and an interstitial or
// video closes when the scene it was shown over is unloaded.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/core.h"
#include "platform/core/threads.h"

namespace pr::ads {

/// Child-directed treatment of the global request settings.
enum class ChildDirected { Unspecified, Yes, No };

/// The SDK's global request settings.
struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
    ChildDirected tagForChildDirectedTreatment = ChildDirected::Unspecified;
};

/// One ad request.
struct AdRequest {
    std::vector<std::string> testDevices;
    std::string keyword;
    std::optional<bool> childDirected;  ///< unset: the request says nothing
    std::vector<std::pair<std::string, std::string>> extras;
};

/// Builds an AdRequest step by step.
class AdRequestBuilder {
  public:
    AdRequestBuilder& addTestDevice(std::string id) {
        request_.testDevices.push_back(std::move(id));
        return *this;
    }
    AdRequestBuilder& addKeyword(std::string keyword) {
        request_.keyword = std::move(keyword);
        return *this;
    }
    AdRequestBuilder& tagForChildDirectedTreatment(bool on) {
        request_.childDirected = on;
        return *this;
    }
    AdRequestBuilder& addExtra(std::string key, std::string value) {
        request_.extras.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    AdRequest build() const { return request_; }

  private:
    AdRequest request_;
};

/// What the house network offers: one promotion (a track, a championship or a car to try).
struct Promotion {
    std::string title;     ///< large line, e.g. "Race Hilltop Jump"
    std::string text;      ///< one line under it
    Vec4 color{0.2f, 0.4f, 0.8f, 1.0f};  ///< the advert's background
    std::string picture;   ///< sprite name of its picture (a track, a car); empty or unknown: none
    std::string action = "Play now";  ///< the call to action on its button
};

/// The house network's behaviour. Delays are seconds of wall-clock time on the network's thread; the
/// close delay and the video length are seconds of game time on screen.

struct NetworkSettings {
    float fillRate = 1.0f;          ///< chance that a load finds an advert (0..1)
    double initDelay = 0.25;        ///< initialisation
    double loadDelay = 0.4;         ///< each load
    bool failShows = false;         ///< every show fails (rewarded: "failed to show")
    double interstitialCloseDelay = 2.0;  ///< the close control appears after this
    double rewardedLength = 5.0;    ///< the clip's length
    /// Frequency cap: an interstitial fills only this many seconds after initialisation and after the
    /// last one shown (0: no cap).
    double interstitialCap = 0.0;
    uint64_t seed = 1;              ///< draws of fill and of the promotion shown
    std::vector<Promotion> promotions;  ///< what is shown (a built-in one when empty)
    /// The network's work runs on a thread of its own; without one (the browser build has no threads)
    /// the main loop runs the work that is due at the start of each frame, before the main-thread queue.
    /// Callbacks reach the game on the main thread either way.
    bool workerThread = kBuildHasThreads;
};

/// A reward earned by watching a video.
struct Reward {
    std::string type = "coins";
    double amount = 1.0;
};

/// Where a banner sits.
enum class AdPosition { Bottom, Top };
/// Banner sizes: the smart banner spans the screen's width, its height follows the screen's height.
enum class AdSize { SmartBanner, Banner };

class Network;

/// A banner advert. Created by MobileAds; show and hide on the main thread.
class BannerView {
  public:
    ~BannerView();
    /// Asks the network for an advert; the banner appears once it has loaded, unless hidden meanwhile.
    void loadAd(const AdRequest& request);
    void show();
    void hide();
    /// Shown, whether or not an advert has arrived yet.
    bool isShown() const;
    /// An advert has arrived.
    bool isLoaded() const;
    /// Its height in window pixels for a screen `screenHeight` pixels high (32, 50 or 90).
    static int heightFor(int screenHeight, AdSize size);
    const std::string& unitId() const { return unitId_; }

    struct State;  ///< shared with the network's thread and the view (platform/ads only)

  private:
    friend class MobileAds;
    BannerView(std::shared_ptr<Network> net, std::string unitId, AdSize size, AdPosition position);
    std::shared_ptr<Network> net_;
    std::string unitId_;
    std::shared_ptr<State> state_;
};

/// A full-screen advert shown once.
class InterstitialAd {
  public:
    ~InterstitialAd();
    void loadAd(const AdRequest& request);
    /// Loaded and not shown yet.
    bool isLoaded() const;
    /// Covers the screen (main thread). Afterwards it no longer counts as loaded.
    void show();
    /// On screen now.
    bool isShowing() const;
    /// Closes it as its close control does (once that control is there).
    void close();
    const std::string& unitId() const { return unitId_; }

    struct State;  ///< shared with the network's thread and the view (platform/ads only)

  private:
    friend class MobileAds;
    InterstitialAd(std::shared_ptr<Network> net, std::string unitId);
    std::shared_ptr<Network> net_;
    std::string unitId_;
    std::shared_ptr<State> state_;
};

/// A rewarded video shown once. Its six events are called on the network's thread.
class RewardedAd {
  public:
    std::function<void()> onAdLoaded;
    std::function<void(const std::string& message)> onAdFailedToLoad;
    std::function<void()> onAdOpening;
    std::function<void(const std::string& message)> onAdFailedToShow;
    std::function<void(const Reward&)> onUserEarnedReward;
    std::function<void()> onAdClosed;

    ~RewardedAd();
    void loadAd(const AdRequest& request);
    bool isLoaded() const;
    /// Plays the clip (main thread). Afterwards it no longer counts as loaded.
    void show();
    bool isShowing() const;
    /// Seconds of the clip left (0 once watched), while it shows.
    double secondsLeft() const;
    /// Closes it as its close control does: before the end, no reward.
    void close();
    const std::string& unitId() const { return unitId_; }

    struct State;  ///< shared with the network's thread and the view (platform/ads only)

  private:
    friend class MobileAds;
    RewardedAd(std::shared_ptr<Network> net, std::string unitId);
    std::shared_ptr<Network> net_;
    std::string unitId_;
    std::shared_ptr<State> state_;
};

/// The SDK of one runtime (a runtime service; see the header comment).
class MobileAds {
  public:
    /// The runtime's SDK, installed with default settings on first use.
    static MobileAds& of(Runtime& rt);
    /// Installs it with these settings (replacing none: call before the first `of`).
    static MobileAds& install(Runtime& rt, NetworkSettings settings);
    ~MobileAds();

    void setRequestConfiguration(RequestConfiguration configuration);
    const RequestConfiguration& requestConfiguration() const { return configuration_; }
    /// Initialises the network; `done` is called on the network's thread once it is ready. Loads asked
    /// for before then wait for it.
    void initialize(std::function<void()> done);
    bool initialized() const;
    /// Runs `action` on the main thread at the start of the next frame (safe from any thread).
    void runOnMainThread(std::function<void()> action);

    std::shared_ptr<BannerView> createBanner(std::string unitId, AdSize size, AdPosition position);
    std::shared_ptr<InterstitialAd> createInterstitial(std::string unitId);
    std::shared_ptr<RewardedAd> createRewarded(std::string unitId);

    /// Waits until the network's thread has nothing queued that is due (tests; with zero delays this
    /// returns as soon as the work is done).
    void flush();
    /// Waits, in wall-clock time, up to `timeoutSeconds`, until the network has nothing left to do: its
    /// start and every load asked for done (however long their delays), and the main thread's actions
    /// they queued run here, as a frame would run them (and whatever those ask for, done too). For runs
    /// that go faster than the clock the network keeps, such as a headless race. False on the timeout.
    bool settle(double timeoutSeconds);
    NetworkSettings& settings();
    /// Every request the network has received, oldest first (for tests and the diagnostic log).
    std::vector<AdRequest> requestsSeen() const;

    /// Used by the runtime system: runs the queued main-thread actions.
    void drainMainThread();
    /// Used by the runtime system: closes what covers a scene that goes.
    void sceneUnloading();

  private:
    explicit MobileAds(Runtime& rt, NetworkSettings settings);
    Runtime& rt_;
    RequestConfiguration configuration_;
    std::shared_ptr<Network> net_;
};

}  // namespace pr::ads
