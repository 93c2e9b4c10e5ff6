// Cost of the car's physics step against its floor, per car, with 1, 4, 64 and 256 cars driving in
// circles on the test-drive scene (each car's computer driver on, so its rays count too).
//
// The game's step is what one fixed step costs for the cars: their CarController and CarAI physics-step
// callbacks (timed between probes made before and after the cars) plus the whole world step (our sync,
// Bullet's step, transforms and contact events). The floor is the part of that same work done inside
// Bullet, timed inside the same steps: btCollisionWorld::rayTest for exactly the rays the cars cast (the
// same origins, lengths, layer masks and own-body skip, with our filter callbacks; the probe casts each
// one a second time that way, right after the game's own, and that detour is left out of the game's
// time) and btDiscreteDynamicsWorld::stepSimulation. The ratio is game / floor. Heap allocations (every
// call of the malloc family) are counted in the cars' callbacks and in whole frames after warm-up.
//
//   bench_car [--steps N]   (measured steps per field; default 20000 / cars, at least 200)
#include <cstdio>
#include <cstdlib>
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

struct Field {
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
    std::printf("floor: Bullet's rayTest for the cars' own rays (same origins, lengths, masks, own-body skip)\n"
                "       + Bullet's stepSimulation, both timed inside the same steps\n\n");
    std::printf("%5s %11s %11s %7s | %9s %9s %9s | %9s %11s %8s %12s %13s\n", "cars", "game us", "floor us",
                "ratio", "rays us", "bullet us", "world us", "rays/step", "ray length", "differ", "allocs/step",
                "allocs/frame");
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
        const double game = (f.bracket.seconds + f.worldStep.seconds) * per;
        const double floor = (f.probe.bulletRaySeconds + f.probe.stepSeconds) * per;
        std::printf("%5d %11.2f %11.2f %7.2f | %9.2f %9.2f %9.2f | %9.2f %11.3f %8ld %12.3f %13.3f\n", n, game,
                    floor, floor > 0 ? game / floor : 0.0, f.probe.raySeconds * per, f.probe.bulletRaySeconds * per,
                    f.probe.stepSeconds * per, double(rays) / double(steps) / double(n),
                    f.probe.rays ? f.probe.rayLength / double(f.probe.rays) : 0.0, f.probe.raysDiffering,
                    double(f.bracket.allocations) / double(steps), double(frameAllocs) / double(steps));
    }
    std::printf("\ngame us / floor us: the game's cost per car and step and its floor; rays us: the game's own ray\n"
                "casts; bullet us and world us split the floor; ray length is the mean length of the rays cast;\n"
                "differ: rays whose nearest hit differed from Bullet's own\n");
    return 0;
}
