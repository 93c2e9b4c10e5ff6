#pragma once
// What happens to a car around contacts: the impact response of `impact` (a short loss of grip and a
// push back when another car hits it, stronger when a player car rams flat out in a turn), the bursts
// of sparks and dust that contacts throw, and the nose ray of `SlowDownCar` that brakes a car pressing
// forwards into an obstacle. The collision sound itself is CarController::onContactBegin (impact.cpp).

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"

class CarAI;
class CarController;

/// The car-to-car impact response and the contact effects, on the car's root object.
class impact : public pr::Component {
  public:
    pr::Ref<pr::AudioSource> audioSource;  ///< the impact sound (the car's impact source when empty)
    pr::Ref<CarController> carControl;
    pr::Ref<CarAI> carAI;  ///< taken while empty, only once the car's AI is enabled
    float power = 0.5f;
    bool b_CheckBigImpactStep_One = false;
    bool b_CheckBigImpactStep_Two = false;
    float BigImpactGauge = 0.0f;
    float TimeToEnableBigImpact = 0.5f;
    float TurnGauge = 0.0f;
    float TimeToTurnBeforeImpact = 0.5f;
    float timerDisableAccelerationAndRotation = 0.25f;

    /// The car's own road values, put back when the grip-loss window ends (taken before the first frame).
    float roadBrakeForce = 35.0f;
    float roadCoeff = 0.15f;
    float roadCoeffZ = 1.5f;

    /// One-shot effects thrown at the contact point: sparks against a car or a wall, dust off the road.
    /// A burst that has died out is switched off and thrown again from where the next one happens; a
    /// driven car makes as many of each kind as can play at once before its first frame.
    const pr::ObjectTemplate* Sparks = nullptr;
    const pr::ObjectTemplate* Dust = nullptr;
    /// Contacts slower than this (relative speed) throw nothing; one burst per `burstInterval` seconds.
    float burstMinSpeed = 1.0f;
    float burstInterval = 0.25f;
    /// Bursts thrown so far (the race benchmark reports it).
    int burstsThrown = 0;

    void onStart() override;
    void onFrame() override;
    void onContactBegin(const pr::Collision& collision) override;
    void onDestroy() override;

    /// The grip-loss window: sets the car's b_AccelerationImpact, waits
    /// timerDisableAccelerationAndRotation seconds of game time, then clears it and the AI's b_Impact and
    /// gives the car back its own road values. `dir` is not used.
    pr::Routine StopAcceleration(pr::Vec3 dir);

  private:
    void throwBurst(const pr::Collision& collision);
    pr::GameObject& makeBurst(const pr::ObjectTemplate& kind, const pr::Vec3& at);
    void fillBursts(const pr::ObjectTemplate* kind);
    double lastBurst_ = -1e9;
    struct Burst {
        const pr::ObjectTemplate* kind;
        pr::Ref<pr::GameObject> object;
    };
    std::vector<Burst> bursts_;  ///< this car's bursts, playing or waiting to be thrown again
};

/// The nose ray, on a child object at the car's nose: a car pressing forwards into an obstacle loses 10 %
/// of its speed every physics step.
class SlowDownCar : public pr::Component {
  public:
    pr::Ref<pr::GameObject> refObj;  ///< origin and direction (forward) of the ray; this object when empty
    pr::Ref<CarController> carControl;  ///< the controller three levels up when empty
    float rayDistance = 0.2f;
    uint32_t myLayer = 0;  ///< layers that brake the car

    void onStart() override;
    void onPhysicsStep() override;
};
