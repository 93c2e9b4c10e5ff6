#pragma once
// A car's handling as the car page shows it, worked out from the car's own tuning values: top speed,
// acceleration and grip, each as a figure and as a bar length from 0 to 1 on a scale shared by every car.

#include "content/car_templates.h"

/// The handling figures and bars of one car.
struct CarHandling {
    float topSpeed = 0.0f;      ///< MaxSpeed, units per second
    float acceleration = 0.0f;  ///< mean drive force over the throttle ramp per unit mass and top speed (1/s)
    float grip = 0.0f;          ///< sideways damping per unit mass, cornering and drifting averaged (1/s)
    float topSpeedBar = 0.0f, accelerationBar = 0.0f, gripBar = 0.0f;  ///< 0..1
    /// Top speed as the game's speedometer shows it (5 units/s is 220 km/h).
    int topSpeedKmh() const { return int(topSpeed * 44.0f + 0.5f); }
};

/// The handling of a car definition (absent tuning values take the car's defaults).
CarHandling carHandling(const CarDef& def);
