// Cost of the computer drivers: the AI and driving step together (every car's CarController and CarAI
// physics-step callbacks) per car, with 8, 16, 64 and 256 computer cars on the longest track, and the
// growth exponent of the total (1 = linear in the number of cars). Also printed: the whole frame per car
// (world step, path trackers, effects and routines included), ray casts per car per step, and heap
// allocations per step in the timed part after warm-up. Figures only; nothing is asserted.
//
//   bench_ai_scaling [--seconds S]   (simulated seconds measured per field, default 10)
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench_ai_field.h"

// ---- Heap allocation counter ----
static std::atomic<long> gAllocations{0};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;

/// Brackets the cars' physics-step callbacks: components are called in creation order, so a probe made
/// before the cars and one made after them see the time spent in between.
struct Bracket {
    Clock::time_point start;
    double seconds = 0.0;
    long allocations = 0, allocationsAtStart = 0;
    long steps = 0;
    bool measuring = false;
};

class OpenProbe : public pr::Component {
  public:
    Bracket* b = nullptr;
    void onPhysicsStep() override {
        b->allocationsAtStart = gAllocations.load(std::memory_order_relaxed);
        b->start = Clock::now();
    }
};

class CloseProbe : public pr::Component {
  public:
    Bracket* b = nullptr;
    void onPhysicsStep() override {
        const auto end = Clock::now();
        if (!b->measuring) return;
        b->seconds += std::chrono::duration<double>(end - b->start).count();
        b->allocations += gAllocations.load(std::memory_order_relaxed) - b->allocationsAtStart;
        ++b->steps;
    }
};

struct Figures {
    int cars = 0;
    double stepPerCarUs = 0.0, framePerCarUs = 0.0, raysPerCar = 0.0, allocationsPerStep = 0.0;
};

Figures measure(const aibench::Data& data, const content::TrackDef& def, int cars, double seconds) {
    Bracket bracket;
    // The opening probe must exist before the cars, the closing one after them.
    aibench::Field field(data, def, 1, 7, cars, [&](pr::Runtime& rt) {
        rt.createObject("OpenProbe").addComponent<OpenProbe>().b = &bracket;
    });
    field.rt.createObject("CloseProbe").addComponent<CloseProbe>().b = &bracket;
    for (int i = 0; i < 50; ++i)
        field.frame();
    field.release();
    for (int i = 0; i < 150; ++i)
        field.frame();  // warm-up: every car under way, every pool grown
    bracket.measuring = true;
    const int frames = int(seconds / 0.02);
    long rays = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
        field.frame();
        for (CarController* c : field.cars)
            rays += c->raysLastStep + (c->carAI ? c->carAI->raysLastStep : 0);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    Figures f;
    f.cars = cars;
    f.stepPerCarUs = bracket.seconds / double(bracket.steps) / cars * 1e6;
    f.framePerCarUs = wall / frames / cars * 1e6;
    f.raysPerCar = double(rays) / frames / cars;
    f.allocationsPerStep = double(bracket.allocations) / double(bracket.steps);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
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
    std::printf("%6s %18s %18s %14s %16s\n", "cars", "AI+drive us/car", "frame us/car", "rays/car/step",
                "allocs/step");
    std::vector<Figures> all;
    for (int n : {8, 16, 64, 256}) {
        const Figures f = measure(data, *longest, n, seconds);
        all.push_back(f);
        std::printf("%6d %18.2f %18.2f %14.2f %16.3f\n", f.cars, f.stepPerCarUs, f.framePerCarUs,
                    f.raysPerCar, f.allocationsPerStep);
    }
    // Growth of the total cost T(n) = n × per-car cost: least-squares slope of log T against log n.
    auto exponent = [&](double Figures::*per) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const Figures& f : all) {
            const double x = std::log(double(f.cars)), y = std::log(f.*per * f.cars);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double k = double(all.size());
        return (k * sxy - sx * sy) / (k * sxx - sx * sx);
    };
    std::printf("\ngrowth exponent of the total: AI+drive %.3f, whole frame %.3f (1 = linear)\n",
                exponent(&Figures::stepPerCarUs), exponent(&Figures::framePerCarUs));
    return 0;
}
