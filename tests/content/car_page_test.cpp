// The car page in the real menu: stepping through the cars with the arrows, keys and a pad stick, the
// lock and the price, buying with the wallet's coins, what is stored for each grid slot, the computer
// slots' random cars, and the inert cars on their displays.
#include <gtest/gtest.h>

#include <set>

#include "content/car_handling.h"
#include "frontend/car_selection.h"
#include "input/input_bindings.h"
#include "menu_test_world.h"
#include "persistence/justasec.h"
#include "persistence/player_prefs_x.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_model_parts.h"
#include "ai/car_ai.h"

using namespace content::menu;
using menutest::World;

namespace {

// Plays the car page of the real menu with clicks, keys and a pad, then checks the page, the
// displayed cars and the stored preferences against each other. openCars stores the number of
// players and walks from the mode page to the car page; anything a test wants the page to find,
// such as owned cars or earlier choices, is mostly written before that call. Slots count from 0,
// so slot 0 is player 1, and slot 1 is player 2 or a computer car depending on the number of
// players. The final test leaves the page aside and compares the handling bars worked out from the
// car definitions.
constexpr int kCars = 8;  // data/cars.json and data/inventory_car.json

CarSelection& selection(World& w) { return w.get<CarSelection>("CarSelection"); }
int stored(World& w, int slot) { return w.prefs().getInt(keys::Player_CarLastSelection(slot)); }
bool interactable(World& w, const std::string& name) { return w.get<pr::Button>(name).interactable; }
/// Back, as a player goes back (every page has a back button of the same name).
void back(World& w) {
    pr::ScriptedInput(w.rt).tap(pr::KeyCode::Escape);
    w.frame();
}

/// Opens the car page the way a player does: the mode page's Arcade, then its continue button.
void openCars(World& w, int players = 1) {
    // Stored before the page opens, because the number of players decides whether slot 1 belongs
    // to a player or to the computer.
    w.prefs().setInt(keys::HowManyPlayers, players);
    w.showPage(kModePage);
    w.click("btn_Arcade");
    w.click("btn_ValidateArcadeTrial");
    // A failed ASSERT here returns from this helper only; the calling test still goes on.
    ASSERT_EQ(w.page(), kCarPage);
}

Justasec& wallet(World& w) { return *Justasec::Instance(w.rt); }

}  // namespace

TEST(CarPage, SteppingBackFromTheFirstCarShowsTheLastCarWithItsLockAndPrice) {
    World w;
    openCars(w);
    CarSelection& c = selection(w);
    ASSERT_EQ(c.ListOfCars.size(), 8u);
    EXPECT_EQ(c.ListOfCars[0].currentCarSelection, 0);
    EXPECT_FALSE(w.on("LockImg"));
    EXPECT_FALSE(w.on("btn_BuyCar"));
    EXPECT_FALSE(w.on("txt_NotEnoughCoins"));
    EXPECT_TRUE(interactable(w, "btn_CarsContinue"));

    w.click("btn_LastCar_J1");
    EXPECT_EQ(c.ListOfCars[0].currentCarSelection, kCars - 1);
    ASSERT_NE(c.carOnDisplay(0), nullptr);
    EXPECT_EQ(c.carOnDisplay(0)->name(), "Car_08");
    EXPECT_EQ(w.text("txt_CarName_J1"), "Vortex");
    EXPECT_TRUE(w.shown("LockImg"));
    EXPECT_EQ(w.text("txt_Price"), "2500");
    EXPECT_TRUE(w.shown("btn_BuyCar"));
    EXPECT_FALSE(interactable(w, "btn_CarsContinue"));
    EXPECT_FALSE(interactable(w, "btn_Play"));  // the track page's start control
    EXPECT_EQ(stored(w, 0), 0) << "a locked car is shown, never stored";

    w.click("btn_NextCar_J1");  // wraps to car 0, owned again
    EXPECT_EQ(c.ListOfCars[0].currentCarSelection, 0);
    EXPECT_FALSE(w.on("LockImg"));
    EXPECT_FALSE(w.on("btn_BuyCar"));
    EXPECT_FALSE(w.on("txt_NotEnoughCoins"));
    EXPECT_TRUE(interactable(w, "btn_CarsContinue"));
    EXPECT_TRUE(interactable(w, "btn_Play"));
}

TEST(CarPage, LeavingOnALockedCarKeepsTheLastOwnedCarAndComingBackShowsItUnlocked) {
    World w;
    // Car 2 owned besides car 0.
    std::vector<pr::Vec3> cords = PlayerPrefsX::GetVector3Array(w.prefs(), w.rt.log(), keys::cords);
    // One vector per car; the size is checked first because the next line indexes into the list.
    ASSERT_EQ(cords.size(), size_t(kCars));
    // Bought gives back the vector marked as owned, so the changed list has to be stored again
    // before the page opens.
    cords[2] = Justasec::Bought(cords[2]);
    PlayerPrefsX::SetVector3Array(w.prefs(), keys::cords, cords);
    openCars(w);
    w.click("btn_NextCar_J1");  // 1: locked
    w.click("btn_NextCar_J1");  // 2: owned, stored
    EXPECT_EQ(stored(w, 0), 2);
    w.click("btn_NextCar_J1");  // 3: locked
    EXPECT_TRUE(w.shown("LockImg"));
    EXPECT_EQ(stored(w, 0), 2);
    back(w);
    ASSERT_EQ(w.page(), kModePage);
    EXPECT_EQ(stored(w, 0), 2);
    w.click("btn_Arcade");
    w.click("btn_ValidateArcadeTrial");
    // The page reopens on the stored car 2, not on car 3, which was on display when the player
    // left.
    EXPECT_EQ(selection(w).ListOfCars[0].currentCarSelection, 2);
    EXPECT_FALSE(w.on("LockImg"));
    EXPECT_TRUE(interactable(w, "btn_CarsContinue"));
}

TEST(CarPage, BuyingWithExactlyThePriceLeavesNoCoinsUnlocksTheCarAndStoresIt) {
    World w;
    openCars(w);
    wallet(w).Setj(249.0f);
    w.click("btn_NextCar_J1");  // car 1, 250 coins
    ASSERT_EQ(w.text("txt_Price"), "250");
    w.click("btn_BuyCar");
    EXPECT_TRUE(w.logged("Not enough price"));
    EXPECT_EQ(wallet(w).getd(), 249.0f);
    EXPECT_TRUE(w.shown("LockImg"));
    EXPECT_FALSE(selection(w).isOwned(1));
    // The refusal says why beside the button, with what is missing.
    EXPECT_TRUE(w.shown("txt_NotEnoughCoins"));
    EXPECT_EQ(w.text("txt_NotEnoughCoins"), "Not enough coins\n1 more needed");
    // The lock's texts lie below the car: none of them reaches the middle of the display.
    const pr::Rect display = w.get<pr::RectTransform>("View_J1").screenRect();
    for (const char* name : {"CoinIcon", "txt_Price"}) {
        const pr::Rect r = w.get<pr::RectTransform>(name).screenRect();
        EXPECT_LT(r.y + r.height, display.y + display.height * 0.3f) << name;  // y up from the bottom
    }
    w.click("btn_NextCar_J1");
    EXPECT_FALSE(w.shown("txt_NotEnoughCoins")) << "another car: the message goes";
    w.click("btn_LastCar_J1");

    wallet(w).Setj(250.0f);
    w.click("btn_BuyCar");
    EXPECT_EQ(wallet(w).getd(), 0.0f);
    EXPECT_EQ(w.text("txt_Coins"), "0");
    EXPECT_TRUE(selection(w).isOwned(1));
    EXPECT_FALSE(selection(w).isOwned(2));
    EXPECT_FALSE(w.on("LockImg"));
    EXPECT_FALSE(w.on("btn_BuyCar"));
    EXPECT_FALSE(w.on("txt_NotEnoughCoins"));
    EXPECT_TRUE(interactable(w, "btn_CarsContinue"));
    EXPECT_TRUE(interactable(w, "btn_Play"));
    EXPECT_EQ(stored(w, 0), 1);
    // Bought for good: the next visit shows it unlocked.
    w.click("btn_NextCar_J1");
    w.click("btn_LastCar_J1");
    EXPECT_FALSE(w.on("LockImg"));
}

TEST(CarPage, KeysStepThePlayersAndAHeldStickMovesOneCarPerPush) {
    World w;
    InputsNoData(w.prefs(), w.rt.log());  // the built-in bindings: player 2 on S / F, pads on axis 1
    pr::ScriptedInput in(w.rt);
    ASSERT_EQ(in.connectPad("Pad 1"), 1);
    ASSERT_EQ(in.connectPad("Pad 2"), 2);
    openCars(w, 2);
    w.frame();
    CarSelection& c = selection(w);
    auto at = [&](int slot) { return c.ListOfCars[size_t(slot)].currentCarSelection; };

    in.setAxis(1, 1, 0.9f);
    w.frame(10);
    EXPECT_EQ(at(0), 1) << "a held stick moves one car";
    in.setAxis(1, 1, 0.2f);
    w.frame();
    in.setAxis(1, 1, 0.9f);
    w.frame(3);
    EXPECT_EQ(at(0), 2) << "back near the centre and pushed again: one more";
    in.setAxis(1, 1, 0.0f);
    w.frame();
    in.setAxis(1, 1, -0.8f);
    w.frame(5);
    EXPECT_EQ(at(0), 1);
    in.setAxis(1, 1, 0.0f);
    w.frame();
    pr::eventSystemOf(w.rt)->setSelectedGameObject(w.object("btn_CarsContinue"));

    // Keys: the arrows for player 1, player 2's own Left and Right, each pad's d-pad for its player.
    const std::pair<pr::KeyCode, std::pair<int, int>> keysAndSteps[] = {
        {pr::KeyCode::RightArrow, {2, 0}}, {pr::KeyCode::LeftArrow, {1, 0}},
        {pr::KeyCode::F, {1, 1}},          {pr::KeyCode::S, {1, 0}},
        {pr::KeyCode::S, {1, kCars - 1}},  {pr::KeyCode::Q, {1, kCars - 1}},
        {pr::joystickButton(1, 7), {2, kCars - 1}}, {pr::joystickButton(1, 6), {1, kCars - 1}},
        {pr::joystickButton(2, 7), {1, 0}}};
    for (const auto& [key, expected] : keysAndSteps) {
        in.tap(key);
        w.frame();
        EXPECT_EQ(at(0), expected.first) << pr::keyCodeName(key);
        EXPECT_EQ(at(1), expected.second) << pr::keyCodeName(key);
        // On a locked car the selection is on a locked player's buy control: buying is the next thing to do.
        const std::string sel = w.selected();
        if (!c.lockedOnDisplay(0) && !c.lockedOnDisplay(1))
            EXPECT_EQ(sel, "btn_CarsContinue") << pr::keyCodeName(key);
        else
            EXPECT_TRUE((sel == "btn_BuyCar" && c.lockedOnDisplay(0)) || (sel == "btn_BuyCar_P2" && c.lockedOnDisplay(1)))
                << pr::keyCodeName(key) << " " << sel;
    }
    EXPECT_EQ(c.PlayerNo, 1);

    // Off the page the keys do nothing.
    back(w);
    in.tap(pr::KeyCode::RightArrow);
    w.frame();
    EXPECT_EQ(at(0), 1);
}

TEST(CarPage, TwoPlayersHaveTheirOwnLockAndTheStartWaitsForBothToShowOwnedCars) {
    World w;
    openCars(w, 2);
    CarSelection& c = selection(w);
    w.click("btn_NextCar_J2");  // player 2 on car 1: locked, 250 coins
    EXPECT_TRUE(w.shown("LockImg_P2"));
    EXPECT_EQ(w.text("txt_Price_P2"), "250");
    EXPECT_TRUE(w.shown("btn_BuyCar_P2"));
    EXPECT_FALSE(w.on("LockImg"));
    EXPECT_FALSE(w.on("btn_BuyCar"));
    EXPECT_FALSE(interactable(w, "btn_CarsContinue"));

    // Player 1 moving onto an owned car does not open the way for player 2's locked one.
    w.click("btn_NextCar_J1");  // car 1: locked for player 1 too
    w.click("btn_LastCar_J1");  // car 0: owned
    EXPECT_FALSE(w.on("LockImg"));
    EXPECT_TRUE(w.shown("LockImg_P2"));
    EXPECT_FALSE(interactable(w, "btn_CarsContinue"));
    EXPECT_FALSE(interactable(w, "btn_Play"));
    EXPECT_EQ(stored(w, 1), 0);

    // Player 2 buys through their own control, whoever stepped last.
    wallet(w).Setj(300.0f);
    w.click("btn_NextCar_J1");  // player 1 on car 1 (250) as well
    EXPECT_EQ(c.PlayerNo, 0);
    w.click("btn_BuyCar_P2");
    EXPECT_EQ(wallet(w).getd(), 50.0f);
    EXPECT_TRUE(c.isOwned(1));
    EXPECT_EQ(stored(w, 1), 1);
    EXPECT_EQ(stored(w, 0), 1) << "player 1 showed the same car: it is theirs now too";
    EXPECT_FALSE(w.on("LockImg_P2"));
    EXPECT_FALSE(w.on("LockImg"));
    EXPECT_TRUE(interactable(w, "btn_CarsContinue"));
    EXPECT_TRUE(interactable(w, "btn_Play"));

    // With one player, player 2's display and lock play no part in the start.
    World solo;
    openCars(solo, 1);
    EXPECT_TRUE(interactable(solo, "btn_CarsContinue"));
    EXPECT_FALSE(solo.on("LockImg_P2"));
}

TEST(CarPage, WithOnePlayerEveryComputerSlotGetsARandomCarAndPlayerOneKeepsTheStoredChoice) {
    World w;
    std::vector<pr::Vec3> cords = PlayerPrefsX::GetVector3Array(w.prefs(), w.rt.log(), keys::cords);
    cords[3] = Justasec::Bought(cords[3]);
    PlayerPrefsX::SetVector3Array(w.prefs(), keys::cords, cords);
    w.prefs().setInt(keys::Player_CarLastSelection(0), 3);
    std::set<int> seen;
    for (int visit = 0; visit < 6; ++visit) {
        // Each visit goes through the mode page again, which gives the computer slots new draws
        // while slot 0 must stay on car 3.
        openCars(w);
        CarSelection& c = selection(w);
        EXPECT_EQ(c.ListOfCars[0].currentCarSelection, 3);
        EXPECT_EQ(stored(w, 0), 3);
        for (int slot = 1; slot < 8; ++slot) {
            const int car = c.ListOfCars[size_t(slot)].currentCarSelection;
            ASSERT_GE(car, 0);
            ASSERT_LT(car, kCars);
            EXPECT_EQ(stored(w, slot), car) << "the race builds what the page shows";
            ASSERT_NE(c.carOnDisplay(slot), nullptr);
            EXPECT_EQ(c.carOnDisplay(slot)->name(), c.carName(slot, car));
            seen.insert(car);
        }
        back(w);
    }
    // Six visits with seven computer slots make the 42 draws. Asking for only 4 different cars
    // keeps chance from failing the test: with even draws, seeing 3 or fewer is practically
    // impossible.
    EXPECT_GE(seen.size(), 4u) << "42 draws from 8 cars";
    EXPECT_TRUE(w.on("J4Plus_J2_Camera3D")) << "slot 1 is a computer car in the grid";
    EXPECT_FALSE(w.on("J2"));
}

TEST(CarPage, AnInvalidStoredChoiceBecomesZeroForBothPlayers) {
    // Just below the range, just past its end (8, when the last car is 7), and far outside it.
    for (int bad : {-1, kCars, 1000}) {
        SCOPED_TRACE(bad);
        World w;
        w.prefs().setInt(keys::Player_CarLastSelection(0), bad);
        w.prefs().setInt(keys::Player_CarLastSelection(1), bad);
        openCars(w, 2);
        EXPECT_EQ(selection(w).ListOfCars[0].currentCarSelection, 0);
        EXPECT_EQ(selection(w).ListOfCars[1].currentCarSelection, 0);
        // The stored value is corrected as well as the one on the page, so a later reader does not
        // meet the bad number again.
        EXPECT_EQ(stored(w, 0), 0);
        EXPECT_EQ(stored(w, 1), 0);
        EXPECT_TRUE(w.shown("J2"));
        EXPECT_FALSE(w.on("J4Plus_J2_Camera3D"));
        EXPECT_EQ(w.text("TextPlayer2"), "P2");
    }
}

TEST(CarPage, DisplayedCarsAreInertHangOnTheirPivotAndNameThemselves) {
    World w;
    openCars(w);
    CarSelection& c = selection(w);
    pr::GameObject* body = c.carOnDisplay(3);
    ASSERT_NE(body, nullptr);
    // The car does not hang on the pivot directly: its parent is a hook, and the hook's parent is
    // the slot's pivot.
    pr::Transform* hook = body->transform().parent();
    ASSERT_NE(hook, nullptr);
    EXPECT_NE(hook->gameObject().getComponent<pivotCarSelection>(), nullptr) << "hung by its hook";
    EXPECT_EQ(hook->parent(), &c.ListOfCars[3].pivotToSpawnCar->transform());
    auto* controller = body->getComponent<CarController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(body->name(), c.carName(3, c.ListOfCars[3].currentCarSelection));
    // A displayed car is a whole race car, so its driving, its computer driver, its physics, its
    // sounds and its effects each have to be switched off.
    EXPECT_FALSE(controller->enabled());
    EXPECT_FALSE(body->getComponent<CarAI>()->enabled());
    EXPECT_TRUE(body->getComponent<pr::RigidBody>()->isKinematic());
    for (pr::AudioSource* s : {controller->audio_.get(), controller->objSkid_Sound.get(),
                               controller->obj_CarImpact_Sound.get()})
        EXPECT_TRUE(s->mute);
    EXPECT_NE(body->getComponent<ChangeModels>(), nullptr);
    const auto effects = body->getComponentsInChildren<pr::ParticleEffect>(true);
    EXPECT_FALSE(effects.empty());
    for (pr::ParticleEffect* e : effects) EXPECT_FALSE(e->enabled()) << e->gameObject().name();
    const pr::Vec3 pivot = c.ListOfCars[3].pivotToSpawnCar->transform().position();
    // The hook is what sits on the pivot; the body itself is higher, so its own position would not
    // match.
    EXPECT_LT(glm::length(hook->position() - pivot), 1e-4f);
    const float y = body->transform().position().y;
    EXPECT_GT(y, pivot.y) << "the car stands on the pivot";
    // Long enough for a body still under gravity to have visibly dropped.
    w.frame(60);
    EXPECT_NEAR(body->transform().position().y, y, 1e-4f) << "nothing moves it but the turntable";
    // The grid names each computer car, the large display names player 1's.
    const CarDef* def = content::raceDataOf(w.rt).templates->def(c.carName(3, c.ListOfCars[3].currentCarSelection));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(w.text("txt_CarName_J4"), def->displayName);
    EXPECT_EQ(w.text("txt_CarName_J1"), "Pebble");
    // Stepping replaces the car at once: one car per pivot.
    w.click("btn_NextCar_J1");
    // The old car must have left the pivot by now; a count of 2 would mean two cars standing in
    // each other.
    EXPECT_EQ(c.ListOfCars[0].pivotToSpawnCar->transform().childCount(), 1);
    EXPECT_EQ(c.carOnDisplay(0)->name(), "Car_02");
}

TEST(CarPage, AMissingTemplateLogsTheAuthoringMessageAndLeavesThePivotEmpty) {
    World w;
    openCars(w);
    CarSelection& c = selection(w);
    // Replaces the page's template lookup with one that finds nothing, so the next load has to
    // take its failure path.
    c.findCarTemplate = [](const std::string&) -> const pr::ObjectTemplate* { return nullptr; };
    c.ListOfCars[2].currentCarSelection = 5;
    // Called directly with the choice set by hand, so slot 2 fails on car 5 whatever was drawn for
    // it.
    c.LoadNewCar(2);
    EXPECT_EQ(c.carOnDisplay(2), nullptr);
    bool found = false;
    // Searching with rfind from position 0 tests the start of the line only. The message gives the
    // car as its index, 5, but the player counted from 1, so slot 2 appears as player 3.
    for (const std::string& l : w.logLines)
        found = found || l.rfind("ZNK Creator : You need to add a car on slot 5 for player 3", 0) == 0;
    EXPECT_TRUE(found);
}

TEST(CarPage, ComingBackFromTheTrackPageRefillsOnlyEmptyDisplaysFromTheStoredChoices) {
    World w;
    openCars(w);
    CarSelection& c = selection(w);
    // Kept as a pointer: finding the same object later shows that this car was left alone, where
    // an equal name could also come from a rebuilt one.
    pr::GameObject* kept = c.carOnDisplay(4);
    c.ListOfCars[5].pivotToSpawnCar->transform().child(0)->setParent(nullptr, false);  // an empty pivot
    // Written while the pivot is empty, so the refill has to take car 6 from the store and not the
    // choice the page still remembers.
    w.prefs().setInt(keys::Player_CarLastSelection(5), 6);
    w.click("btn_CarsContinue");
    ASSERT_EQ(w.page(), kTrackPage);
    pr::ScriptedInput in(w.rt);
    in.tap(pr::KeyCode::Escape);
    w.frame();
    ASSERT_EQ(w.page(), kCarPage);
    EXPECT_EQ(c.carOnDisplay(4), kept);
    EXPECT_EQ(c.ListOfCars[5].currentCarSelection, 6);
    ASSERT_NE(c.carOnDisplay(5), nullptr);
}

TEST(CarHandling, BarsFollowEachCarsOwnTuning) {
    World w;
    const std::vector<CarDef>& defs = content::raceDataOf(w.rt).templates->defs();
    ASSERT_GE(defs.size(), size_t(kCars));
    std::set<int> prices;
    for (const CarDef& d : defs) {
        const CarHandling h = carHandling(d);
        // The bars are fractions of a full length. Staying strictly between 0.05 and 1 means that
        // no car shows an almost empty bar or one cut off at the end.
        for (float bar : {h.topSpeedBar, h.accelerationBar, h.gripBar}) {
            EXPECT_GT(bar, 0.05f) << d.name;
            EXPECT_LT(bar, 1.0f) << d.name;
        }
        prices.insert(d.price);
    }
    // A set drops repeats, so equal sizes mean that no two cars share a price.
    EXPECT_EQ(prices.size(), defs.size());
    // More top speed, a longer bar; more grip in the tuning, a longer grip bar.
    CarDef slow = defs[0], fast = defs[0];
    // The cars compared here are copies of the first definition with one value changed, so a
    // difference in a bar can come only from that value.
    fast.floats["MaxSpeed"] = slow.floats["MaxSpeed"] + 0.5f;
    EXPECT_GT(carHandling(fast).topSpeedBar, carHandling(slow).topSpeedBar);
    CarDef grippy = defs[0];
    grippy.floats["refCoeffZ_Max"] += 0.4f;
    EXPECT_GT(carHandling(grippy).gripBar, carHandling(slow).gripBar);
    CarDef heavy = defs[0];
    heavy.mass *= 1.5f;
    // Half as much mass again with the same engine tuning must shorten the acceleration bar.
    EXPECT_LT(carHandling(heavy).accelerationBar, carHandling(slow).accelerationBar);
}
