#pragma once
// What a player's car hands itself to when it reads its bindings: the touch controls of the race
// (InitMobileInputs on "Canvas_MobileButtons", and one per further player's set of buttons below it).
// The touch controls sit above the car, so the car knows them only through this face.

#include "platform/core/core.h"

/// A set of touch controls that drives the car of one player.
class CarTouchInputs : public pr::Component {
  public:
    /// The player whose car these controls drive (1 for "Canvas_MobileButtons" itself).
    int playerNumber = 1;
    /// Remembers the car (an object with a CarController) these controls drive.
    virtual void F_InitMobileButtons(pr::GameObject& car) = 0;
};
