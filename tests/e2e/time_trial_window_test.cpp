// Time Trial in a real window on a private Xvfb, at two window sizes: a second run with the ghost of the
// first one ahead of the player's car, the name-entry page, and the menu's best-times page.
// POCKETRACE_E2E_SHOTS=DIR keeps the pictures there (time_trial_ghost_WxH.png, name_entry_WxH.png,
// best_times_WxH.png), to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_race.h"
#include "app/scenes.h"
#include "app/ui_bridge.h"
#include "content/race_scene.h"
#include "frontend/menu_manager.h"
#include "persistence/keys.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/run_records.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/virtual_display.h"
#include "platform/render/window.h"
#include "race/game_manager.h"
#include "race/ghost.h"
#include "race/lap_counter.h"
#include "race/leaderboard_system.h"

using namespace pr;

// Leak checking at exit is off for this program only: with Mesa's rendering threads still winding down,
// the leak checker's thread tracer has been seen to crash here (on a loaded machine, a few runs in ten),
// failing a run that passed. The render window tests have it off for the same reason; every other
// test program keeps it.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

constexpr const char* kTrack = "Track_Meadow";

const std::string& displayProblem() {
    static std::string problem = [] {
        static VirtualDisplay display;
        if (!VirtualDisplay::installed()) return std::string("skip:Xvfb is not installed");
        std::string error;
        if (!display.start(1280, 720, error)) return "could not start Xvfb: " + error;
        return std::string();
    }();
    return problem;
}

struct Picture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    /// Mean absolute channel difference over the picture.
    float difference(const Picture& o) const {
        if (rgba.size() != o.rgba.size() || rgba.empty()) return 1.0f;
        double sum = 0.0;
        for (size_t i = 0; i < rgba.size(); ++i) sum += std::abs(int(rgba[i]) - int(o.rgba[i]));
        return float(sum / double(rgba.size()) / 255.0);
    }
    /// Share of pixels brighter than `level` in all channels (text).
    float brightShare(int level = 200) const {
        size_t n = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (rgba[i] > level && rgba[i + 1] > level && rgba[i + 2] > level) ++n;
        return rgba.empty() ? 0.0f : float(n) / float(rgba.size() / 4);
    }
};

/// The stores both runs share: what the first run keeps, the second one races against.
struct Stores {
    std::shared_ptr<MemoryPrefs> prefs = std::make_shared<MemoryPrefs>();
    std::shared_ptr<MemoryRunRecords> records = std::make_shared<MemoryRunRecords>();
    void install(Runtime& rt) const {
        rt.setService<Prefs>(prefs);
        rt.setService<RunRecords>(records);
        rt.log().setEnabled(false);
    }
};

/// The game's runtime in a window of its own.
struct Game {
    std::unique_ptr<Window> window;
    std::unique_ptr<Runtime> rt;
    Renderer* renderer = nullptr;
    std::vector<UiDrawItem> ui;
    Game(const Stores& stores, int w, int h) {
        WindowOptions o;
        o.width = w;
        o.height = h;
        o.vsync = false;
        o.maxFps = 0;
        o.resizable = false;
        std::string error;
        window = Window::open(o, error);
        EXPECT_TRUE(window) << error;
        rt = std::make_unique<Runtime>(app::makeSceneList());
        stores.install(*rt);
        installPhysics(*rt);
        inputOf(*rt);
    }
    /// Draws from now on (the race runs undrawn until the moment that matters: software GL is slow).
    void draw() {
        if (renderer || !window) return;
        renderer = &rt->addSystem(std::make_unique<Renderer>(*rt, *window));
        renderer->presentAtEndOfFrame = false;
        uiScreenOf(*rt).setSize(window->width(), window->height());
        renderer->addOverlay([this](UiDraw& d) { app::drawUiModel(*rt, d, ui); });
    }
    Picture shot(const std::string& name) {
        Picture p;
        rt->frame(1.0 / 60.0);
        if (window) EXPECT_TRUE(window->readPixels(p.rgba, p.width, p.height));
        if (const char* keep = std::getenv("POCKETRACE_E2E_SHOTS"); keep && *keep && !p.rgba.empty())
            writePng((std::filesystem::path(keep) /
                      (name + "_" + std::to_string(p.width) + "x" + std::to_string(p.height) + ".png"))
                         .string(),
                     p.rgba.data(), p.width, p.height);
        return p;
    }
};

/// One headless one-lap time trial: keeps its ghost in `stores`.
void firstRun(const Stores& stores) {
    Runtime rt(app::makeSceneList());
    stores.install(rt);
    installPhysics(rt);
    inputOf(rt);
    app::Options o;
    o.race = true;
    o.headless = true;
    o.track = kTrack;
    o.mode = "TimeTrial";
    o.laps = 1;
    const app::RaceResult r = app::runRace(rt, o);
    ASSERT_TRUE(r.finished) << r.reason;
}

class TimeTrialWindow : public ::testing::TestWithParam<std::pair<int, int>> {};

}  // namespace

TEST_P(TimeTrialWindow, TheGhostTheNameEntryAndTheBestTimes) {
    const std::string& problem = displayProblem();
    if (problem.rfind("skip:", 0) == 0) GTEST_SKIP() << problem.substr(5);
    ASSERT_EQ(problem, "");
    const auto [w, h] = GetParam();
    Stores stores;
    firstRun(stores);
    ASSERT_FALSE(stores.records->get(ghostRecordName(kTrack)).empty());

    {  // The second run: the player waits a moment at the start, so the ghost is ahead.
        Game g(stores, w, h);
        ASSERT_TRUE(g.window);
        content::RaceChoices c;
        c.mode = "TimeTrial";
        content::storeRaceChoices(*g.rt, c);
        ASSERT_TRUE(g.rt->loadSceneNow(kTrack));
        app::TestDriver driver(*g.rt);
        std::string error;
        ASSERT_TRUE(driver.bind(1, error)) << error;
        LapCounter* lc = Game_Manager::instance(*g.rt)->lapcounter.get();
        ASSERT_NE(lc, nullptr);
        for (int i = 0; i < 60 * 10 && !lc->startTimer; ++i) g.rt->frame(1.0 / 60.0);
        ASSERT_TRUE(lc->startTimer);
        for (int i = 0; i < 30; ++i) g.rt->frame(1.0 / 60.0);
        for (int i = 0; i < 90; ++i) {
            driver.update();
            g.rt->frame(1.0 / 60.0);
        }
        GhostCar& ghost = *g.rt->activeScene()->findAnyObject("Ghost")->getComponent<GhostCar>();
        ASSERT_TRUE(ghost.hasGhost());
        g.draw();
        g.rt->frame(1.0 / 60.0);
        const Picture with = g.shot("time_trial_ghost");
        ghost.gameObject().setActive(false);
        const Picture without = g.shot("time_trial_no_ghost");
        ghost.gameObject().setActive(true);
        // The ghost stands in front of the chase camera, on screen, and shows.
        const Camera& cam = *g.rt->find("P1_Cam")->getComponent<Camera>();
        const Vec3 p = cam.worldToScreenPoint(ghost.transform().position(), with.width, with.height);
        EXPECT_GT(p.z, 0.0f);
        EXPECT_GT(p.x, 0.0f);
        EXPECT_LT(p.x, float(with.width));
        EXPECT_GT(with.difference(without), 0.0005f);

        // The name entry, as the race manager opens it after the finish.
        g.rt->find("Canvas_MainMenu")->getComponent<Menu_Manager>()->GoToOtherPageWithHisNumber(9);
        stores.prefs->setInt(keys::CurrentScore, 61234);
        auto& board = *g.rt->activeScene()->findAnyObject("LeaderboardSystem")->getComponent<LeaderboardSystem>();
        board.InitPlayerScore();
        g.rt->frame(1.0 / 60.0);
        for (int i = 0; i < 3; ++i) board.Display_Next_Letter();
        board.AddLetter();
        for (int i = 0; i < 40; ++i) g.rt->frame(1.0 / 60.0);  // the stamp settles
        const Picture entry = g.shot("name_entry");
        EXPECT_EQ(board.PlayerName(), "D");
        EXPECT_GT(entry.brightShare(), 0.005f);
        EXPECT_GT(entry.difference(with), 0.02f);
    }
    {  // The menu's best times for the track, with the run saved above among the defaults.
        Game g(stores, w, h);
        ASSERT_TRUE(g.rt->loadSceneNow("Menu"));
        g.draw();
        for (int i = 0; i < 3; ++i) g.rt->frame(1.0 / 60.0);
        // After the menu's first start has written the default boards.
        stores.prefs->setString(keys::trackLead(kTrack),
                                stores.prefs->getString(keys::trackLead(kTrack)) + "ANA,61234,,61234,");
        g.rt->find("Canvas_MainMenu")->getComponent<Menu_Manager>()->GoToOtherPageWithHisNumber(8);
        for (int i = 0; i < 30; ++i) g.rt->frame(1.0 / 60.0);
        const Picture board = g.shot("best_times");
        const Text& names = *g.rt->activeScene()->findAnyObject("txt_OnLeaderboard_Name")->getComponent<Text>();
        EXPECT_NE(names.text.find("ANA"), std::string::npos);
        EXPECT_GT(board.brightShare(), 0.002f);  // the rows of white text
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TimeTrialWindow,
                         ::testing::Values(std::pair<int, int>{1280, 720}, std::pair<int, int>{800, 480}));
