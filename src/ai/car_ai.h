#pragma once
// CarAI: the computer driver. Every physics step it chooses which of the car's command flags to hold and
// rewrites the car's yaw rate; the car's own step turns that into motion. It steers at the AI target
// "P" + n + "_Target_Part2" (moved round the route by CarPathFollow), avoids what its five forward rays see,
// yields to a car alongside on its right, backs up when stuck and asks for a respawn when that fails.
// A slow or stopped car ahead in its path (a player who has not moved off at the start, a car that
// spun) is not driven into: the driver steers round it, brakes when the gap closes too fast, and backs up
// first when it stands too close behind it to turn out (docs/ai.md).
//
// Sections of car_ai.cpp: set-up · the physics step (obstacle scan, car alongside, steering, pedals, giving
// way to a slow car, stuck check) · the bump by a player car · timed sequences · random values and difficulty.
// CheckOtherCarCollision (below) is what another car's yielding sequence talks to.

#include <string>
#include <vector>

#include "platform/core/core.h"

class CarController;
class DifficultyManager;
namespace pr {
struct RaycastHit;
class Collider;
}

/// The computer driver of a car (enabled only on computer cars).
class CarAI : public pr::Component {
  public:
    // ---- Scene values and links ----
    uint32_t myLayerMask = 0xFFFFFFFFu;  ///< layers seen by the obstacle rays
    bool b_Pause = false;
    pr::Ref<pr::GameObject> Target;  ///< "P" + playerNumber + "_Target_Part2"
    pr::Ref<CarController> carController;
    int CarAIEulerRotation = 70;  ///< base yaw rate, degrees per second
    std::string Obstacles = "Null";
    float smoothAvoid = 0.0f;
    bool b_DisableRotation = false;
    bool CheckCarVelocity = false;
    bool CarMoveForward = true;
    bool b_endBackward = false;
    float carWaitBeforeBackwardDuration = 2.0f;
    float carBackwardDuration = 1.0f;
    int HowManyTimeCarCantMove = 0;
    pr::Ref<pr::GameObject> obj_pivotCheckCarCollisionFrontRight;
    pr::Ref<pr::GameObject> obj_pivotCheckCarCollisionRearRight;
    bool IsTouchingCar_OnHisRight = false;
    float WaitBeforeTakingDecision = 0.0f;
    pr::Ref<pr::GameObject> SecondCarOnRight;
    float angle = 0.0f;
    bool b_contactWithOtherCar = false;
    float impact = 0.0f;
    float ObstacleDistance = 0.0f;
    float raycastLength = 6.0f;
    pr::Curve curveOvaidObstacle = pr::Curve::linear(0.0f, 0.0f, 1.0f, 1.0f);
    float angleObstacle = 0.0f;
    bool b_Impact = false;

    // ---- Difficulty and random values ----
    bool allowRandomValues = true;
    int successRate_BestTargetPos = 100;
    float TargetPosMin = -0.15f;
    float TargetPosMax = 0.15f;
    int successRate_BestOffsetSpeed = 100;
    float offsetSpeedMin = -0.15f;
    float offsetSpeedMax = 0.0f;
    int successRate_BestOffsetRandomEulerAngle = 100;
    float offsetRandomEulerAngleMin = -10.0f;
    float offsetRandomEulerAngleMax = 0.0f;
    float offsetRandomEulerAngle = 0.0f;
    pr::Ref<DifficultyManager> difficultyManager;

    /// Ray casts made by the last physics step (the benchmark's per-car budget).
    int raysLastStep = 0;

    // ---- Giving way to a slow car ahead ----
    /// A car ahead moving slower than this along our heading counts as slow.
    static constexpr float kSlowCarSpeed = 0.8f;
    /// It is given way to while its centre is this close ahead and this close to our line.
    static constexpr float kGiveWayReach = 2.5f;
    static constexpr float kGiveWayHalfPath = 0.36f;
    /// Brake when the gap would close in less than this many seconds.
    static constexpr float kGiveWayBrakeTime = 0.6f;
    /// Closer than this (centre to centre), only creep at up to this speed while turning out.
    static constexpr float kGiveWayCreepGap = 1.2f;
    static constexpr float kGiveWayCreepSpeed = 0.7f;
    /// Closer than this and nearly stopped, back up straight until the gap is the room gap.
    static constexpr float kGiveWayBackUpGap = 0.9f;
    static constexpr float kGiveWayRoomGap = 1.15f;
    /// The path ahead is searched for cars every this many physics steps.
    static constexpr int kGiveWayScanEvery = 5;
    /// Off: the driver leaves a slow car ahead to the obstacle rays alone (the start benchmark compares).
    bool giveWayToSlowCars = true;
    /// True while this step steers round (or brakes for) a slow car ahead.
    bool givingWay() const { return givingWay_; }

    // ---- Engine callbacks ----
    void onStart() override;
    void onPhysicsStep() override;
    void onContactBegin(const pr::Collision& collision) override;

    // ---- Operations ----
    /// Toggles the pause.
    void Pause() { b_Pause = !b_Pause; }
    /// Stops all of this AI's timed sequences.
    void StopCo() { stopAllRoutines(); }
    /// +1 when targetDir lies to the right of forward, −1 to the left, 0 straight ahead or behind.
    static float AngleDir(const pr::Vec3& forward, const pr::Vec3& targetDir, const pr::Vec3& up);
    /// Takes the difficulty values of this car's column and draws the random values (computer cars).
    void initRandomValue();
    /// Draws the aiming offset, the top-speed offset and the yaw-rate offset (when allowRandomValues).
    void F_RandomCarValues();

    // ---- Timed sequences ----
    /// At set-up: the routine lists and frames this car's sequences need, so none is allocated in the race.
    void warmRoutines();
    pr::Routine WaitBeforeGoBackward();
    pr::Routine WaitAfterContact();
    pr::Routine Take_Decision_Because_Car_Touch_Other_Car_On_His_Right();

  private:
    void obstacleScan(CarController& car);
    void carAlongsideOnTheRight();
    void steering(CarController& car);
    void pedals(CarController& car);
    void giveWayToSlowCar(CarController& car);
    void stuckCheck(CarController& car);
    std::vector<pr::Collider*> overlaps_;  // kept between steps: no allocation once warm
    std::vector<pr::Ref<CarController>> candidates_;  // the cars the last search found ahead
    int scanIn_ = 0;                                   // steps to the next search
    bool givingWay_ = false;
    bool backingUp_ = false;
    std::optional<pr::RaycastHit> ray(const pr::Vec3& from, const pr::Vec3& dir, float length, uint32_t mask);
    float frameTime() const { return runtime().time().deltaTime(); }
};

/// On every car: lets another car's yielding sequence move this car's AI target sideways.
class CheckOtherCarCollision : public pr::Component {
  public:
    pr::Ref<CarAI> car;                 ///< the car's AI
    pr::Ref<pr::GameObject> CarTarget;  ///< the car's AI target

    void onStart() override;
    /// Sets the target's local position to (NewPosX, 0, 0) when there is a target.
    void ChangeCarTargetPosition(float NewPosX);
};
