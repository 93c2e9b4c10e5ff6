// Viewport rectangles in pixels and camera projection: split screens share their edges, rectangles off
// the screen are clipped, and the picture is not mirrored (+x right, +y up, +z into the picture).

#include <gtest/gtest.h>

#include "platform/render/render.h"

using namespace pr;

TEST(Viewport, FractionsBecomePixelsClippedToTheScreen) {
    struct Case {
        ViewportRect r;
        int w, h;
        PixelRect full, visible;
    } cases[] = {
        {{0, 0, 1, 1}, 1280, 720, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
        {{0, 0, 0.5f, 1}, 1281, 721, {0, 0, 641, 721}, {0, 0, 641, 721}},         // left half
        {{0.5f, 0, 0.5f, 1}, 1281, 721, {641, 0, 640, 721}, {641, 0, 640, 721}},  // right half: no gap
        {{0, 0.5f, 1, 1}, 1280, 720, {0, 360, 1280, 720}, {0, 360, 1280, 360}},   // "P1": top half shows
        {{0, -0.5f, 1, 1}, 1280, 720, {0, -360, 1280, 720}, {0, 0, 1280, 360}},   // "P2": bottom half shows
        {{1.2f, 0, 1, 1}, 1280, 720, {1536, 0, 1280, 720}, {0, 0, 0, 0}},         // all off screen
        {{-0.25f, 0.25f, 0.5f, 0.5f}, 100, 100, {-25, 25, 50, 50}, {0, 25, 25, 50}},
    };
    for (const Case& c : cases) {
        ViewportPixels p = viewportPixels(c.r, c.w, c.h);
        EXPECT_EQ(p.full, c.full) << c.r.x << "," << c.r.y << "," << c.r.width << "," << c.r.height;
        EXPECT_EQ(p.visible, c.visible) << c.r.x << "," << c.r.y << "," << c.r.width << "," << c.r.height;
    }
}

namespace {
struct World {
    Runtime rt;
    World() : rt(list()) { rt.loadSceneNow(0); }
    static SceneList list() {
        SceneList l;
        l.add("Test", nullptr);
        return l;
    }
};
}  // namespace

TEST(Viewport, OffscreenRectanglesFitOrCrop) {
    World w;
    Camera& cam = w.rt.createObject("cam").addComponent<Camera>();
    cam.rect = {0, -0.5f, 1, 1};
    ViewportPixels fit = cam.drawArea(1280, 720);
    EXPECT_EQ(fit.full, (PixelRect{0, 0, 1280, 360}));  // the whole view squeezed into the bottom half
    EXPECT_EQ(fit.visible, fit.full);
    cam.offscreen = OffscreenViewport::Crop;
    ViewportPixels crop = cam.drawArea(1280, 720);
    EXPECT_EQ(crop.full, (PixelRect{0, -360, 1280, 720}));
    EXPECT_EQ(crop.visible, (PixelRect{0, 0, 1280, 360}));
    // Where the view's centre lands: the middle of the bottom half, or the screen's bottom edge.
    cam.transform().setPosition({0, 0, 0});
    Vec3 ahead = cam.worldToScreenPoint({0, 0, 10}, 1280, 720);
    EXPECT_NEAR(ahead.y, 0.0f, 0.5f);
    cam.offscreen = OffscreenViewport::Fit;
    ahead = cam.worldToScreenPoint({0, 0, 10}, 1280, 720);
    EXPECT_NEAR(ahead.y, 180.0f, 0.5f);
}

TEST(Viewport, ThePictureIsNotMirrored) {
    World w;
    Camera& cam = w.rt.createObject("cam").addComponent<Camera>();
    struct Case {
        Vec3 camPos, lookAt, point;
        bool right, up, inFront;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {2, 0, 10}, true, false, true},     // +x is right
        {{0, 0, 0}, {0, 0, 1}, {-2, 1, 10}, false, true, true},    // −x left, +y up
        {{0, 0, 0}, {1, 0, 0}, {10, 0, -2}, true, false, true},    // facing +x, −z is on the right
        {{0, 0, 0}, {0, 0, -1}, {2, 0, -10}, false, false, true},  // facing −z, +x is on the left
        {{0, 0, 0}, {0, 0, 1}, {0, 0, -5}, false, false, false},   // behind
        {{5, 3, -5}, {0, 0, 0}, {0, 2, 0}, false, true, true},     // looking down at the origin
    };
    for (const Case& c : cases) {
        cam.transform().setPosition(c.camPos);
        cam.transform().lookAt(c.lookAt);
        Vec3 s = cam.worldToScreenPoint(c.point, 1000, 500);
        EXPECT_EQ(s.z > 0.0f, c.inFront);
        if (!c.inFront) continue;
        if (c.point.x != 0 || c.lookAt.x != 0) {
            EXPECT_EQ(s.x > 500.0f, c.right) << s.x;
        }
        EXPECT_EQ(s.y > 250.0f, c.up) << s.y;
    }
    // Depth: the near plane maps to −1 and the far plane to +1 in clip space.
    cam.nearClip = 0.5f;
    cam.farClip = 100.0f;
    Mat4 p = cam.projectionMatrix(2.0f);
    Vec4 n = p * Vec4(0, 0, 0.5f, 1), f = p * Vec4(0, 0, 100.0f, 1);
    EXPECT_NEAR(n.z / n.w, -1.0f, 1e-5f);
    EXPECT_NEAR(f.z / f.w, 1.0f, 1e-4f);
}
