// The race display's track map: the outline fills the map without leaving it, every car is a dot where
// it drives, the map's own player's dot is the largest and drawn over the others, and a car that is
// being put back shows no dot.
#include <gtest/gtest.h>

#include "ai/car_ai.h"
#include "content/car_templates.h"
#include "content/race_readability.h"
#include "content/race_scene.h"
#include "content/test_drive.h"
#include "content/track_map.h"
#include "platform/physics/physics.h"
#include "vehicle/car_controller.h"
#include "vehicle/race_info.h"

using namespace pr;

namespace {

struct MapWorld {
    Runtime rt;
    content::RaceData data;
    RaceInfo* info = nullptr;
    content::TrackMap* map = nullptr;

    explicit MapWorld(int player) : rt(scenes()) {
        installPhysics(rt);
        rt.log().setEnabled(false);
        data.templates = std::make_unique<CarTemplates>(readCarDefs(std::string(POCKETRACE_DATA_DIR) + "/cars.json"));
        rt.loadSceneNow(0);
        // A route twice as wide (x −20..20) as it is deep (z −20..0).
        GameObject& path = rt.createObject("Track_Path");
        std::vector<Vec3> points;
        for (int x = -20; x < 20; ++x) points.emplace_back(x, 0, -20);
        for (int x = 20; x > -20; --x) points.emplace_back(x, 0, 0);
        path.addComponent<WaypointCircuit>().route.setWaypoints(points);
        GameObject& gm = rt.createObject("Race");
        info = &gm.addComponent<RaceInfo>();
        auto& looks = gm.addComponent<content::RaceCarLooks>();
        looks.gManager = info;
        looks.data = &data;
        GameObject& canvas = rt.createObject("Canvas");
        canvas.addComponent<Canvas>();
        GameObject& m = rt.createObject("Map", &canvas.transform());
        m.addComponent<RectTransform>().place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(130.0f));
        map = &m.addComponent<content::TrackMap>();
        map->gManager = info;
        map->looks = &looks;
        map->player = player;
    }
    static SceneList scenes() {
        SceneList l;
        l.add("TestDrive", testdrive::build);
        return l;
    }
    CarController& car(const Vec3& at, bool computer) {
        GameObject& o = testdrive::spawnCar(rt, *data.templates->find("Car_03"), at, 0.0f);
        o.setName("Car_03");
        if (computer) o.getComponent<CarAI>()->setEnabled(true);
        auto* c = o.getComponent<CarController>();
        c->playerNumber = int(info->list_Cars.size()) + 1;
        c->b_CountdownActivate = true;
        info->list_Cars.push_back(c);
        return *c;
    }
};

}  // namespace

TEST(TrackMap, TheOutlineFillsTheMapAndEachCarIsADotWhereItIs) {
    MapWorld w(2);
    CarController& p1 = w.car(testdrive::kStart, false);
    CarController& p2 = w.car(testdrive::kStart + Vec3(-10, 0, 0), false);
    w.car(testdrive::kStart + Vec3(10, 0, 0), true);
    w.rt.frame(0.02);
    w.rt.frame(0.02);
    // The outline's dots lie inside the map, spread over its width (the route is wider than deep).
    float lo = 1e9f, hi = -1e9f;
    int dots = 0;
    for (Transform* c : w.map->transform().children()) {
        if (c->gameObject().name().rfind("MapRoad_", 0) != 0) continue;
        ++dots;
        const Vec2 at = c->gameObject().getComponent<RectTransform>()->anchoredPosition;
        EXPECT_LE(std::fabs(at.x), 65.0f - content::TrackMap::kInset + 0.01f);
        EXPECT_LE(std::fabs(at.y), 65.0f - content::TrackMap::kInset + 0.01f);
        lo = std::min(lo, at.x);
        hi = std::max(hi, at.x);
    }
    EXPECT_EQ(dots, content::TrackMap::kOutlineDots);
    EXPECT_NEAR(hi - lo, 130.0f - 2.0f * content::TrackMap::kInset, 3.0f);
    // Cars: where they are, in their colours; player 2's map makes player 2 the largest, drawn last.
    for (size_t i = 0; i < 3; ++i) {
        RectTransform* d = w.map->carDot(i);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->gameObject().activeSelf());
        const Vec3 at = w.info->list_Cars[i]->transform().position();
        EXPECT_NEAR(glm::length(d->anchoredPosition - w.map->toMap(at)), 0.0f, 1e-3f);
    }
    EXPECT_GT(w.map->carDot(1)->sizeDelta.x, w.map->carDot(0)->sizeDelta.x);
    EXPECT_GT(w.map->carDot(1)->sizeDelta.x, w.map->carDot(2)->sizeDelta.x);
    EXPECT_EQ(w.map->transform().children().back(), &w.map->carDot(1)->transform());
    EXPECT_EQ(Vec3(w.map->carDot(0)->gameObject().getComponent<Image>()->color), content::kPlayerColours[0]);
    EXPECT_EQ(Vec3(w.map->carDot(1)->gameObject().getComponent<Image>()->color), content::kPlayerColours[1]);
    EXPECT_FALSE(w.map->carDot(3)->gameObject().activeSelf()) << "no car in that slot";
    // A car moves, its dot with it; a car being put back shows none.
    p2.transform().setPosition(testdrive::kStart + Vec3(-15, 0.1f, 0));
    w.rt.frame(0.02);
    EXPECT_NEAR(glm::length(w.map->carDot(1)->anchoredPosition - w.map->toMap(p2.transform().position())), 0.0f, 1e-3f);
    p1.b_CarIsRespawning = true;
    w.rt.frame(0.02);
    EXPECT_FALSE(w.map->carDot(0)->gameObject().activeSelf());
}
