// Race set-up: the grid, the drivers, the views, time trial, and the cars and managers the set-up must
// not take into the race.
#include <gtest/gtest.h>

#include "championship/championship_m.h"
#include "race_fixture.h"
#include "vehicle/cam_follow.h"

using racefix::RaceWorld;

namespace {

// Reads the component's own switch, which the tests below treat as "the computer drives this car".
// The car must exist and carry a CarAI, as neither pointer is checked here.
bool aiOn(CarController* c) {
    return c->getComponent<CarAI>()->enabled();
}

bool active(RaceWorld& w, const char* name) {
    return w.object(name).activeSelf();
}

}  // namespace

// Every row gets a world of its own, since the grid is built once, in the first frame after the
// load. Anything the set-up should take into account is therefore put in place before
// `w.frames(1)`.
TEST(RaceSetUp, GridDriversAndViewsForOneAndTwoPlayers) {
    struct Case {
        int players;
        bool vertical;
        // Given as x, y, width, height in fractions of the screen. Stacked views keep the full
        // height and are shifted by half a screen instead: y = 0.5 leaves player 1 the upper half,
        // y = -0.5 leaves player 2 the lower one.
        pr::ViewportRect p1, p2;
        bool p2Camera, dividers, p2Hud;
    } cases[] = {
        {1, true, {0, 0, 1, 1}, {0.5f, 0, 0.5f, 1}, false, false, false},
        {2, true, {0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}, true, true, true},
        {2, false, {0, 0.5f, 1, 1}, {0, -0.5f, 1, 1}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) +
                     (c.vertical ? " players, side by side" : " players, stacked"));
        content::RaceChoices choices;
        choices.players = c.players;
        RaceWorld w(choices);
        w.load();
        EXPECT_EQ(w.prefs().getInt(keys::WeAreOnTrack), 1);
        EXPECT_EQ(w.pages().CurrentPage, 7);  // shown while the scene is set up
        // Must come after the load, which creates the manager, and before the first frame, which
        // lays out the views from it.
        w.gm().splitScreenVertical = c.vertical;
        w.frames(1);

        ASSERT_TRUE(w.gm().b_initDone);
        ASSERT_EQ(w.gm().list_Cars.size(), 8u);
        for (int n = 1; n <= 8; ++n) {
            CarController* car = w.car(n);
            ASSERT_NE(car, nullptr) << n;
            EXPECT_EQ(car->playerNumber, n);
            // Cars are instantiated from templates, and the set-up has to leave them with the
            // plain template name; the tests below compare names such as "Car_03" exactly.
            EXPECT_EQ(car->gameObject().name().find("(Clone)"), std::string::npos);
            const pr::Vec3 at = car->transform().position(), marker = racefix::gridPosition(n);
            EXPECT_NEAR(at.x, marker.x, 1e-3f) << n;
            EXPECT_NEAR(at.z, marker.z, 1e-2f) << n;
            // With one player, cars 2 to 8 are driven by the computer; with two, cars 3 to 8.
            const bool human = n == 1 || (n == 2 && c.players == 2);
            EXPECT_EQ(aiOn(car), !human) << n;
        }
        EXPECT_EQ(w.camera("P1_Cam").rect, c.p1);
        EXPECT_EQ(w.object("P1_Cam").getComponent<Cam_Follow>()->target.get(), w.car(1)->camTarget.get());
        EXPECT_EQ(active(w, "P2_Cam"), c.p2Camera);
        // Checked for one player too: the camera is off then, yet its rectangle is still the right
        // half.
        EXPECT_EQ(w.camera("P2_Cam").rect, c.p2);
        if (c.p2Camera) {
            EXPECT_EQ(w.object("P2_Cam").getComponent<Cam_Follow>()->target.get(), w.car(2)->camTarget.get());
        }
        EXPECT_EQ(active(w, "LineSplitScreen_Part_01"), c.dividers);
        EXPECT_EQ(active(w, "LineSplitScreen_Part_02"), c.dividers);
        EXPECT_EQ(active(w, "Player2Position"), c.p2Hud);
        EXPECT_EQ(active(w, "Player2LapCounter"), c.p2Hud);
        // Only stacked views move this text: both anchors sit at the lower right corner of its
        // parent, and the pivot is the text's own lower left corner.
        if (c.players == 2 && !c.vertical) {
            auto* r = w.object("Player2PositionPart2").getComponent<pr::RectTransform>();
            EXPECT_EQ(r->anchorMin, pr::Vec2(1, 0));
            EXPECT_EQ(r->anchorMax, pr::Vec2(1, 0));
            EXPECT_EQ(r->pivot, pr::Vec2(0, 0));
        }
        EXPECT_EQ(w.pages().CurrentPage, 5);
        // The same frame that builds the grid arms the countdown and holds the cars, so no car is
        // free in between.
        EXPECT_TRUE(w.countdown().b_ActivateCountdown);
        EXPECT_TRUE(w.car(1)->b_CountdownActivate);
        EXPECT_EQ(w.text("Player1LapCounter"), "Lap 1/1");
    }
}

TEST(RaceSetUp, TimeTrialRacesOneCarFromMarkerFour) {
    content::RaceChoices choices;
    choices.mode = "TimeTrial";
    // Choices count from 0, so 2 is the third car, "Car_03".
    choices.playerCars = {2, 0};
    RaceWorld w(choices);
    w.load();
    w.frames(1);
    // The list keeps its eight slots in a time trial; slots 2 to 8 are just null, so code walking
    // the list has to test each entry.
    ASSERT_EQ(w.gm().list_Cars.size(), 8u);
    CarController* car = w.car(1);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->gameObject().name(), "Car_03");
    EXPECT_FALSE(aiOn(car));
    EXPECT_NEAR(car->transform().position().x, racefix::gridPosition(4).x, 1e-3f);
    EXPECT_NEAR(car->transform().position().z, racefix::gridPosition(4).z, 1e-2f);
    for (int n = 2; n <= 8; ++n)
        EXPECT_EQ(w.car(n), nullptr) << n;
    // Counts the whole scene, so a rival that was spawned but left out of the list would show up
    // here.
    EXPECT_EQ(w.rt.findAllWithTag("Car").size(), 1u);
    for (const char* hud : {"Player1Position", "Player1PositionPart2", "Player2Position",
                            "Player2PositionPart2", "Player2LapCounter"})
        EXPECT_FALSE(active(w, hud)) << hud;
    EXPECT_TRUE(active(w, "Player1LapCounter"));
}

TEST(RaceSetUp, CarsAndManagersLeftInTheSceneNeverRace) {
    RaceWorld w;
    w.load();
    // A car the author left on the track, and a second race manager.
    const CarTemplates& templates = *content::raceDataOf(w.rt).templates;
    pr::GameObject& leftover = w.rt.instantiate(*templates.find("Car_04"));
    // The same number as the player's own car, so the leftover competes for slot 1.
    leftover.getComponent<CarController>()->playerNumber = 1;
    // The references are taken while both objects are alive; they test false once the object is
    // destroyed, whereas the plain C++ references must not be used after the frame.
    pr::Ref<pr::GameObject> leftoverRef(&leftover);
    pr::GameObject& second = w.rt.createObject("Game_Manager (2)");
    // Asks for a full grid as well: if it also ran its set-up, the count of "Car" tags below would
    // exceed 8.
    second.addComponent<Game_Manager>().howManyCarsInRace = 8;
    pr::Ref<pr::GameObject> secondRef(&second);
    w.frames(1);

    EXPECT_FALSE(leftoverRef);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(Game_Manager::instance(w.rt), w.rt.find("Game_Manager")->getComponent<Game_Manager>());
    EXPECT_EQ(w.rt.findAllWithTag("Car").size(), 8u);  // one grid, built once
    for (int n = 1; n <= 8; ++n)
        EXPECT_NE(&w.car(n)->gameObject(), leftoverRef.get());
}

TEST(RaceSetUp, SlotsBeyondTheAssetAndChoicesOutsideTheListTakeTheFirstCar) {
    RaceWorld w;
    w.prefs().setInt(keys::Player_CarLastSelection(1), 7);  // slot 1's list has one car
    w.load();
    // Two slots for eight cars. Slot 1 holds one car, so the stored choice 7 falls back to its
    // entry 0, "Car_03"; slots 3 to 8 have no list and take that same car.
    auto inv = std::make_shared<InventoryCar>();
    inv->inventoryItem = {ItemCar{{"Car_03"}}, ItemCar{{"Car_02"}}};
    w.gm().inventoryItemCar = inv;
    w.frames(1);
    EXPECT_EQ(w.car(1)->gameObject().name(), "Car_03");
    EXPECT_EQ(w.car(2)->gameObject().name(), "Car_02");
    for (int n = 3; n <= 8; ++n)
        EXPECT_EQ(w.car(n)->gameObject().name(), "Car_03") << n;
}

TEST(RaceSetUp, WithoutTheCountdownTheCarsAreFreeAndTheClockNeverRuns) {
    RaceWorld w;
    w.load();
    // Works on a copy, so the inventory object the manager was given stays unchanged for its other
    // holders.
    auto inv = std::make_shared<InventoryCar>(*w.gm().inventoryItemCar);
    inv->b_Countdown = false;
    w.gm().inventoryItemCar = inv;
    w.frames(1);
    EXPECT_FALSE(w.gm().b_UseCountdown);
    EXPECT_FALSE(w.countdown().b_ActivateCountdown);
    EXPECT_FALSE(w.car(1)->b_CountdownActivate);
    w.frames(300);
    // An exact comparison is right: nothing may ever be added to the clock when no countdown
    // starts it.
    EXPECT_EQ(w.lapCounter().Timer, 0.0f);
}

TEST(RaceSetUp, AChampionshipRaceTakesTheLevelOfItsTrack) {
    // Two tracks, so that a set-up that took the same entry for every race would fail wherever the
    // levels differ.
    for (int track : {0, 1}) {
        SCOPED_TRACE(track);
        content::RaceChoices c;
        c.mode = "Championship";
        c.difficulty = 0;
        RaceWorld w(c);
        w.load();
        championshipM* m = championshipM::instance(w.rt);
        ASSERT_TRUE(m);
        // Chosen after the load and before the first frame, as the race set-up reads the current
        // championship and track to pick the level.
        m->currentSelectedChampionship = 1;
        m->currentTrackInTheList = track;
        w.frames(2);
        // The key is spelled this way in the store, so the literal has to keep the spelling.
        EXPECT_EQ(w.prefs().getInt("DifficultyChoise"), m->current()->AI_Difficulty[size_t(track)]);
    }
}
