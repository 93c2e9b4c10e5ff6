/*
 * Runs the house network's timed work and the load, show and close calls of the advert objects.
 * Tasks wait in a map sorted by due time and run on the worker thread or, without one, inside the
 * main loop's drain. A load posts a task that sets the advert's shared state to Loaded or Failed;
 * showing then hands that state to the overlay. One mutex, m_, guards the tasks, initialisation
 * times, request list and random state, while mainMutex_ guards only the main-thread queue. Tasks
 * and actions run with both released, so they may call back into the network.
 */
#include "platform/ads/network.h"

#include <algorithm>
#include <type_traits>

namespace pr::ads {

namespace {

// splitmix64: a small, good generator that needs no shared state with the game's random source.
uint64_t nextRandom(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double unit(uint64_t& s) {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53: the result
    // can be 0 but never reaches 1.
    return double(nextRandom(s) >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace

Promotion builtInPromotion() {
    return {"pocketrace", "New tracks and cars are waiting", {0.55f, 0.19f, 0.85f, 1.0f}, "", "Play now"};
}

Network::Network(Runtime& rt, NetworkSettings settings)
    : rt_(rt), settings_(std::move(settings)), rng_(settings_.seed) {
    // Started in the body, when every member the worker uses has been built.
    if (settings_.workerThread) thread_ = std::thread([this] { run(); });
}

Network::~Network() {
    {
        std::lock_guard lock(m_);
        // Set under the lock so the worker cannot miss it between testing stop_ and going to
        // sleep. The join waits for a running task; tasks still queued are dropped without
        // running.
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Network::runDue() {
    // Without a worker thread: the tasks that are due now, and what they post without a delay.
    std::unique_lock lock(m_);
    // The clock is read again on each pass, so a task posted without delay by the one just run is
    // due at once and runs in this same call.
    while (!stop_ && !tasks_.empty() && tasks_.begin()->first <= Clock::now()) {
        runFirst(lock);
    }
}

void Network::runFirst(std::unique_lock<std::mutex>& lock) {
    auto first = tasks_.begin();
    // Moved out and erased while the lock is held, then run without it: tasks call post() or
    // fills(), which lock m_ themselves and would deadlock. Meanwhile busy_ tells waiters that an
    // empty map does not yet mean idle.
    std::function<void()> task = std::move(first->second);
    tasks_.erase(first);
    busy_ = true;
    lock.unlock();
    task();
    lock.lock();
    busy_ = false;
}

void Network::post(std::function<void()> task, double delay) {
    auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(std::max(0.0, delay)));
    {
        std::lock_guard lock(m_);
        // Tasks with equal due times keep the order in which they were posted. The wake-up below
        // makes a sleeping worker look again, as this task may be due before the one it was
        // waiting for.
        tasks_.emplace(due, std::move(task));
    }
    cv_.notify_all();
}

void Network::run() {
    std::unique_lock lock(m_);
    for (;;) {
        if (stop_) return;
        if (tasks_.empty()) {
            idle_.notify_all();
            cv_.wait(lock);
            continue;
        }
        auto first = tasks_.begin();
        if (first->first > Clock::now()) {
            // Waiters are woken here too, not just when the map is empty, because flush() is
            // satisfied once only future tasks remain. Every wake-up returns to the top of the
            // loop, so a spurious one does no harm.
            idle_.notify_all();
            cv_.wait_until(lock, first->first);
            continue;
        }
        runFirst(lock);
    }
}

void Network::flush() {
    if (!thread_.joinable()) {
        runDue();
        return;
    }
    std::unique_lock lock(m_);
    // Waits for the work that is due by the time flush was called, and for whatever that work posts
    // without a delay: with the zero delays tests use, everything.
    idle_.wait(lock, [&] {
        // A task due later does not count: with a load due in 0.4 s and nothing running, flush
        // returns at once.
        return !busy_ && (tasks_.empty() || tasks_.begin()->first > Clock::now());
    });
}

bool Network::waitIdle(Clock::time_point deadline) {
    if (!thread_.joinable()) {
        for (;;) {
            Clock::time_point next;
            {
                std::lock_guard lock(m_);
                if (tasks_.empty()) return true;
                next = tasks_.begin()->first;
            }
            // Gives up without sleeping when the next task lies beyond the deadline: due in 0.65 s
            // with 0.5 s allowed, the answer is false immediately.
            if (next > deadline) return false;
            std::this_thread::sleep_until(next);
            runDue();
        }
    }
    std::unique_lock lock(m_);
    // Unlike flush(), future tasks count as work here. The result is the condition's value at the
    // end, so work finished right at the deadline still gives true.
    return idle_.wait_until(lock, deadline, [&] { return !busy_ && tasks_.empty(); });
}

bool Network::mainThreadPending() {
    std::lock_guard lock(mainMutex_);
    return !mainQueue_.empty();
}

void Network::toMainThread(std::function<void()> action) {
    std::lock_guard lock(mainMutex_);
    mainQueue_.push_back(std::move(action));
}

void Network::drainMainThread() {
    // Due work goes first, so actions it queues run in this same call.
    if (!thread_.joinable()) runDue();
    std::vector<std::function<void()>> run;
    {
        std::lock_guard lock(mainMutex_);
        // Swapping the queue out lets the actions run unlocked; one that calls toMainThread()
        // would otherwise deadlock.
        run.swap(mainQueue_);
    }
    // An action may queue more; those wait for the next frame.
    for (auto& action : run)
        if (action) action();
}

void Network::initialize(std::function<void()> done) {
    double delay;
    {
        std::lock_guard lock(m_);
        // Only the first call fixes the ready time; later ones wait for what is left of it. With a
        // delay of 0.25 s, a second call 0.1 s later waits 0.15 s. Once ready, the remainder is
        // negative, post() treats it as zero, and `done` is still called.
        if (!initStarted_) {
            initStarted_ = true;
            readyAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(settings_.initDelay));
        }
        delay = std::chrono::duration<double>(readyAt_ - Clock::now()).count();
    }
    post(
        [this, done = std::move(done)] {
            // Set before the callback, so `done` already sees the network as initialised.
            initialized_ = true;
            if (done) done();
        },
        delay);
}

double Network::untilReady() {
    bool start = false;
    {
        std::lock_guard lock(m_);
        start = !initStarted_;
    }
    // Called with the lock released, since initialize() takes it. Should two threads both get
    // here, initialize() tests the flag again and the ready time is set once.
    if (start) initialize(nullptr);
    std::lock_guard lock(m_);
    return std::max(0.0, std::chrono::duration<double>(readyAt_ - Clock::now()).count());
}

void Network::recordRequest(const AdRequest& request) {
    std::lock_guard lock(m_);
    seen_.push_back(request);
}

std::vector<AdRequest> Network::requestsSeen() const {
    std::lock_guard lock(m_);
    return seen_;
}

void Network::interstitialShown() {
    std::lock_guard lock(m_);
    lastInterstitial_ = Clock::now();
}

bool Network::fills(bool interstitial) {
    std::lock_guard lock(m_);
    if (interstitial && settings_.interstitialCap > 0.0) {
        const auto cap = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(settings_.interstitialCap));
        const auto now = Clock::now();
        // The cap is tested when a load ends, not when the advert is shown. With a cap of 30 s,
        // the network ready at 10 s and an interstitial shown at 25 s, loads fail until 55 s.
        if (now < readyAt_ + cap || now < lastInterstitial_ + cap) return false;
    }
    const float rate = settings_.fillRate;
    // Rates at either end skip the draw and leave the random sequence untouched.
    if (rate >= 1.0f) return true;
    if (rate <= 0.0f) return false;
    return unit(rng_) < double(rate);
}

Promotion Network::pickPromotion() {
    std::lock_guard lock(m_);
    if (settings_.promotions.empty()) return builtInPromotion();
    // The remainder keeps the index in range: a draw of 17 among 5 promotions picks index 2. Fill
    // draws share this sequence, so the order of loads affects the picks.
    return settings_.promotions[size_t(nextRandom(rng_) % settings_.promotions.size())];
}

// ---- The advert objects ----

namespace {

/// The load every advert kind shares: after initialisation and the load delay, on the network's
/// thread, the advert fills or fails.
template <class State>
void startLoad(Network& net, const std::shared_ptr<State>& state, const AdRequest& request,
               std::function<void(bool filled)> then = nullptr) {
    constexpr bool interstitial = std::is_same_v<State, InterstitialAd::State>;
    AdPhase phase = state->phase.load();
    // A refused load is silent: it is not recorded and `then` is not called. Loading again from
    // Loaded is allowed, and the advert stops counting as loaded until the new load ends.
    if (phase == AdPhase::Loading || phase == AdPhase::Showing) return;
    state->phase = AdPhase::Loading;
    net.recordRequest(request);
    // Starts initialisation if nobody has. With the default settings a first load ends after 0.25
    // + 0.4 = 0.65 s.
    const double delay = net.untilReady() + net.settings().loadDelay;
    std::weak_ptr<State> weak = state;
    net.post(
        [&net, weak, then = std::move(then)] {
            auto s = weak.lock();
            if (!s) return;  // the advert was dropped meanwhile
            const bool filled = net.fills(interstitial);
            if (filled) s->promotion = net.pickPromotion();
            // Stored after the promotion, so whoever sees Loaded can read a complete promotion,
            // and before `then`, so a handler asking isLoaded() gets the new answer.
            s->phase = filled ? AdPhase::Loaded : AdPhase::Failed;
            if (then) then(filled);
        },
        delay);
}

}  // namespace

BannerView::BannerView(std::shared_ptr<Network> net, std::string unitId, AdSize size, AdPosition position)
    : net_(std::move(net)), unitId_(std::move(unitId)), state_(std::make_shared<State>()) {
    state_->size = size;
    state_->position = position;
}

BannerView::~BannerView() {
    if (GameObject* v = state_->view.get()) net_->runtime().destroy(*v);
}

void BannerView::loadAd(const AdRequest& request) {
    startLoad(*net_, state_, request);
    // This builds UI, so loadAd() belongs on the main thread, like show(). It also makes this the
    // banner the overlay follows.
    net_->showBanner(state_);  // its view waits, hidden, for the advert
}

void BannerView::show() {
    state_->shown = true;
    net_->showBanner(state_);
}

void BannerView::hide() {
    // The flag stops the overlay's frame update from turning the view back on. The loaded advert
    // is kept for a later show().
    state_->shown = false;
    if (GameObject* v = state_->view.get()) v->setActive(false);
}

bool BannerView::isShown() const {
    return state_->shown.load();
}

bool BannerView::isLoaded() const {
    return state_->phase.load() == AdPhase::Loaded;
}

int BannerView::heightFor(int screenHeight, AdSize size) {
    if (size == AdSize::Banner) return 50;
    // 400 gives 32, 401 to 720 give 50, and 721 upwards gives 90.
    return screenHeight <= 400 ? 32 : screenHeight <= 720 ? 50 : 90;
}

InterstitialAd::InterstitialAd(std::shared_ptr<Network> net, std::string unitId)
    : net_(std::move(net)), unitId_(std::move(unitId)), state_(std::make_shared<State>()) {}

// The overlay's entry holds a share of the state, which keeps a shown advert going without this
// object.
InterstitialAd::~InterstitialAd() = default;  // a shown advert stays until closed

void InterstitialAd::loadAd(const AdRequest& request) {
    startLoad(*net_, state_, request);
}

bool InterstitialAd::isLoaded() const {
    return state_->phase.load() == AdPhase::Loaded;
}

bool InterstitialAd::isShowing() const {
    return state_->phase.load() == AdPhase::Showing;
}

void InterstitialAd::show() {
    // With failShows set the advert stays loaded, unlike a rewarded one, which is used up.
    if (!isLoaded() || net_->settings().failShows) return;
    net_->showInterstitial(state_);
}

void InterstitialAd::close() {
    net_->closeView(state_->view.get());
}

RewardedAd::RewardedAd(std::shared_ptr<Network> net, std::string unitId)
    : net_(std::move(net)), unitId_(std::move(unitId)), state_(std::make_shared<State>()) {}

RewardedAd::~RewardedAd() = default;

void RewardedAd::loadAd(const AdRequest& request) {
    // The events are read on the network's thread when the load ends: copy them now, so the handlers
    // seen are the ones subscribed when loading began, and the advert object need not outlive its load.
    auto loaded = onAdLoaded;
    auto failed = onAdFailedToLoad;
    startLoad(*net_, state_, request, [loaded, failed](bool filled) {
        if (filled) {
            if (loaded) loaded();
        } else if (failed) {
            failed("No fill");
        }
    });
}

bool RewardedAd::isLoaded() const {
    return state_->phase.load() == AdPhase::Loaded;
}

bool RewardedAd::isShowing() const {
    return state_->phase.load() == AdPhase::Showing;
}

double RewardedAd::secondsLeft() const {
    if (!isShowing()) return 0.0;
    // Reads `watched`, which the frame update advances, so call it on the main thread. With 1.5 s
    // watched of 5 it gives 3.5.
    return std::max(0.0, net_->settings().rewardedLength - state_->watched);
}

void RewardedAd::show() {
    if (!isLoaded()) return;
    if (net_->settings().failShows) {
        // A failed show uses the advert up; another loadAd() is needed. The handler is posted so
        // that it runs where the other events do.
        state_->phase = AdPhase::Done;
        auto failed = onAdFailedToShow;
        net_->post([failed] {
            if (failed) failed("The advert could not be shown");
        });
        return;
    }
    // What the clip raises goes to the handlers subscribed now, even when the game has replaced this
    // advert object by the time the clip ends.
    state_->onOpening = onAdOpening;
    state_->onEarned = onUserEarnedReward;
    state_->onClosed = onAdClosed;
    net_->showRewarded(state_);
}

void RewardedAd::close() {
    // Closing always posts the closed event; the reward is posted separately, by the frame update
    // that reaches the clip's end.
    net_->closeView(state_->view.get());
}

}  // namespace pr::ads
