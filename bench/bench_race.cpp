// A whole headless race: three laps, eight cars (one test driver, seven computer cars), on each track,
// on the game's own preference store (a fresh SQLite file) and with the sounds a headless race has.
//
// Prints the simulated seconds per wall second, heap allocations (every call of the malloc family) per
// step from the first step after the countdown to the finish and in all after the finish, and the race's
// cost against its floor. The floor is the least work a race of this world needs, timed where it happens
// inside the real race: Bullet's own part of stepSimulation (the game's hooks inside it, the broadphase
// pair filter and the contact material callback, are timed separately and taken off) plus the game's
// own ray walk for every ray the race casts. Goal: wall ≤ 1.3 × floor. Beside it, as a peer figure, the
// race against Bullet's step and Bullet's own btCollisionWorld::rayTest for the same rays (the probe
// casts every ray a second time that way right after the game's own cast, and leaves the detour out of
// the race's wall time); "differ" counts the rays whose nearest hit differed from Bullet's.
//
// Then the cost per ray, in the same run: every 200th step the rays the cars and drivers cast in that
// step are recorded and, before the world moves, cast again many times over through the game's own
// PhysicsWorld::raycast (same filters) and as bare Bullet rays of the same origins and lengths
// (ClosestRayResultCallback, no filter) against a world holding only the track's road meshes (goal: the
// game's mean ≤ 1.5 × the bare one). The time of these replays is left out of the race's wall time.
//
// It also counts the skid marks alive (at the end and at most at once) and the impact bursts thrown, and
// ends with a long race (20 laps) on the first track, whose skid-mark count must stay as bounded as a
// short race's.
//
// With BENCHALLOC_TRAP set, every allocation from the first step after the countdown to the finish
// (the replays apart) calls benchalloc_trapped, for a debugger's breakpoint.
#include <btBulletCollisionCommon.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ai/car_ai.h"
#include "app/headless_race.h"
#include "app/scenes.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"
#include "step_timing.h"
#include "vehicle/car_controller.h"
#include "vehicle/impact.h"
#include "vehicle/skid.h"

namespace {

using benchstep::Clock;
using benchstep::since;

struct Ray {
    pr::Vec3 origin, dir;
    float length;
    pr::RayFilter filter;
};

/// Only the road meshes of a track, in a bare Bullet collision world.
struct RoadWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;
    std::vector<std::unique_ptr<btBvhTriangleMeshShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    int triangles = 0;

    explicit RoadWorld(pr::Scene& scene) {
        for (const auto& o : scene.objects()) {
            if (o->name().rfind("Road_", 0) != 0) continue;
            auto* mc = o->getComponent<pr::MeshCollider>();
            if (!mc || !mc->mesh()) continue;
            const pr::CollisionMesh& m = *mc->mesh();
            auto tm = std::make_unique<btTriangleMesh>();
            auto at = [&](uint32_t i) {
                const pr::Vec3 p = o->transform().transformPoint(m.vertices[i]);
                return btVector3(p.x, p.y, p.z);
            };
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
                tm->addTriangle(at(m.indices[i]), at(m.indices[i + 1]), at(m.indices[i + 2]));
            triangles += int(m.indices.size() / 3);
            shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(tm.get(), true));
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(shapes.back().get());
            world.addCollisionObject(obj.get());
            meshes.push_back(std::move(tm));
            objects.push_back(std::move(obj));
        }
        world.updateAabbs();
    }
};

/// Skid marks of the race's cars still in the world.
size_t marksAlive(pr::Runtime& rt) {
    size_t n = 0;
    if (Game_Manager* gm = Game_Manager::instance(rt))
        for (auto& c : gm->list_Cars)
            if (CarController* car = c.get())
                if (auto* skid = car->getComponent<ZNK_Skid>())
                    for (auto& t : skid->trails())
                        if (t && t->activeSelf()) ++n;  // a faded one is switched off, waiting for reuse
    return n;
}

/// Impact bursts the race's cars have thrown.
int burstsThrown(pr::Runtime& rt) {
    int n = 0;
    if (Game_Manager* gm = Game_Manager::instance(rt))
        for (auto& c : gm->list_Cars)
            if (CarController* car = c.get())
                if (auto* fx = car->getComponent<impact>()) n += fx->burstsThrown;
    return n;
}

struct Tally {
    size_t peakMarks = 0;
    pr::PhysicsProbe probe;
    pr::PhysicsWorld* world = nullptr;
    pr::Runtime* rt = nullptr;
    std::unique_ptr<RoadWorld> roads;
    std::vector<Ray> recorded;
    bool recording = false;
    bool trap = std::getenv("BENCHALLOC_TRAP") != nullptr;
    long steps = 0;
    double replaySeconds = 0.0;  // left out of the wall time
    long replayAllocations = 0;  // left out of the race's allocations
    long allocationsAtWarm = -1, allocationsLast = 0, stepsCounted = 0;  // from the first step after the countdown
    long allocationsAtFinish = -1, stepsToFinish = 0;  // the race itself, without the finish's pages
    double gameRaySeconds = 0.0, bareRaySeconds = 0.0;
    long replayedRays = 0;
    double replayedLength = 0.0;
    /// By ray length (each kind of ray of the game has its own): rays, game seconds, bare seconds.
    struct Kind {
        float length;
        long rays = 0;
        double game = 0.0, bare = 0.0;
    };
    std::vector<Kind> kinds;
    Kind& kindOf(float length) {
        for (Kind& k : kinds)
            if (std::fabs(k.length - length) < 1e-3f) return k;
        kinds.push_back({length});
        return kinds.back();
    }

    /// Casts the recorded rays again, through the game's ray cast and as bare rays on the roads.
    void replay() {
        const bool trapping = benchalloc::trap;
        benchalloc::trap = false;
        const auto t0 = Clock::now();
        const long a0 = benchalloc::now();
        if (!roads) roads = std::make_unique<RoadWorld>(*rt->activeScene());
        pr::PhysicsProbe* keep = world->probe();
        world->setProbe(nullptr);
        constexpr int kRounds = 50;
        for (const Ray& ray : recorded) {  // kind by kind, for the breakdown
            Kind& k = kindOf(ray.length);
            const auto k0 = Clock::now();
            for (int r = 0; r < kRounds; ++r) (void)world->raycast(ray.origin, ray.dir, ray.length, ray.filter);
            k.game += since(k0);
            const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
            const pr::Vec3 e = ray.origin + ray.dir * ray.length;
            const btVector3 to(e.x, e.y, e.z);
            const auto k1 = Clock::now();
            for (int r = 0; r < kRounds; ++r) {
                btCollisionWorld::ClosestRayResultCallback cb(from, to);
                roads->world.rayTest(from, to, cb);
            }
            k.bare += since(k1);
            k.rays += kRounds;
        }
        const auto g0 = Clock::now();
        for (int r = 0; r < kRounds; ++r)
            for (const Ray& ray : recorded) (void)world->raycast(ray.origin, ray.dir, ray.length, ray.filter);
        gameRaySeconds += since(g0);
        const auto b0 = Clock::now();
        for (int r = 0; r < kRounds; ++r)
            for (const Ray& ray : recorded) {
                const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
                const pr::Vec3 e = ray.origin + ray.dir * ray.length;
                const btVector3 to(e.x, e.y, e.z);
                btCollisionWorld::ClosestRayResultCallback cb(from, to);
                roads->world.rayTest(from, to, cb);
                if (cb.hasHit()) replayedLength += 0.0;  // keeps the result alive
            }
        bareRaySeconds += since(b0);
        replayedRays += long(kRounds) * long(recorded.size());
        for (const Ray& ray : recorded) replayedLength += double(ray.length) * kRounds;
        world->setProbe(keep);
        recorded.clear();
        replaySeconds += since(t0);
        replayAllocations += benchalloc::now() - a0;
        benchalloc::trap = trapping;
    }
};

/// Runs before the physics system: the cars have cast this step's rays and the world has not moved.
class StepBegin : public pr::System {
  public:
    explicit StepBegin(Tally& t) : t_(t) {}
    void fixedStep(float) override {
        if (t_.recording) {
            t_.recording = false;
            t_.replay();
        }
        if (++t_.steps % 200 == 199) t_.recording = true;  // record the next step's rays
        if (t_.steps % 25 == 0) {
            const long a0 = benchalloc::now();
            t_.peakMarks = std::max(t_.peakMarks, marksAlive(*t_.rt));
            t_.replayAllocations += benchalloc::now() - a0;  // (none expected; kept out all the same)
        }
        // Allocations per step from the first step after the countdown on.
        if (t_.allocationsAtWarm < 0) {
            const Game_Manager* gm = Game_Manager::instance(*t_.rt);
            const CarController* first = gm && gm->b_initDone && !gm->list_Cars.empty() ? gm->list_Cars[0].get() : nullptr;
            if (first && !first->b_CountdownActivate) {
                t_.allocationsAtWarm = benchalloc::now() - t_.replayAllocations;
                benchalloc::trap = t_.trap;  // BENCHALLOC_TRAP: from here to the finish, for a debugger
            }
        } else {
            const long before = t_.allocationsLast;  // at the start of the step before this one
            t_.allocationsLast = benchalloc::now() - t_.replayAllocations;
            ++t_.stepsCounted;
            const Game_Manager* gm = Game_Manager::instance(*t_.rt);
            if (t_.allocationsAtFinish < 0 && gm && gm->b_RaceIsOver) {
                // The race ended in the step before this one (the line's trigger fires inside the world
                // step): what that step made, the score stored and the finish page shown among it, is
                // the finish's, not the racing's.
                t_.allocationsAtFinish = std::max(before, t_.allocationsAtWarm);
                t_.stepsToFinish = std::max(0L, t_.stepsCounted - 1);
                benchalloc::trap = false;
            }
        }
    }

  private:
    Tally& t_;
};

}  // namespace

const char* verdict(bool ok) {
    return ok ? "ok" : "MISS";
}

int main(int argc, char** argv) {
    std::vector<std::string> tracks = app::trackSceneNames();
    if (argc > 1) {
        if (!app::isTrackScene(argv[1])) {
            std::fprintf(stderr, "bench_race: unknown track '%s'; the tracks are:", argv[1]);
            for (const std::string& t : tracks) std::fprintf(stderr, " %s", t.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
        tracks = {argv[1]};
    }
    if (tracks.empty()) {
        std::fprintf(stderr, "bench_race: no tracks\n");
        return 1;
    }
    char storeDir[] = "/tmp/pocketrace-bench-race-XXXXXX";
    if (!mkdtemp(storeDir)) {
        std::perror("bench_race: mkdtemp");
        return 1;
    }
    std::printf("whole headless race: 3 laps, 8 cars (1 test driver, 7 computer cars), difficulty 1, seed 1,\n"
                "on the game's SQLite preference store (a fresh file per race)\n");
    std::printf("floor: Bullet's own part of stepSimulation (the game's hooks in it taken off) + the game's ray walk\n"
                "       for every ray of the race, both timed inside it; goal wall <= 1.3 x floor\n");
    std::printf("peer:  Bullet's whole stepSimulation + Bullet's own rayTest for the same rays (each ray cast a\n"
                "       second time that way, left out of the wall time)\n\n");
    const double clockRead = benchstep::clockReadSeconds();
    std::printf("clock: one reading costs %.1f ns; the probe's readings around each ray are taken off the wall time\n"
                "       (two a ray) and off the game's rays (one a ray)\n\n",
                1e9 * clockRead);
    std::printf("%-14s %4s %7s %7s %8s %9s %4s | %7s %7s %7s %7s | %10s %4s | %9s %9s %6s | %9s %9s %6s %4s %7s | %s\n",
                "track", "laps", "sim s", "wall s", "sim/wall", "allocs/st", "goal", "bullet%", "hooks%", "rays%",
                "floor%", "wall/floor", "goal", "bullet rt%", "wall/peer", "differ", "game ns", "bare ns", "ratio",
                "goal", "length", "marks end/peak, bursts");
    bool allOk = true;
    auto race = [&](const std::string& track, int laps) {
        pr::Runtime rt(app::makeSceneList());
        rt.log().setEnabled(false);
        const std::filesystem::path store = std::filesystem::path(storeDir) / (track + std::to_string(laps) + ".sqlite");
        std::shared_ptr<pr::Prefs> prefs(pr::SqlitePrefs::open(store.string(), rt.log()));
        if (!prefs) {
            std::fprintf(stderr, "bench_race: no store at %s\n", store.c_str());
            std::exit(1);
        }
        rt.setService<pr::Prefs>(prefs);
        Tally tally;
        tally.rt = &rt;
        tally.recorded.reserve(4096);
        tally.probe.onRay = [&tally](const pr::Vec3& o, const pr::Vec3& d, float len, const pr::RayFilter& f) {
            if (tally.recording && tally.recorded.size() < tally.recorded.capacity())
                tally.recorded.push_back({o, d, len, f});
        };
        rt.addSystem(std::make_unique<StepBegin>(tally));
        tally.world = &pr::installPhysics(rt);
        tally.world->setProbe(&tally.probe);
        pr::inputOf(rt);

        app::Options o;
        o.headless = o.race = true;
        o.track = track;
        o.laps = laps;
        o.timeout = 120.0 * laps;
        o.difficulty = 1;
        const app::RaceResult r = app::runRace(rt, o);
        // Per step while racing: from the 100th step to the finish; what the finish page and the results
        // board make after it is reported beside.
        const bool finishSeen = tally.allocationsAtFinish >= 0;
        const long racingSteps = finishSeen ? tally.stepsToFinish : tally.stepsCounted;
        const long racingAllocations =
            (finishSeen ? tally.allocationsAtFinish : tally.allocationsLast) - tally.allocationsAtWarm;
        const double allocsPerStep = racingSteps ? double(racingAllocations) / double(racingSteps) : 0.0;
        const long afterFinish = finishSeen ? tally.allocationsLast - tally.allocationsAtFinish : 0;
        const pr::PhysicsProbe& p = tally.probe;
        // The probe's own clock readings around each ray (benchstep::clockReadSeconds) come off both.
        const double readings = clockRead * double(p.rays);
        // The wait for the house adverts' start before the first frame is idle wall-clock time, not the
        // race's work: it is printed on the line below and left out.
        const double wall =
            r.wallSeconds - r.advertsWaitSeconds - tally.replaySeconds - p.detourSeconds - 2.0 * readings;
        const double raySeconds = p.raySeconds - readings;
        const double bulletStep = p.stepSeconds - p.hookSeconds;
        const double floor = bulletStep + raySeconds;
        const double peer = p.stepSeconds + p.bulletRaySeconds;
        const double gameNs = tally.replayedRays ? 1e9 * tally.gameRaySeconds / double(tally.replayedRays) : 0.0;
        const double bareNs = tally.replayedRays ? 1e9 * tally.bareRaySeconds / double(tally.replayedRays) : 0.0;
        const bool allocOk = r.finished && tally.allocationsAtWarm >= 0 && racingAllocations == 0;
        const bool floorOk = r.finished && floor > 0.0 && wall <= 1.3 * floor;
        const bool rayOk = bareNs > 0.0 && gameNs <= 1.5 * bareNs;
        allOk = allOk && allocOk && floorOk && rayOk;
        std::printf("%-14s %4d %7.1f %7.2f %8.1f %9.3f %4s | %6.1f%% %6.1f%% %6.1f%% %6.1f%% | %10.2f %4s | %9.1f%% %9.2f "
                    "%6ld | %9.0f %9.0f %6.2f %4s %7.3f | %zu/%zu, %d%s\n",
                    track.c_str(), laps, r.simulatedSeconds, wall, r.simulatedSeconds / wall, allocsPerStep,
                    verdict(allocOk), 100.0 * bulletStep / wall, 100.0 * p.hookSeconds / wall,
                    100.0 * raySeconds / wall, 100.0 * floor / wall, wall / floor, verdict(floorOk),
                    100.0 * p.bulletRaySeconds / wall, wall / peer, p.raysDiffering, gameNs, bareNs,
                    bareNs > 0 ? gameNs / bareNs : 0.0, verdict(rayOk), p.rays ? p.rayLength / double(p.rays) : 0.0,
                    marksAlive(rt), tally.peakMarks, burstsThrown(rt), r.finished ? "" : "  (race did not finish)");
        std::printf("    allocations after the finish (finish page, results board, rewards): %ld in %ld steps\n",
                    afterFinish, tally.stepsCounted - racingSteps);
        std::printf("    wait for the house adverts' start before the first frame (left out of the wall time): %.2f s\n",
                    r.advertsWaitSeconds);
        std::sort(tally.kinds.begin(), tally.kinds.end(), [](auto& a, auto& b) { return a.length < b.length; });
        for (const auto& k : tally.kinds)
            std::printf("    rays of length %5.2f: %5.1f%% of the rays, game %5.0f ns, bare %5.0f ns, ratio %5.2f\n",
                        k.length, 100.0 * double(k.rays) / double(tally.replayedRays), 1e9 * k.game / double(k.rays),
                        1e9 * k.bare / double(k.rays), k.bare > 0 ? k.game / k.bare : 0.0);
        std::fflush(stdout);
    };
    for (const std::string& track : tracks)
        race(track, 3);
    race(tracks.front(), 20);
    std::printf("\nallocs/st: heap allocations per physics step (and the frames between) from the first step after\n"
                "the countdown to the finish (goal 0); bullet%%: Bullet's own part of the step; hooks%%: the game's\n"
                "hooks inside the step; rays%%: the game's ray walk; wall/peer: the race against Bullet's whole step\n"
                "and Bullet's own rayTest (bullet rt%%) for the same rays\n"
                "game ns: the game's PhysicsWorld::raycast on the race's world with the game's filters;\n"
                "bare ns: a plain Bullet ray of the same origin and length against the road meshes alone;\n"
                "ratio = game / bare (goal at most 1.5); length: mean ray length in the race\n");
    std::printf("\n%s\n", allOk ? "all ok" : "some MISS");
    std::error_code ec;
    std::filesystem::remove_all(storeDir, ec);
    return 0;
}
