/*
 * Each frame turns the camera's displacement into an eased speed, then widens the lens from the
 * angle onStart stored, by the square of that speed's share of fullSpeed.
 */
#include "content/speed_lens.h"

#include <algorithm>
#include <cmath>

namespace content {

void SpeedLens::onStart() {
    if (auto* cam = getComponent<pr::Camera>()) baseFieldOfView_ = cam->fieldOfView;
    last_ = transform().position();
}

void SpeedLens::onFrame() {
    auto* cam = getComponent<pr::Camera>();
    const float dt = runtime().time().deltaTime();
    if (!cam || dt <= 0.0f) return;
    const pr::Vec3 now = transform().position();
    const float moved = glm::length(now - last_) / dt;
    last_ = now;
    // A respawn or a cut moves the camera in one frame: not speed.
    const float measured = moved > 4.0f * fullSpeed ? speed_ : moved;
    const float k = 1.0f - std::exp(-dt / std::max(response, 1e-3f));
    speed_ += (measured - speed_) * k;
    const float share = std::clamp(speed_ / std::max(fullSpeed, 1e-3f), 0.0f, 1.0f);
    // Because the share is squared, half speed adds only a quarter: 8 × 0.25 = 2 degrees by
    // default.
    cam->fieldOfView = baseFieldOfView_ + extraFieldOfView * share * share;
}

}  // namespace content
