// Cost of the car's physics step against its floor, per car, with 1, 4, 64 and 256 cars driving in
// circles on the test-drive scene (each car's computer driver on, so its rays count too), on the game's
// own preference store.
//
// The game's step is what one fixed step costs for the cars: their CarController and CarAI physics-step
// callbacks (timed between probes made before and after the cars) plus the whole world step (our sync,
// Bullet's step, transforms and contact events). The floor is the least work of those steps, timed inside
// them: Bullet's own part of btDiscreteDynamicsWorld::stepSimulation (the game's hooks inside it, the
// pair filter and the contact material callback, timed and taken off) plus the game's own ray walk for
// the rays the cars cast. Goal: game <= 1.3 x floor, and no heap allocation in the cars' callbacks.
// As a peer figure, Bullet's own btCollisionWorld::rayTest for exactly those rays (same origins,
// lengths, layer masks and own-body skip, with our filter callbacks; the probe casts each one a second
// time that way, right after the game's own, and that detour is left out of the game's time). Heap
// allocations (every call of the malloc family) are counted in the cars' callbacks and in whole frames
// after warm-up.
//
//   bench_car [--steps N]   (measured steps per field; default 20000 / cars, at least 200)
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ai/car_ai.h"
#include "content/car_templates.h"
#include "content/test_drive.h"
#include "input/input_bindings.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "step_timing.h"
#include "vehicle/car_controller.h"

namespace {

using namespace pr;
using namespace benchstep;

/// A fresh folder for the field's preference store, removed afterwards.
struct StoreDir {
    std::string path;
    StoreDir() {
        std::string tmpl = "/tmp/pocketrace-bench-car-XXXXXX";
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~StoreDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct Field {
    StoreDir storeDir;
    Bracket bracket;
    WorldStep worldStep;
    PhysicsProbe probe;
    Runtime rt;
    CarTemplates templates;
    std::vector<CarController*> cars;

    explicit Field(int count) : rt(list()), templates(readCarDefs(std::string(POCKETRACE_DATA_DIR) + "/cars.json")) {
        rt.addSystem(std::make_unique<StepBegin>(worldStep));
        installPhysics(rt).setProbe(&probe);
        rt.addSystem(std::make_unique<StepEnd>(worldStep));
        bracket.probe = worldStep.probe = &probe;
        inputOf(rt);
        if (std::shared_ptr<Prefs> store{SqlitePrefs::open(storeDir.path + "/prefs.sqlite", rt.log())})
            rt.setService<Prefs>(store);
        InputsNoData(prefsOf(rt), rt.log());
        rt.log().setEnabled(false);
        rt.loadSceneNow(0);
        rt.createObject("OpenProbe").addComponent<OpenProbe>().b = &bracket;
        const int side = 16;
        for (int i = 0; i < count; ++i) {
            Vec3 at(-7.0f + float(i % side) * 0.9f, 0.0f, -16.0f + float(i / side) * 1.6f);
            auto& car = *testdrive::spawnCar(rt, *templates.find("Car_0" + std::to_string(1 + i % 4)), at, 0)
                             .getComponent<CarController>();
            car.playerNumber = 3 + i;
            car.carAI->setEnabled(true);
            cars.push_back(&car);
        }
        rt.createObject("CloseProbe").addComponent<CloseProbe>().b = &bracket;
        for (int i = 0; i < 25; ++i) rt.frame(0.02);
        for (CarController* c : cars) {  // drive in circles: throttle and a little steering
            c->b_btn_Acce = true;
            c->b_btn_Right = (c->playerNumber % 2) == 0;
        }
        for (int i = 0; i < 400; ++i) rt.frame(0.02);  // warm-up: under way, every pool grown
    }
    static SceneList list() {
        SceneList l;
        l.add("TestDrive", testdrive::build);
        return l;
    }
};

}  // namespace

int main(int argc, char** argv) {
    long stepsWanted = 0;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--steps" && i + 1 < argc) stepsWanted = std::atol(argv[++i]);
    std::printf("car step (CarController + CarAI callbacks + world step) on the test-drive scene, per car and step\n");
    std::printf("floor: Bullet's own part of stepSimulation (the game's hooks in it taken off) + the game's ray walk\n"
                "       for the cars' rays, both timed inside the same steps; goal game <= 1.3 x floor\n"
                "peer:  Bullet's whole stepSimulation + Bullet's rayTest for the cars' own rays (same origins, lengths,\n"
                "       masks, own-body skip)\n\n");
    std::printf("%5s %11s %11s %7s %4s | %9s %9s %9s | %9s %9s | %9s %11s %8s %12s %4s %13s\n", "cars", "game us",
                "floor us", "ratio", "goal", "rays us", "bullet us", "hooks us", "peer us", "bt rays us", "rays/step",
                "ray length", "differ", "allocs/step", "goal", "allocs/frame");
    const double clockRead = clockReadSeconds();
    std::printf("clock: one reading costs %.1f ns; the probe's readings around each ray are taken off the game's\n"
                "       time (two a ray) and off its rays (one a ray)\n\n",
                1e9 * clockRead);
    bool allOk = true;
    for (int n : {1, 4, 64, 256}) {
        Field f(n);
        const long steps = stepsWanted > 0 ? stepsWanted : std::max(200L, 20000L / n);
        f.probe = PhysicsProbe{};
        f.bracket.measuring = f.worldStep.measuring = true;
        long rays = 0;
        const long allocBefore = benchalloc::now();
        for (long s = 0; s < steps; ++s) {
            f.rt.frame(0.02);
            for (CarController* c : f.cars) rays += c->raysLastStep + (c->carAI ? c->carAI->raysLastStep : 0);
        }
        const long frameAllocs = benchalloc::now() - allocBefore;
        const double per = 1e6 / double(steps) / double(n);
        // The probe's own clock readings around each ray (benchstep::clockReadSeconds) come off both.
        const double readings = clockRead * double(f.probe.rays);
        const double game = (f.bracket.seconds + f.worldStep.seconds - 2.0 * readings) * per;
        const double bulletStep = (f.probe.stepSeconds - f.probe.hookSeconds) * per;
        const double raySeconds = f.probe.raySeconds - readings;
        const double floor = bulletStep + raySeconds * per;
        const double peer = (f.probe.bulletRaySeconds + f.probe.stepSeconds) * per;
        const double allocsPerStep = double(f.bracket.allocations) / double(steps);
        const bool ratioOk = floor > 0 && game <= 1.3 * floor, allocOk = f.bracket.allocations == 0;
        allOk = allOk && ratioOk && allocOk;
        std::printf("%5d %11.2f %11.2f %7.2f %4s | %9.2f %9.2f %9.2f | %9.2f %9.2f | %9.2f %11.3f %8ld %12.3f %4s "
                    "%13.3f\n",
                    n, game, floor, floor > 0 ? game / floor : 0.0, ratioOk ? "ok" : "MISS", raySeconds * per,
                    bulletStep, f.probe.hookSeconds * per, peer, f.probe.bulletRaySeconds * per,
                    double(rays) / double(steps) / double(n),
                    f.probe.rays ? f.probe.rayLength / double(f.probe.rays) : 0.0, f.probe.raysDiffering,
                    allocsPerStep, allocOk ? "ok" : "MISS", double(frameAllocs) / double(steps));
        std::fflush(stdout);
    }
    std::printf("\ngame us / floor us: the game's cost per car and step and its floor; rays us (the game's own ray\n"
                "casts) and bullet us (Bullet's own part of the step) make the floor; hooks us: the game's hooks in\n"
                "the step; peer us: Bullet's whole step + bt rays us, Bullet's own rayTest for the same rays; ray\n"
                "length is the mean length of the rays cast; differ: rays whose nearest hit differed from Bullet's\n"
                "own; allocs/step: in the cars' callbacks (goal 0); allocs/frame: in whole frames\n");
    std::printf("\n%s\n", allOk ? "all ok" : "some MISS");
    return 0;
}
