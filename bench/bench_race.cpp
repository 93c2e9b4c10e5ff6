// A whole headless race: three laps, eight cars (one test driver, seven computer cars), on each track.
// Prints the simulated seconds per wall second and how the wall time splits between the floor the game
// cannot go below (the physics world step and the ray casts) and everything else, as a ratio. The world
// step is timed directly (systems around the physics system); the ray casts are counted every step and
// costed by timing the same kinds of rays on the finished race's world. It also counts the skid marks
// alive (at the end and at most at once) and the impact bursts thrown, and ends with a long race (20
// laps) on the first track, whose skid-mark count must stay as bounded as a short race's.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "ai/car_ai.h"
#include "app/headless_race.h"
#include "app/scenes.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"
#include "vehicle/car_controller.h"
#include "vehicle/impact.h"
#include "vehicle/skid.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Shared by the two timing systems: time spent in the world step and the rays cast by the cars.
struct StepTally {
    Clock::time_point begun;
    double worldSeconds = 0.0;
    long rays = 0;
    size_t peakMarks = 0;
};

/// Skid marks of the race's cars still in the world.
size_t marksAlive(pr::Runtime& rt) {
    size_t n = 0;
    if (Game_Manager* gm = Game_Manager::instance(rt))
        for (auto& c : gm->list_Cars)
            if (CarController* car = c.get())
                if (auto* skid = car->getComponent<ZNK_Skid>())
                    for (auto& t : skid->trails())
                        if (t) ++n;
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

/// Added before the physics system: notes when the world step begins.
class StepBegin : public pr::System {
  public:
    explicit StepBegin(StepTally& t) : t_(t) {}
    void fixedStep(float) override { t_.begun = Clock::now(); }

  private:
    StepTally& t_;
};

/// Added after it: adds the step's time, and the rays the cars and their drivers cast in this step.
class StepEnd : public pr::System {
  public:
    StepEnd(StepTally& t, pr::Runtime& rt) : t_(t), rt_(rt) {}
    void fixedStep(float) override {
        t_.worldSeconds += std::chrono::duration<double>(Clock::now() - t_.begun).count();
        if (Game_Manager* gm = Game_Manager::instance(rt_))
            for (auto& c : gm->list_Cars)
                if (CarController* car = c.get()) {
                    t_.rays += car->raysLastStep;
                    if (auto* ai = car->getComponent<CarAI>(); ai && ai->enabled())
                        t_.rays += ai->raysLastStep;
                }
        if (++steps_ % 25 == 0) t_.peakMarks = std::max(t_.peakMarks, marksAlive(rt_));
    }

  private:
    StepTally& t_;
    pr::Runtime& rt_;
    long steps_ = 0;
};

/// Seconds per ray on the race's own world: the suspension rays (short, down) and the drivers' long
/// forward rays, in the proportion a car casts them (nine down, five ahead).
double secondsPerRay(pr::Runtime& rt) {
    pr::PhysicsWorld* world = pr::physicsOf(rt);
    Game_Manager* gm = Game_Manager::instance(rt);
    if (!world || !gm) return 0.0;
    const int rounds = 2000;
    long casts = 0;
    const auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (auto& c : gm->list_Cars) {
            CarController* car = c.get();
            if (!car) continue;
            const pr::Transform& t = car->transform();
            for (int k = 0; k < 9; ++k) {
                (void)world->raycast(
                    t.transformPoint(pr::Vec3(k % 2 ? 0.08f : -0.08f, 0.0f, 0.13f - 0.03f * float(k))),
                    -t.up(), 0.2f, car->myLayerMask);
                ++casts;
            }
            for (int k = 0; k < 5; ++k) {
                (void)world->raycast(t.position() + t.forward() * 0.2f,
                                     t.forward() + t.right() * (0.2f * float(k - 2)), 6.0f, car->myLayerMask);
                ++casts;
            }
        }
    return casts ? std::chrono::duration<double>(Clock::now() - t0).count() / double(casts) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> tracks = app::trackSceneNames();
    if (argc > 1) tracks = {argv[1]};
    if (tracks.empty()) {
        std::fprintf(stderr, "bench_race: no tracks\n");
        return 1;
    }
    std::printf(
        "whole headless race: 3 laps, 8 cars (1 test driver, 7 computer cars), difficulty 1, seed 1\n");
    std::printf("%-16s %5s %8s %8s %9s %10s | %8s %8s %8s %8s | %11s | %s\n", "track", "laps", "sim s",
                "wall s", "sim/wall", "rays", "world %", "rays %", "floor %", "other %", "total/floor",
                "marks end/peak, bursts");
    auto race = [](const std::string& track, int laps) {
        pr::Runtime rt(app::makeSceneList());
        rt.log().setEnabled(false);
        rt.setService<pr::Prefs>(std::make_shared<pr::MemoryPrefs>());
        StepTally tally;
        rt.addSystem(std::make_unique<StepBegin>(tally));
        pr::installPhysics(rt);
        rt.addSystem(std::make_unique<StepEnd>(tally, rt));
        pr::inputOf(rt);

        app::Options o;
        o.headless = o.race = true;
        o.track = track;
        o.laps = laps;
        o.difficulty = 1;
        o.timeout = 120.0 * laps;
        const app::RaceResult r = app::runRace(rt, o);
        const double rayCost = secondsPerRay(rt);
        const double raySeconds = rayCost * double(tally.rays);
        const double floor = tally.worldSeconds + raySeconds;
        const double wall = r.wallSeconds;
        std::printf("%-16s %5d %8.1f %8.2f %9.1f %10ld | %7.1f%% %7.1f%% %7.1f%% %7.1f%% | %11.2f | %zu/%zu, %d%s\n",
                    track.c_str(), laps, r.simulatedSeconds, wall, r.simulatedSeconds / wall, tally.rays,
                    100.0 * tally.worldSeconds / wall, 100.0 * raySeconds / wall, 100.0 * floor / wall,
                    100.0 * (wall - floor) / wall, wall / floor, marksAlive(rt), tally.peakMarks, burstsThrown(rt),
                    r.finished ? "" : "  (race did not finish)");
        std::fflush(stdout);
    };
    for (const std::string& track : tracks)
        race(track, 3);
    race(tracks.front(), 20);
    return 0;
}
