#pragma once
// Timing pieces shared by the step benchmarks: probes that bracket the cars' physics-step callbacks,
// systems that bracket the world step, and the least-squares growth exponent.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "alloc_counter.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace benchstep {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

/// What one Clock::now() costs on this machine (the least of several batches' means, in seconds).
///
/// The probe's clock readings around each ray are probe work, not the game's: of the four readings
/// around a ray (the detour's two and the game cast's two), about two land in the wall time once the
/// detour is taken off and about one inside the game cast's own interval (the floor's rays). The
/// benchmarks take rays × 2 readings off the wall time and rays × 1 off the floor, so neither counts
/// the probe's own timing.
inline double clockReadSeconds() {
    double best = 1.0;
    for (int batch = 0; batch < 7; ++batch) {
        constexpr int kReads = 200000;
        const auto t0 = Clock::now();
        Clock::time_point last = t0;
        for (int i = 0; i < kReads; ++i) last = Clock::now();
        best = std::min(best, std::chrono::duration<double>(last - t0).count() / kReads);
    }
    return best;
}

/// Time and allocations between an OpenProbe and a CloseProbe: components are called in creation order,
/// so a probe made before the cars and one made after them bracket the cars' callbacks.
/// With a probe whose second, Bullet-only ray casts run inside the bracket, their time is left out.
struct Bracket {
    Clock::time_point start;
    const pr::PhysicsProbe* probe = nullptr;
    double detourAtStart = 0.0;
    double seconds = 0.0;
    long allocations = 0, allocationsAtStart = 0;
    long steps = 0;
    bool measuring = false;
    bool trapAll = false;  ///< keep benchalloc::trap on outside the bracket too (a whole stretch of frames)
};

class OpenProbe : public pr::Component {
  public:
    Bracket* b = nullptr;
    void onPhysicsStep() override {
        b->allocationsAtStart = benchalloc::now();
        benchalloc::trap = b->measuring || b->trapAll;
        b->detourAtStart = b->probe ? b->probe->detourSeconds : 0.0;
        b->start = Clock::now();
    }
};

class CloseProbe : public pr::Component {
  public:
    Bracket* b = nullptr;
    void onPhysicsStep() override {
        const double s = since(b->start);
        benchalloc::trap = b->trapAll;
        if (!b->measuring) return;
        b->seconds += s - (b->probe ? b->probe->detourSeconds - b->detourAtStart : 0.0);
        b->allocations += benchalloc::now() - b->allocationsAtStart;
        ++b->steps;
    }
};

/// The whole world step (our sync, Bullet's step, transforms and events), between a StepBegin system
/// added before the physics system and a StepEnd added after it.
struct WorldStep {
    Clock::time_point begun;
    const pr::PhysicsProbe* probe = nullptr;  // as in Bracket
    double detourAtStart = 0.0;
    double seconds = 0.0;
    bool measuring = false;
};

class StepBegin : public pr::System {
  public:
    explicit StepBegin(WorldStep& w) : w_(w) {}
    void fixedStep(float) override {
        w_.detourAtStart = w_.probe ? w_.probe->detourSeconds : 0.0;
        w_.begun = Clock::now();
    }

  private:
    WorldStep& w_;
};

class StepEnd : public pr::System {
  public:
    explicit StepEnd(WorldStep& w) : w_(w) {}
    void fixedStep(float) override {
        const double s = since(w_.begun);
        if (w_.measuring) w_.seconds += s - (w_.probe ? w_.probe->detourSeconds - w_.detourAtStart : 0.0);
    }

  private:
    WorldStep& w_;
};

/// Least-squares slope of log y against log x: 1 = linear growth.
inline double growthExponent(const std::vector<double>& x, const std::vector<double>& y) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double k = double(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double a = std::log(x[i]), b = std::log(y[i]);
        sx += a;
        sy += b;
        sxx += a * a;
        sxy += a * b;
    }
    return (k * sxy - sx * sy) / (k * sxx - sx * sx);
}

}  // namespace benchstep
