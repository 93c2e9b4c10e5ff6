#pragma once
// Inside platform/ads: the house network's thread, its timed work queue and the main-thread queue, and
// the state each advert object shares with the thread and with its view on screen.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ads/ads.h"

namespace pr::ads {

/// What an advert has reached. Only the network's thread moves an advert to Loaded or Failed; only the
/// main thread moves it to Showing or Done.
enum class AdPhase { Idle, Loading, Loaded, Failed, Showing, Done };

struct BannerView::State {
    std::atomic<AdPhase> phase{AdPhase::Idle};
    std::atomic<bool> shown{true};  // a banner shows once it has loaded, unless hidden
    Promotion promotion;  // written by the network's thread before phase becomes Loaded
    AdSize size = AdSize::SmartBanner;
    AdPosition position = AdPosition::Bottom;
    Ref<GameObject> view;  // main thread only
};

struct InterstitialAd::State {
    std::atomic<AdPhase> phase{AdPhase::Idle};
    Promotion promotion;
    Ref<GameObject> view;
};

struct RewardedAd::State {
    std::atomic<AdPhase> phase{AdPhase::Idle};
    Promotion promotion;
    Ref<GameObject> view;
    double watched = 0.0;  // main thread only
    bool rewarded = false;
    std::function<void()> onOpening;  // copied from the advert when it is shown
    std::function<void(const Reward&)> onEarned;
    std::function<void()> onClosed;
};

/// The network: one worker thread running timed tasks (or, without threads, the main loop running them
/// as they fall due), and the queue of actions for the main thread.
class Network : public std::enable_shared_from_this<Network> {
  public:
    using Clock = std::chrono::steady_clock;

    Network(Runtime& rt, NetworkSettings settings);
    ~Network();

    /// Runs `task` on the network's thread after `delay` seconds.
    void post(std::function<void()> task, double delay = 0.0);
    /// Queues `action` for the main thread.
    void toMainThread(std::function<void()> action);
    /// Runs the main thread's queue (main thread).
    void drainMainThread();
    /// Waits until nothing due is queued or running on the network's thread.
    void flush();
    /// Waits until nothing at all is queued or running on the network's thread (without one, runs the
    /// tasks as they fall due), or until `deadline`: false then.
    bool waitIdle(Clock::time_point deadline);
    /// Whether actions wait in the main thread's queue.
    bool mainThreadPending();

    /// Starts initialisation (once); `done` runs on the network's thread when it completes.
    void initialize(std::function<void()> done);
    bool initialized() const { return initialized_.load(); }
    /// Seconds from now until initialisation has completed (starting it when nobody has).
    double untilReady();

    /// Decides, on the network's thread, whether a load fills. Thread-safe.
    bool fills(bool interstitial);
    /// An interstitial was put on screen (main thread): the frequency cap starts again.
    void interstitialShown();
    /// A promotion to show (network's thread).
    Promotion pickPromotion();
    void recordRequest(const AdRequest& request);
    std::vector<AdRequest> requestsSeen() const;

    NetworkSettings& settings() { return settings_; }
    Runtime& runtime() { return rt_; }

    // ---- Views (main thread; overlays.cpp) ----
    GameObject& overlayRoot();
    void showBanner(const std::shared_ptr<BannerView::State>& s);
    void showInterstitial(const std::shared_ptr<InterstitialAd::State>& s);
    void showRewarded(const std::shared_ptr<RewardedAd::State>& s);
    /// Closes every full-screen advert (the scene under it goes).
    void closeFullScreen();
    /// Closes the full-screen advert shown in `view`, as its close control does.
    void closeView(GameObject* view);

  private:
    void run();
    /// Runs the due tasks on the calling thread (a network without a worker thread).
    void runDue();
    /// Takes the first queued task and runs it with `lock` (on m_) released; busy_ says one runs.
    void runFirst(std::unique_lock<std::mutex>& lock);

    Runtime& rt_;
    NetworkSettings settings_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::multimap<Clock::time_point, std::function<void()>> tasks_;
    bool busy_ = false;
    bool stop_ = false;
    std::vector<std::function<void()>> mainQueue_;
    std::mutex mainMutex_;
    std::atomic<bool> initialized_{false};
    bool initStarted_ = false;
    Clock::time_point readyAt_{};
    Clock::time_point lastInterstitial_{};
    uint64_t rng_;
    std::vector<AdRequest> seen_;
    Ref<GameObject> overlay_;
    std::thread thread_;  // last: starts once everything above exists
};

/// The default promotion when the settings list none.
Promotion builtInPromotion();

}  // namespace pr::ads
