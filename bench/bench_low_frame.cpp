// One race at the Low quality level in a real window (a private Xvfb with Mesa's software OpenGL): the
// main thread's CPU per frame from the render's start to the frame's end (cameras, UI, present), the
// figure `bench_window --budgets` prints. Written against only what the game's program layer has had
// from before the renderer's look work on, so that bench/low_like_for_like.sh can build this same file
// into that older game and compare the two like for like.
//
// usage: bench_low_frame TRACK PLAYERS [FRAMES]   prints "low-frame-cpu-ms <ms> draws <n>"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_race.h"
#include "app/options.h"
#include "app/scenes.h"
#include "app/setup.h"
#include "app/ui_bridge.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/virtual_display.h"
#include "platform/render/window.h"

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

/// Added before the renderer: its render() marks where the frame's drawing starts.
class RenderStart : public pr::System {
  public:
    explicit RenderStart(double& at) : at_(at) {}
    void render() override { at_ = threadCpuSeconds(); }

  private:
    double& at_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_low_frame TRACK PLAYERS [FRAMES]\n");
        return 2;
    }
    const std::string track = argv[1];
    const int players = std::atoi(argv[2]) == 2 ? 2 : 1;
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 240;
    constexpr int kWidth = 1280, kHeight = 720;
    constexpr double kFrameTime = 1.0 / 60.0;
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::string error;
    pr::VirtualDisplay display;
    if (!display.start(kWidth, kHeight, error)) {
        std::fprintf(stderr, "bench_low_frame: %s\n", error.c_str());
        return 1;
    }
    pr::WindowOptions wo;  // the game's window, unpaced so the frame's own cost shows
    wo.width = kWidth;
    wo.height = kHeight;
    wo.resizable = false;
    wo.vsync = false;
    wo.maxFps = 0;
    std::unique_ptr<pr::Window> window = pr::Window::open(wo, error);
    if (!window) {
        std::fprintf(stderr, "bench_low_frame: %s\n", error.c_str());
        return 1;
    }
    double renderStart = 0.0, sum = 0.0, draws = 0.0;
    {
        pr::Runtime rt(app::makeSceneList());
        rt.log().setEnabled(false);
        rt.random().setSeed(1);
        rt.setService<pr::Prefs>(std::make_shared<pr::MemoryPrefs>());
        pr::installPhysics(rt);
        pr::inputOf(rt);
        rt.addSystem(std::make_unique<RenderStart>(renderStart));
        auto& renderer = rt.addSystem(std::make_unique<pr::Renderer>(rt, *window));
        rt.addSystem(std::make_unique<pr::AudioSystem>(rt));
        std::vector<pr::UiDrawItem> uiItems;
        renderer.addOverlay([&](pr::UiDraw& draw) { app::drawUiModel(rt, draw, uiItems); });
        app::Options o;
        o.race = true;
        o.track = track;
        o.players = players;
        o.splitScreenVertical = false;  // one above the other, as bench_window's budgets
        if (!app::startFirstScene(rt, o)) {
            std::fprintf(stderr, "bench_low_frame: the track %s did not load\n", track.c_str());
            return 1;
        }
        pr::qualityOf(rt).setLevel(0);
        app::TestDriver driver(rt);
        for (int p = 1; p <= players; ++p)
            if (!driver.bind(p, error)) {
                std::fprintf(stderr, "bench_low_frame: %s\n", error.c_str());
                return 1;
            }
        // Through the countdown and a second of racing, then the measured frames.
        const int warmUp = int(4.0 / kFrameTime);
        for (int i = 0; i < warmUp + frames; ++i) {
            driver.update();
            window->pollEvents();
            rt.frame(kFrameTime);
            if (i < warmUp) continue;
            sum += threadCpuSeconds() - renderStart;
            draws += renderer.stats().drawCalls;
        }
    }
    std::printf("low-frame-cpu-ms %.4f draws %.1f\n", 1000.0 * sum / frames, draws / frames);
    return 0;
}
