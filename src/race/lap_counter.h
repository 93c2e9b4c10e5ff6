#pragma once
// LapCounter: laps, race positions, the race clock and the finish, on the start/finish line
// ("StartLine_lapCounter", a trigger volume across the track).
//
// Sections of lap_counter.cpp: start-up sequence; every frame (clock and positions); finish-order
// repair; the results' order; the line's trigger (laps and finishes).

#include <memory>
#include <string>
#include <vector>

#include "ai/car_path_follow.h"
#include "persistence/inventory.h"
#include "persistence/keys.h"
#include "platform/core/core.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"

class CarController;
class Game_Manager;

/// Lap and position tracking. Every per-slot list has howManyCarsInRace entries; index k belongs to the
/// car whose playerNumber is k + 1. Empty slots keep no tracker and position 0.
class LapCounter : public LapCounterBase {
  public:
    pr::Ref<Game_Manager> gameManager;
    bool b_ActivateLapCounter = true;  ///< replaced at start-up by b_LapCounter of inventoryItemCar
    int lapNumber = 3;
    std::vector<pr::Ref<CarPathFollow>> car;
    std::vector<pr::Ref<CarController>> carController;
    std::vector<float> carProgressDistance;
    std::vector<int> carLap;
    std::vector<float> carTime;  ///< the race clock when the car finished; 0 until then
    std::vector<bool> raceFinished;
    std::vector<int> carPosition;    ///< 1-based race position
    float Timer = 0.0f;              ///< the race clock
    bool startTimer = false;         ///< the clock runs (set at the start)
    pr::Ref<WaypointCircuit> Track;  ///< the route of "Track_Path"
    float trackLengthReference = 0.0f;
    pr::Ref<pr::Text> Txt_P1, Txt_P2, Txt_Timer, Txt_P1_Lap, Txt_P2_Lap;
    float RefreshPosTime_ = 0.2f;
    float RefreshPositionTimer = 0.0f;
    bool player2IsManageByCPU = true;
    bool initDone = false;
    std::shared_ptr<const InventoryCar> inventoryItemCar;
    bool b_Multiplayer = false;  ///< the lap counter of an online race
    bool b_Pause = false;
    bool SeeInspector = false;
    pr::Vec4 GizmoColor{1.0f, 0.92f, 0.016f, 0.5f};

    /// A ranking record: a slot's tracker and its distance covered, in thousandths of a unit.
    struct progressionCompare {
        CarPathFollow* tracker = nullptr;
        int total = 0;
        int slot = 0;  ///< breaks ties, so that the order is that of a stable sort
    };

    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(pr::Collider& other) override;

    /// Starts the start-up sequence (for the online race scene, which starts it itself).
    void Online_InitLapCOunter();
    /// Toggles the pause: nothing is updated while paused, the clock included.
    void Pause() { b_Pause = !b_Pause; }
    /// Called by a path tracker on every lap wrap; has no effect.
    void displayLap(CarPathFollow* carAddLap) override { (void)carAddLap; }
    /// Has no effect.
    void CheckIfNextTrackMustBeUnlocked() {}

    /// The start-up sequence: waits for the car list, then registers the cars.
    pr::Routine I_InitLapCounter();

    /// Laps slot `slot` has completed as the line counted them: a lap counts when the car crosses the
    /// line after wrapping its route, so a car shows all laps done exactly when it has finished (while
    /// lap counting is on). 0 for an empty slot or before the start-up sequence.
    int lapsCounted(int slot) const;
    /// The race order as the results show it, per slot (index k for playerNumber k + 1): every car its own
    /// place 1..M (M cars), finished cars first in the order of their times (equal times by slot), then
    /// the cars still racing by distance covered; 0 for an empty slot. Unlike carPosition it never waits
    /// for the finish-order repair of later frames, so it holds at any moment, the end of a race included.
    std::vector<int> finalPositions() const;
    /// The same into `place`, with `order` as working room: with both kept by the caller, asking every
    /// frame allocates nothing once they have grown to the field.
    void finalPositions(std::vector<int>& place, std::vector<size_t>& order) const;

  private:
    void positions(float dt);
    void repairFinishOrder();
    int slots() const { return int(carPosition.size()); }
    std::vector<progressionCompare> ranking_;
    std::vector<int> lapsCounted_;  // per slot: laps completed at the line
    pr::KeptString mode_{keys::Which_GameMode};  // read again only when it may have changed
    bool online();
};
