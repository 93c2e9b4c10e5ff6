// The adverts in a real window: a banner along the bottom edge, an interstitial covering the screen
// with its close control, and a rewarded video part-way through its clip. The pictures are kept in the
// test's folder (ads_*.png) for a look.

#include "../platform/render/gl_fixture.h"
#include "app/ui_bridge.h"
#include "platform/ads/ads.h"

using namespace pr;
using rendertest::Frame;
using rendertest::WindowTest;

namespace {

struct AdsWindow : WindowTest {
    ads::MobileAds* sdk = nullptr;
    std::vector<UiDrawItem> scratch;

    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ads::NetworkSettings s;
        s.initDelay = s.loadDelay = 0.0;
        s.interstitialCloseDelay = 0.2;
        s.rewardedLength = 2.0;
        s.promotions = {{"Race Hilltop Jump", "Climb, fly and land first", {0.9f, 0.2f, 0.6f, 1.0f}, "", "Race now"}};
        sdk = &ads::MobileAds::install(*rt, s);
        uiScreenOf(*rt).setSize(kWidth, kHeight);
        renderer->addOverlay([this](UiDraw& d) { app::drawUiModel(*rt, d, scratch); });
        camera({0, 0, 0}, {0, 0, 1}, {0.1f, 0.6f, 0.2f, 1});  // a green "page" under the adverts
    }
    Frame settleAndDraw(const char* png) {
        sdk->flush();
        for (int i = 0; i < 3; ++i) draw();
        Frame f = draw();
        writePng(png, f.rgba.data(), f.width, f.height);
        return f;
    }
};

const Vec3 kPage{0.1f, 0.6f, 0.2f};
const Vec3 kPromo{0.9f, 0.2f, 0.6f};

}  // namespace

TEST_F(AdsWindow, ABannerRunsAlongTheBottomAndLeavesThePageAbove) {
    if (findDefaultFontPath().empty()) GTEST_SKIP() << "no TrueType font installed";
    auto banner = sdk->createBanner("unit", ads::AdSize::SmartBanner, ads::AdPosition::Bottom);
    banner->loadAd(ads::AdRequest{});
    Frame f = settleAndDraw("ads_banner.png");
    // 180 pixels high: a 32-pixel banner at the bottom edge (rows from the top).
    EXPECT_GT(f.share(0, kHeight - 30, kWidth, kHeight, kPromo, 0.1f), 0.5f);
    EXPECT_GT(f.share(0, 0, kWidth, kHeight - 34, kPage, 0.05f), 0.99f);
}

TEST_F(AdsWindow, AnInterstitialCoversTheScreenWithItsCloseControl) {
    if (findDefaultFontPath().empty()) GTEST_SKIP() << "no TrueType font installed";
    auto ad = sdk->createInterstitial("unit");
    ad->loadAd(ads::AdRequest{});
    sdk->flush();
    ad->show();
    for (int i = 0; i < 20; ++i) draw();  // past the close delay
    Frame f = settleAndDraw("ads_interstitial.png");
    EXPECT_LT(f.share(0, 0, kWidth, kHeight, kPage, 0.05f), 0.01f);    // the page is hidden
    // The promotion's card in its colour, its picture, headline, call to action and the "Advert" mark.
    EXPECT_GT(f.share(40, 40, kWidth - 40, kHeight - 40, kPromo, 0.1f), 0.2f);
    ASSERT_TRUE(rt->find("Btn_CloseAd"));
    for (const char* part : {"Ad_Picture", "Title", "Ad_Action", "Badge"}) EXPECT_TRUE(rt->find(part)) << part;
    EXPECT_EQ(rt->find("Ad_ActionText")->getComponent<Text>()->text, "Race now");
    EXPECT_EQ(rt->find("Badge")->getComponent<Text>()->text, "Advert");
    // The call to action is part of the picture: no control the keys could land on.
    EXPECT_EQ(rt->find("Ad_Action")->getComponentInChildren<Selectable>(true), nullptr);
}

TEST_F(AdsWindow, ARewardedVideoPlaysItsClipWithTheSecondsLeft) {
    if (findDefaultFontPath().empty()) GTEST_SKIP() << "no TrueType font installed";
    auto video = sdk->createRewarded("unit");
    video->loadAd(ads::AdRequest{});
    sdk->flush();
    video->show();
    for (int i = 0; i < 50; ++i) draw();  // 0.8 s of 2 s
    Frame f = settleAndDraw("ads_rewarded.png");
    EXPECT_LT(f.share(0, 0, kWidth, kHeight, kPage, 0.05f), 0.01f);
    EXPECT_GT(video->secondsLeft(), 0.5);
    EXPECT_LT(video->secondsLeft(), 1.5);
    GameObject* counter = rt->find("Counter");
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->getComponent<Text>()->text, "Reward in 2 s");
    // The clip's car (yellow) has left its start on the left of the strip along the foot of the screen.
    EXPECT_GT(f.share(kWidth / 3, 146, kWidth, 163, {1.0f, 0.78f, 0.2f}, 0.08f), 0.003f);
    // To the end of the clip and past it, the car stays inside its strip.
    const Rect road = rt->find("Clip_Road")->getComponent<RectTransform>()->screenRect();
    for (int i = 0; i < 120; ++i) {
        draw();
        const Rect car = rt->find("Clip_Car")->getComponent<RectTransform>()->screenRect();
        ASSERT_GE(car.x, road.x - 0.5f) << i;
        ASSERT_LE(car.xMax(), road.xMax() + 0.5f) << i;
    }
}
