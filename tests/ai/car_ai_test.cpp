// The computer driver: obstacle rays and their order, the yaw rate, the dead band, the stuck sequence,
// the bump recovery, the yield to a car alongside, and what a respawn leaves behind.
#include <gtest/gtest.h>

#include "ai_world.h"

using namespace pr;

namespace {

constexpr int kSettle = 50;  // one second on the springs

/// Where a ray from `from` along `dir` (normalised here) is `distance` further on.
Vec3 along(const Vec3& from, const Vec3& dir, float distance) {
    return from + glm::normalize(dir) * distance;
}

}  // namespace

TEST(CarAIObstacles, AnObstacleStraightAheadAtHalfTheReachTurnsAt315DegreesPerSecond) {
    AiWorld w;
    w.target(3, testdrive::kStart + Vec3(0, 0, 20));
    CarController& car = w.computer(3);
    w.steps(kSettle);
    CarAI& ai = *car.carAI;
    ai.curveOvaidObstacle = Curve::linear(0.0f, 0.0f, 1.0f, 1.0f);
    const Transform& nose = car.frontCapsuleCollider->transform();
    // A thin block whose near face is exactly L / 2 in front of the nose.
    w.block(along(nose.position(), nose.forward(), 0.5f * ai.raycastLength + 0.1f), Vec3(0.3f, 0.6f, 0.2f));
    car.b_CountdownActivate = false;
    w.steps(1);
    EXPECT_NE(ai.Obstacles, "Null");
    EXPECT_NEAR(ai.ObstacleDistance, 3.0f, 1e-3f);
    EXPECT_EQ(ai.smoothAvoid, 0.0f);
    EXPECT_NEAR(car.eulerAngleVelocity.y, 0.5f * 70.0f * 9.0f, 0.1f);
    // steering away from the side the obstacle was put on
    EXPECT_EQ(car.b_btn_Right, ai.Obstacles == "Left");
    EXPECT_EQ(car.b_btn_Left, ai.Obstacles == "Right");
}

TEST(CarAIObstacles, TheAngledRaysDecideAndTheLeftOneLast) {
    struct Case {
        bool blockRight, blockLeft;
        const char* obstacles;
        bool steersRight;
    };
    const Case cases[] = {
        {true, false, "Right", false},  // C alone: obstacle on the right, steer left
        {false, true, "Left", true},    // D alone
        {true, true, "Left", true},     // a narrow gap: D is cast after C and wins
    };
    for (const Case& c : cases) {
        AiWorld w;
        w.target(3, testdrive::kStart + Vec3(0, 0, 20));
        CarController& car = w.computer(3);
        w.steps(kSettle);
        const Transform& nose = car.frontCapsuleCollider->transform();
        const Vec3 f = nose.forward(), r = nose.right();
        const Vec3 w0 = car.RayCastWheels[0]->transform().position(),
                   w1 = car.RayCastWheels[1]->transform().position();
        if (c.blockRight) w.block(along(w0, f + 0.4f * r, 2.0f), Vec3(0.25f, 0.6f, 0.25f));
        if (c.blockLeft) w.block(along(w1, f - 0.4f * r, 2.0f), Vec3(0.25f, 0.6f, 0.25f));
        car.b_CountdownActivate = false;
        w.steps(1);
        EXPECT_EQ(car.carAI->Obstacles, c.obstacles) << c.blockRight << c.blockLeft;
        EXPECT_EQ(car.b_btn_Right, c.steersRight);
        EXPECT_EQ(car.b_btn_Left, !c.steersRight);
    }
}

TEST(CarAISteering, ATargetWithinTwoDegreesOfTheHeadingIsDrivenStraightAt) {
    struct Case {
        float degrees;
        bool left, right;
    };
    const Case cases[] = {
        {1.5f, false, false}, {-1.5f, false, false}, {2.5f, false, true}, {-2.5f, true, false}};
    for (const Case& c : cases) {
        AiWorld w;
        GameObject& t = w.target(3, testdrive::kStart + Vec3(0, 0, 20));
        CarController& car = w.computer(3);
        w.steps(kSettle);
        const Transform& nose = car.frontCapsuleCollider->transform();
        const Vec3 h = car.transform().forward();
        t.transform().setPosition(nose.position() + angleAxis(c.degrees, kVecUp) * Vec3(h.x, 0, h.z) * 8.0f);
        car.b_CountdownActivate = false;
        w.steps(1);
        CarAI& ai = *car.carAI;
        EXPECT_NEAR(ai.angle, std::fabs(c.degrees), 0.05f) << c.degrees;
        EXPECT_EQ(car.b_btn_Left, c.left) << c.degrees;
        EXPECT_EQ(car.b_btn_Right, c.right) << c.degrees;
        // normal steering fades in at 0.5 per second and grows with the angle
        EXPECT_FLOAT_EQ(ai.smoothAvoid, 0.01f);
        EXPECT_NEAR(car.eulerAngleVelocity.y, 0.01f * ai.angle / 15.0f * 70.0f, 1e-4f);
    }
}

TEST(CarAIStuck, ACrawlingCarWaitsReversesThreeTimesAndAsksForARespawnElevenSecondsOn) {
    AiWorld w;
    w.target(3, testdrive::kStart + Vec3(0, 0, 40));
    CarController& car = w.computer(3);
    // Forever slower than 0.2 (also just after the world step, where the sequence looks), and never below
    // the car's own stand-still limit of 0.1 for long.
    car.MaxSpeed = 0.12f;
    car.Force = 30.0f;
    w.steps(kSettle);
    CarAI& ai = *car.carAI;
    car.b_CountdownActivate = false;
    double t0 = -1.0, respawnAt = -1.0;
    std::vector<double> reverses;
    bool forward = true;
    for (int i = 0; i < 14 * 50 && respawnAt < 0.0; ++i) {
        w.steps(1);
        const double t = (i + 1) * 0.02;
        if (t0 < 0.0 && ai.b_endBackward) t0 = t;
        if (forward && !ai.CarMoveForward) reverses.push_back(t - t0);
        forward = ai.CarMoveForward;
        if (car.b_CarIsRespawning) respawnAt = t - t0;
    }
    ASSERT_EQ(reverses.size(), 3u);
    // each cycle: 2 s of waiting, 1 s of backing up, and a step to notice the car is still slow
    EXPECT_NEAR(reverses[0], 2.0, 0.05);
    EXPECT_NEAR(reverses[1], 5.0, 0.1);
    EXPECT_NEAR(reverses[2], 8.0, 0.1);
    EXPECT_NEAR(respawnAt, 11.0, 0.15);
    EXPECT_EQ(ai.HowManyTimeCarCantMove, 0);
    EXPECT_TRUE(ai.CarMoveForward);
}

TEST(CarAIBump, APlayerCarsBumpStopsThePedalsForOneOrHalfASecondByItsSpeed) {
    struct Case {
        float speed;
        bool byComputer;
        int frames;  // until the driver takes over again; 0: no recovery at all
    };
    const Case cases[] = {{6.0f, false, 50}, {3.0f, false, 25}, {1.0f, false, 0}, {6.0f, true, 0}};
    for (const Case& c : cases) {
        AiWorld w;
        w.target(3, testdrive::kStart + Vec3(0, 0, 20));
        CarController& car = w.computer(3);
        CarController& other = c.byComputer ? w.computer(4, testdrive::kStart + Vec3(2, 0, 0))
                                            : w.player(1, testdrive::kStart + Vec3(2, 0, 0));
        w.steps(kSettle);
        car.b_CountdownActivate = false;
        w.steps(5);
        ASSERT_TRUE(car.b_btn_Acce);
        Collision hit;
        hit.collider = other.BodyCollider->getComponent<Collider>();
        hit.gameObject = &other.BodyCollider.get()->transform().gameObject();
        hit.rigidBody = other.rb.get();
        hit.relativeVelocity = Vec3(c.speed, 0, 0);
        car.carAI->onContactBegin(hit);
        if (c.frames == 0) {
            EXPECT_FALSE(car.carAI->b_contactWithOtherCar) << c.speed;
            continue;
        }
        EXPECT_TRUE(car.carAI->b_contactWithOtherCar);
        EXPECT_FALSE(car.b_btn_Acce);
        int frames = 0;
        while (car.carAI->b_contactWithOtherCar && frames < 200) {
            w.steps(1);
            ++frames;
            if (car.carAI->b_contactWithOtherCar) {
                EXPECT_FALSE(car.b_btn_Acce) << frames;  // it coasts
            }
        }
        EXPECT_EQ(frames, c.frames) << c.speed;
    }
}

TEST(CarAIAlongside, OnlyTheCarWithTheOtherOnItsRightYieldsAndTheOtherIsReaimed) {
    AiWorld w;
    // b just right of a, near enough that both of a's right-hand rays meet it well inside their reach
    // (at 0.26 the rear one met it in its last few centimetres, and a millimetre of ride height, as
    // the exact ray tests of the ground box give, made it miss)
    const Vec3 a = testdrive::kStart, b = testdrive::kStart + Vec3(0.24f, 0, 0);
    w.target(3, a + Vec3(0, 0, 30));
    w.target(4, b + Vec3(0, 0, 30));
    CarController& left = w.computer(3, a);
    CarController& right = w.computer(4, b);
    w.steps(kSettle);
    left.b_CountdownActivate = right.b_CountdownActivate = false;
    w.steps(10);
    CarAI &yielder = *left.carAI, &other = *right.carAI;
    EXPECT_TRUE(yielder.IsTouchingCar_OnHisRight);
    EXPECT_FALSE(other.IsTouchingCar_OnHisRight);
    EXPECT_EQ(yielder.SecondCarOnRight.get(), &right.gameObject());
    w.steps(45);  // past the first second of the yielding sequence
    EXPECT_GT(yielder.WaitBeforeTakingDecision, 1.0f);
    EXPECT_EQ(other.WaitBeforeTakingDecision, 0.0f);
    EXPECT_FLOAT_EQ(yielder.Target->transform().localPosition().x, -0.15f);  // aims left
    EXPECT_FLOAT_EQ(other.Target->transform().localPosition().x, 0.15f);     // the other aims right
    w.steps(150);                                                            // the sequence ends at 4 s
    EXPECT_EQ(yielder.WaitBeforeTakingDecision, 0.0f);
    EXPECT_FLOAT_EQ(yielder.Target->transform().localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(other.Target->transform().localPosition().x, 0.0f);
}

TEST(CarAIRespawn, ARespawnStopsTheSequencesAndPutsBackWhatTheyChanged) {
    AiWorld w;
    const Vec3 a = testdrive::kStart, b = testdrive::kStart + Vec3(0.26f, 0, 0);
    w.target(3, a + Vec3(0, 0, 30));
    w.target(4, b + Vec3(0, 0, 30));
    CarController& left = w.computer(3, a);
    CarController& right = w.computer(4, b);
    w.steps(kSettle);
    left.b_CountdownActivate = right.b_CountdownActivate = false;
    const float force = left.Force;
    w.steps(80);  // yielding: the drive force is being lowered
    CarAI& ai = *left.carAI;
    ASSERT_GT(ai.WaitBeforeTakingDecision, 1.0f);
    ASSERT_LT(left.Force, force - 10.0f);
    // and a bump from a player car is being absorbed
    CarController& player = w.player(1, testdrive::kStart + Vec3(-3, 0, 0));
    w.steps(1);
    Collision hit;
    hit.collider = player.BodyCollider->getComponent<Collider>();
    hit.relativeVelocity = Vec3(6, 0, 0);
    ai.onContactBegin(hit);
    ASSERT_TRUE(ai.b_contactWithOtherCar);
    left.RespawnTheCar();
    EXPECT_FALSE(ai.isRoutineRunning("Take_Decision_Because_Car_Touch_Other_Car_On_His_Right"));
    EXPECT_FLOAT_EQ(left.Force, force);
    EXPECT_EQ(ai.WaitBeforeTakingDecision, 0.0f);
    EXPECT_FLOAT_EQ(ai.Target->transform().localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(right.carAI->Target->transform().localPosition().x, 0.0f);
    EXPECT_FALSE(ai.b_contactWithOtherCar);  // the driver is not left frozen
    EXPECT_TRUE(ai.CarMoveForward);
    EXPECT_FALSE(ai.b_endBackward);
}

TEST(CarAIGiveWay, AComputerCarBehindAStoppedCarDrivesRoundItWithoutPushingIt) {
    // A player who has not moved off at the start, a grid slot ahead, straight ahead or a little to one
    // side; and further up the road, half across the computer car's line (where it slips between the
    // obstacle rays), met at speed.
    struct Case {
        float offset, ahead;
    } cases[] = {{0.0f, 0.75f}, {0.0f, 1.2f}, {0.12f, 1.2f}, {-0.12f, 1.2f}, {0.25f, 5.0f}, {-0.25f, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.ahead);
        AiWorld w;
        w.target(3, testdrive::kStart + Vec3(0, 0, 30));
        CarController& car = w.computer(3);
        CarController& stopped = w.player(1, testdrive::kStart + Vec3(c.offset, 0, c.ahead));
        w.steps(kSettle);
        const Vec3 stoodAt = stopped.transform().position();
        car.b_CountdownActivate = false;
        float pushed = 0.0f;
        bool gaveWay = false;
        for (int i = 0; i < 250; ++i) {  // five seconds
            w.steps(1);
            pushed = std::max(pushed, glm::length(stopped.transform().position() - stoodAt));
            gaveWay = gaveWay || car.carAI->givingWay();
        }
        EXPECT_TRUE(gaveWay);
        EXPECT_LT(pushed, 0.05f) << "the stopped car was driven into";
        EXPECT_GT(car.transform().position().z, stoodAt.z + 1.0f) << "the computer car got past";
    }
}

TEST(CarAIGiveWay, ACarRacingAheadIsNotGivenWay) {
    AiWorld w;
    w.target(3, testdrive::kStart + Vec3(0, 0, 30));
    w.target(4, testdrive::kStart + Vec3(0, 0, 30));
    CarController& car = w.computer(3);
    CarController& ahead = w.computer(4, testdrive::kStart + Vec3(0, 0, 1.0f));
    w.steps(kSettle);
    car.b_CountdownActivate = false;
    ahead.b_CountdownActivate = false;
    w.steps(30);  // both up to speed
    bool gaveWay = false;
    for (int i = 0; i < 50; ++i) {
        w.steps(1);
        gaveWay = gaveWay || car.carAI->givingWay();
        ahead.rb->setVelocity(ahead.transform().forward() * 2.0f);  // keeps racing on ahead
    }
    EXPECT_FALSE(gaveWay);
}
