#pragma once
// Markers a car template carries for the car selection page: pivotCarSelection on the point by which the
// model hangs on a display pivot (CarController::pivotCarSelection links it), and ChangeModels with the
// body and wheel parents (for the scene author; the game does not read it).

#include "platform/core/core.h"

/// Marks the car's display hook (the ground point under the car's centre).
class pivotCarSelection : public pr::Component {};

/// The parents of the car's body and wheels (not read by the game).
class ChangeModels : public pr::Component {
  public:
    pr::Ref<pr::GameObject> carBodyParent;
    pr::Ref<pr::GameObject> wheel_FL_Parent, wheel_FR_Parent, wheel_RL_Parent, wheel_RR_Parent;
};
