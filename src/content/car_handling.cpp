// Handling figures from tuning values. The drive force is the controller's (120 without nitro); the
// throttle ramp reaches its end in half a second, so the curve's mean over 0..1 is the force a driver
// gets on the way to top speed.
#include "content/car_handling.h"

#include <algorithm>

namespace {

float tuning(const CarDef& d, const char* name, float fallback) {
    auto it = d.floats.find(name);
    return it == d.floats.end() ? fallback : it->second;
}

float bar(float value, float lo, float hi) { return std::clamp((value - lo) / (hi - lo), 0.05f, 1.0f); }

}  // namespace

CarHandling carHandling(const CarDef& d) {
    constexpr float kDriveForce = 120.0f;
    CarHandling h;
    h.topSpeed = tuning(d, "MaxSpeed", 3.0f);
    float meanCurve = 0.0f;
    if (auto it = d.curves.find("curveAcceleration"); it != d.curves.end()) {
        constexpr int kSamples = 32;
        for (int i = 0; i < kSamples; ++i) meanCurve += it->second((float(i) + 0.5f) / float(kSamples));
        meanCurve /= float(kSamples);
    }
    h.acceleration = h.topSpeed > 0.0f ? kDriveForce * meanCurve / d.mass / h.topSpeed : 0.0f;
    const float brake = tuning(d, "BrakeForce", 35.0f);
    h.grip = brake * 0.5f * (tuning(d, "refCoeffZ_Min", 0.5f) + tuning(d, "refCoeffZ_Max", 1.5f)) / d.mass;
    // Scales wide enough for every car the game ships, so bars compare cars fairly.
    h.topSpeedBar = bar(h.topSpeed, 2.0f, 4.2f);
    h.accelerationBar = bar(h.acceleration, 1.2f, 2.8f);
    h.gripBar = bar(h.grip, 1.5f, 5.0f);
    return h;
}
