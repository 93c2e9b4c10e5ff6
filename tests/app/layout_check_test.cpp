// The layout check: every menu page, each advert (banner, interstitial, rewarded video), the race display
// and every race page (pause, finish, the results boards of each mode, the name entry) at 1280x720, 800x480
// and 1920x1080, read from the same UI boxes `--ui-boxes` writes (no window: texts are measured with the
// game's font). On each: no text's letters overlap another's or leave the window, and every control lies
// inside the window; in a race of one and of two players, each player's track map covers neither that
// player's car nor another panel of the display. While a full-screen advert shows, only the advert is read (it covers the page).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ads_controller.h"
#include "app/scenes.h"
#include "app/ui_bridge.h"
#include "content/ads_defs.h"
#include "content/race_scene.h"
#include "frontend/menu_manager.h"
#include "persistence/keys.h"
#include "platform/ads/ads.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/render/ui_draw.h"
#include "platform/ui/ui.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"
#include "vehicle/car_controller.h"
#include "menu_game.h"

namespace {

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    bool inside(float width, float height, float slack) const {
        return x >= -slack && y >= -slack && x + w <= width + slack && y + h <= height + slack;
    }
    bool overlaps(const Box& o, float slack) const {
        return x + slack < o.x + o.w && o.x + slack < x + w && y + slack < o.y + o.h && o.y + slack < y + h;
    }
};

Box boxOf(const nlohmann::json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()}; }

/// The game's runtime without a window at one screen size, with the house adverts at once and uncapped.
struct Game : menutest::MenuGame {
    pr::UiDraw draw;
    int width, height;

    Game(int w, int h) : width(w), height(h) {
        pr::uiScreenOf(rt).setSize(w, h);
        draw.setScreenSize(w, h);
        rt.loadSceneNow("Boot");
    }
    AdsController& ads() { return *AdsController::instance(rt); }
    void press(const char* name) {
        pr::GameObject* o = rt.find(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_NE(o->getComponent<pr::Button>(), nullptr) << name;
        o->getComponent<pr::Button>()->click();
        frames(3);
    }
    void closeAdverts() {
        for (int i = 0; i < 300 && ads().coversScreen(); ++i) {
            if (pr::GameObject* close = rt.find("Btn_CloseAd")) close->getComponent<pr::Button>()->click();
            frames(1);
        }
        ASSERT_FALSE(ads().coversScreen());
    }
    void toMenuPage(int n) {
        closeAdverts();
        pages()->GoToOtherPage(pages()->List_GroupCanvas.at(size_t(n)).get());  // with its advert step
        frames(3);
        closeAdverts();
    }
    void race(const char* mode, int players = 1) {
        content::RaceChoices c;
        c.mode = mode;
        c.players = players;
        content::storeRaceChoices(rt, c);
        rt.loadSceneNow(app::trackSceneNames().at(0));
        ASSERT_TRUE(until([&] {
            auto* line = rt.find("StartLine_lapCounter");
            return line && line->getComponent<LapCounter>()->startTimer;
        }, 60 * 8));
        frames(30);
    }

    /// The layout rules on what is shown now.
    void check(const std::string& what) {
        SCOPED_TRACE(what + " at " + std::to_string(width) + "x" + std::to_string(height));
        const nlohmann::json b = nlohmann::json::parse(app::uiBoxesJson(rt, draw));
        const float w = float(width), h = float(height);
        // A full-screen advert covers everything drawn on lower canvases.
        int lowest = -1 << 30;
        for (const auto& p : b.at("panels")) {
            const Box box = boxOf(p.at("box"));
            if (p.at("alpha").get<float>() >= 0.95f && box.w >= w - 1.0f && box.h >= h - 1.0f)
                lowest = std::max(lowest, p.at("order").get<int>());
        }
        std::vector<std::pair<std::string, Box>> texts;
        for (const auto& t : b.at("texts"))
            if (t.at("order").get<int>() >= lowest)
                texts.emplace_back(t.at("name").get<std::string>() + " \"" + t.at("text").get<std::string>() + "\"",
                                   boxOf(t.at("ink")));
        EXPECT_FALSE(texts.empty()) << "nothing to read";
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(texts[i].second.inside(w, h, 1.0f)) << texts[i].first << " leaves the window";
            for (size_t k = i + 1; k < texts.size(); ++k)
                EXPECT_FALSE(texts[i].second.overlaps(texts[k].second, 0.5f))
                    << texts[i].first << " overlaps " << texts[k].first;
        }
        for (const auto& p : b.at("panels")) {
            if (p.contains("control") && p.at("order").get<int>() >= lowest) {
                EXPECT_TRUE(boxOf(p.at("box")).inside(w, h, 1.0f)) << p.at("name").get<std::string>() << " leaves the window";
            }
        }
    }

    /// Where player `p`'s car shows on the screen through that player's camera (window pixels, top-left
    /// origin): the box round its drawn parts (the blob shadow left out).
    Box carOnScreen(int p) {
        Box none{};
        auto* gm = Game_Manager::instance(rt);
        pr::GameObject* camObject = rt.find(p == 1 ? "P1_Cam" : "P2_Cam");
        if (!gm || !camObject || size_t(p) > gm->list_Cars.size() || !gm->list_Cars[size_t(p - 1)]) return none;
        const pr::Camera& cam = *camObject->getComponent<pr::Camera>();
        pr::Vec2 lo(1e9f), hi(-1e9f);
        for (auto* r : gm->list_Cars[size_t(p - 1)]->gameObject().getComponentsInChildren<pr::MeshRenderer>()) {
            if (!r->mesh || (r->material && (r->material->shadowDecal || r->material->transparent))) continue;
            const pr::Mat4 m = r->gameObject().transform().localToWorldMatrix();
            for (const pr::Vec3& v : r->mesh->positions) {
                const pr::Vec3 at = cam.worldToScreenPoint(pr::Vec3(m * pr::Vec4(v, 1.0f)), width, height);
                if (at.z <= 0.0f) continue;
                lo = glm::min(lo, pr::Vec2(at.x, float(height) - at.y));
                hi = glm::max(hi, pr::Vec2(at.x, float(height) - at.y));
            }
        }
        if (lo.x > hi.x) return none;
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }

    /// Each player's track map (see-through) covers neither that player's car nor another panel of the
    /// race display.
    void checkMaps(const std::string& what, int players) {
        SCOPED_TRACE(what + " at " + std::to_string(width) + "x" + std::to_string(height));
        const nlohmann::json b = nlohmann::json::parse(app::uiBoxesJson(rt, draw));
        std::vector<std::pair<std::string, Box>> panels;
        for (const auto& p : b.at("panels")) {
            const std::string name = p.at("name").get<std::string>();
            if (name.rfind("HUD_", 0) == 0 || name == "Timer_Panel" || name == "btn_Pause")
                panels.emplace_back(name, boxOf(p.at("box")));
        }
        for (int p = 1; p <= players; ++p) {
            const std::string map = "HUD_Map_P" + std::to_string(p);
            const auto found = std::find_if(panels.begin(), panels.end(), [&](const auto& e) { return e.first == map; });
            ASSERT_NE(found, panels.end()) << map << " is shown";
            const Box mapBox = found->second;
            for (const auto& [name, box] : panels)
                if (name != map) EXPECT_FALSE(mapBox.overlaps(box, 0.5f)) << map << " covers " << name;
            const Box car = carOnScreen(p);
            ASSERT_GT(car.w, 0.0f) << "player " << p << "'s car is on the screen";
            EXPECT_FALSE(mapBox.overlaps(car, 0.0f)) << map << " covers the car at " << car.x << "," << car.y << " "
                                                     << car.w << "x" << car.h;
        }
    }
};

class LayoutCheck : public ::testing::TestWithParam<std::pair<int, int>> {};

}  // namespace

TEST_P(LayoutCheck, EveryPageAndAdvertKeepsItsTextsApartAndItsControlsInTheWindow) {
    const auto [w, h] = GetParam();
    Game g(w, h);
    if (g.draw.measureText("Race!", 24.0f).x <= 0.0f) GTEST_SKIP() << "no TrueType font installed";
    ASSERT_TRUE(g.until([&] { return g.rt.activeScene() && g.rt.activeScene()->name() == "Menu" && g.page() == 0; }, 400));
    g.frames(3);

    // The hub with the banner along the bottom, then an interstitial over it.
    g.closeAdverts();
    g.toMenuPage(1);
    g.toMenuPage(0);
    ASSERT_TRUE(g.until([&] { return g.rt.find("Ad_Banner") != nullptr; })) << "the banner shows";
    g.check("the hub and the banner");
    // A page switch shows an interstitial once one is ready.
    bool covered = false;
    for (int i = 0; i < 10 && !covered; ++i) {
        g.pages()->GoToOtherPage(g.pages()->List_GroupCanvas.at(size_t(i % 2 == 0 ? 1 : 0)).get());
        g.frames(20);  // its close control shows
        covered = g.ads().coversScreen();
    }
    ASSERT_TRUE(covered) << "an interstitial shows at a page switch";
    g.check("an interstitial");
    g.closeAdverts();

    // The menu pages, reached as a player reaches them.
    const struct {
        const char* what;
        std::vector<const char*> buttons;  // pressed in turn from the hub
        int page;
    } menuPages[] = {
        {"the controls page", {"btn_Controls"}, 4},
        {"the settings", {"btn_Settings"}, 5},
        {"the sound page", {"btn_Settings", "btn_Sound"}, 6},
        {"the graphics page", {"btn_Settings", "btn_Graphics"}, 7},
        {"the best times", {"btn_Leaderboards"}, 8},
        {"the modes", {"btn_OnePlayer", "btn_Arcade"}, 1},
        {"the championships", {"btn_OnePlayer", "btn_Championship", "btn_ValidateChampionship"}, 11},
        {"the cars", {"btn_OnePlayer", "btn_Arcade", "btn_ValidateArcadeTrial"}, 3},
        {"the tracks", {"btn_OnePlayer", "btn_Arcade", "btn_ValidateArcadeTrial", "btn_CarsContinue"}, 2},
        {"two players' cars", {"btn_TwoPlayers", "btn_Arcade", "btn_ValidateArcadeTrial"}, 3},
        {"the Time Trial tracks", {"btn_OnePlayer", "btn_TimeTrial", "btn_ValidateArcadeTrial", "btn_CarsContinue"}, 2},
    };
    for (const auto& p : menuPages) {
        g.toMenuPage(0);
        for (const char* b : p.buttons) {
            g.press(b);
            g.closeAdverts();
        }
        ASSERT_EQ(g.page(), p.page) << p.what;
        g.check(p.what);
    }
    // What a refusal adds: a locked championship chosen, a locked track's Race!, a car too dear.
    g.toMenuPage(0);
    for (const char* b : {"btn_OnePlayer", "btn_Championship", "btn_ValidateChampionship", "slot_02"}) {
        g.press(b);
        g.closeAdverts();
    }
    g.check("a locked championship refused");
    g.toMenuPage(0);
    for (const char* b : {"btn_OnePlayer", "btn_Arcade", "btn_ValidateArcadeTrial", "btn_CarsContinue", "btn_NextScene",
                          "btn_NextScene", "btn_Play"}) {
        g.press(b);
        g.closeAdverts();
    }
    g.check("a locked track refused");
    g.toMenuPage(0);
    for (const char* b : {"btn_OnePlayer", "btn_Arcade", "btn_ValidateArcadeTrial", "btn_NextCar_J1", "btn_BuyCar"}) {
        g.press(b);
        g.closeAdverts();
    }
    g.check("a car too dear");
    g.toMenuPage(9);
    g.check("the page before a championship");
    g.toMenuPage(10);
    g.check("the loading page");

    // The races: the display, the pause page, the finish and each mode's results.
    g.race("TimeTrial");
    g.check("the Time Trial display");
    g.finishRace();
    ASSERT_TRUE(g.until([&] { return g.page() == 9; }, 60 * 10));
    g.frames(40);
    g.check("the name entry");

    g.race("Arcade", 2);
    g.check("the two-player race display");
    g.checkMaps("the two-player race display", 2);

    g.race("Arcade");
    g.check("the race display");
    g.checkMaps("the race display", 1);
    g.in.press(pr::KeyCode::P);
    g.frames(1);
    g.in.release(pr::KeyCode::P);
    g.frames(2);
    ASSERT_EQ(g.page(), 0);
    g.check("the pause page");
    g.press("btn_Resume");
    g.finishRace();
    ASSERT_TRUE(g.until([&] { return g.page() == 10; }));
    g.check("the finish");
    ASSERT_TRUE(g.until([&] { return g.page() == 6; }, 60 * 10));
    g.frames(40);
    if (g.ads().coversScreen()) g.check("an interstitial over the results");
    g.closeAdverts();  // the board's interstitial
    g.check("the Arcade results");
    g.press("doubleBtn");
    ASSERT_TRUE(g.ads().coversScreen()) << "the rewarded video plays";
    g.frames(10);
    g.check("the rewarded video");
    g.closeAdverts();
    g.frames(3);
    g.check("the Arcade results after the video");

    g.race("Championship");
    g.finishRace();
    ASSERT_TRUE(g.until([&] { return g.page() == 12; }, 60 * 10));
    g.frames(60);
    g.check("the championship results");
    g.press("btn_NextPage");
    g.frames(60);
    g.check("the championship standings");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutCheck,
                         ::testing::Values(std::pair<int, int>{1280, 720}, std::pair<int, int>{800, 480},
                                           std::pair<int, int>{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });
