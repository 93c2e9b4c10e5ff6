// End to end: a player opens the controls page of the real main menu with the keyboard, gives player 1's
// accelerate to another key, goes back, and a headless race whose test driver presses the stored keys
// finishes, with the old key no longer driving the car.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/headless_race.h"
#include "app/scenes.h"
#include "frontend/menu_manager.h"
#include "input/input_bindings.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"
#include "race/game_manager.h"
#include "vehicle/car_controller.h"

namespace {

struct Game {
    pr::Runtime rt{app::makeSceneList()};
    pr::ScriptedInput in{rt};
    std::shared_ptr<pr::MemoryPrefs> prefs = std::make_shared<pr::MemoryPrefs>();

    Game() {
        rt.setService<pr::Prefs>(prefs);
        pr::installPhysics(rt);
        pr::inputOf(rt);
        rt.log().setEnabled(false);
        rt.loadSceneNow("Boot");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.frame(1.0 / 60.0);
    }
    std::string selected() {
        pr::EventSystem* es = pr::eventSystemOf(rt);
        pr::GameObject* o = es ? es->currentSelectedGameObject() : nullptr;
        return o ? o->name() : "";
    }
    int page() {
        pr::GameObject* c = rt.find("Canvas_MainMenu");
        return c ? c->getComponent<Menu_Manager>()->CurrentPage : -1;
    }
    void key(pr::KeyCode k) {
        in.press(k);
        frames(2);
        in.release(k);
        frames(2);
    }
};

}  // namespace

TEST(ControlsFlow, PlayerOnesNewAccelerateKeyDrivesAWholeRace) {
    Game g;
    for (int i = 0; i < 400 && !(g.rt.activeScene()->name() == "Menu" && !g.selected().empty()); ++i)
        g.frames(1);
    g.frames(2);
    ASSERT_EQ(g.selected(), "btn_OnePlayer");
    g.key(pr::KeyCode::RightArrow);
    g.key(pr::KeyCode::RightArrow);
    ASSERT_EQ(g.selected(), "btn_Controls");
    g.key(pr::KeyCode::Return);
    ASSERT_EQ(g.page(), 4);
    EXPECT_EQ(g.selected(), "Btn_Left_J1");
    g.key(pr::KeyCode::DownArrow);
    g.key(pr::KeyCode::DownArrow);
    ASSERT_EQ(g.selected(), "Btn_Acceleration_J1");
    g.key(pr::KeyCode::Return);
    g.key(pr::KeyCode::W);
    EXPECT_EQ(g.prefs->getString(bindingKey(1, BindingDevice::Desktop, BindingAction::Acceleration)), "W");
    g.key(pr::KeyCode::Escape);  // back to the hub
    EXPECT_EQ(g.page(), 0);

    app::Options o;
    o.race = true;
    o.track = app::trackSceneNames().at(0);
    o.laps = 1;
    o.timeout = 240.0;
    const app::RaceResult r = app::runRace(g.rt, o);
    ASSERT_TRUE(r.finished) << r.reason;
    ASSERT_FALSE(r.slots.empty());
    EXPECT_TRUE(r.slots[0].finished);
    EXPECT_EQ(r.slots[0].driver, "player");
    CarController* car = Game_Manager::instance(g.rt)->list_Cars.at(0).get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->key_Up, pr::KeyCode::W);
}
