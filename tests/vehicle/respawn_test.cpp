// Respawn: the queue's turns at a checkpoint, waiting unseen for a free spot, the checkpoint chosen by
// the path target, the glide, the player's one-second lock, and the triggers that do and do not respawn.
#include <gtest/gtest.h>

#include <functional>

#include "ai/car_path_follow.h"
#include "car_fixture.h"
#include "vehicle/impact.h"
#include "vehicle/respawn.h"

using namespace pr;

namespace {

/// The test-drive world with checkpoints, the respawn queue and path targets.
struct RespawnWorld : DriveWorld {
    respawnOrder* queue = nullptr;

    RespawnWorld() { queue = &rt.createObject("RespawnOrderList").addComponent<respawnOrder>(); }
    GameObject& checkpoint(const std::string& name, const Vec3& at, float yaw = 0.0f) {
        GameObject& cp = rt.createObject(name);
        cp.setTag("Checkpoint");
        cp.setLayer(layers::Trigger);
        cp.transform().setPositionAndRotation(at, eulerToQuat(Vec3(0, yaw, 0)));
        return cp;
    }
    /// Car number n whose path target stands at `targetAt`.
    CarController& racer(int n, const Vec3& at, const Vec3& targetAt, bool computer = false) {
        rt.createObject("P" + std::to_string(n) + "_Target").transform().setPosition(targetAt);
        CarController& c = car(at, 0.0f, computer);
        c.playerNumber = n;
        return c;
    }
    static bool visible(const CarController& c) { return c.Grp_BodyPlusBlobShadow->activeSelf(); }
    /// Frames until the car shows again (at most `limit`).
    int framesUntilVisible(const CarController& c, int limit = 400) {
        int n = 0;
        while (!visible(c) && n < limit) {
            steps(1);
            ++n;
        }
        return n;
    }
};

const Vec3 kSpot = testdrive::kStart + Vec3(0, 0, 6);

}  // namespace

TEST(RespawnOrder, CarsAtOneCheckpointTakeTurnsInArrivalOrderAndOtherCheckpointsDoNotWait) {
    RespawnWorld w;
    GameObject& four = w.checkpoint("4", kSpot);
    GameObject& seven = w.checkpoint("7", kSpot + Vec3(5, 0, 0));
    auto make = [&]() -> CarController& { return w.rt.createObject("Car").addComponent<CarController>(); };
    CarController &x = make(), &y = make(), &z = make(), &v = make();
    respawnOrder& q = *w.queue;
    q.ZNK_AddCarToRespawnList(&x, &four);
    q.ZNK_AddCarToRespawnList(&y, &four);
    q.ZNK_AddCarToRespawnList(&v, &seven);
    q.ZNK_AddCarToRespawnList(&z, &four);
    EXPECT_EQ(q.canMove, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(q.listNumber, (std::vector<int>{4, 7}));
    EXPECT_TRUE(q.carCanGoToRespawnPosition(&x));
    EXPECT_FALSE(q.carCanGoToRespawnPosition(&y));
    EXPECT_TRUE(q.carCanGoToRespawnPosition(&v));
    EXPECT_TRUE(q.UpdateCarToRespawn(&x));
    EXPECT_TRUE(q.carCanGoToRespawnPosition(&y));  // the first waiting at 4, not z
    EXPECT_FALSE(q.carCanGoToRespawnPosition(&z));
    EXPECT_EQ(std::count(q.listNumber.begin(), q.listNumber.end(), 4), 1);
    q.UpdateCarToRespawn(&v);
    EXPECT_EQ(q.listNumber, (std::vector<int>{4}));
    q.UpdateCarToRespawn(&y);
    EXPECT_TRUE(q.carCanGoToRespawnPosition(&z));
    q.UpdateCarToRespawn(&z);
    EXPECT_TRUE(q.carList.empty() && q.checkPointNumber.empty() && q.canMove.empty() && q.listNumber.empty());
    EXPECT_EQ(respawnOrder::checkpointNumber(&four), 4);
    EXPECT_EQ(respawnOrder::checkpointNumber(nullptr), -1);
}

TEST(Respawn, TwoCarsAtOneCheckpointTakeTurnsAndTheSecondWaitsUnseenUntilTheSpotIsFree) {
    RespawnWorld w;
    w.checkpoint("0", kSpot);
    CarController& a = w.racer(1, testdrive::kStart, kSpot);
    CarController& b = w.racer(2, testdrive::kStart + Vec3(2, 0, 0), kSpot + Vec3(0.2f, 0, 0));
    w.seconds(1.0);
    a.RespawnTheCar();
    b.RespawnTheCar();
    EXPECT_FALSE(RespawnWorld::visible(a));
    EXPECT_FALSE(RespawnWorld::visible(b));
    EXPECT_EQ(w.rt.findAllWithTag("ParticleSystem").size(), 2u);  // a cloud where each vanished
    // a: one second hidden, one second of glide, then it shows half a unit above the checkpoint
    EXPECT_EQ(w.framesUntilVisible(a), 100);
    EXPECT_NEAR(glm::length(a.transform().position() - (kSpot + Vec3(0, 0.5f, 0))), 0.0f, 1e-3f);
    EXPECT_FALSE(RespawnWorld::visible(b));
    EXPECT_TRUE(w.queue->carCanGoToRespawnPosition(&b));  // a has left the queue: b's turn
    // b takes its own second and glide, then hovers unseen: a stands on the spot
    w.seconds(2.5);
    EXPECT_FALSE(RespawnWorld::visible(b));
    EXPECT_NEAR(glm::length(b.transform().position() - (kSpot + Vec3(0, 0.5f, 0))), 0.0f, 1e-3f);
    EXPECT_TRUE(b.respawnManager->carCanRespawn(&b));
    EXPECT_TRUE(w.rt.findAllWithTag("ParticleSystem").empty());  // clouds go at the end of each glide
    a.transform().setPosition(kSpot + Vec3(3, 0.1f, 0));         // a drives off
    EXPECT_LE(w.framesUntilVisible(b), 2);
    EXPECT_TRUE(w.queue->carList.empty());
}

TEST(Respawn, TheCheckpointIsTheOneNearestThePathTargetNotTheCar) {
    RespawnWorld w;
    w.checkpoint("0", testdrive::kStart);
    GameObject& ahead = w.checkpoint("1", kSpot, 90.0f);
    CarController& car = w.racer(1, testdrive::kStart + Vec3(0.5f, 0, 0), kSpot + Vec3(0.4f, 0, 0));
    w.seconds(1.0);
    EXPECT_EQ(car.FindClosestCheckpoint(), &ahead);
    car.RespawnTheCar();
    w.framesUntilVisible(car);
    EXPECT_NEAR(glm::length(car.transform().position() - (kSpot + Vec3(0, 0.5f, 0))), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(car.transform().forward(), kVecRight), 1.0f, 1e-3f);  // turned as the checkpoint
}

TEST(Respawn, RepeatedRespawnsNeverWalkTheCarAheadOfItsProgress) {
    RespawnWorld w;
    // A rectangular loop on the test-drive asphalt with a checkpoint every 2.5 units of route.
    std::vector<Vec3> corners = {Vec3(-15, 0, -15), Vec3(15, 0, -15), Vec3(15, 0, 5), Vec3(-15, 0, 5)};
    std::vector<Vec3> points;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vec3 a = corners[i], b = corners[(i + 1) % corners.size()];
        const int n = int(glm::length(b - a) / 0.5f);
        for (int k = 0; k < n; ++k) points.push_back(lerp(a, b, float(k) / float(n)));
    }
    GameObject& path = w.rt.createObject("Track_Path");
    auto& circuit = path.addComponent<WaypointCircuit>();
    circuit.route.setWaypoints(points);
    const float L = circuit.Length();
    for (int i = 0; i * 2.5f < L; ++i) {
        const RoutePoint p = circuit.GetRoutePoint(float(i) * 2.5f);
        w.checkpoint(std::to_string(i), p.position, std::atan2(p.direction.x, p.direction.z) * kRadToDeg);
    }
    // A player car 6.2 units along the first straight, facing along it.
    CarController& car = w.racer(1, Vec3(-8.8f, 0, -15), Vec3(0), false);
    car.transform().setRotation(eulerToQuat(Vec3(0, 90, 0)));
    w.seconds(1.0);
    const float start = car.carPathFollow->progressDistance;
    ASSERT_GT(start, 5.0f);
    ASSERT_LT(start, 6.5f);
    for (int i = 0; i < 8; ++i) {
        car.RespawnTheCar();
        w.framesUntilVisible(car);
        w.seconds(1.1);  // the player's locked second
        ASSERT_FALSE(car.b_CarIsRespawning);
        EXPECT_LE(car.transform().position().x, -8.8f + 0.3f) << "respawn " << i;
    }
    EXPECT_LE(car.carPathFollow->progressDistance, start + 0.3f);
    EXPECT_EQ(car.carPathFollow->iLapCounter, 1);
}

TEST(Respawn, TheGlideBlendsFromWhereTheCarGotToAndArrivesExactlyAtItsEnd) {
    RespawnWorld w;
    w.checkpoint("0", kSpot);
    CarController& car = w.racer(1, testdrive::kStart, kSpot);
    w.seconds(1.0);
    const Vec3 start = car.transform().position();
    car.RespawnTheCar();
    w.steps(50);  // the second hidden where it vanished
    EXPECT_NEAR(glm::length(car.transform().position() - start), 0.0f, 1e-4f);
    for (auto& wheel : car.Wheel_X_Rotate) EXPECT_FALSE(wheel->activeInHierarchy()) << "the wheels vanish with the body";
    Vec3 s = start;
    const Vec3 goal = kSpot + Vec3(0, 0.5f, 0);
    for (int i = 1; i <= 50; ++i) {
        w.steps(1);
        const float e = 1.0f - std::cos(float(i) / 50.0f * kPi * 0.5f);
        s = lerp(s, goal, e);
        ASSERT_NEAR(glm::length(car.transform().position() - s), 0.0f, 1e-3f) << i;
    }
    EXPECT_NEAR(glm::length(car.transform().position() - goal), 0.0f, 1e-4f);
    w.framesUntilVisible(car);
    for (auto& wheel : car.Wheel_X_Rotate) EXPECT_TRUE(wheel->activeInHierarchy()) << "and come back with it";
}

TEST(Respawn, APlayersRespawnStaysLockedForOneSecondAfterReappearingAComputerCarsDoesNot) {
    for (bool computer : {false, true}) {
        RespawnWorld w;
        w.checkpoint("0", kSpot);
        CarController& car = w.racer(computer ? 3 : 1, testdrive::kStart, kSpot, computer);
        w.seconds(1.0);
        if (computer) {
            car.RespawnTheCar();
        } else {
            w.keys->press(KeyCode::H);  // held down throughout
            w.steps(1);
        }
        ASSERT_TRUE(car.b_CarIsRespawning);
        w.framesUntilVisible(car);
        if (computer) {
            EXPECT_FALSE(car.b_CarIsRespawning);
            continue;
        }
        int shown = 0;
        while (RespawnWorld::visible(car) && shown < 200) {
            w.steps(1);
            ++shown;
        }
        EXPECT_EQ(shown, 51);  // the locked second, then the held key respawns it in the next step
    }
}

TEST(Respawn, TheRoofRespawnsAfterTwoSecondsButNotInTheStartLineOrAnAITrigger) {
    struct Case {
        const char* tag;
        int frames;  // until the respawn starts; 0: never
    };
    const Case cases[] = {{"TriggerStart", 0}, {"TriggerAI", 0}, {"Untagged", 100}, {"RespawnZone", 1}};
    for (const Case& c : cases) {
        RespawnWorld w;
        w.checkpoint("0", kSpot);
        CarController& car = w.racer(1, testdrive::kStart, kSpot);
        w.seconds(1.0);
        // a volume round the roof (and, for the respawn zone, round the whole car)
        GameObject& zone = w.rt.createObject("Zone");
        zone.setTag(c.tag);
        zone.setLayer(layers::Trigger);
        zone.transform().setPosition(car.ColliderCarOnBack->gameObject().transform().position());
        auto& box = zone.addComponent<BoxCollider>();
        box.setTrigger(true);
        box.setSize(Vec3(0.3f, 0.06f, 0.3f));
        int frames = 0;
        while (!car.b_CarIsRespawning && frames < 200) {
            w.steps(1);
            ++frames;
        }
        EXPECT_EQ(car.b_CarIsRespawning ? frames : 0, c.frames) << c.tag;
    }
}

TEST(Respawn, AQuickTapBetweenTwoStepsRespawnsForKeysPadsAndTouch) {
    struct Case {
        const char* what;
        double firstFrame;  // the frame after the tap: shorter than a step means it runs none
    };
    const Case cases[] = {{"key", 0.02}, {"key", 0.005}, {"pad", 0.02}, {"pad", 0.005}, {"touch", 0.005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.firstFrame));
        RespawnWorld w;
        w.checkpoint("0", kSpot);
        CarController& car = w.racer(1, testdrive::kStart, kSpot);
        w.keys->connectPad("Pad 1");
        w.seconds(1.0);
        car.Respawn = "Joystick1Button3";
        ASSERT_FALSE(car.b_CarIsRespawning);
        const std::string what = c.what;
        if (what == "key")
            w.keys->tap(KeyCode::H);  // down and up before the next frame starts
        else if (what == "pad")
            w.keys->tap(joystickButton(1, 3));
        else
            car.Btn_Respawn();
        w.rt.frame(c.firstFrame);
        w.rt.frame(0.02);
        EXPECT_TRUE(car.b_CarIsRespawning);
    }
}


TEST(CarPause, EveryTimerOfTheCarStandsStillWhileTheRaceIsPaused) {
    for (const std::string what : {"roof", "nitro", "impact"}) {
        SCOPED_TRACE(what);
        RespawnWorld w;
        w.checkpoint("0", kSpot);
        CarController& car = w.racer(1, testdrive::kStart, kSpot);
        w.seconds(1.0);
        std::function<bool()> running;
        if (what == "roof") {
            GameObject& zone = w.rt.createObject("Zone");  // something touching the roof
            zone.setLayer(layers::Trigger);
            zone.transform().setPosition(car.ColliderCarOnBack->gameObject().transform().position());
            auto& box = zone.addComponent<BoxCollider>();
            box.setTrigger(true);
            box.setSize(Vec3(0.3f, 0.06f, 0.3f));
            running = [&car] { return !car.b_CarIsRespawning; };  // 2 s on the roof respawn the car
        } else if (what == "nitro") {
            car.MaxNosTime = 1.0f;
            car.Btn_NosActivate(&w.rt.createObject("NosButton"));
            running = [&car] { return car.b_btn_Nos; };  // burns for 1 s
        } else {
            impact& response = *car.getComponent<impact>();
            response.timerDisableAccelerationAndRotation = 1.0f;
            response.startRoutine("StopAcceleration", response.StopAcceleration(Vec3(0.0f)));
            running = [&car] { return car.b_AccelerationImpact; };  // grip lost for 1 s
        }
        w.seconds(0.5);
        ASSERT_TRUE(running());
        car.Pause();  // what the race's pause does to a car
        w.seconds(5.0);
        EXPECT_TRUE(running()) << "behind the pause page";
        car.Pause();
        w.seconds(0.3);
        EXPECT_TRUE(running()) << "the timer goes on from where it stood";
        w.seconds(2.0);
        EXPECT_FALSE(running());
    }
}
