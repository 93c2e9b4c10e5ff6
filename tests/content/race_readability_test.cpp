// How the race reads: player cars carry a marker in their player's colour, a computer car in a player's
// colours is repainted, and a finished car is faded and no longer collides with racing cars.
#include <gtest/gtest.h>

#include "ai/car_ai.h"
#include "content/car_templates.h"
#include "content/race_readability.h"
#include "content/race_scene.h"
#include "content/test_drive.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "vehicle/car_controller.h"
#include "vehicle/race_info.h"

using namespace pr;

namespace {

// Test rig for the looks component: the test-drive scene plus a race object that carries both
// RaceInfo and RaceCarLooks. A test first adds its cars with car(), then calls steps(), because
// the looks are checked only after frames have run.
struct LooksWorld {
    Runtime rt;
    content::RaceData data;
    RaceInfo* info = nullptr;
    content::RaceCarLooks* looks = nullptr;

    LooksWorld() : rt(scenes()) {
        installPhysics(rt);
        rt.log().setEnabled(false);
        // The templates must be loaded before the first car() call, which looks its car up in
        // them.
        data.templates = std::make_unique<CarTemplates>(readCarDefs(std::string(POCKETRACE_DATA_DIR) + "/cars.json"));
        rt.loadSceneNow(0);
        GameObject& gm = rt.createObject("Race");
        info = &gm.addComponent<RaceInfo>();
        info->b_UseCountdown = false;
        looks = &gm.addComponent<content::RaceCarLooks>();
        looks->gManager = info;
        looks->data = &data;
    }
    // Static because it runs in the initialiser of rt, before the members declared after it exist.
    static SceneList scenes() {
        SceneList l;
        l.add("TestDrive", testdrive::build);
        return l;
    }
    // Spawns the named car facing 0 degrees and enters it in the race. The name must exist in
    // cars.json, as the lookup result is dereferenced unchecked. Call order matters: the first car
    // gets playerNumber 1 and index 0 in list_Cars, and the tests pass that index to bodyColour()
    // and carColour().
    CarController& car(const std::string& name, const Vec3& at, bool computer) {
        GameObject& o = testdrive::spawnCar(rt, *data.templates->find(name), at, 0.0f);
        o.setName(name);
        if (computer) o.getComponent<CarAI>()->setEnabled(true);
        auto* c = o.getComponent<CarController>();
        // Read before the push_back, so numbers start at 1 while list indices start at 0.
        c->playerNumber = int(info->list_Cars.size()) + 1;
        info->list_Cars.push_back(c);
        return *c;
    }
    void steps(int n) {
        // Each frame advances 0.02 s, so steps(25) is half a second and steps(100) would be two.
        for (int i = 0; i < n; ++i) rt.frame(0.02);
    }
};

/// The colours of a car's body mesh.
std::vector<Vec4> bodyColours(CarController& car) {
    // A car without this child gives an empty list, for which wears() returns false.
    Transform* body = car.transform().find("Grp_BodyPlusBlobShadow/Body");
    return body ? body->gameObject().getComponent<MeshRenderer>()->mesh->colors : std::vector<Vec4>{};
}

// One matching vertex is enough, since a body mesh may hold other colours too. Alpha is dropped,
// and the match allows an RGB distance below 0.01.
bool wears(const std::vector<Vec4>& colours, const Vec3& c) {
    for (const Vec4& v : colours)
        if (glm::length(Vec3(v) - c) < 0.01f) return true;
    return false;
}

}  // namespace

TEST(RaceCarLooks, PlayersGetMarkersAndAComputerCarInAPlayersColoursIsRepainted) {
    LooksWorld w;
    const Vec3 red = w.data.templates->def("Car_01")->bodyColor;
    CarController& p1 = w.car("Car_01", testdrive::kStart, false);
    // Same template as player 1, so its own paint would clash with the player's.
    CarController& twin = w.car("Car_01", testdrive::kStart + Vec3(2, 0, 0), true);
    CarController& other = w.car("Car_03", testdrive::kStart + Vec3(-2, 0, 0), true);
    w.steps(2);
    ASSERT_TRUE(w.looks->marked());
    Transform* marker = p1.transform().find("Grp_BodyPlusBlobShadow/PlayerMarker");
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(wears(marker->gameObject().getComponent<MeshRenderer>()->mesh->colors, content::kPlayerColours[0]));
    EXPECT_EQ(twin.transform().find("Grp_BodyPlusBlobShadow/PlayerMarker"), nullptr);
    EXPECT_TRUE(wears(bodyColours(p1), red));
    EXPECT_FALSE(wears(bodyColours(twin), red)) << "the computer car in player 1's colour is repainted";
    EXPECT_TRUE(wears(bodyColours(other), w.data.templates->def("Car_03")->bodyColor)) << "others keep theirs";
    // The marker hides with the car on a respawn.
    p1.DeactivateCar();
    // Tests the state in the hierarchy, not the marker's own flag, so hiding a parent of the
    // marker counts as well.
    EXPECT_FALSE(marker->gameObject().activeInHierarchy());
}

TEST(RaceCarLooks, AFinishedCarIsFadedAndRacingCarsDriveThroughIt) {
    LooksWorld w;
    // Placed 3 units ahead of the racer along z, directly in its path.
    CarController& finished = w.car("Car_01", testdrive::kStart + Vec3(0, 0, 3), false);  // standing still
    CarController& racer = w.car("Car_02", testdrive::kStart, false);
    w.steps(25);
    finished.raceIsFinished = true;
    // A single frame must be enough for the new layer and the faded material to show.
    w.steps(1);
    EXPECT_EQ(finished.BodyCollider->layer(), layers::FinishedCar);
    auto* body = finished.transform().find("Grp_BodyPlusBlobShadow/Body")->gameObject().getComponent<MeshRenderer>();
    EXPECT_TRUE(body->material->transparent);
    EXPECT_NEAR(body->material->color.a, content::RaceCarLooks::kFinishedAlpha, 1e-6f);
    EXPECT_EQ(racer.BodyCollider->layer(), layers::Car);
    // The racing car drives straight through the stopped finished car.
    racer.rb->setVelocity(racer.transform().forward() * 2.5f);
    for (int i = 0; i < 100; ++i) {
        // Set again before each frame so that drag or friction can't stop the racer short. At 2.5
        // units/s for 100 frames of 0.02 s it covers about 5 units, which takes it from 0 past the
        // finished car at 3 and beyond the 1 unit margin checked below.
        racer.rb->setVelocity(racer.transform().forward() * 2.5f);
        w.steps(1);
    }
    EXPECT_GT(racer.transform().position().z, finished.transform().position().z + 1.0f);
    EXPECT_LT(glm::length(finished.rb->velocity()), 0.5f) << "it was never pushed";
}

TEST(RaceCarLooks, TwoPlayersInOneCarGetTwoPaintsAndNoComputerCarSharesEither) {
    LooksWorld w;
    const Vec3 red = w.data.templates->def("Car_01")->bodyColor;
    CarController& p1 = w.car("Car_01", testdrive::kStart, false);
    CarController& p2 = w.car("Car_01", testdrive::kStart + Vec3(2, 0, 0), false);
    std::vector<CarController*> computers;
    // The size is read before the new car is added, so the cars stand at x offsets -2, -4 and so
    // on to -12, clear of both players. Car_01 is included to clash with the players' own car.
    for (const char* name : {"Car_01", "Car_02", "Car_03", "Car_04", "Car_05", "Car_06"})
        computers.push_back(&w.car(name, testdrive::kStart + Vec3(-2.0f * float(computers.size() + 1), 0, 0), true));
    w.steps(2);
    ASSERT_TRUE(w.looks->marked());
    EXPECT_TRUE(wears(bodyColours(p1), red)) << "player 1 keeps the car's own paint";
    const Vec3 p2Body = w.looks->bodyColour(1);
    // Distance in RGB space; the loop below holds the computer cars to a similar 0.4 limit.
    EXPECT_GT(glm::length(p2Body - red), 0.4f) << "player 2 is repainted away from player 1";
    EXPECT_TRUE(wears(bodyColours(p2), p2Body));
    for (size_t i = 0; i < computers.size(); ++i) {
        // The players hold indices 0 and 1, so computer car i is at i + 2, and its playerNumber,
        // used in the messages, is i + 3.
        const Vec3 c = w.looks->bodyColour(i + 2);
        EXPECT_TRUE(wears(bodyColours(*computers[i]), c)) << "computer car " << i + 3;
        // Both body paints and both marker colours are off limits to a computer car.
        for (const Vec3& player : {red, p2Body, content::kPlayerColours[0], content::kPlayerColours[1]})
            EXPECT_GE(glm::length(c - player), 0.4f) << "computer car " << i + 3 << " wears a player's colour";
    }
    // The map shows the players in their own colours, the computer cars in their paint.
    EXPECT_EQ(w.looks->carColour(0), content::kPlayerColours[0]);
    EXPECT_EQ(w.looks->carColour(1), content::kPlayerColours[1]);
    // Index 3 is the second computer car, the one spawned from Car_02.
    EXPECT_EQ(w.looks->carColour(3), w.looks->bodyColour(3));
}

// Counterpart to the shared-car case: with two different cars, having a second player must not by
// itself trigger a repaint.
TEST(RaceCarLooks, PlayersInCarsOfTheirOwnColoursKeepThem) {
    LooksWorld w;
    CarController& p1 = w.car("Car_01", testdrive::kStart, false);
    CarController& p2 = w.car("Car_03", testdrive::kStart + Vec3(2, 0, 0), false);
    w.steps(2);
    EXPECT_TRUE(wears(bodyColours(p1), w.data.templates->def("Car_01")->bodyColor));
    EXPECT_TRUE(wears(bodyColours(p2), w.data.templates->def("Car_03")->bodyColor));
}
