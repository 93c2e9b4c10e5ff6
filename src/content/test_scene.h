#pragma once
// A small scene that exercises the loop: a spinning object, a frame counter and a timed sequence.

#include "platform/core/core.h"

namespace content {

/// Counts frames and physics steps and writes a diagnostic line once per second of game time.
class LoopProbe : public pr::Component {
public:
    int frames = 0;
    int steps = 0;
    int ticks = 0;
    void onStart() override;
    void onFrame() override { ++frames; }
    void onPhysicsStep() override { ++steps; }

private:
    pr::Routine tick();
};

/// Turns its object about the vertical axis at `degreesPerSecond`, once per physics step.
class Spinner : public pr::Component {
public:
    float degreesPerSecond = 90.0f;
    void onPhysicsStep() override;
};

/// Builds the test scene: "Probe" (LoopProbe) and "Spinner" (Spinner) tagged "Spin".
void buildTestScene(pr::Scene& scene);

}  // namespace content
