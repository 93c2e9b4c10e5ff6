#include "app/windowed.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/headless_race.h"
#include "app/keyboard_driver.h"
#include "app/scenes.h"
#include "app/setup.h"
#include "app/ui_bridge.h"
#include "content/front_scenes.h"
#include "frontend/app_links.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_url_opener.h"
#include "platform/render/window.h"
#include "platform/ui/layout.h"
#include "race/lap_counter.h"

namespace app {

std::string nextScreenshotName(const std::string& folder, int& last) {
    std::error_code ec;
    for (;;) {
        const std::string name = "pocketrace-" + std::to_string(++last) + ".png";
        const std::filesystem::path path = folder.empty() ? std::filesystem::path(name)
                                                          : std::filesystem::path(folder) / name;
        if (!std::filesystem::exists(path, ec)) return path.string();
    }
}

int runWindowed(const Options& o) {
    pr::WindowOptions wo;
    wo.fullscreen = o.fullscreen;
    if (o.windowWidth > 0) {
        wo.width = o.windowWidth;
        wo.height = o.windowHeight;
    }
    std::string error;
    std::unique_ptr<pr::Window> window = pr::Window::open(wo, error);
    if (!window) {
        std::fprintf(stderr, "pocketrace: %s; run it without a window with --headless (see --help)\n",
                     error.c_str());
        return 2;
    }

    pr::Runtime rt(makeSceneList());
    setUpRuntime(rt, o);
    installNetClient(rt, o);
    AppLinks& links = appLinksOf(rt);
    links.quit = [&window] { window->requestQuit(); };
    std::shared_ptr<pr::SdlInput> sdl = pr::SdlInput::install(rt);
    window->addEventListener([sdl](const SDL_Event& e) { sdl->handleEvent(e); });
    for (int i = 0; i < o.virtualGamepads; ++i)
        if (std::string why; !pr::SdlInput::attachVirtualGamepad(why))
            std::fprintf(stderr, "pocketrace: no virtual gamepad: %s\n", why.c_str());
    auto& renderer = rt.addSystem(std::make_unique<pr::Renderer>(rt, *window));
    rt.addSystem(std::make_unique<pr::AudioSystem>(rt));
    // Scripted runs (a screenshot, a fixed frame time: tests and tools) only record the addresses a
    // store link asks for; a player's window opens them in the browser.
    if (o.screenshotPath.empty() && !o.fixedFrameTime) pr::setUrlOpener(rt, std::make_shared<pr::SdlUrlOpener>());
    std::vector<pr::UiDrawItem> uiItems;
    renderer.addOverlay([&rt, &uiItems](pr::UiDraw& draw) { drawUiModel(rt, draw, uiItems); });

    if (!startFirstScene(rt, o)) return 2;
    content::addStoreWarning(rt);  // the player hears once when progress cannot be saved
    TestDriver testDriver(rt);
    KeyboardDriver keyboardDriver(
        rt, KeyboardDriverStyle{o.autodriveReactionMs / 1000.0, o.autodriveAnticipates, 0.08});
    RaceDriver& driver = o.autodriveKeyboard ? static_cast<RaceDriver&>(keyboardDriver) : testDriver;
    if (o.autodrive)
        for (int p = 1; p <= o.players; ++p) {
            std::string why;
            if (!driver.bind(p, why)) std::fprintf(stderr, "pocketrace: --autodrive: %s\n", why.c_str());
        }

    // A fixed frame time (--frame-time) puts screenshots at a set moment of game time, however slow the
    // frames.
    pr::RealClock realClock(1.0 / 60.0);
    pr::FixedClock fixedClock(o.frameTime);
    pr::FrameClock& clock = o.fixedFrameTime ? static_cast<pr::FrameClock&>(fixedClock) : realClock;
    pr::Input& input = pr::inputOf(rt);
    long frame = 0;
    bool shotRequested = false, shotDone = false;
    int shots = 0;
    while (window->pollEvents()) {
        pr::uiScreenOf(rt).setSize(window->width(), window->height());
        sdl->setWindowSize(window->width(), window->height());
        if (o.autodrive) driver.update();
        rt.frame(clock.nextFrameDelta());
        if (int fps = rt.time().targetFrameRate(); fps > 0 && window->maxFps() != double(fps))
            window->setMaxFps(double(fps));
        ++frame;
        if (o.touch && (frame == 1 || frame == 2)) pr::SdlInput::pushFinger(frame == 1, o.touchX, o.touchY);
        // --laps holds for every race of a championship: each track scene takes it before its first frame.
        if (o.championship && o.laps)
            if (pr::GameObject* line = rt.find("StartLine_lapCounter"))
                if (auto* counter = line->getComponent<LapCounter>(); counter && !counter->startTimer)
                    counter->lapNumber = *o.laps;
        if (input.getKeyDown(pr::KeyCode::F12))
            renderer.requestScreenshot(
                nextScreenshotName("", shots), [](bool ok, const std::string& why) {
                    if (!ok) std::fprintf(stderr, "pocketrace: screenshot failed: %s\n", why.c_str());
                });
        if (!o.screenshotPath.empty() && !shotRequested && frame >= o.afterFrames) {
            shotRequested = true;
            if (!o.uiBoxesPath.empty()) {
                if (std::FILE* f = std::fopen(o.uiBoxesPath.c_str(), "w")) {
                    const std::string json = uiBoxesJson(rt, renderer.ui());
                    std::fwrite(json.data(), 1, json.size(), f);
                    std::fclose(f);
                } else {
                    std::fprintf(stderr, "pocketrace: cannot write %s\n", o.uiBoxesPath.c_str());
                }
            }
            renderer.requestScreenshot(o.screenshotPath, [&](bool ok, const std::string& why) {
                shotDone = true;
                if (!ok) std::fprintf(stderr, "pocketrace: screenshot failed: %s\n", why.c_str());
            });
        } else if (shotRequested && shotDone) {
            break;  // --screenshot ends the run once the picture is written
        }
    }
    return 0;
}

}  // namespace app
