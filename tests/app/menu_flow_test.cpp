// A player from the boot screen to a race through the real main menu, in a headless runtime with the
// game's scene list: with the keyboard only, with gamepad 1 only, and with the mouse. Each picks Arcade,
// the second track and a difficulty, and the race must start on that track with that difficulty; the
// mouse player then goes back to the menu from the race and lands on the track page.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/scenes.h"
#include "frontend/menu_manager.h"
#include "persistence/justasec.h"
#include "persistence/keys.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"
#include "race/game_manager.h"
#include "vehicle/car_controller.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Game {
    pr::Runtime rt{app::makeSceneList()};
    pr::ScriptedInput in{rt};
    std::shared_ptr<pr::MemoryPrefs> prefs = std::make_shared<pr::MemoryPrefs>();

    Game() {
        rt.setService<pr::Prefs>(prefs);
        pr::installPhysics(rt);
        pr::inputOf(rt);
        rt.loadSceneNow("Boot");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(kFrame);
    }
    std::string scene() const { return rt.activeScene() ? rt.activeScene()->name() : ""; }
    /// Runs frames until `done` holds (at most `limit`); false when it never did.
    bool until(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            rt.frame(kFrame);
        }
        return done();
    }
    std::string selected() {
        pr::EventSystem* es = pr::eventSystemOf(rt);
        pr::GameObject* o = es ? es->currentSelectedGameObject() : nullptr;
        return o ? o->name() : "";
    }
    int page() {
        pr::GameObject* c = rt.find("Canvas_MainMenu");
        return c && c->getComponent<Menu_Manager>() ? c->getComponent<Menu_Manager>()->CurrentPage : -1;
    }
    /// A key held for a few frames, then let go (navigation reads held directions).
    void key(pr::KeyCode k) {
        in.press(k);
        frames(2);
        in.release(k);
        frames(2);
    }
    /// Moves the mouse onto an object's rectangle and clicks it.
    void clickAt(const std::string& name) {
        pr::GameObject* o = rt.activeScene()->findAnyObject(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->activeInHierarchy()) << name;
        const pr::Rect r = o->getComponent<pr::RectTransform>()->screenRect();
        const pr::Vec2 p(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        in.pointerMove(pr::kMousePointer, p);
        frames(1);
        in.pointerDown(pr::kMousePointer, p);
        frames(1);
        in.pointerUp(pr::kMousePointer, p);
        frames(2);
    }
    /// Reaches the menu from the boot screen.
    void bootToMenu() {
        ASSERT_TRUE(until([&] { return scene() == "Menu" && page() == 0 && !selected().empty(); }, 400));
        frames(2);  // the menu's entry sequence runs at the end of its first frame
    }
    /// The race has started: the track scene is live and the countdown has released every car.
    void expectRaceStarted(const std::string& track, int difficulty) {
        ASSERT_TRUE(until([&] { return scene() == track; }, 60)) << scene();
        EXPECT_EQ(prefs->getInt(keys::DifficultyChoise), difficulty);
        EXPECT_EQ(prefs->getString(keys::Which_GameMode), "Arcade");
        EXPECT_EQ(prefs->getInt(keys::HowManyPlayers), 1);
        auto held = [&] {
            int n = 0;
            for (CarController* c : rt.findComponents<CarController>()) n += c->b_CountdownActivate ? 1 : 0;
            return n;
        };
        ASSERT_TRUE(until([&] { return held() > 0; }, 10));  // the countdown holds the grid
        const auto cars = rt.findComponents<CarController>().size();
        EXPECT_GE(cars, 2u);
        ASSERT_TRUE(until([&] { return held() == 0; }, 60 * 6));  // and lets it go
        EXPECT_EQ(rt.findComponents<CarController>().size(), cars);
    }
};

/// The track page's difficulty button text.
std::string difficultyText(Game& g) {
    pr::GameObject* o = g.rt.activeScene()->findAnyObject("btn_Difficulty");
    return o ? o->getComponentInChildren<pr::Text>(true)->text : "";
}

}  // namespace

TEST(MenuFlow, AKeyboardPlayerPicksArcadeATrackAndADifficulty) {
    Game g;
    g.bootToMenu();
    EXPECT_EQ(g.selected(), "btn_OnePlayer");
    g.key(pr::KeyCode::Return);
    EXPECT_EQ(g.selected(), "btn_Arcade");
    g.key(pr::KeyCode::Return);
    EXPECT_EQ(g.selected(), "btn_ValidateArcadeTrial");
    g.key(pr::KeyCode::Return);
    EXPECT_EQ(g.selected(), "btn_CarsContinue");
    g.key(pr::KeyCode::Return);
    ASSERT_EQ(g.page(), 2);
    EXPECT_EQ(g.selected(), "btn_Play");
    g.key(pr::KeyCode::RightArrow);  // the second track, directly
    EXPECT_EQ(g.selected(), "btn_Play");
    g.key(pr::KeyCode::UpArrow);
    EXPECT_EQ(g.selected(), "btn_Difficulty");
    g.key(pr::KeyCode::Return);  // Easy
    g.key(pr::KeyCode::Return);  // Medium
    EXPECT_EQ(difficultyText(g), "Medium");
    g.key(pr::KeyCode::DownArrow);
    EXPECT_EQ(g.selected(), "btn_Play");
    g.key(pr::KeyCode::Return);
    g.expectRaceStarted(app::trackSceneNames().at(1), 1);
}

TEST(MenuFlow, AGamepadPlayerPicksArcadeATrackAndADifficulty) {
    Game g;
    ASSERT_EQ(g.in.connectPad("Test pad"), 1);
    g.bootToMenu();
    const pr::KeyCode south = pr::joystickButton(1, 16), up = pr::joystickButton(1, 4),
                      down = pr::joystickButton(1, 5), left = pr::joystickButton(1, 6),
                      right = pr::joystickButton(1, 7), east = pr::joystickButton(1, 17);
    g.key(south);
    EXPECT_EQ(g.page(), 1);
    g.key(east);  // back to the hub, and in again
    EXPECT_EQ(g.page(), 0);
    g.key(south);
    g.key(south);
    g.key(south);
    g.key(south);
    ASSERT_EQ(g.page(), 2);
    g.key(right);  // the second track, directly
    g.key(up);
    EXPECT_EQ(g.selected(), "btn_Difficulty");
    g.key(south);
    g.key(south);
    g.key(south);  // Expert
    EXPECT_EQ(difficultyText(g), "Expert");
    g.key(down);
    g.key(south);
    g.expectRaceStarted(app::trackSceneNames().at(1), 2);
}

TEST(MenuFlow, AMousePlayerPicksArcadeATrackAndADifficulty) {
    Game g;
    g.bootToMenu();
    g.clickAt("btn_OnePlayer");
    g.clickAt("btn_Arcade");
    g.clickAt("btn_ValidateArcadeTrial");
    g.clickAt("btn_CarsContinue");
    ASSERT_EQ(g.page(), 2);
    g.clickAt("btn_NextScene");
    g.clickAt("btn_Difficulty");  // Easy
    EXPECT_EQ(difficultyText(g), "Easy");
    g.clickAt("btn_Play");
    g.expectRaceStarted(app::trackSceneNames().at(1), 0);
    // The pause page's way back returns to the track page, where the Arcade player left off.
    pr::GameObject* back = g.rt.activeScene()->findAnyObject("btn_BackToMenu");
    ASSERT_NE(back, nullptr);
    back->getComponent<pr::Button>()->invokeOnClick();
    ASSERT_TRUE(g.until([&] { return g.scene() == "Menu"; }, 60));
    g.frames(3);
    EXPECT_EQ(g.page(), 2);
    EXPECT_EQ(g.selected(), "btn_Play");
    EXPECT_EQ(g.prefs->getInt(keys::LastTableLoaded), 1);
}

TEST(MenuFlow, AKeyboardPlayerBuysACarWithTheirCoinsAndRacesIt) {
    Game g;
    g.bootToMenu();
    ASSERT_NE(Justasec::Instance(g.rt), nullptr);
    Justasec::Instance(g.rt)->Setj(300.0f);  // coins from earlier races
    g.key(pr::KeyCode::Return);              // one player
    g.key(pr::KeyCode::Return);              // Arcade
    g.key(pr::KeyCode::Return);              // on to the cars
    ASSERT_EQ(g.page(), 3);
    EXPECT_EQ(g.selected(), "btn_CarsContinue");
    g.key(pr::KeyCode::RightArrow);  // the second car: locked, 250 coins
    EXPECT_EQ(g.selected(), "btn_BuyCar");
    g.key(pr::KeyCode::Return);
    EXPECT_EQ(Justasec::Instance(g.rt)->getd(), 50.0f);
    EXPECT_EQ(g.prefs->getInt(keys::Player_CarLastSelection(0)), 1);
    EXPECT_EQ(g.selected(), "btn_CarsContinue");
    g.key(pr::KeyCode::Return);
    ASSERT_EQ(g.page(), 2);
    EXPECT_EQ(g.selected(), "btn_Play");
    g.key(pr::KeyCode::Return);
    const std::string track = app::trackSceneNames().at(0);
    ASSERT_TRUE(g.until([&] { return g.scene() == track; }, 600)) << g.scene();
    CarController* mine = nullptr;
    ASSERT_TRUE(g.until([&] {
        for (CarController* c : g.rt.findComponents<CarController>())
            if (c->playerNumber == 1) mine = c;
        return mine != nullptr;
    }, 120));
    EXPECT_EQ(mine->gameObject().name().rfind("Car_02", 0), 0u) << mine->gameObject().name();
}
