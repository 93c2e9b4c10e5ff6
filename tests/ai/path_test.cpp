// The route and the path tracker: Catmull-Rom positions and directions, progress creeping in half-steps,
// the lap wrap; and the AI trigger volumes' draw rule.
#include <gtest/gtest.h>

#include "ai_world.h"

using namespace pr;

namespace {

/// A closed rectangle 40 × 10 (length 100) with a waypoint every unit, so that the straights are straight.
std::vector<Vec3> rectangle() {
    std::vector<Vec3> p;
    for (int i = 0; i < 40; ++i)
        p.push_back(Vec3(0, 0, float(i)));  // up the left side, +z
    for (int i = 0; i < 10; ++i)
        p.push_back(Vec3(float(i), 0, 40));  // across the top, +x
    for (int i = 0; i < 40; ++i)
        p.push_back(Vec3(10, 0, 40.0f - float(i)));
    for (int i = 0; i < 10; ++i)
        p.push_back(Vec3(10.0f - float(i), 0, 0));
    return p;
}

/// Counts the lap counter calls.
class LapProbe : public LapCounterBase {
  public:
    int laps = 0;
    CarPathFollow* last = nullptr;
    void displayLap(CarPathFollow* car) override {
        ++laps;
        last = car;
    }
};

/// A route on "Track_Path", a lap counter on "StartLine_lapCounter" and one car (player 1) standing at
/// `carAt`, its path target "P1_Target".
struct PathWorld : AiWorld {
    WaypointCircuit* circuit = nullptr;
    LapProbe* probe = nullptr;
    CarController* car = nullptr;
    CarPathFollow* follow = nullptr;

    explicit PathWorld(const Vec3& carAt) {
        GameObject& path = rt.createObject("Track_Path");
        path.addComponent<PathCircuit>();
        circuit = &path.addComponent<WaypointCircuit>();
        circuit->route.setWaypoints(rectangle());
        probe = &rt.createObject("StartLine_lapCounter").addComponent<LapProbe>();
        target(1, Vec3(0));
        GameObject& o = rt.createObject("Car");
        car = &o.addComponent<CarController>();
        car->playerNumber = 1;
        follow = &o.addComponent<CarPathFollow>();
        o.transform().setPosition(carAt);
        rt.frame(0.02);  // first frame: the tracker finds its route, target and lap counter
    }
};

}  // namespace

TEST(Route, PositionsLieOnTheCatmullRomSplineAndTheLengthCountsTheClosingSegment) {
    const std::vector<Vec3> p = {{0, 0, 0}, {4, 0, 0}, {4, 1, 3}, {0, 0, 3}};
    Route route(p);
    EXPECT_FLOAT_EQ(route.length(), 4.0f + std::sqrt(10.0f) + std::sqrt(17.0f) + 3.0f);
    // halfway along the segment from waypoint 1 to waypoint 2
    const float d = 4.0f + 0.5f * std::sqrt(10.0f);
    const Vec3 expected = 0.5f * (2.0f * p[1] + (-p[0] + p[2]) * 0.5f +
                                  (2.0f * p[0] - 5.0f * p[1] + 4.0f * p[2] - p[3]) * 0.25f +
                                  (-p[0] + 3.0f * p[1] - 3.0f * p[2] + p[3]) * 0.125f);
    const RoutePoint rp = route.point(d);
    EXPECT_NEAR(glm::length(rp.position - expected), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(rp.direction - glm::normalize(route.position(d + 0.1f) - expected)), 0.0f, 1e-5f);
    // waypoints themselves, and distances wrapped into the loop
    EXPECT_NEAR(glm::length(route.position(4.0f) - p[1]), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(route.position(d + route.length()) - expected), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(route.position(d - route.length()) - expected), 0.0f, 1e-4f);
}

TEST(CarPathFollow, ProgressCreepsForwardInHalfStepsAndNeverBack) {
    PathWorld w(Vec3(0, 0, 12));  // on the first straight, 12 along
    w.follow->progressDistance = 10.0f;
    // passed its progress point by 2: it moves half the gap each frame
    const float expected[] = {11.0f, 11.5f, 11.75f, 11.875f};
    for (float e : expected) {
        w.rt.frame(0.02);
        EXPECT_NEAR(w.follow->progressDistance, e, 1e-4f);
    }
    // the path target runs 1.45 ahead of the progress point (placed before the frame's progress), facing
    // along the route
    const Transform& t = w.follow->target->transform();
    EXPECT_NEAR(glm::length(t.position() - Vec3(0, 0, 11.75f + 1.45f)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(t.forward(), kVecForward), 1.0f, 1e-4f);
    // behind its progress point (driving the wrong way): nothing changes
    w.car->transform().setPosition(Vec3(0, 0, 5));
    for (int i = 0; i < 5; ++i)
        w.rt.frame(0.02);
    EXPECT_FLOAT_EQ(w.follow->progressDistance, 11.875f);
}

TEST(CarPathFollow, ProgressPastTheRouteLengthWrapsAndCountsALap) {
    PathWorld w(Vec3(0, 0, 0.2f));  // just behind the point at 0.3 along the route
    w.follow->progressDistance = 100.3f;
    ASSERT_EQ(w.follow->iLapCounter, 1);
    w.rt.frame(0.02);
    EXPECT_NEAR(w.follow->progressDistance, 0.3f, 1e-4f);
    EXPECT_EQ(w.follow->iLapCounter, 2);
    EXPECT_EQ(w.probe->laps, 1);
    EXPECT_EQ(w.probe->last, w.follow);
    // exactly one route length is not yet past it
    w.follow->progressDistance = 100.0f;
    w.car->transform().setPosition(Vec3(0, 0, -0.5f));
    w.rt.frame(0.02);
    EXPECT_EQ(w.follow->iLapCounter, 2);
}

TEST(TriggersAI, ACarIsOverriddenWhenTheDrawIsAtMostItsRateAndOnlyOncePerEntry) {
    AiWorld w;
    w.target(3, testdrive::kStart + Vec3(0, 0, 20));
    w.target(4, testdrive::kStart + Vec3(3, 0, 20));
    CarController& a = w.computer(3);
    CarController& b = w.computer(4, testdrive::kStart + Vec3(3, 0, 0));
    w.steps(1);
    GameObject& zone = w.rt.createObject("Zone");
    zone.setTag("TriggerAI");
    auto& trigger = zone.addComponent<TriggersAI>();
    trigger.InitTriggersAI({nullptr, &a, &b});  // an empty slot is skipped: a is index 0, b index 1
    ASSERT_EQ(trigger.l_Cars.size(), 2u);
    trigger.l_allowRandomValue = {false, false};
    trigger.l_targetsValues = {-0.3f, 0.4f};
    Collider& aBody = *a.BodyCollider->getComponent<Collider>();
    Collider& aNose = *a.Capsule_Front->getComponent<Collider>();
    for (int rate : {0, 40, 100}) {
        trigger.successRate_BestTargetPos = {rate, 100};
        // mirror the drivers' random stream to know each draw
        Random twin;
        int applied = 0, expected = 0;
        for (int entry = 0; entry < 300; ++entry) {
            twin = w.rt.random("drivers");
            const int r = twin.range(0, 101);
            a.carAI->allowRandomValues = true;
            a.carAI->Target->transform().setLocalPosition(Vec3(0));
            trigger.onTriggerEnter(aBody);
            trigger.onTriggerEnter(aNose);  // a second collider of the same car: no second draw
            trigger.onTriggerExit(aNose);
            trigger.onTriggerExit(aBody);
            const bool hit = !a.carAI->allowRandomValues;
            EXPECT_EQ(hit, r <= rate) << rate;
            if (hit) {
                EXPECT_FLOAT_EQ(a.carAI->Target->transform().localPosition().x, -0.3f);
            }
            applied += hit;
            expected += r <= rate;
        }
        EXPECT_EQ(applied, expected);
        if (rate == 0) {
            EXPECT_LT(applied, 12);  // about one entry in 101
        }
        if (rate == 100) {
            EXPECT_EQ(applied, 300);
        }
        EXPECT_TRUE(b.carAI->allowRandomValues);  // only the entering car
    }
    // a car whose driver is off is left alone
    a.carAI->setEnabled(false);
    a.carAI->allowRandomValues = true;
    trigger.successRate_BestTargetPos = {100, 100};
    trigger.onTriggerEnter(aBody);
    EXPECT_TRUE(a.carAI->allowRandomValues);
}
