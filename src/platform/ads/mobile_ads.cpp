/*
 * Gives each runtime one ads service and forwards its calls to a shared Network, which does the
 * work. Installing it also adds a system that drains the main-thread queue at each frame's start
 * and closes full-screen adverts when a scene unloads. Adverts created here hold their own share
 * of the network, so they can outlive the service.
 */
#include "platform/ads/network.h"

#include <algorithm>

namespace pr::ads {

namespace {

/// Runs the main thread's queue at the start of each frame and closes full-screen adverts over a scene
/// that goes.
class AdsSystem final : public System {
  public:
    explicit AdsSystem(MobileAds& ads) : ads_(ads) {}
    void beginFrame() override { ads_.drainMainThread(); }
    void sceneUnloading(Scene&) override { ads_.sceneUnloading(); }

  private:
    MobileAds& ads_;
};

}  // namespace

MobileAds& MobileAds::install(Runtime& rt, NetworkSettings settings) {
    // An installed service wins: the settings passed here are then dropped, and no second system
    // is added that would drain the queue twice.
    if (auto* existing = rt.service<MobileAds>()) return *existing;
    std::shared_ptr<MobileAds> ads(new MobileAds(rt, std::move(settings)));
    rt.setService<MobileAds>(ads);
    rt.addSystem(std::make_unique<AdsSystem>(*ads));
    return *ads;
}

MobileAds& MobileAds::of(Runtime& rt) {
    if (auto* existing = rt.service<MobileAds>()) return *existing;
    return install(rt, NetworkSettings{});
}

MobileAds::MobileAds(Runtime& rt, NetworkSettings settings)
    : rt_(rt), net_(std::make_shared<Network>(rt, std::move(settings))) {}

MobileAds::~MobileAds() = default;

void MobileAds::setRequestConfiguration(RequestConfiguration configuration) {
    configuration_ = std::move(configuration);
}

void MobileAds::initialize(std::function<void()> done) {
    net_->initialize(std::move(done));
}

bool MobileAds::initialized() const {
    return net_->initialized();
}

void MobileAds::runOnMainThread(std::function<void()> action) {
    net_->toMainThread(std::move(action));
}

std::shared_ptr<BannerView> MobileAds::createBanner(std::string unitId, AdSize size, AdPosition position) {
    return std::shared_ptr<BannerView>(new BannerView(net_, std::move(unitId), size, position));
}

std::shared_ptr<InterstitialAd> MobileAds::createInterstitial(std::string unitId) {
    return std::shared_ptr<InterstitialAd>(new InterstitialAd(net_, std::move(unitId)));
}

std::shared_ptr<RewardedAd> MobileAds::createRewarded(std::string unitId) {
    return std::shared_ptr<RewardedAd>(new RewardedAd(net_, std::move(unitId)));
}

void MobileAds::flush() {
    net_->flush();
}

bool MobileAds::settle(double timeoutSeconds) {
    const auto deadline = Network::Clock::now() + std::chrono::duration_cast<Network::Clock::duration>(
                                                      std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    for (;;) {
        // Drains first, because a waiting action may itself ask for a load that the wait below
        // must cover.
        net_->drainMainThread();
        if (!net_->waitIdle(deadline)) return false;
        // Finished loads may have queued actions, so only an empty queue after an idle network
        // ends the loop.
        if (!net_->mainThreadPending()) return true;
        // Stops actions that keep queueing new ones from holding the caller past the deadline.
        if (Network::Clock::now() > deadline) return false;
    }
}

NetworkSettings& MobileAds::settings() {
    return net_->settings();
}

std::vector<AdRequest> MobileAds::requestsSeen() const {
    return net_->requestsSeen();
}

void MobileAds::drainMainThread() {
    net_->drainMainThread();
}

// The banner stays; only full-screen adverts are closed.
void MobileAds::sceneUnloading() {
    net_->closeFullScreen();
}

}  // namespace pr::ads
