#pragma once
// TriggersAI: a trigger volume along the track (tagged "TriggerAI") that, with a per-car chance, forces a
// computer car's aiming offset and its permission to draw random values.

#include <vector>

#include "platform/core/core.h"

class CarAI;
class CarController;

/// The AI trigger volume component.
class TriggersAI : public pr::Component {
  public:
    std::vector<pr::Ref<CarAI>> l_Cars;  ///< the race's cars' AIs, in car-list order
    std::vector<bool> l_allowRandomValue;
    std::vector<float> l_targetsValues;
    std::vector<int> successRate_BestTargetPos;

    /// Fills l_Cars from the race car list (empty entries skipped).
    void InitTriggersAI(const std::vector<pr::Ref<CarController>>& cars);

    void onTriggerEnter(pr::Collider& other) override;
    void onTriggerExit(pr::Collider& other) override;

  private:
    /// Colliders of each car inside the volume: a car is drawn for once as it enters, however many of
    /// its colliders cross the boundary. A short list with room for the race's cars, so that cars
    /// passing through allocate nothing.
    struct Inside {
        const pr::GameObject* car;
        int colliders;
    };
    std::vector<Inside> inside_;
    Inside* insideOf(const pr::GameObject* car);
};
