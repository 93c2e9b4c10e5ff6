#pragma once
// What the cars and their displays read from the race manager. The race manager derives from this, so the
// car code does not depend on the race code that creates the cars.

#include <vector>

#include "platform/core/core.h"

class CarController;

/// The race manager's shared state, on the scene object "Game_Manager".
class RaceInfo : public pr::Component {
public:
    /// Whether races start with the countdown (cars copy it on creation).
    bool b_UseCountdown = true;
    /// The cars of the race: the car of playerNumber n at index n − 1.
    std::vector<pr::Ref<CarController>> list_Cars;
    /// Player 2's race camera object (active in two-player races).
    pr::Ref<pr::GameObject> cam_P2;
};
