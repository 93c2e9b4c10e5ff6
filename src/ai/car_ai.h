#pragma once
// The computer driver of a car.
//
// PLACEHOLDER: this is only the part of the computer driver that the car itself reads (whether it is
// enabled, the target angle, the impact flag, the re-roll of random values). The steering, obstacle
// avoidance and path following replace it with the tracks issue.

#include "platform/core/core.h"

/// The computer driver (placeholder, see the file comment).
class CarAI : public pr::Component {
public:
    /// Unsigned angle in degrees between the car's heading and the direction to its target.
    float angle = 0.0f;
    bool b_Impact = false;
    bool b_Pause = false;
    /// Re-rolls the random driving values (placeholder: no values yet).
    void F_RandomCarValues() {}
    void Pause() { b_Pause = !b_Pause; }
};
