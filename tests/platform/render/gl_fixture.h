#pragma once
// The render tests' window: a private Xvfb (started once per test program), a real SDL2 window with an
// OpenGL context from Mesa's software renderer, a runtime with one empty scene and the renderer added.
// Frames are driven one at a time; the renderer does not present, so the frame stays readable.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/virtual_display.h"
#include "platform/render/window.h"

namespace rendertest {

/// The program's one virtual display; empty reason when it runs, else why it does not.
inline const std::string& displayProblem() {
    static std::string problem = [] {
        static pr::VirtualDisplay display;
        if (!pr::VirtualDisplay::installed())
            return std::string("Xvfb is not installed; skipping window tests");
        std::string error;
        if (!display.start(1280, 1024, error)) return "FAIL:" + error;
        return std::string();
    }();
    return problem;
}

/// An RGBA frame read back from the window, rows from the top.
struct Frame {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    pr::Vec4 at(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    /// Fraction of pixels in [x0, x1) × [y0, y1) (rows from the top) within `tol` of `c` in r, g and b.
    float share(int x0, int y0, int x1, int y1, const pr::Vec3& c, float tol = 0.12f) const {
        int hits = 0, total = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++total) {
                pr::Vec4 p = at(x, y);
                if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol)
                    ++hits;
            }
        return total ? float(hits) / float(total) : 0.0f;
    }
    /// Mean colour over a region.
    pr::Vec3 mean(int x0, int y0, int x1, int y1) const {
        pr::Vec3 sum(0.0f);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                sum += pr::Vec3(at(x, y));
        return n ? sum / float(n) : sum;
    }
};

/// A test with a window, a runtime and a renderer.
class WindowTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 320, kHeight = 180;

    void SetUp() override {
        const std::string& problem = displayProblem();
        if (!problem.empty() && problem.rfind("FAIL:", 0) == 0) FAIL() << problem.substr(5);
        if (!problem.empty()) GTEST_SKIP() << problem;
        pr::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.vsync = false;
        o.maxFps = 0;
        o.msaaSamples = 0;
        o.resizable = false;
        configure(o);
        std::string error;
        window = pr::Window::open(o, error);
        ASSERT_TRUE(window) << error;
        pr::SceneList scenes;
        scenes.add("Test", nullptr);
        rt = std::make_unique<pr::Runtime>(std::move(scenes));
        rt->loadSceneNow(0);
        renderer = &rt->addSystem(std::make_unique<pr::Renderer>(*rt, *window));
        renderer->presentAtEndOfFrame = false;
        // The cheapest level draws colours exactly as given (no shadow map, no post passes): tests of
        // the other levels' passes set their level themselves.
        pr::qualityOf(*rt).setLevel(0);
    }
    void TearDown() override {
        rt.reset();  // the renderer goes with the runtime, before the window
        window.reset();
    }
    /// Lets a test change the window options before it opens.
    virtual void configure(pr::WindowOptions&) {}

    /// Runs one frame and reads it back.
    Frame draw() {
        rt->frame(1.0 / 60.0);
        EXPECT_EQ(renderer->stats().glErrors, 0);
        Frame f;
        EXPECT_TRUE(window->readPixels(f.rgba, f.width, f.height));
        return f;
    }
    /// A camera at `pos` looking at `target`.
    pr::Camera& camera(const pr::Vec3& pos, const pr::Vec3& target,
                       const pr::Vec4& sky = {0.5f, 0.7f, 0.95f, 1}) {
        auto& o = rt->createObject("Camera");
        o.transform().setPosition(pos);
        o.transform().lookAt(target);
        auto& c = o.addComponent<pr::Camera>();
        c.clearColor = sky;
        return c;
    }
    /// An unlit box of one colour (so its pixels have exactly that colour).
    pr::GameObject& box(const pr::Vec3& pos, const pr::Vec4& color, const pr::Vec3& size = {1, 1, 1}) {
        auto& o = rt->createObject("Box");
        o.transform().setPosition(pos);
        auto& r = o.addComponent<pr::MeshRenderer>();
        r.mesh = std::make_shared<pr::Mesh>();
        pr::addBox(*r.mesh, pr::Vec3(0.0f), size, pr::Vec4(1.0f));
        r.material = pr::Material::make(color, false);
        return o;
    }

    std::unique_ptr<pr::Window> window;
    std::unique_ptr<pr::Runtime> rt;
    pr::Renderer* renderer = nullptr;
};

}  // namespace rendertest
