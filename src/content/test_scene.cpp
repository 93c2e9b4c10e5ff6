/*
 * Counts frames and physics steps through the loop's callbacks while a routine logs the totals,
 * and turns a second object.
 */
#include "content/test_scene.h"

#include <string>

namespace content {

void LoopProbe::onStart() { startRoutine("tick", tick()); }

pr::Routine LoopProbe::tick() {
    for (;;) {
        // The wait comes first, so the first line appears after one second, with ticks at 1.
        co_await pr::waitSeconds(1.0);
        ++ticks;
        runtime().log().write("test scene: " + std::to_string(ticks) + " s, " + std::to_string(frames) +
                              " frames, " + std::to_string(steps) + " physics steps");
    }
}

void Spinner::onPhysicsStep() {
    transform().rotate(pr::Vec3(0.0f, degreesPerSecond * runtime().time().deltaTime(), 0.0f));
}

void buildTestScene(pr::Scene& scene) {
    scene.createObject("Probe").addComponent<LoopProbe>();
    pr::GameObject& spin = scene.createObject("Spinner");
    spin.setTag("Spin");
    spin.addComponent<Spinner>();
}

}  // namespace content
