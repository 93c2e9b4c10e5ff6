// The way back to the road: the place on the route, the wrong-way timer, and the arrow and sign of a
// player's car on a small rectangular route over the test-drive ground.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/car_ai.h"
#include "content/car_templates.h"
#include "content/test_drive.h"
#include "platform/physics/physics.h"
#include "race/way_back.h"
#include "vehicle/car_controller.h"

using namespace pr;

namespace {

// x 0..10, z 0..10, driven anticlockwise seen from above: +x, then +z, then −x, then −z.
Route square() { return Route({Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 0, 10), Vec3(0, 0, 10)}); }

}  // namespace

TEST(PlaceOnRoute, FindsTheNearestPointItsDirectionAndTheDistanceBeyondTheEdge) {
    const Route r = square();
    const std::vector<float> halfWidths(4, 1.0f);
    struct Case {
        Vec3 at;
        float distance, offRoad;
        Vec3 direction;
    } cases[] = {
        {{5, 0, 0}, 5, -1, {1, 0, 0}},       // on the centre line of the first side
        {{5, 3, -3}, 5, 2, {1, 0, 0}},       // beyond the edge, height ignored
        {{10.5f, 0, 4}, 14, -0.5f, {0, 0, 1}},  // on the road of the second side
        {{-2, 0, 5}, 35, 1, {0, 0, -1}},     // off the closing side
        {{5, 0, 5}, 5, 4, {1, 0, 0}},        // the infield's middle: equally far from all, the first wins
    };
    for (const Case& c : cases) {
        const RoutePlace p = placeOnRoute(r, halfWidths, c.at);
        SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.z);
        EXPECT_NEAR(p.distance, c.distance, 1e-4f);
        EXPECT_NEAR(p.offRoad, c.offRoad, 1e-4f);
        EXPECT_NEAR(glm::length(p.direction - c.direction), 0.0f, 1e-4f);
    }
    // Widths are taken from the waypoints, blended along a side.
    const std::vector<float> widening = {1.0f, 3.0f, 3.0f, 1.0f};
    EXPECT_NEAR(placeOnRoute(r, widening, Vec3(5, 0, -3)).offRoad, 1.0f, 1e-4f);
    EXPECT_NEAR(placeOnRoute(r, {}, Vec3(5, 0, -3)).offRoad, 3.0f - kDefaultHalfWidth, 1e-4f);
}

// The search that starts from last time's segment (with or without the route's blocks) finds exactly
// what the full search finds, from any hint, on a winding route of many waypoints with varying widths (ties included: the square's middle).
TEST(PlaceOnRoute, AHintedSearchGivesTheSameResultFromAnyHint) {
    std::vector<Vec3> points;
    std::vector<float> widths;
    for (int i = 0; i < 240; ++i) {
        const float a = 6.2831853f * float(i) / 240.0f;
        const float r = 30.0f + 8.0f * std::sin(5.0f * a);
        points.emplace_back(r * std::cos(a), 0.0f, r * std::sin(a));
        widths.push_back(1.0f + 0.5f * std::sin(3.0f * a));
    }
    const Route winding(points);
    const Route sq = square();
    const std::vector<float> sqWidths(4, 1.0f);
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    size_t hint = 0;
    RouteBlocks blocks;
    for (int k = 0; k < 2000; ++k) {
        const bool onSquare = k % 5 == 0;
        const Route& r = onSquare ? sq : winding;
        const std::vector<float>& hw = onSquare ? sqWidths : widths;
        const Vec3 at = onSquare ? (k % 10 == 0 ? Vec3(5, 0, 5) : Vec3(-3 + 16 * next(), 0, -3 + 16 * next()))
                                 : Vec3(-45 + 90 * next(), 0, -45 + 90 * next());
        if (k % 3 == 0) hint = size_t(next() * 300.0f);  // any hint, even past the end
        SCOPED_TRACE(testing::Message() << "case " << k);
        const RoutePlace full = placeOnRoute(r, hw, at);
        const RoutePlace hinted = placeOnRoute(r, hw, at, hint);
        ASSERT_EQ(hinted.distance, full.distance);
        ASSERT_EQ(hinted.offRoad, full.offRoad);
        ASSERT_EQ(hinted.direction, full.direction);
        const RoutePlace blocked = placeOnRoute(r, hw, at, hint, blocks);  // the blocks follow the route
        ASSERT_EQ(blocked.distance, full.distance);
        ASSERT_EQ(blocked.offRoad, full.offRoad);
        ASSERT_EQ(blocked.direction, full.direction);
    }
}

TEST(WrongWayTimer, ShowsAfterTwoSecondsBackwardsKeepsItsTimeWhenStoppedAndClearsDrivingOn) {
    WrongWayTimer t;
    for (int i = 0; i < 99; ++i) t.step(-1.0f, 0.02f);  // 1.98 s
    EXPECT_FALSE(t.shown());
    for (int i = 0; i < 25; ++i) t.step(0.0f, 0.02f);  // standing still
    EXPECT_FALSE(t.shown());
    t.step(-1.0f, 0.02f);
    t.step(-1.0f, 0.02f);
    EXPECT_TRUE(t.shown()) << "2.02 s backwards in all";
    t.step(WrongWayTimer::kMinSpeed * 0.5f, 0.02f);  // creeping forwards does not count
    EXPECT_TRUE(t.shown());
    t.step(1.0f, 0.02f);
    EXPECT_FALSE(t.shown());
    EXPECT_EQ(t.backwards, 0.0f);
}

namespace {

struct WayWorld {
    Runtime rt;
    CarTemplates templates;
    RaceInfo* info = nullptr;
    WayBack* way = nullptr;
    GameObject* arrow = nullptr;
    GameObject* sign = nullptr;

    WayWorld() : rt(scenes()), templates(readCarDefs(std::string(POCKETRACE_DATA_DIR) + "/cars.json")) {
        installPhysics(rt);
        rt.log().setEnabled(false);
        rt.loadSceneNow(0);
        // A route up the test ground's open asphalt along +z at x = 0, back down at x = 30.
        GameObject& path = rt.createObject("Track_Path");
        auto& circuit = path.addComponent<WaypointCircuit>();
        // Waypoints a unit apart, as a track's are close together: the route's spline keeps to the sides.
        std::vector<Vec3> points;
        for (int z = -16; z < 16; ++z) points.emplace_back(0, 0, z);
        for (int x = 0; x < 30; ++x) points.emplace_back(x, 0, 16);
        for (int z = 16; z > -16; --z) points.emplace_back(30, 0, z);
        for (int x = 30; x > 0; --x) points.emplace_back(x, 0, -16);
        circuit.route.setWaypoints(points);
        circuit.halfWidths.assign(points.size(), 1.0f);
        GameObject& gm = rt.createObject("Race");
        info = &gm.addComponent<RaceInfo>();
        arrow = &rt.createObject("Arrow");
        sign = &rt.createObject("Sign");
        way = &gm.addComponent<WayBack>();
        way->gManager = info;
        way->arrow = arrow;
        way->sign = sign;
    }
    static SceneList scenes() {
        SceneList l;
        l.add("TestDrive", testdrive::build);
        return l;
    }
    CarController& car(const Vec3& at, float yaw, bool computer = false) {
        GameObject& o = testdrive::spawnCar(rt, *templates.find("Car_01"), at, yaw);
        if (computer) o.getComponent<CarAI>()->setEnabled(true);
        auto* c = o.getComponent<CarController>();
        c->playerNumber = 1;
        c->b_CountdownActivate = false;
        info->list_Cars.push_back(c);
        return *c;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) rt.frame(0.02);
    }
};

}  // namespace

TEST(WayBack, AnArrowNearAPlayerOffTheRoadPointsToTheRoadAhead) {
    WayWorld w;
    CarController& car = w.car(testdrive::kStart + Vec3(0.9f, 0, 0), 0.0f);  // on the road, near its edge
    w.steps(10);
    EXPECT_FALSE(w.way->arrowShown());
    EXPECT_FALSE(w.arrow->activeSelf());

    car.transform().setPosition(testdrive::kStart + Vec3(3.0f, 0.05f, 0));  // 2 beyond the right edge
    w.steps(2);
    ASSERT_TRUE(w.way->arrowShown());
    EXPECT_TRUE(w.arrow->activeSelf());
    const Vec3 d = w.way->arrowDirection();
    EXPECT_LT(d.x, -0.5f) << "towards the road";
    EXPECT_GT(d.z, 0.1f) << "and ahead along it";
    const Vec3 from = car.transform().position();
    EXPECT_NEAR(glm::length(Vec2(w.arrow->transform().position().x - from.x, w.arrow->transform().position().z - from.z)),
                WayBack::kArrowRadius, 0.05f)
        << "near the car";
    EXPECT_GT(glm::dot(w.arrow->transform().forward(), d), 0.99f) << "the arrow object points that way";

    car.RespawnTheCar();  // a car that is being put back shows nothing
    w.steps(1);
    EXPECT_FALSE(w.arrow->activeSelf());
}

TEST(WayBack, TheSignShowsAfterTwoSecondsOfDrivingTheRouteBackwards) {
    WayWorld w;
    CarController& car = w.car(testdrive::kStart, 180.0f);  // facing −z, against the route
    auto drive = [&](float speed, int n) {
        for (int i = 0; i < n; ++i) {
            car.rb->setVelocity(car.transform().forward() * speed);
            w.steps(1);
        }
    };
    drive(1.5f, 95);  // 1.9 s
    EXPECT_FALSE(w.way->signShown());
    EXPECT_FALSE(w.sign->activeSelf());
    drive(1.5f, 10);
    EXPECT_TRUE(w.way->signShown());
    EXPECT_TRUE(w.sign->activeSelf());
    drive(-1.5f, 3);  // rolling back along the route is the right way
    EXPECT_FALSE(w.sign->activeSelf());
}

TEST(WayBack, AComputerCarShowsNeither) {
    WayWorld w;
    CarController& car = w.car(testdrive::kStart + Vec3(3.0f, 0, 0), 180.0f, true);
    for (int i = 0; i < 150; ++i) {
        car.rb->setVelocity(car.transform().forward() * 1.5f);
        w.steps(1);
    }
    EXPECT_FALSE(w.arrow->activeSelf());
    EXPECT_FALSE(w.sign->activeSelf());
}
