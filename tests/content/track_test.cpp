// Tracks from data: every track file loads and builds the scene the race code expects, and a malformed
// file names the file, the field and the problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ai/waypoint_circuit.h"
#include "content/car_templates.h"
#include "content/test_drive.h"
#include "input/input_bindings.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "vehicle/car_controller.h"
#include "content/track.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "vehicle/respawn.h"
#include "vehicle/surfaces.h"

using namespace pr;
namespace fs = std::filesystem;

namespace {

const fs::path kTracks = fs::path(POCKETRACE_DATA_DIR) / "tracks";

/// A runtime with physics whose only scene is one track.
struct TrackWorld {
    Runtime rt;
    explicit TrackWorld(const content::TrackDef& def) : rt(scenes(def)) {
        installPhysics(rt);
        rt.loadSceneNow(0);
        physicsOf(rt)->syncTransforms();
    }
    static SceneList scenes(const content::TrackDef& def) {
        SceneList l;
        l.add(def.sceneName, [&def](Scene& s) { content::buildTrack(s, def); });
        return l;
    }
    GameObject& get(const std::string& name) {
        GameObject* o = rt.find(name);
        if (!o) throw std::runtime_error("missing " + name);
        return *o;
    }
    /// What is under a point (looking down from a unit above it) on the layers the cars' rays see.
    std::optional<RaycastHit> under(const Vec3& p) {
        return physicsOf(rt)->raycast(p + Vec3(0, 1, 0), kVecDown, 3.0f, layers::carRays);
    }
};

/// A small valid track file, for breaking one field at a time.
nlohmann::json smallTrack() {
    return nlohmann::json::parse(R"({
        "displayName": "Test", "sceneName": "Track_Test", "roadWidth": 2.0,
        "centreLine": [[0, 0, 0], [0, 0, 10], [10, 0, 10], [10, 0, 0]],
        "walls": [{"side": "left", "from": 0, "to": 2}],
        "surfaceTable": [{"tag": "Asphalt"}, {"tag": "Dirt"}],
        "surfaces": [{"tag": "Dirt", "from": 1, "to": 2}],
        "ramps": [{"at": 2.5, "length": 1, "height": 0.1}],
        "triggersAI": [{"at": 1, "allowRandomValue": [true, false], "targets": [0, 0.2], "successRate": [100, 50]}],
        "respawnZones": [{"center": [5, -1, 5], "size": [2, 1, 2]}],
        "look": {"sky": [0.5, 0.7, 1.0]}
    })");
}

}  // namespace

TEST(Tracks, EveryTrackFileLoadsAndBuildsTheSceneTheRaceExpects) {
    Log log;
    std::vector<std::string> errors;
    log.setSink([&](std::string_view l) { errors.emplace_back(l); });
    const std::vector<content::TrackDef> defs = content::loadTrackDefs(kTracks, log);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_GE(defs.size(), 3u);
    bool surfaceChange = false, jump = false, climbs = false;
    for (const content::TrackDef& def : defs) {
        SCOPED_TRACE(def.file);
        TrackWorld w(def);
        const WaypointCircuit& route = *w.get("Track_Path").getComponent<WaypointCircuit>();
        EXPECT_TRUE(w.get("Track_Path").getComponent<PathCircuit>());
        EXPECT_NEAR(route.Length(), content::routeLength(def), 1e-3f);
        // Checkpoints "0", "1", … in driving order, never more than the spacing apart.
        const auto checkpoints = w.rt.findAllWithTag("Checkpoint");
        ASSERT_GE(checkpoints.size(), 10u);
        const float spacing = route.Length() / float(checkpoints.size());
        EXPECT_LE(spacing, def.checkpointSpacing + 1e-3f);
        for (size_t i = 0; i < checkpoints.size(); ++i) {
            const GameObject& cp = w.get(std::to_string(i));
            EXPECT_TRUE(cp.compareTag("Checkpoint"));
            EXPECT_LT(glm::length(cp.transform().position() - route.GetRoutePosition(float(i) * spacing)),
                      0.05f)
                << i;
            auto hit = w.under(cp.transform().position());
            ASSERT_TRUE(hit) << "checkpoint " << i << " is not over the road";
        }
        // The grid: two by four behind the start line, on the road, facing along it.
        for (int n = 1; n <= content::kTrackGridSlots; ++n) {
            const Transform& m = w.get("Start_Position_0" + std::to_string(n)).transform();
            auto hit = w.under(m.position());
            ASSERT_TRUE(hit) << n;
            EXPECT_EQ(hit->gameObject->tag(), def.roadTag()) << n;
            EXPECT_LT(
                glm::dot(m.position() - route.GetRoutePosition(0.0f), route.GetRoutePoint(0.0f).direction),
                -0.5f);
            EXPECT_GT(glm::dot(m.forward(), route.GetRoutePoint(0.0f).direction), 0.9f);
            GameObject& target = w.get("P" + std::to_string(n) + "_Target");
            ASSERT_EQ(target.transform().childCount(), 1);
            EXPECT_EQ(target.transform().child(0)->gameObject().name(),
                      "P" + std::to_string(n) + "_Target_Part2");
        }
        EXPECT_EQ(w.get("Surface_Manager").getComponent<SurfaceManager>()->grip.listOfSurface.size(),
                  def.surfaceTable.listOfSurface.size());
        EXPECT_TRUE(w.get("RespawnOrderList").getComponent<respawnOrder>());
        GameObject& line = w.get("StartLine_lapCounter");
        EXPECT_TRUE(line.compareTag("TriggerStart"));
        ASSERT_TRUE(line.getComponent<BoxCollider>());
        EXPECT_TRUE(line.getComponent<BoxCollider>()->isTrigger());
        EXPECT_EQ(w.rt.findAllWithTag("TriggerAI").size(), def.triggersAI.size());
        EXPECT_GE(w.rt.findAllWithTag("RespawnZone").size(), def.respawnZones.size() + 1);
        // Markers and triggers sit where no car ray looks; walls on their own layer.
        for (const char* tag : {"Checkpoint", "TriggerAI", "RespawnZone", "TriggerStart"})
            for (GameObject* o : w.rt.findAllWithTag(tag))
                EXPECT_EQ(layerBit(o->layer()) & layers::carRays, 0u) << tag;
        for (int n = 1; n <= content::kTrackGridSlots; ++n)
            EXPECT_EQ(layerBit(w.get("Start_Position_0" + std::to_string(n)).layer()) & layers::carRays, 0u);
        int trackWalls = 0;
        for (GameObject* o : w.rt.findAllWithTag("Wall")) {
            EXPECT_EQ(o->layer(), layers::Wall);
            if (o->name().rfind("Boundary", 0) == 0) continue;  // the world's edge, tested on its own
            ++trackWalls;
            EXPECT_TRUE(o->getComponent<MeshCollider>());
            // behind every wall a strip of respawn zone: no car drives up and down behind it
            GameObject* behind = w.rt.find("RespawnZone_" + o->name() + "_0");
            ASSERT_TRUE(behind) << o->name();
            EXPECT_TRUE(behind->compareTag("RespawnZone"));
            EXPECT_FALSE(w.under(behind->transform().position()) &&
                         w.under(behind->transform().position())->gameObject->compareTag(def.roadTag()));
        }
        EXPECT_EQ(trackWalls > 0, !def.walls.empty());
        // Each surface stretch is road of its own tag.
        for (const content::TrackSurface& s : def.surfaces) {
            // the centre line passes through its control points: the one nearest the middle of the
            // stretch (not one at its ends, where two pieces meet and either may be reported)
            const float count = float(def.points.size());
            const float span = std::fmod(s.range.to - s.range.from + count, count);
            const size_t i = size_t(std::lround(s.range.from + 0.5f * span)) % def.points.size();
            auto hit = w.under(def.points[i].position);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->gameObject->tag(), s.tag);
            surfaceChange = true;
        }
        float lo = 1e9f, hi = -1e9f;
        for (const auto& p : def.points) {
            lo = std::min(lo, p.position.y);
            hi = std::max(hi, p.position.y);
        }
        climbs = climbs || hi - lo > 1.5f;
        jump = jump || !def.ramps.empty();
    }
    EXPECT_TRUE(surfaceChange);   // a technical track changes surface
    EXPECT_TRUE(climbs && jump);  // a hilly one climbs, drops and jumps
}

// A car that runs wide at the finish still crosses the line: it spans the road, the kerbs and the run-off
// on both sides, from the edge of the road out to the edge of the grass.
TEST(Tracks, TheStartLineSeesACarCrossingAnywhereOnTheRunOff) {
    struct LineWatch : Component {
        int crossings = 0;
        void onTriggerEnter(Collider& other) override {
            if (RigidBody* b = other.attachedRigidBody(); b && b->gameObject().compareTag("Car")) ++crossings;
        }
    };
    Log quiet;
    for (const content::TrackDef& def : content::loadTrackDefs(kTracks, quiet)) {
        SCOPED_TRACE(def.file);
        TrackWorld w(def);
        auto& watch = w.get("StartLine_lapCounter").addComponent<LineWatch>();
        const WaypointCircuit& route = *w.get("Track_Path").getComponent<WaypointCircuit>();
        const Vec3 start = route.GetRoutePosition(0.0f);
        const Vec3 forward = glm::normalize(route.GetRoutePoint(0.0f).direction * Vec3(1, 0, 1));
        const Vec3 right = glm::cross(kVecUp, forward);
        int tried = 0;
        for (float side : {-1.0f, 1.0f})
            for (float grass : {0.1f, 1.5f, 4.0f, 8.0f}) {
                const float across = 0.5f * def.widthAt(0.0f) + 0.14f + grass;
                const Vec3 at = start + right * (side * across);
                auto ground = w.under(at);
                if (!ground || !ground->gameObject->compareTag("Grass")) continue;  // not run-off here
                // the run-off of this stretch of road, not of another that passes nearer
                float nearest = 0.0f, best = 1e9f;
                for (float d = 0.0f; d < route.Length(); d += 0.25f) {
                    const Vec3 p = route.GetRoutePosition(d);
                    if (glm::length((p - at) * Vec3(1, 0, 1)) < best) best = glm::length((p - at) * Vec3(1, 0, 1)), nearest = d;
                }
                if (std::min(nearest, route.Length() - nearest) > 2.0f) continue;
                SCOPED_TRACE(testing::Message() << "side " << side << ", " << grass << " units onto the grass");
                GameObject& car = w.rt.createObject("Car_Wide");
                car.setTag("Car");
                car.setLayer(layers::Car);
                car.transform().setPosition(ground->point + Vec3(0, 0.06f, 0) - forward * 1.0f);
                car.transform().setRotation(pr::lookRotation(forward));
                car.addComponent<BoxCollider>().setSize(Vec3(0.22f, 0.08f, 0.4f));
                auto& body = car.addComponent<RigidBody>();
                body.setUseGravity(false);
                body.setVelocity(forward * 3.0f);
                const int before = watch.crossings;
                for (int f = 0; f < 40; ++f)
                    w.rt.frame(0.02);
                EXPECT_EQ(watch.crossings, before + 1);
                w.rt.destroy(car);
                w.rt.frame(0.02);
                ++tried;
            }
        EXPECT_GE(tried, 4);  // the run-off was there to try, on both sides
    }
}

TEST(Tracks, CarsDrivenAwayFromTheRoadStopAtTheWorldsEdgeOrComeBackNeverFallOff) {
    // Car-sized bodies driven flat out (faster than any car goes) straight away from the road, in a fan
    // of directions from points all round the route, until each stops against something or enters a
    // respawn zone. None may fall below the ground or leave it.
    struct Watch : Component {
        bool respawned = false;
        void onTriggerEnter(Collider& other) override {
            if (other.gameObject().compareTag("RespawnZone")) respawned = true;
        }
    };
    constexpr float kSpeed = 5.0f;  // 220 km/h
    Log quiet;
    for (const content::TrackDef& def : content::loadTrackDefs(kTracks, quiet)) {
        SCOPED_TRACE(def.file);
        TrackWorld w(def);
        GameObject& groundObject = w.get("Ground");
        const Vec3 g = groundObject.transform().position();
        const Vec3 half = 0.5f * groundObject.getComponent<BoxCollider>()->size();
        const float groundTop = g.y + half.y;
        const WaypointCircuit& route = *w.get("Track_Path").getComponent<WaypointCircuit>();
        int stopped = 0, respawned = 0;
        constexpr int kPoints = 8;
        for (int k = 0; k < kPoints; ++k)
            for (float side : {-1.0f, 1.0f}) {
                const float d = route.Length() * (float(k) + 0.3f) / float(kPoints);
                const Vec3 at = route.GetRoutePosition(d);
                const Vec3 forward = glm::normalize(route.GetRoutePoint(d).direction * Vec3(1, 0, 1));
                const Vec3 away = glm::cross(kVecUp, forward) * side;
                const Vec3 edge = at + away * (0.5f * 2.8f + 0.14f) + Vec3(0, 0.15f, 0);
                struct Runner {
                    GameObject* car;
                    Vec3 dir;
                    Vec3 last;
                    int stillFrames = 0;
                    bool done = false;
                };
                std::vector<Runner> runners;
                for (float turn : {-60.0f, -30.0f, 0.0f, 30.0f, 60.0f}) {
                    const Vec3 dir = pr::eulerToQuat(Vec3(0, turn, 0)) * away;
                    GameObject& car = w.rt.createObject("Car_Runner");
                    car.setTag("Car");
                    car.setLayer(layers::Car);
                    car.transform().setPosition(edge + dir * 1.0f);
                    car.transform().setRotation(pr::lookRotation(dir));
                    car.addComponent<BoxCollider>().setSize(Vec3(0.22f, 0.08f, 0.4f));
                    car.addComponent<RigidBody>();
                    car.addComponent<Watch>();
                    runners.push_back({&car, dir, car.transform().position()});
                }
                for (int f = 0; f < 1000; ++f) {
                    bool all = true;
                    for (Runner& r : runners) {
                        if (r.done) continue;
                        all = false;
                        auto& body = *r.car->getComponent<RigidBody>();
                        body.setVelocity(r.dir * kSpeed + Vec3(0, body.velocity().y, 0));
                    }
                    if (all) break;
                    w.rt.frame(0.02);
                    for (Runner& r : runners) {
                        if (r.done) continue;
                        const Vec3 p = r.car->transform().position();
                        ASSERT_GE(p.y, groundTop - 0.25f) << "fell below the ground at " << p.x << ", " << p.z
                                                          << " (from route distance " << d << ")";
                        ASSERT_TRUE(std::fabs(p.x - g.x) <= half.x && std::fabs(p.z - g.z) <= half.z)
                            << "left the ground at " << p.x << ", " << p.z << " (from route distance " << d << ")";
                        if (r.car->getComponent<Watch>()->respawned) {
                            r.done = true;
                            ++respawned;
                            continue;
                        }
                        const float moved = glm::length((p - r.last) * Vec3(1, 0, 1));
                        r.last = p;
                        r.stillFrames = moved < 0.002f ? r.stillFrames + 1 : 0;
                        if (r.stillFrames >= 25) {
                            r.done = true;
                            ++stopped;
                        }
                    }
                }
                for (Runner& r : runners) {
                    EXPECT_TRUE(r.done) << "still driving after 20 s (from route distance " << d << ")";
                    w.rt.destroy(*r.car);
                }
                w.rt.frame(0.02);
            }
        // Most runs end at the edge's respawn strip; some stop against a wall first.
        EXPECT_GT(respawned, 0);
        (void)stopped;
    }
}

namespace {

/// The largest heading error against the road's direction of a car driven straight over a track's
/// kicker ramp at `speed` (held there up to the ramp, then full throttle and no steering) over the 1.5 s
/// after the lip.
float worstHeadingAfterRamp(const content::TrackDef& def, const content::TrackRamp& ramp, float speed) {
    TrackWorld w(def);
    InputsNoData(prefsOf(w.rt), w.rt.log());
    ScriptedInput keys(w.rt);
    static const CarTemplates templates(readCarDefs(fs::path(POCKETRACE_DATA_DIR) / "cars.json"));
    const WaypointCircuit& route = *w.get("Track_Path").getComponent<WaypointCircuit>();
    const float lip = content::rampLipDistance(def, ramp), foot = lip - ramp.length;
    const Vec3 along = glm::normalize(route.GetRoutePoint(lip).direction * Vec3(1, 0, 1));
    const Vec3 start = route.GetRoutePosition(foot - 2.5f);
    CarController& car = *testdrive::spawnCar(w.rt, *templates.find(templates.defs().front().name),
                                              start + Vec3(0, 0.05f, 0), std::atan2(along.x, along.z) * kRadToDeg)
                              .getComponent<CarController>();
    car.playerNumber = 1;
    for (int i = 0; i < 25; ++i)  // settle on the wheels
        w.rt.frame(0.02);
    keys.press(KeyCode::UpArrow);
    auto travelled = [&] { return glm::dot(car.transform().position() - start, along); };
    for (int i = 0; i < 200 && travelled() < 2.5f; ++i) {  // up to the foot at `speed`
        car.rb->setVelocity(along * speed + Vec3(0, car.rb->velocity().y, 0));
        w.rt.frame(0.02);
    }
    for (int i = 0; i < 200 && travelled() < 2.5f + ramp.length; ++i)
        w.rt.frame(0.02);
    float worst = 0.0f;
    for (int i = 0; i < 75; ++i) {
        w.rt.frame(0.02);
        const Vec3 f = car.transform().forward();
        worst = std::max(worst, angle(Vec3(f.x, 0, f.z), along));
    }
    return worst;
}

}  // namespace

TEST(Tracks, ACarDrivenStraightOverAKickerRampLandsAlongTheRoad) {
    Log quiet;
    int ramps = 0;
    for (const content::TrackDef& def : content::loadTrackDefs(kTracks, quiet))
        for (const content::TrackRamp& ramp : def.ramps) {
            ++ramps;
            for (float speed : {1.5f, 2.5f, 3.5f, 4.5f}) {
                SCOPED_TRACE(testing::Message() << def.file << ", ramp at " << ramp.at << ", " << speed << " units/s");
                EXPECT_LE(worstHeadingAfterRamp(def, ramp, speed), 15.0f);
            }
        }
    EXPECT_GT(ramps, 0);  // the tracks have ramps to try
}

TEST(Tracks, ACarOnTheBankBesideARaisedRoadDrivesBackUpOntoIt) {
    // Wherever the road runs a unit or more above the ground: a car on the bank below the road's edge,
    // held at 60° towards the road with the steering keys at full throttle, is back on it within 5 s.
    Log quiet;
    int tried = 0;
    for (const content::TrackDef& def : content::loadTrackDefs(kTracks, quiet)) {
        const WaypointCircuit* route = nullptr;
        std::unique_ptr<TrackWorld> w;
        float groundTop = 0.0f;
        for (float d = 0.0f;; d += 7.0f) {
            if (!w) {
                w = std::make_unique<TrackWorld>(def);
                InputsNoData(prefsOf(w->rt), w->rt.log());
                route = w->get("Track_Path").getComponent<WaypointCircuit>();
                GameObject& ground = w->get("Ground");
                groundTop = ground.transform().position().y + 0.5f * ground.getComponent<BoxCollider>()->size().y;
            }
            if (d >= route->Length()) break;
            const Vec3 at = route->GetRoutePosition(d);
            if (at.y - groundTop < 1.0f) continue;
            const Vec3 along = glm::normalize(route->GetRoutePoint(d).direction * Vec3(1, 0, 1));
            for (float side : {-1.0f, 1.0f}) {
                const Vec3 out = glm::cross(kVecUp, along) * side;
                const auto bank = w->under(at + out * (0.5f * 2.8f + 0.14f + 0.9f) + Vec3(0, 1.0f, 0));
                if (!bank || !bank->gameObject->compareTag("Grass")) continue;  // another road, a wall: not a bank
                if (at.y - bank->point.y < 0.3f) continue;                      // not below the road's edge
                SCOPED_TRACE(testing::Message() << def.file << ", route distance " << d << ", side " << side);
                ++tried;
                const Vec3 toRoad = pr::eulerToQuat(Vec3(0, -side * 60.0f, 0)) * along;  // turned towards the road
                static const CarTemplates templates(readCarDefs(fs::path(POCKETRACE_DATA_DIR) / "cars.json"));
                GameObject& carObject = testdrive::spawnCar(w->rt, *templates.find(templates.defs().front().name),
                                                            bank->point + Vec3(0, 0.1f, 0),
                                                            std::atan2(toRoad.x, toRoad.z) * kRadToDeg);
                CarController& car = *carObject.getComponent<CarController>();
                car.playerNumber = 1;
                ScriptedInput keys(w->rt);
                keys.press(KeyCode::UpArrow);
                bool back = false;
                for (int i = 0; i < 250 && !back; ++i) {
                    // Steer as a player would: keep pointing 60° into the road.
                    const Vec3 f = car.transform().forward();
                    const float off = signedAngle(Vec3(f.x, 0, f.z), toRoad, kVecUp);
                    keys.release(KeyCode::LeftArrow);
                    keys.release(KeyCode::RightArrow);
                    if (off > 4.0f) keys.press(KeyCode::RightArrow);
                    if (off < -4.0f) keys.press(KeyCode::LeftArrow);
                    w->rt.frame(0.02);
                    const auto under = w->under(car.transform().position());
                    back = under && under->gameObject->compareTag(def.roadTag());
                }
                for (KeyCode k : {KeyCode::UpArrow, KeyCode::LeftArrow, KeyCode::RightArrow})
                    keys.release(k);
                EXPECT_TRUE(back);
                w->rt.destroy(carObject);
                w->rt.frame(0.02);
            }
        }
    }
    EXPECT_GT(tried, 0);  // some track has raised road to try
}

TEST(Tracks, AMalformedFileNamesTheFileTheFieldAndTheProblem) {
    using nlohmann::json;
    struct Case {
        std::function<void(json&)> breakIt;
        std::string field;
    };
    const Case cases[] = {
        {[](json& j) { j.erase("sceneName"); }, "sceneName"},
        {[](json& j) { j["roadWidth"] = "wide"; }, "roadWidth"},
        {[](json& j) {
             j["centreLine"] = json::array({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
         },
         "centreLine"},
        {[](json& j) {
             j["centreLine"][2] = {10, 0};
         },
         "centreLine[2]"},
        {[](json& j) {
             j["centreLine"][1] = {0, 0, 0};
         },
         "centreLine[1]"},
        {[](json& j) { j["walls"][0]["side"] = "middle"; }, "walls[0].side"},
        {[](json& j) { j["walls"][0]["to"] = 9; }, "walls[0].to"},
        {[](json& j) { j["surfaces"][0]["tag"] = "Ice"; }, "surfaces[0].tag"},
        {[](json& j) { j["ramps"][0]["height"] = 3; }, "ramps[0].height"},
        {[](json& j) { j["triggersAI"][0]["targets"] = {0}; }, "triggersAI[0].targets"},
        {[](json& j) { j["triggersAI"][0]["successRate"][1] = 101; }, "triggersAI[0].successRate[1]"},
        {[](json& j) {
             j["respawnZones"][0]["size"] = {1, 0, 1};
         },
         "respawnZones[0].size"},
        {[](json& j) {
             j["look"]["sky"] = {2, 0, 0};
         },
         "look.sky"},
        {[](json& j) { j["lapCount"] = 3; }, "lapCount"},
        {[](json& j) { j["surfaceTable"][1]["brakeForce"] = "soft"; }, "surfaceTable[1].brakeForce"},
        // numbers out of any sensible range: gigabytes of road, integer overflows, a builder that never ends
        {[](json& j) { j["centreLine"][1][0] = 1e7; }, "centreLine[1][0]"},
        {[](json& j) { j["centreLine"][2][2] = -1e10; }, "centreLine[2][2]"},
        {[](json& j) { j["centreLine"][1][1] = 1e39; }, "centreLine[1][1]"},
        {[](json& j) { j["checkpointSpacing"] = 1e-30; }, "checkpointSpacing"},
        {[](json& j) { j["roadWidth"] = 1e30; }, "roadWidth"},
        {[](json& j) { j["walls"][0]["height"] = 1e9; }, "walls[0].height"},
        {[](json& j) { j["ramps"][0]["length"] = 1e9; }, "ramps[0].length"},
        {[](json& j) { j["triggersAI"][0]["targets"][0] = 1e300; }, "triggersAI[0].targets[0]"},
        {[](json& j) { j["respawnZones"][0]["center"][0] = 1e20; }, "respawnZones[0].center[0]"},
        {[](json& j) { j["surfaceTable"][1]["gripForward"] = 1e300; }, "surfaceTable[1].gripForward"},
        {[](json& j) { j["surfaceTable"][1]["gripForward"] = 0.0; }, "surfaceTable[1].gripForward"},
        {[](json& j) { j["scenery"] = {{"seed", int64_t(1) << 40}}; }, "scenery.seed"},
        {[](json& j) { j["scenery"] = {{"trees", uint64_t(-1)}}; }, "scenery.trees"},
        {[](json& j) { j["walls"][0]["from"] = 1e30; }, "walls[0].from"},
    };
    const fs::path dir = fs::temp_directory_path() / ("pocketrace_tracks_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "broken.json";
    for (const Case& c : cases) {
        json j = smallTrack();
        c.breakIt(j);
        std::ofstream(file) << j.dump();
        try {
            content::readTrackDef(file);
            ADD_FAILURE() << "accepted a broken " << c.field;
        } catch (const DataError& e) {
            EXPECT_EQ(e.file(), file.string());
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_FALSE(e.problem().empty());
        }
    }
    std::ofstream(file) << "{ not json";
    EXPECT_THROW(content::readTrackDef(file), DataError);
    // The folder loader reports the broken file and a second track of the same scene name, and keeps
    // the good one.
    std::ofstream(dir / "good.json") << smallTrack().dump();
    std::ofstream(dir / "twin.json") << smallTrack().dump();
    Log log;
    std::vector<std::string> errors;
    log.setSink([&](std::string_view l) { errors.emplace_back(l); });
    const auto defs = content::loadTrackDefs(dir, log);
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].sceneName, "Track_Test");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("broken.json"), std::string::npos);
    EXPECT_NE(errors[1].find("twin.json"), std::string::npos);
    EXPECT_NE(errors[1].find("sceneName"), std::string::npos);
    // and the small track builds; its cameras, also one still inactive, show the track's sky
    TrackWorld w(defs[0]);
    EXPECT_TRUE(w.rt.find("StartLine_lapCounter"));
    GameObject& cam = w.rt.createObject("P2_Cam");
    auto& camera = cam.addComponent<Camera>();
    cam.setActive(false);
    w.rt.frame(0.02);
    EXPECT_EQ(camera.clearColor, Vec4(0.5f, 0.7f, 1.0f, 1.0f));
    fs::remove_all(dir);
}
