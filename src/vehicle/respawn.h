#pragma once
// Respawn: the per-scene queue that makes cars respawning at one checkpoint take turns ("RespawnOrderList"),
// and the upside-down detector on each car's roof trigger. The car's own part of the respawn
// (RespawnTheCar, FindClosestCheckpoint and the sequence "RepawnInitialization") is in respawn.cpp too.

#include <vector>

#include "platform/core/core.h"

class CarController;
namespace pr {
class BoxCollider;
}

/// The respawn queue: one entry per waiting car, in arrival order, in four parallel lists.
class respawnOrder : public pr::Component {
  public:
    std::vector<pr::Ref<CarController>> carList;
    std::vector<pr::Ref<pr::GameObject>> checkPointNumber;  ///< the checkpoint each car respawns at
    std::vector<bool> canMove;                              ///< the car's turn has come at its checkpoint
    std::vector<int> listNumber;  ///< checkpoint numbers taken by a car whose turn has come

    /// Queues a car for a checkpoint; it waits when another car holds that checkpoint.
    void ZNK_AddCarToRespawnList(CarController* newCar, pr::GameObject* checkpoint);
    /// True when the car's turn has come.
    bool carCanGoToRespawnPosition(const CarController* car) const;
    /// True when another car occupies the respawn spot of `car` (a box around the car's position).
    bool carCanRespawn(const CarController* car) const;
    /// Removes the car from the queue and hands its checkpoint to the next car waiting for it. Always true.
    bool UpdateCarToRespawn(const CarController* car);

    /// A checkpoint's number: its name read as a decimal integer, −1 when it is not one (or no checkpoint).
    static int checkpointNumber(const pr::GameObject* checkpoint);
};

/// True when a car other than `car` has a collider in the respawn box at `car`'s position and rotation
/// (half extents 0.1, 0.5, 0.5 along the car's own axes).
bool respawnSpotTaken(const CarController& car);

/// The upside-down detector on the car's roof trigger: the roof touching something for 2 s respawns the car.
class CheckCarOnHisBack : public pr::Component {
  public:
    pr::Ref<CarController> carController;
    bool b_Pause = false;
    pr::Ref<pr::BoxCollider> boxCollider;

    void onStart() override;
    void onTriggerEnter(pr::Collider& other) override;
    void onTriggerExit(pr::Collider& other) override;
    /// Sets the pause (it does not toggle): the roof timer stands still.
    void Pause() { b_Pause = true; }

    pr::Routine CarOnBackTimer();
};
