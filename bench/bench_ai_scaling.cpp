// Cost of the computer drivers: the AI and driving step together (every car's CarController and CarAI
// physics-step callbacks) per car, with 4, 8, 16, 64 and 256 computer cars on the longest track, and the
// growth exponents of the totals (1 = linear in the number of cars): the whole frame (world step, path
// trackers, effects and routines included) beside its floor, Bullet's own stepSimulation and rayTest
// timed inside the same frames (its growth is that of the contacts of packed cars and the broadphase;
// the probe casts each of the game's rays a second time through Bullet's own rayTest, and that detour
// is left out of the game's figures).
// Also printed: ray casts and contact manifolds per car per step, and heap allocations (every call of the
// malloc family) per step and per frame in the timed part after warm-up. Figures only; nothing asserted.
//
//   bench_ai_scaling [--seconds S] [--cars N]   (simulated seconds measured per field, default 10; one
//                                               field of N cars instead of 4 to 256)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_ai_field.h"
#include "step_timing.h"

namespace {

using namespace benchstep;

struct Figures {
    int cars = 0;
    double stepPerCarUs = 0.0, framePerCarUs = 0.0, raysPerCar = 0.0, allocationsPerStep = 0.0;
    double floorPerCarUs = 0.0, allocationsPerFrame = 0.0, manifoldsPerCar = 0.0;
    double gameRaysPerCarUs = 0.0, bulletRaysPerCarUs = 0.0, stepPhysicsPerCarUs = 0.0;
};

Figures measure(const aibench::Data& data, const content::TrackDef& def, int cars, double seconds) {
    Bracket bracket;
    pr::PhysicsProbe probe;
    // The opening probe must exist before the cars, the closing one after them.
    aibench::Field field(data, def, 1, 7, cars, [&](pr::Runtime& rt) {
        rt.createObject("OpenProbe").addComponent<OpenProbe>().b = &bracket;
        pr::physicsOf(rt)->setProbe(&probe);
    });
    field.rt.createObject("CloseProbe").addComponent<CloseProbe>().b = &bracket;
    bracket.probe = &probe;
    for (int i = 0; i < 50; ++i)
        field.frame();
    field.release();
    for (int i = 0; i < 150; ++i)
        field.frame();  // warm-up: every car under way, every pool grown
    bracket.measuring = true;
    probe = pr::PhysicsProbe{};
    const int frames = int(seconds / 0.02);
    long rays = 0, manifolds = 0;
    const long alloc0 = benchalloc::now();
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
        field.frame();
        manifolds += probe.manifolds;
        for (CarController* c : field.cars)
            rays += c->raysLastStep + (c->carAI ? c->carAI->raysLastStep : 0);
    }
    const double wall = since(t0) - probe.detourSeconds;  // without the probe's second, Bullet-only casts
    const long frameAllocs = benchalloc::now() - alloc0;
    Figures f;
    f.cars = cars;
    f.stepPerCarUs = bracket.seconds / double(bracket.steps) / cars * 1e6;
    f.framePerCarUs = wall / frames / cars * 1e6;
    f.raysPerCar = double(rays) / frames / cars;
    f.allocationsPerStep = double(bracket.allocations) / double(bracket.steps);
    f.allocationsPerFrame = double(frameAllocs) / frames;
    f.floorPerCarUs = (probe.stepSeconds + probe.bulletRaySeconds) / frames / cars * 1e6;
    f.manifoldsPerCar = double(manifolds) / frames / cars;
    f.gameRaysPerCarUs = probe.raySeconds / frames / cars * 1e6;
    f.bulletRaysPerCarUs = probe.bulletRaySeconds / frames / cars * 1e6;
    f.stepPhysicsPerCarUs = probe.stepSeconds / frames / cars * 1e6;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    std::vector<int> fields = {4, 8, 16, 64, 256};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        if (std::string(argv[i]) == "--cars" && i + 1 < argc) fields = {std::atoi(argv[++i])};
    }
    const aibench::Data data;
    const content::TrackDef* longest = nullptr;
    float length = 0.0f;
    for (const auto& d : data.tracks)
        if (content::routeLength(d) > length) {
            length = content::routeLength(d);
            longest = &d;
        }
    if (!longest) {
        std::fprintf(stderr, "no tracks\n");
        return 1;
    }
    std::printf("AI and driving step on %s (route %.0f units), %.0f simulated s per field, Medium\n\n",
                longest->sceneName.c_str(), length, seconds);
    std::printf("floor: Bullet's stepSimulation + Bullet's rayTest for the game's rays, timed inside the frames\n\n");
    std::printf("%6s %16s %14s %14s %7s | %10s %10s %10s | %14s %15s %12s %13s\n", "cars", "AI+drive us/car",
                "frame us/car", "floor us/car", "ratio", "rays us", "bullet us", "step us", "rays/car/step",
                "contacts/car", "allocs/step", "allocs/frame");
    std::vector<Figures> all;
    for (int n : fields) {
        const Figures f = measure(data, *longest, n, seconds);
        all.push_back(f);
        std::printf("%6d %16.2f %14.2f %14.2f %7.2f | %10.2f %10.2f %10.2f | %14.2f %15.2f %12.3f %13.3f\n", f.cars,
                    f.stepPerCarUs, f.framePerCarUs, f.floorPerCarUs, f.framePerCarUs / f.floorPerCarUs,
                    f.gameRaysPerCarUs, f.bulletRaysPerCarUs, f.stepPhysicsPerCarUs, f.raysPerCar,
                    f.manifoldsPerCar, f.allocationsPerStep, f.allocationsPerFrame);
    }
    // Growth of the total cost T(n) = n × per-car cost: least-squares slope of log T against log n.
    auto exponent = [&](double Figures::*per) {
        std::vector<double> x, y;
        for (const Figures& f : all) {
            x.push_back(double(f.cars));
            y.push_back(f.*per * f.cars);
        }
        return growthExponent(x, y);
    };
    std::printf("\ngrowth exponent of the total, 4 to 256 cars (1 = linear): whole frame %.3f, its floor %.3f "
                "(Bullet's step and rays: contacts of packed cars, the broadphase), AI+drive %.3f\n",
                exponent(&Figures::framePerCarUs), exponent(&Figures::floorPerCarUs),
                exponent(&Figures::stepPerCarUs));
    std::printf("rays us: the game's own ray casts per car and frame; bullet us and step us: the floor's rays and "
                "Bullet's step\n");
    std::printf("contacts/car: Bullet's contact manifolds per car after each step; allocs: every call of the malloc "
                "family, in the cars' callbacks (per step) and in whole frames\n");
    return 0;
}
