#include "app/windowed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/headless_race.h"
#include "app/keyboard_driver.h"
#include "app/scenes.h"
#include "app/setup.h"
#include "app/ui_bridge.h"
#include "content/front_scenes.h"
#include "frontend/app_links.h"
#include "platform/audio/audio_system.h"
#include "platform/core/main_loop.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_url_opener.h"
#include "platform/render/window.h"
#include "platform/ui/layout.h"
#include "race/lap_counter.h"

namespace app {

// Counts up from `last` until a name is free, and leaves the number used in `last`. Starting at 0
// with files 1 and 2 present, it returns pocketrace-3.png, and the next call begins at 4. If the
// existence check itself fails, the name is taken as free, so the loop cannot spin on an
// unreadable folder.
std::string nextScreenshotName(const std::string& folder, int& last) {
    std::error_code ec;
    for (;;) {
        const std::string name = "pocketrace-" + std::to_string(++last) + ".png";
        const std::filesystem::path path = folder.empty() ? std::filesystem::path(name)
                                                          : std::filesystem::path(folder) / name;
        if (!std::filesystem::exists(path, ec)) return path.string();
    }
}

namespace {

/// Everything a windowed run holds between frames. It lives on the heap: in the browser the frames run
/// after runWindowed has returned (see platform/core/main_loop.h).
struct WindowedRun {
    Options o;
    std::unique_ptr<pr::Window> window;
    std::unique_ptr<pr::Runtime> rt;
    std::shared_ptr<pr::SdlInput> sdl;
    pr::Renderer* renderer = nullptr;
    std::vector<pr::UiDrawItem> uiItems;
    std::unique_ptr<RaceDriver> driver;  // the test driver, or the keyboard driver (--autodrive=keyboard)
    // --race with --json: the result line once the race is over, as the headless race prints it.
    RaceResult raceResult;
    std::unique_ptr<RaceWatch> raceWatch;
    std::chrono::steady_clock::time_point raceStart;
    pr::RealClock realClock{1.0 / 60.0};
    std::unique_ptr<pr::FixedClock> fixedClock;
    long frame = 0;
    bool shotRequested = false, shotDone = false;
    int shots = 0;

    std::vector<double> frameMs;  // --frame-stats: this window of frames

    /// One frame; false when the run is over.
    bool step();
    /// step() timed for --frame-stats.
    bool timedStep();
};

// The CPU time of the calling thread in ms: the game's own frame work, without the frame cap's sleep,
// the wait for the display or the GL driver's worker threads. The browser build has one thread that
// never sleeps inside a frame, so its clock there is the callback's elapsed time.
double threadCpuMs() {
#if defined(__EMSCRIPTEN__)
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
#else
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#endif
}

bool WindowedRun::timedStep() {
    const double start = threadCpuMs();
    const bool more = step();
    frameMs.push_back(threadCpuMs() - start);
    if (long(frameMs.size()) >= o.frameStats) {
        std::vector<double> sorted = frameMs;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0.0;
        for (double ms : sorted) sum += ms;
        std::printf("frame-stats: frames=%zu size=%dx%d cpu_ms_mean=%.3f cpu_ms_p50=%.3f cpu_ms_p90=%.3f\n",
                    sorted.size(), window->width(), window->height(), sum / double(sorted.size()),
                    sorted[sorted.size() / 2], sorted[sorted.size() * 9 / 10]);
        std::fflush(stdout);
        frameMs.clear();
    }
    return more;
}

// The run the page's tests look into (the browser build has one run per page).
WindowedRun* g_currentRun = nullptr;

bool WindowedRun::step() {
    if (!window->pollEvents()) return false;
    pr::Input& input = pr::inputOf(*rt);
    pr::uiScreenOf(*rt).setSize(window->width(), window->height());
    sdl->setWindowSize(window->width(), window->height());
    if (o.autodrive) driver->update();
    // A fixed frame time (--frame-time) puts screenshots at a set moment of game time, however slow the
    // frames.
    pr::FrameClock& clock = o.fixedFrameTime ? static_cast<pr::FrameClock&>(*fixedClock) : realClock;
    rt->frame(clock.nextFrameDelta());
    if (int fps = rt->time().targetFrameRate(); fps > 0 && window->maxFps() != double(fps))
        window->setMaxFps(double(fps));
    ++frame;
    if (o.touch && (frame == 1 || frame == 2)) pr::SdlInput::pushFinger(frame == 1, o.touchX, o.touchY);
    // --keys: a virtual pad's buttons go through SDL like a real pad's; everything else straight to the keys.
    for (const Options::KeyPress& k : o.keys)
        if (frame == k.frame || frame == k.frame + 2) {
            int pad = 0, button = -1;
            const bool padButton = std::sscanf(k.key.c_str(), "Joystick%dButton%d", &pad, &button) == 2;
            if (!(padButton && pr::SdlInput::pressVirtualGamepadButton(pad, button, frame == k.frame)))
                input.devices().setKey(pr::keyCodeFromName(k.key), frame == k.frame);
        }
    // --laps holds for every race of a championship: each track scene takes it before its first frame.
    if (o.championship && o.laps)
        if (pr::GameObject* line = rt->find("StartLine_lapCounter"))
            if (auto* counter = line->getComponent<LapCounter>(); counter && !counter->startTimer)
                counter->lapNumber = *o.laps;
    if (raceWatch && !raceWatch->afterFrame()) {
        raceResult.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - raceStart).count();
        // One line (a browser's console shows each line as a message of its own).
        const std::string line = nlohmann::ordered_json::parse(resultJson(raceResult)).dump();
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        raceWatch.reset();
    }
    if (input.getKeyDown(pr::KeyCode::F12))
        renderer->requestScreenshot(nextScreenshotName("", shots), [](bool ok, const std::string& why) {
            if (!ok) std::fprintf(stderr, "pocketrace: screenshot failed: %s\n", why.c_str());
        });
    if (!o.screenshotPath.empty() && !shotRequested && frame >= o.afterFrames) {
        shotRequested = true;
        if (!o.uiBoxesPath.empty()) {
            if (std::FILE* f = std::fopen(o.uiBoxesPath.c_str(), "w")) {
                const std::string json = uiBoxesJson(*rt, renderer->ui());
                std::fwrite(json.data(), 1, json.size(), f);
                std::fclose(f);
            } else {
                std::fprintf(stderr, "pocketrace: cannot write %s\n", o.uiBoxesPath.c_str());
            }
        }
        renderer->requestScreenshot(o.screenshotPath, [this](bool ok, const std::string& why) {
            shotDone = true;
            if (!ok) std::fprintf(stderr, "pocketrace: screenshot failed: %s\n", why.c_str());
        });
    } else if (shotRequested && shotDone) {
        return false;  // --screenshot ends the run once the picture is written
    }
    return true;
}

}  // namespace

int runWindowed(const Options& o) {
    pr::WindowOptions wo;
    wo.fullscreen = o.fullscreen;
    if (o.windowWidth > 0) {
        wo.width = o.windowWidth;
        wo.height = o.windowHeight;
    }
    std::string error;
    auto run = std::make_shared<WindowedRun>();
    run->o = o;
    run->window = pr::Window::open(wo, error);
    if (!run->window) {
        std::fprintf(stderr, "pocketrace: %s; run it without a window with --headless (see --help)\n",
                     error.c_str());
        return 2;
    }
    pr::Window& window = *run->window;

    run->rt = std::make_unique<pr::Runtime>(makeSceneList());
    pr::Runtime& rt = *run->rt;
    // The renderer first: where the GL works apart from the game (a browser's GPU process), it builds
    // its shader programs while the store opens and the first scene is made.
    auto ownRenderer = std::make_unique<pr::Renderer>(rt, window);
    setUpRuntime(rt, o);
    installNetClient(rt, o);
    AppLinks& links = appLinksOf(rt);
    links.quit = [&window] { window.requestQuit(); };
    std::shared_ptr<pr::SdlInput> sdl = pr::SdlInput::install(rt);
    run->sdl = sdl;
    window.addEventListener([sdl](const SDL_Event& e) { sdl->handleEvent(e); });
    for (int i = 0; i < o.virtualGamepads; ++i)
        if (std::string why; !pr::SdlInput::attachVirtualGamepad(why))
            std::fprintf(stderr, "pocketrace: no virtual gamepad: %s\n", why.c_str());
    auto& renderer = rt.addSystem(std::move(ownRenderer));
    run->renderer = &renderer;
    rt.addSystem(std::make_unique<pr::AudioSystem>(rt, pr::AudioOutput::DeviceAfterFirstFrame));
    // Scripted runs (a screenshot, a fixed frame time: tests and tools) only record the addresses a
    // store link asks for; a player's window opens them in the browser.
    if (o.screenshotPath.empty() && !o.fixedFrameTime) pr::setUrlOpener(rt, std::make_shared<pr::SdlUrlOpener>());
    WindowedRun* self = run.get();
    g_currentRun = self;
    renderer.addOverlay([self](pr::UiDraw& draw) { drawUiModel(*self->rt, draw, self->uiItems); });

    if (!startFirstScene(rt, o)) return 2;
    content::addStoreWarning(rt);  // the player hears once when progress cannot be saved
    if (o.autodriveKeyboard)
        run->driver = std::make_unique<KeyboardDriver>(
            rt, KeyboardDriverStyle{o.autodriveReactionMs / 1000.0, o.autodriveAnticipates, 0.08});
    else
        run->driver = std::make_unique<TestDriver>(rt);
    if (o.autodrive)
        for (int p = 1; p <= o.players; ++p) {
            std::string why;
            if (!run->driver->bind(p, why)) std::fprintf(stderr, "pocketrace: --autodrive: %s\n", why.c_str());
        }
    if (o.race && o.json) {
        RaceResult& r = run->raceResult;
        r.track = o.track;
        r.mode = o.mode;
        r.players = o.players;
        r.difficulty = o.difficulty;
        r.seed = o.seed;
        run->raceWatch = std::make_unique<RaceWatch>(rt, run->o, r);
        run->raceStart = std::chrono::steady_clock::now();
    }
    run->fixedClock = std::make_unique<pr::FixedClock>(o.frameTime);

    // The run ends by itself here on the desktop; in the browser it lives on in the page's animation
    // loop, which keeps it until its last frame.
    if (o.frameStats > 0)
        pr::runMainLoop([run] { return run->timedStep(); }, [] { g_currentRun = nullptr; });
    else
        pr::runMainLoop([run] { return run->step(); }, [] { g_currentRun = nullptr; });
    return 0;
}

}  // namespace app

// For testers in the browser (scripts/test-web.sh): what the display shows, read from the page's
// console, as --ui-boxes writes it, and the active scene's name. Empty while no window runs.
extern "C" const char* pocketrace_ui_boxes() {
    static std::string json;
    app::WindowedRun* run = app::g_currentRun;
    json = run ? app::uiBoxesJson(*run->rt, run->renderer->ui()) : std::string();
    return json.c_str();
}

// Frames the window has run (0 before the first): the page's load figures time the first drawn frame.
extern "C" long pocketrace_frames() {
    app::WindowedRun* run = app::g_currentRun;
    return run ? run->frame : 0;
}

extern "C" const char* pocketrace_scene() {
    static std::string name;
    app::WindowedRun* run = app::g_currentRun;
    name = run && run->rt->activeScene() ? run->rt->activeScene()->name() : std::string();
    return name.c_str();
}

namespace app {

}  // namespace app
