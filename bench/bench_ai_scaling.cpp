// Cost of the computer drivers: the AI and driving step together (every car's CarController and CarAI
// physics-step callbacks) per car, with 4, 8, 16, 64 and 256 computer cars on the longest track, and the
// growth exponents of the totals (1 = linear in the number of cars): the whole frame (world step, path
// trackers, effects and routines included) beside its floor, the least work the same frames need:
// Bullet's own part of stepSimulation (the game's hooks inside it timed and taken off) plus the game's
// own ray walk for the game's rays, both timed inside the same frames (goal: frame <= 1.3 x floor).
// Beside it, as a peer, Bullet's own rayTest for the same rays (the probe casts each of the game's rays a
// second time that way; that detour is left out of the game's figures), and the growth of the game's
// rays against Bullet's (goal: the game's ray exponent no larger than Bullet's).
// Also printed: ray casts and contact manifolds per car per step, and heap allocations (every call of the
// malloc family) per step from the first step after the cars are released (goal 0) and per frame in the
// timed part.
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
    double gameRaysPerCarUs = 0.0, bulletRaysPerCarUs = 0.0, stepPhysicsPerCarUs = 0.0, hooksPerCarUs = 0.0;
    double peerPerCarUs = 0.0, allocationsPerStepFromRelease = 0.0, gameNsPerRay = 0.0, bulletNsPerRay = 0.0;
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
    // BENCHALLOC_TRAP set: every allocation from the release on calls benchalloc_trapped (for a debugger).
    bracket.trapAll = benchalloc::trap = std::getenv("BENCHALLOC_TRAP") != nullptr;
    const long allocRelease = benchalloc::now();
    const uint64_t stepsRelease = field.rt.time().stepCount();
    for (int i = 0; i < 150; ++i)
        field.frame();  // under way before the timing starts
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
    bracket.trapAll = benchalloc::trap = false;
    const long fromRelease = benchalloc::now() - allocRelease;
    const uint64_t stepsFromRelease = field.rt.time().stepCount() - stepsRelease;
    Figures f;
    f.cars = cars;
    f.stepPerCarUs = bracket.seconds / double(bracket.steps) / cars * 1e6;
    f.framePerCarUs = wall / frames / cars * 1e6;
    f.raysPerCar = double(rays) / frames / cars;
    f.allocationsPerStep = double(bracket.allocations) / double(bracket.steps);
    f.allocationsPerFrame = double(frameAllocs) / frames;
    f.floorPerCarUs = (probe.stepSeconds - probe.hookSeconds + probe.raySeconds) / frames / cars * 1e6;
    f.peerPerCarUs = (probe.stepSeconds + probe.bulletRaySeconds) / frames / cars * 1e6;
    f.hooksPerCarUs = probe.hookSeconds / frames / cars * 1e6;
    f.allocationsPerStepFromRelease = stepsFromRelease ? double(fromRelease) / double(stepsFromRelease) : 0.0;
    f.gameNsPerRay = probe.rays ? probe.raySeconds / double(probe.rays) * 1e9 : 0.0;
    f.bulletNsPerRay = probe.rays ? probe.bulletRaySeconds / double(probe.rays) * 1e9 : 0.0;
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
    std::printf("floor: Bullet's own part of stepSimulation (the game's hooks taken off) + the game's ray walk for\n"
                "       the game's rays, timed inside the frames; goal frame <= 1.3 x floor\n"
                "peer:  Bullet's whole stepSimulation + Bullet's own rayTest for the same rays\n\n");
    std::printf("%6s %16s %14s %14s %7s %4s | %10s %10s %10s %9s | %10s %9s %9s | %14s %13s %12s %4s %13s\n", "cars",
                "AI+drive us/car", "frame us/car", "floor us/car", "ratio", "goal", "rays us", "step us", "hooks us",
                "ns/ray", "peer us", "bullet us", "ns/ray", "rays/car/step", "contacts/car", "allocs/step", "goal",
                "allocs/frame");
    std::vector<Figures> all;
    bool allOk = true;
    auto verdict = [&allOk](bool ok) {
        allOk = allOk && ok;
        return ok ? "ok" : "MISS";
    };
    for (int n : fields) {
        const Figures f = measure(data, *longest, n, seconds);
        all.push_back(f);
        const double ratio = f.framePerCarUs / f.floorPerCarUs;
        std::printf("%6d %16.2f %14.2f %14.2f %7.2f %4s | %10.2f %10.2f %10.2f %9.0f | %10.2f %9.2f %9.0f | %14.2f "
                    "%13.2f %12.3f %4s %13.3f\n",
                    f.cars, f.stepPerCarUs, f.framePerCarUs, f.floorPerCarUs, ratio, verdict(ratio <= 1.3),
                    f.gameRaysPerCarUs, f.stepPhysicsPerCarUs - f.hooksPerCarUs, f.hooksPerCarUs, f.gameNsPerRay,
                    f.peerPerCarUs, f.bulletRaysPerCarUs, f.bulletNsPerRay, f.raysPerCar, f.manifoldsPerCar,
                    f.allocationsPerStepFromRelease, verdict(f.allocationsPerStepFromRelease == 0.0),
                    f.allocationsPerFrame);
        std::fflush(stdout);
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
    if (all.size() > 1) {
        const double frameExp = exponent(&Figures::framePerCarUs), floorExp = exponent(&Figures::floorPerCarUs);
        const double gameRayExp = exponent(&Figures::gameRaysPerCarUs), bulletRayExp = exponent(&Figures::bulletRaysPerCarUs);
        std::printf("\ngrowth exponents of the totals, %d to %d cars (1 = linear):\n", all.front().cars, all.back().cars);
        std::printf("  the game's rays   %.3f   goal <= Bullet's rayTest for the same rays %.3f   %s\n", gameRayExp,
                    bulletRayExp, verdict(gameRayExp <= bulletRayExp));
        std::printf("  whole frame       %.3f   goal <= its floor's %.3f                          %s\n", frameExp,
                    floorExp, verdict(frameExp <= floorExp));
        std::printf("  AI+drive          %.3f   (no goal: the cars' callbacks, rays included)\n",
                    exponent(&Figures::stepPerCarUs));
    }
    std::printf("\nrays us: the game's own ray casts per car and frame (ns/ray: per ray); step us: Bullet's own part of\n"
                "the step; hooks us: the game's hooks inside it; peer us: Bullet's whole step + bullet us, Bullet's\n"
                "own rayTest for the same rays\n");
    std::printf("contacts/car: Bullet's contact manifolds per car after each step; allocs/step: every call of the\n"
                "malloc family from the first step after the release to the end, per step (goal 0); allocs/frame:\n"
                "in the timed frames\n");
    std::printf("\n%s\n", allOk ? "all ok" : "some MISS");
    return 0;
}
