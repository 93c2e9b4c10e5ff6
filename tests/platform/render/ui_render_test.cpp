// UI drawing in the real window: after every camera, in screen pixels scaled from the reference
// resolution; texts draw in their region in their tag colours; alpha blends; images fill.

#include "gl_fixture.h"

using namespace pr;
using rendertest::Frame;
using rendertest::WindowTest;

namespace {
const Vec3 kSky{0.5f, 0.7f, 0.95f};
}

TEST_F(WindowTest, TextDrawsInItsRegionInItsColours) {
    if (findDefaultFontPath().empty()) GTEST_SKIP() << "no TrueType font installed";
    camera({0, 0, 0}, {0, 0, 1});
    // 320 × 180 against the 1280 × 720 reference: everything at a quarter size.
    UiRect region{80, 80, 1120, 200};
    renderer->ui().text(region, "<color=#FF0000FF>RED</color> <color=#0000FFFF>BLUE</color>", {120});
    Frame f = draw();
    EXPECT_GT(renderer->stats().uiQuads, 6);
    int x0 = 20, y0 = 20, x1 = 300, y1 = 70;                           // the region in pixels
    EXPECT_GT(f.share(x0, y0, x0 + 70, y1, {1, 0, 0}, 0.05f), 0.05f);  // "RED" on the left
    EXPECT_GT(f.share(x0 + 80, y0, x1, y1, {0, 0, 1}, 0.05f), 0.01f);  // "BLUE" after it
    EXPECT_EQ(f.share(x0 + 80, y0, x1, y1, {1, 0, 0}, 0.3f), 0.0f);
    // Outside the region: untouched sky.
    EXPECT_EQ(f.share(0, y1 + 2, kWidth, kHeight, kSky, 0.01f), 1.0f);
    EXPECT_EQ(f.share(0, 0, kWidth, y0 - 1, kSky, 0.01f), 1.0f);
    // Nothing recorded for the next frame: the list was cleared.
    f = draw();
    EXPECT_EQ(f.share(0, 0, kWidth, kHeight, kSky, 0.01f), 1.0f);
}

TEST_F(WindowTest, RectanglesBlendAndImagesFill) {
    camera({0, 0, 0}, {0, 0, 1});
    int overlayCalls = 0;
    int id = renderer->addOverlay([&](UiDraw& ui) {
        ++overlayCalls;
        ui.fillRect({0, 0, 640, 360}, {0, 0, 0, 0.5f});               // top-left quarter, half dark
        ui.image({640, 360, 640, 360}, nullptr, {1, 1, 1, 1}, 0.5f);  // bottom-right, half filled
        ui.pushAlpha(0.0f);
        ui.fillRect({0, 360, 640, 360}, {1, 0, 0, 1});  // faded out entirely
        ui.popAlpha();
    });
    Frame f = draw();
    EXPECT_EQ(overlayCalls, 1);
    Vec3 dark = f.mean(10, 10, 150, 80);
    EXPECT_NEAR(dark.r, kSky.r * 0.5f, 0.02f);
    EXPECT_NEAR(dark.b, kSky.b * 0.5f, 0.02f);
    EXPECT_EQ(f.share(160, 90, 240, 180, {1, 1, 1}, 0.01f), 1.0f);  // the filled half
    EXPECT_EQ(f.share(241, 90, 320, 180, kSky, 0.01f), 1.0f);       // the empty half
    EXPECT_EQ(f.share(0, 90, 160, 180, kSky, 0.01f), 1.0f);         // alpha 0: nothing
    EXPECT_EQ(renderer->stats().uiQuads, 2);
    renderer->removeOverlay(id);
    f = draw();
    EXPECT_EQ(overlayCalls, 1);
    EXPECT_EQ(f.share(0, 0, kWidth, kHeight, kSky, 0.01f), 1.0f);
}

TEST_F(WindowTest, UiIsDrawnOverEveryViewport) {
    Camera& a = camera({0, 0, 0}, {0, 0, 1}, {0.2f, 0.2f, 0.2f, 1});
    a.rect = {0, 0, 0.5f, 1};
    Camera& b = camera({0, 0, 0}, {0, 0, 1}, {0.4f, 0.4f, 0.4f, 1});
    b.rect = {0.5f, 0, 0.5f, 1};
    renderer->ui().fillRect({320, 340, 640, 40}, {1, 1, 0, 1});  // across the middle of both halves
    Frame f = draw();
    EXPECT_EQ(f.share(80, 86, 240, 94, {1, 1, 0}, 0.01f), 1.0f);
    EXPECT_NEAR(f.at(10, 10).r, 0.2f, 0.01f);
    EXPECT_NEAR(f.at(310, 10).r, 0.4f, 0.01f);
}
