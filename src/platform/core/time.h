#pragma once
// Game time: the frame time, the fixed physics step and the clocks that drive frames.

#include <chrono>
#include <cstdint>

namespace pr {

/// Times of the current frame. Owned by the runtime.
class Time {
public:
    /// Seconds of the current frame; inside a fixed step, the fixed step.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    /// The fixed physics step (0.02 s, 50 Hz: the rate the game's constants assume).
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    /// Game time at the start of the current frame.
    double time() const { return time_; }
    /// Game time at the end of the current frame (all frame time run so far).
    double elapsed() const { return time_ + frameDelta_; }
    /// The fixed step as an exact double.
    static constexpr double kFixedStep = 0.02;
    /// Game time of the current (or last) fixed step.
    double fixedTime() const { return fixedTime_; }
    /// Frames begun so far; the first frame is 1.
    uint64_t frameCount() const { return frameCount_; }
    /// Fixed steps run so far.
    uint64_t stepCount() const { return stepCount_; }
    bool inFixedStep() const { return inFixedStep_; }
    /// At most this many fixed steps run in one frame; the rest of a long frame is dropped.
    int maxStepsPerFrame() const { return maxStepsPerFrame_; }
    void setMaxStepsPerFrame(int n) { maxStepsPerFrame_ = n < 1 ? 1 : n; }
    /// The frame rate the window loop holds to (frames per second; 0 leaves the window's own cap).
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps < 0 ? 0 : fps; }

private:
    friend class Runtime;
    float deltaTime_ = 0.0f;
    double frameDelta_ = 0.0;  // the exact frame time, so game time does not drift
    float fixedDeltaTime_ = float(kFixedStep);
    double time_ = 0.0;
    double fixedTime_ = 0.0;
    double accumulator_ = 0.0;
    uint64_t frameCount_ = 0;
    uint64_t stepCount_ = 0;
    bool inFixedStep_ = false;
    int maxStepsPerFrame_ = 8;
    int targetFrameRate_ = 0;
};

/// Where frame times come from.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    /// Seconds since the previous call (the first call gives the nominal frame time).
    virtual double nextFrameDelta() = 0;
};

/// The same frame time every frame: headless runs and tests, reproducible bit for bit.
class FixedClock final : public FrameClock {
public:
    explicit FixedClock(double dt) : dt_(dt) {}
    double nextFrameDelta() override { return dt_; }

private:
    double dt_;
};

/// Wall-clock frame times, capped so that a stall (a debugger, a dragged window) is not replayed.
class RealClock final : public FrameClock {
public:
    explicit RealClock(double nominal = 1.0 / 60.0, double cap = 0.25) : nominal_(nominal), cap_(cap) {}
    double nextFrameDelta() override {
        auto now = std::chrono::steady_clock::now();
        if (first_) {
            first_ = false;
            last_ = now;
            return nominal_;
        }
        double dt = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return dt > cap_ ? cap_ : dt;
    }

private:
    double nominal_, cap_;
    bool first_ = true;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace pr
