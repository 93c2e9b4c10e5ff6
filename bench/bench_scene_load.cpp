// A track loaded in the background from the menu, in a real window at 1280 × 720 (a private Xvfb with
// Mesa's software OpenGL): the longest frame while the track loads, as a ratio to a normal menu frame,
// next to the same track loaded all at once at the end of one frame (what a load cut into no steps
// costs). The loading frames draw the menu as usual, as the loading page does. See bench/README.md.
//
// Figures: the median menu frame; for the stepped load the frames it took, its longest loading frame,
// the activation frame (the track replaces the menu: every component of the track is created) and the
// track's first drawn frame (meshes reach the GPU); for the load at once its one frame. STEPS=1 in the
// environment prints every loading frame.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/scenes.h"
#include "app/setup.h"
#include "app/ui_bridge.h"
#include "platform/audio/audio_system.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/render/virtual_display.h"
#include "platform/render/window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameTime = 1.0 / 60.0;

struct Figures {
    double menuFrame = 0, longestLoading = 0, activation = 0, firstTrackFrame = 0, atOnce = 0;
    int loadingFrames = 0;
    std::string error;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

/// One run: the menu, then the track either in steps (background) or at once.
bool run(const std::string& track, bool stepped, Figures& f) {
    pr::WindowOptions wo;
    wo.width = 1280;
    wo.height = 720;
    wo.resizable = false;
    wo.vsync = false;
    wo.maxFps = 0;
    std::string error;
    std::unique_ptr<pr::Window> window = pr::Window::open(wo, error);
    if (!window) {
        f.error = error;
        return false;
    }
    pr::Runtime rt(app::makeSceneList());
    app::Options o;
    o.scene = "Menu";
    app::setUpRuntime(rt, o);
    rt.log().setEnabled(false);
    rt.setService<pr::Prefs>(std::make_shared<pr::MemoryPrefs>());
    auto& renderer = rt.addSystem(std::make_unique<pr::Renderer>(rt, *window));
    renderer.presentAtEndOfFrame = true;
    rt.addSystem(std::make_unique<pr::AudioSystem>(rt));
    std::vector<pr::UiDrawItem> uiItems;
    renderer.addOverlay([&](pr::UiDraw& draw) { app::drawUiModel(rt, draw, uiItems); });
    if (!app::startFirstScene(rt, o)) {
        f.error = "the menu did not load";
        return false;
    }
    auto timed = [&] {
        window->pollEvents();
        const auto a = Clock::now();
        rt.frame(kFrameTime);
        return std::chrono::duration<double>(Clock::now() - a).count();
    };
    for (int i = 0; i < 30; ++i)
        timed();  // warm up
    std::vector<double> menu;
    for (int i = 0; i < 90; ++i)
        menu.push_back(timed());
    f.menuFrame = median(menu);

    if (!stepped) {
        rt.loadScene(track);
        f.atOnce = timed();
        return true;
    }
    auto op = rt.loadSceneAsync(track);
    if (!op) {
        f.error = "no scene " + track;
        return false;
    }
    op->setAllowSceneActivation(false);
    while (op->progress() < 0.9f && f.loadingFrames < 1000) {
        const double t = timed();
        if (getenv("STEPS")) std::printf("  step %d: %.1f ms\n", f.loadingFrames, t * 1e3);
        f.longestLoading = std::max(f.longestLoading, t);
        ++f.loadingFrames;
    }
    op->setAllowSceneActivation(true);
    f.activation = timed();
    f.firstTrackFrame = timed();
    return op->isDone();
}

}  // namespace

int main() {
    setenv("ALSOFT_DRIVERS", "null", 0);  // no sound device needed
    pr::VirtualDisplay display;
    std::string error;
    if (!pr::VirtualDisplay::installed() || !display.start(1280, 720, error)) {
        std::printf("bench_scene_load: no virtual display (%s)\n", error.empty() ? "Xvfb missing" : error.c_str());
        return 0;
    }
    const std::vector<std::string> tracks = app::trackSceneNames();
    if (tracks.empty()) {
        std::printf("bench_scene_load: no tracks\n");
        return 1;
    }
    std::printf("Track loads from the menu, 1280 x 720, software OpenGL (ms; ratio to the median menu frame)\n");
    std::printf("%-14s %8s | %7s %12s %12s %12s | %12s\n", "track", "menu", "frames", "longest load",
                "activation", "first frame", "at once");
    for (const std::string& track : tracks) {
        Figures s, a;
        if (!run(track, true, s) || !run(track, false, a)) {
            std::printf("%-14s failed: %s%s\n", track.c_str(), s.error.c_str(), a.error.c_str());
            continue;
        }
        const double m = s.menuFrame;
        std::printf("%-14s %8.2f | %7d %6.1f x%4.1f %6.1f x%4.1f %6.1f x%4.1f | %6.1f x%4.1f\n", track.c_str(),
                    m * 1e3, s.loadingFrames, s.longestLoading * 1e3, s.longestLoading / m, s.activation * 1e3,
                    s.activation / m, s.firstTrackFrame * 1e3, s.firstTrackFrame / m, a.atOnce * 1e3,
                    a.atOnce / a.menuFrame);
    }
    return 0;
}
