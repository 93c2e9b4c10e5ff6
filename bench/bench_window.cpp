// The game in a real window at 1280 × 720 (a private Xvfb with Mesa's software OpenGL; OpenAL's null
// driver): what a race frame costs and where the time goes, for one player and for two-player split
// screen; draw calls per frame against the target of 300; and the start-up time to the menu's first
// drawn frame as a ratio to an empty SDL2/OpenGL window's first frame. See bench/README.md.
//
// Sections: timing systems; the race run; draw-call sources; start-up children; main.
//
// The race frame is split by systems placed around the engine's own in the frame order (runtime.h):
//   physics        the physics world step (Bullet), per fixed step
//   AI and logic   every component's fixed-step callback (the cars' driving model with its suspension
//                  rays, the computer drivers, the race cameras) and per-frame callback (path trackers,
//                  lap counter, display), routines and tweens
//   render         the renderer's submission of the cameras' meshes, shadows and particles
//   UI             the UI model turned into the draw list, and that list's submission (the difference
//                  between frames with and without it; every other measured frame leaves it out)
//   present        the end of the frame: the swap, where the software rasteriser finishes the frame
//   other          input polling, sound, deferred work
// Software rendering makes the absolute times a CPU figure; shares, ratios and draw calls carry over.

#include <SDL.h>
#include <epoxy/gl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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
#include "platform/input/sdl_input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/picture_stats.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/virtual_display.h"
#include "platform/render/window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrameTime = 1.0 / 60.0;
constexpr int kDrawCallTarget = 300;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

/// CPU seconds this thread has used (the main thread's share of a frame, without the rasteriser's
/// worker threads).
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// ---------------------------------------------------------------------------------------------------
// Timing systems

/// Time stamps and sums of one frame, written by the systems below.
struct FrameTimes {
    Clock::time_point mark, worldStart, renderStart, uiStart, uiEnd, renderEnd;
    double renderCpuStart = 0;  // the main thread's CPU clock where the render begins
    double components = 0, world = 0, logic = 0, uiRecord = 0, submit = 0;
    void reset() { components = world = logic = uiRecord = submit = 0; }
};

/// The first system: its fixed step follows every component's (the physics world steps next), its
/// render opens the renderer's.
class FirstMarks : public pr::System {
  public:
    explicit FirstMarks(FrameTimes& t) : t_(t) {}
    void fixedStep(float) override {
        const auto now = Clock::now();
        t_.components += seconds(t_.mark, now);
        t_.worldStart = now;
    }
    void render() override {
        const auto now = Clock::now();
        t_.logic += seconds(t_.mark, now);
        t_.renderStart = now;
        t_.renderCpuStart = threadCpuSeconds();
    }

  private:
    FrameTimes& t_;
};

/// Right after the physics system: the world step's end.
class WorldStepEnd : public pr::System {
  public:
    explicit WorldStepEnd(FrameTimes& t) : t_(t) {}
    void fixedStep(float) override { t_.world += seconds(t_.worldStart, Clock::now()); }

  private:
    FrameTimes& t_;
};

/// The last system: ends the systems' frame start and each fixed step; closes the render.
class LastMarks : public pr::System {
  public:
    explicit LastMarks(FrameTimes& t) : t_(t) {}
    void beginFrame() override { t_.mark = Clock::now(); }
    void fixedStep(float) override { t_.mark = Clock::now(); }
    void render() override {
        t_.renderEnd = Clock::now();
        t_.submit += seconds(t_.uiEnd, t_.renderEnd);
    }

  private:
    FrameTimes& t_;
};

// ---------------------------------------------------------------------------------------------------
// The race run

struct RaceConfig {
    const char* label;
    int players;
    bool sideBySide;
    int quality = -1;  ///< a quality level, or −1 for the default one
    int width = kWidth, height = kHeight;
};

/// Means over the measured frames, in seconds (UI frames; the probe frames give the UI's submission).
struct RaceFigures {
    double total = 0, components = 0, world = 0, logic = 0, uiRecord = 0, submit = 0, end = 0;
    double submitWithoutUi = 0;
    double drawCalls = 0, meshes = 0, uiQuads = 0, particles = 0, triangles = 0;
    double mainThreadCpu = 0;  ///< the main thread's CPU seconds per frame from the render's start to the frame's end
    double flatness = 0;       ///< share of the last frame's pixels in its eight commonest colours
    int maxDrawCalls = 0;
    int frames = 0;
    std::map<std::string, int> meshRenderers;  // enabled mesh renderers by kind
    std::string error;
};

/// The kind of thing a mesh renderer belongs to: its root object's tag or name.
std::string meshKind(const pr::GameObject& o) {
    const pr::Transform* t = &o.transform();
    while (t->parent())
        t = t->parent();
    const pr::GameObject& root = t->gameObject();
    if (root.compareTag("Car")) return "car parts";
    return "scene: " + root.name();
}

RaceFigures runRace(const RaceConfig& config, const std::string& track, int warmUpFrames, int frames) {
    RaceFigures f;
    pr::WindowOptions wo;  // the game's window, unpaced so the frame's own cost shows
    wo.width = config.width;
    wo.height = config.height;
    wo.resizable = false;
    wo.vsync = false;
    wo.maxFps = 0;
    std::string error;
    std::unique_ptr<pr::Window> window = pr::Window::open(wo, error);
    if (!window) {
        f.error = error;
        return f;
    }
    FrameTimes t;
    int probe = 0;  // 1 on frames that leave the UI list out
    {
        pr::Runtime rt(app::makeSceneList());
        rt.log().setEnabled(false);
        rt.random().setSeed(1);
        rt.setService<pr::Prefs>(std::make_shared<pr::MemoryPrefs>());
        rt.addSystem(std::make_unique<FirstMarks>(t));
        pr::installPhysics(rt);
        rt.addSystem(std::make_unique<WorldStepEnd>(t));
        pr::inputOf(rt);
        auto& renderer = rt.addSystem(std::make_unique<pr::Renderer>(rt, *window));
        rt.addSystem(std::make_unique<pr::AudioSystem>(rt));
        rt.addSystem(std::make_unique<LastMarks>(t));
        std::vector<pr::UiDrawItem> uiItems;
        renderer.addOverlay([&](pr::UiDraw& draw) {
            t.uiStart = Clock::now();
            app::drawUiModel(rt, draw, uiItems);
            if (probe) draw.clear();
            t.uiEnd = Clock::now();
            t.uiRecord += seconds(t.uiStart, t.uiEnd);
        });

        app::Options o;
        o.race = true;
        o.track = track;
        o.players = config.players;
        o.splitScreenVertical = config.sideBySide;
        if (!app::startFirstScene(rt, o)) {
            f.error = "the track " + track + " did not load";
            return f;
        }
        if (config.quality >= 0) pr::qualityOf(rt).setLevel(config.quality);
        app::TestDriver driver(rt);
        for (int p = 1; p <= config.players; ++p)
            if (!driver.bind(p, error)) {
                f.error = error;
                return f;
            }

        double lastCpu = 0;
        auto frame = [&] {
            driver.update();
            window->pollEvents();
            t.reset();
            const auto start = Clock::now();
            rt.frame(kFrameTime);
            const auto end = Clock::now();
            lastCpu = threadCpuSeconds() - t.renderCpuStart;
            return std::pair{start, end};
        };
        for (int i = 0; i < warmUpFrames; ++i)
            frame();

        int uiFrames = 0, probeFrames = 0;
        for (int i = 0; i < 2 * frames; ++i) {
            probe = i % 2;
            const auto [start, end] = frame();
            if (probe) {
                f.submitWithoutUi += t.submit;
                ++probeFrames;
                continue;
            }
            ++uiFrames;
            f.total += seconds(start, end);
            f.mainThreadCpu += lastCpu;
            f.components += t.components;
            f.world += t.world;
            f.logic += t.logic;
            f.uiRecord += t.uiRecord;
            f.submit += t.submit;
            f.end += seconds(t.renderEnd, end);
            const pr::RenderStats& s = renderer.stats();
            f.drawCalls += s.drawCalls;
            f.maxDrawCalls = std::max(f.maxDrawCalls, s.drawCalls);
            f.meshes += s.meshesDrawn;
            f.uiQuads += s.uiQuads;
            f.particles += s.particles;
            f.triangles += s.triangles;
        }
        const double n = std::max(uiFrames, 1);
        for (double* v : {&f.total, &f.components, &f.world, &f.logic, &f.uiRecord, &f.submit, &f.end,
                          &f.drawCalls, &f.meshes, &f.uiQuads, &f.particles, &f.triangles, &f.mainThreadCpu})
            *v /= n;
        // One more frame, read back before it is presented: what the player sees, UI included.
        probe = 0;
        renderer.presentAtEndOfFrame = false;
        frame();
        std::vector<uint8_t> pixels;
        int pw = 0, ph = 0;
        if (window->readPixels(pixels, pw, ph)) f.flatness = pr::commonColourShare(pixels, pw, ph);
        window->present();
        renderer.presentAtEndOfFrame = true;
        f.submitWithoutUi /= std::max(probeFrames, 1);
        f.frames = uiFrames;

        if (pr::Scene* scene = rt.activeScene())
            for (const auto& o : scene->objects())
                if (o->activeInHierarchy())
                    if (auto* mr = o->getComponent<pr::MeshRenderer>(); mr && mr->enabled())
                        ++f.meshRenderers[meshKind(*o)];
    }
    return f;
}

void printRace(const RaceConfig& c, const RaceFigures& f) {
    if (!f.error.empty()) {
        std::printf("%-30s could not run: %s\n", c.label, f.error.c_str());
        return;
    }
    const double uiSubmit = std::max(0.0, f.submit - f.submitWithoutUi);
    const double render = f.submit - uiSubmit;
    const double ui = f.uiRecord + uiSubmit;
    const double logic = f.components + f.logic;
    const double other = std::max(0.0, f.total - (f.world + logic + render + ui + f.end));
    auto pct = [&](double v) { return 100.0 * v / f.total; };
    std::printf("%-30s %7.2f | %7.1f%% %7.1f%% %7.1f%% %7.1f%% %7.1f%% %7.1f%% | %6.0f %5d %s\n", c.label,
                1000.0 * f.total, pct(f.world), pct(logic), pct(render), pct(ui), pct(f.end), pct(other),
                f.drawCalls, f.maxDrawCalls, f.maxDrawCalls <= kDrawCallTarget ? "met" : "NOT met");
    std::printf("%-30s %7s | %6.2fms %6.2fms %6.2fms %6.2fms %6.2fms %6.2fms |\n", "", "", 1000.0 * f.world,
                1000.0 * logic, 1000.0 * render, 1000.0 * ui, 1000.0 * f.end, 1000.0 * other);
}

void printDrawCallSources(const RaceConfig& c, const RaceFigures& f) {
    if (!f.error.empty()) return;
    std::printf(
        "  %-28s mesh draws %.0f, particle and UI draws %.0f (%.0f UI quads, %.0f particles), "
        "%.0f triangles\n",
        c.label, f.meshes, f.drawCalls - f.meshes, f.uiQuads, f.particles, f.triangles);
    std::string kinds;
    for (const auto& [kind, n] : f.meshRenderers)
        kinds += "  " + kind + " " + std::to_string(n);
    std::printf("  %-28s enabled mesh renderers:%s\n", "", kinds.c_str());
}

// ---------------------------------------------------------------------------------------------------
// Start-up children: each run is a fresh process (so no library is already loaded or initialised);
// it writes one byte to the pipe once its first frame is drawn and finished, and the parent times from
// just before the fork to that byte.

/// The game's own start (as the program's window run does it) up to the first drawn frame of `scene`
/// (empty: the first scene, the boot screen).
int startupScene(int fd, const char* prefsPath, const char* scene) {
    pr::WindowOptions wo;
    wo.maxFps = 0;  // the frame cap would only add a wait
    std::string error;
    std::unique_ptr<pr::Window> window = pr::Window::open(wo, error);
    if (!window) return 2;
    app::Options o;
    o.scene = scene;
    o.prefsPath = prefsPath;
    pr::Runtime rt(app::makeSceneList());
    app::setUpRuntime(rt, o);
    std::shared_ptr<pr::SdlInput> sdl = pr::SdlInput::install(rt);
    window->addEventListener([sdl](const SDL_Event& e) { sdl->handleEvent(e); });
    auto& renderer = rt.addSystem(std::make_unique<pr::Renderer>(rt, *window));
    rt.addSystem(std::make_unique<pr::AudioSystem>(rt, pr::AudioOutput::DeviceAfterFirstFrame));
    std::vector<pr::UiDrawItem> uiItems;
    renderer.addOverlay([&rt, &uiItems](pr::UiDraw& draw) { app::drawUiModel(rt, draw, uiItems); });
    if (!app::startFirstScene(rt, o)) return 2;
    window->pollEvents();
    rt.frame(kFrameTime);
    glFinish();
    const char byte = renderer.stats().drawCalls > 0 ? 'm' : 'e';
    if (write(fd, &byte, 1) != 1) return 2;
    return 0;
}

/// The floor: a plain SDL2 window of the same size with an OpenGL context of the version the game asks
/// for (double-buffered, nothing else: no multisampling, no depth buffer), one cleared frame presented.
int startupEmpty(int fd) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                          SDL_WINDOW_OPENGL);
    if (!window) return 2;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 2;
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
    const char byte = 'w';
    if (write(fd, &byte, 1) != 1) return 2;
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

/// Seconds from the fork to the child's first finished frame; negative when it failed.
/// `shaderCache`: a folder for Mesa's shader disk cache in the child (empty: the user's own, as a player's
/// second start finds it).
double timeStartup(const char* self, const char* which, const std::string& prefsPath,
                   const std::string& shaderCache = "") {
    int fds[2];
    if (pipe(fds) != 0) return -1.0;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0) {
        close(fds[0]);
        if (!shaderCache.empty()) setenv("MESA_SHADER_CACHE_DIR", shaderCache.c_str(), 1);
        const std::string fd = std::to_string(fds[1]);
        execl(self, self, "--startup-child", which, fd.c_str(), prefsPath.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char byte = 0;
    const bool got = read(fds[0], &byte, 1) == 1;
    const double s = seconds(start, Clock::now());
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1.0;
}

// ---------------------------------------------------------------------------------------------------
// Budgets: every track at every quality level, one and two players, each figure beside its goal

/// The main thread's CPU per frame for drawing at Low (from the render's start to the frame's end: the
/// cameras, the UI and the present) before the renderer drew sky, shadows, surfaces and post
/// (milliseconds, the mean of the six tracks measured by this section on this machine, Xvfb with
/// llvmpipe): Low may cost at most 1.2 times this.
constexpr double kLowBeforeMs[2] = {1.83, 3.22};  // one player, two players
constexpr double kUltraTwoPlayerCpuGoalMs = 4.0;
constexpr double kFlatnessGoal = 0.60;

const char* verdict(bool ok) {
    return ok ? "ok" : "MISS";
}

const char* const kLevelNames[] = {"Low", "Medium", "High", "Ultra"};

/// Runs the budgets and prints one line per track, level and player count (all, or the one level and
/// player count asked for: −1 and 0 mean every one); false when any goal missed.
bool runBudgets(const std::vector<std::string>& tracks, int warmUp, int frames, int onlyLevel, int onlyPlayers) {
    const char* const* kLevels = kLevelNames;
    std::printf("\nbudgets at %dx%d, %d measured frames after %d warm-up frames; draw calls are the most in a "
                "frame, CPU is the main thread's per frame from the render's start to the frame's end (drawing, UI, present), flatness the share of the 8 commonest colours "
                "(5 bits a channel) in the last frame\n",
                kWidth, kHeight, frames, warmUp);
    std::printf("%-16s %-7s %-2s | %-16s | %-22s | %-17s | %s\n", "track", "level", "P", "draws (<= 300)",
                "render CPU ms (main)", "flatness", "triangles");
    bool all = true;
    double lowSum[2] = {0, 0};
    int lowCount[2] = {0, 0};
    for (const std::string& track : tracks)
        for (int level = 0; level < 4; ++level)
            for (int players : {1, 2}) {
                if ((onlyLevel >= 0 && level != onlyLevel) || (onlyPlayers > 0 && players != onlyPlayers)) continue;
                const RaceConfig c{"budget", players, false, level};
                const RaceFigures f = runRace(c, track, warmUp, frames);
                if (!f.error.empty()) {
                    std::printf("%-16s %-7s %d  | could not run: %s\n", track.c_str(), kLevels[level], players,
                                f.error.c_str());
                    all = false;
                    continue;
                }
                const bool drawsOk = f.maxDrawCalls <= kDrawCallTarget;
                const double cpuMs = 1000.0 * f.mainThreadCpu;
                char cpuGoal[64] = "";
                bool cpuOk = true;
                if (level == 3 && players == 2) {
                    cpuOk = cpuMs <= kUltraTwoPlayerCpuGoalMs;
                    std::snprintf(cpuGoal, sizeof cpuGoal, "<= %.1f %s", kUltraTwoPlayerCpuGoalMs, verdict(cpuOk));
                } else if (level == 0) {
                    lowSum[players - 1] += cpuMs;
                    ++lowCount[players - 1];
                    std::snprintf(cpuGoal, sizeof cpuGoal, "(mean below)");
                }
                char flatGoal[64] = "";
                bool flatOk = true;
                if (level == 2) {
                    flatOk = f.flatness <= kFlatnessGoal;
                    std::snprintf(flatGoal, sizeof flatGoal, "<= %.0f%% %s", 100.0 * kFlatnessGoal, verdict(flatOk));
                }
                all = all && drawsOk && cpuOk && flatOk;
                std::printf("%-16s %-7s %d  | %4d %-4s (%5.0f) | %6.2f %-15s | %5.1f%% %-10s | %6.0f\n",
                            track.c_str(), kLevels[level], players, f.maxDrawCalls, verdict(drawsOk), f.drawCalls,
                            cpuMs, cpuGoal, 100.0 * f.flatness, flatGoal, f.triangles);
                std::fflush(stdout);
            }
    for (int p = 0; p < 2; ++p) {
        if (!lowCount[p]) continue;
        const double mean = lowSum[p] / lowCount[p];
        const bool ok = mean <= 1.2 * kLowBeforeMs[p];
        all = all && ok;
        std::printf("Low, %d player%s: main-thread CPU %.2f ms a frame (mean of the tracks), goal <= 1.2 x %.2f "
                    "(stored from an earlier run; bench/low_like_for_like.sh measures both in one run) = %.2f: %s\n",
                    p + 1, p ? "s" : "", mean, kLowBeforeMs[p], 1.2 * kLowBeforeMs[p], verdict(ok));
    }
    std::printf("budgets: %s\n", all ? "all ok" : "some MISS");
    return all;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// main

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--startup-child") == 0) {
        const int fd = std::atoi(argv[3]);
        if (std::strcmp(argv[2], "menu") == 0) return startupScene(fd, argc >= 5 ? argv[4] : "", "Menu");
        if (std::strcmp(argv[2], "boot") == 0) return startupScene(fd, argc >= 5 ? argv[4] : "", "");
        return startupEmpty(fd);
    }
    int frames = 600;
    int startupRuns = 7;
    std::string track = "Track_Meadow";
    bool budgets = false, startupOnly = false;
    int onlyLevel = -1, onlyPlayers = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--budgets") {
            budgets = true;
        } else if (a == "--level" && i + 1 < argc) {
            const std::string name = argv[++i];
            for (int l = 0; l < 4; ++l)
                if (name == kLevelNames[l] || name == std::to_string(l)) onlyLevel = l;
            if (onlyLevel < 0) {
                std::fprintf(stderr, "bench_window: --level takes Low, Medium, High or Ultra, not %s\n", name.c_str());
                return 2;
            }
        } else if (a == "--players" && i + 1 < argc) {
            onlyPlayers = std::atoi(argv[++i]);
            if (onlyPlayers != 1 && onlyPlayers != 2) {
                std::fprintf(stderr, "bench_window: --players takes 1 or 2\n");
                return 2;
            }
        } else if (a == "--frames" && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--track" && i + 1 < argc) {
            track = argv[++i];
        } else if (a == "--startup-only") {
            startupOnly = true;
        } else if (a == "--startup-runs" && i + 1 < argc) {
            startupRuns = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: bench_window [--frames N] [--track SCENE] [--startup-runs N] [--startup-only]\n"
                         "       bench_window --budgets [--frames N] [--track SCENE] [--level NAME] [--players N]\n"
                         "                    every track (or one) at every quality level (or one), one and two players "
                         "(or one of them)\n");
            return 2;
        }
    }

    setenv("ALSOFT_DRIVERS", "null", 0);
    pr::VirtualDisplay display;
    std::string error;
    if (!pr::VirtualDisplay::installed()) {
        std::fprintf(stderr, "bench_window: Xvfb is not installed (apt-get install xvfb)\n");
        return 1;
    }
    if (!display.start(kWidth, kHeight, error)) {
        std::fprintf(stderr, "bench_window: %s\n", error.c_str());
        return 1;
    }
    {
        pr::WindowOptions wo;
        wo.hidden = true;
        if (auto w = pr::Window::open(wo, error))
            std::printf("OpenGL: %s, %s; display %s\n", w->glRenderer().c_str(), w->glVersion().c_str(),
                        display.display().c_str());
    }

    if (budgets) {
        bool oneTrack = false;
        for (int i = 1; i < argc; ++i)
            oneTrack = oneTrack || std::strcmp(argv[i], "--track") == 0;
        const std::vector<std::string> tracks = oneTrack ? std::vector<std::string>{track} : app::trackSceneNames();
        const bool framesGiven = std::any_of(argv + 1, argv + argc, [](const char* a) { return !std::strcmp(a, "--frames"); });
        // Through the countdown and a second of racing, as the race frames below: moving cars and cameras.
        return runBudgets(tracks, int(4.0 / kFrameTime), framesGiven ? frames : 90, onlyLevel, onlyPlayers) ? 0 : 1;
    }

    if (!startupOnly) {
        // Race frames: through the countdown and a second of racing, then the measured frames.
        const int warmUp = int(4.0 / kFrameTime);
        std::printf(
            "\nrace frame on %s at %dx%d, 8 cars (test drivers for the players), %.1f ms of game per "
            "frame, %d measured frames after %d warm-up frames\n",
            track.c_str(), kWidth, kHeight, 1000.0 * kFrameTime, frames, warmUp);
        std::printf("%-30s %7s | %8s %8s %8s %8s %8s %8s | %6s %5s %s\n", "", "ms", "physics", "AI+logic",
                    "render", "UI", "present", "other", "draws", "max", "<= 300");
        const RaceConfig configs[] = {{"1 player", 1, true},
                                      {"2 players side by side", 2, true},
                                      {"2 players one above the other", 2, false}};
        std::vector<RaceFigures> results;
        for (const RaceConfig& c : configs) {
            results.push_back(runRace(c, track, warmUp, frames));
            printRace(c, results.back());
        }
        std::printf("\ndraw calls by source (means per frame)\n");
        for (size_t i = 0; i < results.size(); ++i)
            printDrawCallSources(configs[i], results[i]);
    }

    // Start-up: alternate the kinds of child, take the median of each. Warm: Mesa's shader disk cache
    // as the earlier runs left it (a player's every start after the first); first start: each child
    // with an empty cache of its own (llvmpipe then compiles every shader variant from scratch).
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    const std::filesystem::path prefs = tmp / ("bench_window_" + std::to_string(getpid()) + ".sqlite");
    struct Kind {
        const char* child;
        std::vector<double> warm, cold;
    };
    Kind kinds[] = {{"empty", {}, {}}, {"menu", {}, {}}, {"boot", {}, {}}};
    const int coldRuns = std::max(1, (startupRuns + 1) / 2);
    std::error_code ec;
    for (int i = 0; i < startupRuns + coldRuns; ++i)
        for (Kind& k : kinds) {
            if (i < startupRuns) {
                if (const double t = timeStartup(argv[0], k.child, prefs.string()); t > 0) k.warm.push_back(t);
                continue;
            }
            const std::filesystem::path cache = tmp / ("bench_window_cache_" + std::to_string(getpid()));
            std::filesystem::remove_all(cache, ec);
            if (const double t = timeStartup(argv[0], k.child, prefs.string(), cache.string()); t > 0)
                k.cold.push_back(t);
            std::filesystem::remove_all(cache, ec);
        }
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(prefs.string() + suffix, ec);
    for (const Kind& k : kinds)
        if (k.warm.empty() || k.cold.empty()) {
            std::printf("\nstart-up could not be measured (a child failed)\n");
            return 1;
        }
    const Kind &empty = kinds[0], &menu = kinds[1], &boot = kinds[2];
    std::printf("\nstart-up to the first drawn frame (medians of fresh processes: %d warm, %d first starts)\n",
                startupRuns, coldRuns);
    std::printf("  floor: a plain SDL2 window with an OpenGL 3.3 context, one cleared frame: %7.1f ms (first start %.1f)\n"
                "         (SDL_Init, window, GL context, clear, swap, glFinish)\n",
                1000.0 * median(empty.warm), 1000.0 * median(empty.cold));
    bool all = true;
    auto line = [&](const char* what, const Kind& k, double goal) {
        const double ratio = median(k.warm) / median(empty.warm);
        const double coldRatio = median(k.cold) / median(empty.cold);
        all = all && ratio <= goal;
        std::printf("  %-46s %7.1f ms  ratio %.2f  goal <= %.1f  %-4s | first start %7.1f ms, ratio %.2f\n", what,
                    1000.0 * median(k.warm), ratio, goal, ratio <= goal ? "ok" : "MISS", 1000.0 * median(k.cold),
                    coldRatio);
    };
    line("the game up to the menu's first frame:", menu, 3.0);
    line("the game up to the boot screen's first frame:", boot, 1.5);
    std::printf("start-up: %s\n", all ? "all ok" : "some MISS");
    return 0;
}
