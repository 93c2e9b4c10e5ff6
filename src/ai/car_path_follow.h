#pragma once
// CarPathFollow: how far along the closed route a car has come, and the path target it moves ahead of
// that point. Every car carries one, player or computer.

#include <string>

#include "ai/waypoint_circuit.h"
#include "platform/core/core.h"

class CarController;
class CarPathFollow;

/// The name of car n's path target, "P" + n + "_Target", or of its AI target, "P" + n + "_Target_Part2".
std::string pathTargetName(int n, bool aiTarget = false);

/// What the path tracker calls on the lap counter of "StartLine_lapCounter". The race's LapCounter derives
/// from it, so the AI code does not depend on the race code.
class LapCounterBase : public pr::Component {
  public:
    /// Told at every wrap of a car's route progress.
    virtual void displayLap(CarPathFollow* carAddLap) { (void)carAddLap; }
};

/// The route progress tracker of a car.
class CarPathFollow : public pr::Component {
  public:
    /// How far ahead of the progress point the path target runs.
    static constexpr float kLookAhead = 1.45f;

    pr::Ref<pr::GameObject> target;  ///< the path target "P" + n + "_Target"
    float progressDistance = 0.0f;
    pr::Ref<WaypointCircuit> Track;
    RoutePoint progressPoint;
    int iLapCounter = 1;
    bool pathExist = false;
    pr::Ref<LapCounterBase> sLapCounter;
    pr::Ref<CarPathFollow> carPathFollow;

    void onStart() override;
    void onFrame() override;
    /// Finds the path target "P" + n + "_Target" again.
    void MultiplayerUpdateCarFollowtarget();

  private:
    int playerNumber() const;
};
