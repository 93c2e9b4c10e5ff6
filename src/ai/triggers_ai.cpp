/*
 * Applies a per-car chance once when a car enters the volume, and on success overwrites that AI's
 * random-value permission and the sideways position of its target. Enter and exit events keep a
 * collider count per car, so the draw happens again only after the car has fully left. The AI list
 * must be filled first, since its positions select the entries of the per-car settings.
 */
#include "ai/triggers_ai.h"

#include "ai/car_ai.h"
#include "platform/physics/physics.h"
#include "vehicle/car_controller.h"

namespace {

/// The car a collider belongs to: the object of its rigid body (or its own object when static), when that
/// object is tagged "Car"; else null.
const pr::GameObject* carOf(pr::Collider& c) {
    pr::RigidBody* body = c.attachedRigidBody();
    const pr::GameObject& o = body ? body->gameObject() : c.gameObject();
    return o.compareTag("Car") ? &o : nullptr;
}

}  // namespace

void TriggersAI::InitTriggersAI(const std::vector<pr::Ref<CarController>>& cars) {
    for (const auto& c : cars)
        if (CarController* car = c.get())
            if (CarAI* ai = car->getComponent<CarAI>()) l_Cars.push_back(ai);
    // One slot per race car is enough, as a car has at most one entry however many colliders are
    // inside.
    inside_.reserve(cars.size());
}

TriggersAI::Inside* TriggersAI::insideOf(const pr::GameObject* car) {
    for (Inside& e : inside_)
        if (e.car == car) return &e;
    return nullptr;
}

void TriggersAI::onTriggerEnter(pr::Collider& other) {
    const pr::GameObject* car = carOf(other);
    if (!car) return;
    if (Inside* e = insideOf(car)) {
        // A second collider of the same car raises the count from 1 to 2 and stops here, without a
        // new draw.
        if (e->colliders++ > 0) return;
    } else {
        inside_.push_back({car, 1});
    }
    const int r = runtime().random("drivers").range(0, 101);
    for (size_t i = 0; i < l_Cars.size() && i < l_allowRandomValue.size(); ++i) {
        CarAI* ai = l_Cars[i].get();
        if (!ai || &ai->gameObject() != car || !ai->isActiveAndEnabled()) continue;
        // The comparison includes the rate itself: with a rate of 70, a draw of 70 succeeds and 71
        // fails. A car without a rate entry is left alone.
        if (i >= successRate_BestTargetPos.size() || r > successRate_BestTargetPos[i]) continue;
        ai->allowRandomValues = l_allowRandomValue[i];
        if (pr::GameObject* t = ai->Target.get())
            t->transform().setLocalPosition(
                pr::Vec3(i < l_targetsValues.size() ? l_targetsValues[i] : 0.0f, 0, 0));
    }
}

void TriggersAI::onTriggerExit(pr::Collider& other) {
    const pr::GameObject* car = carOf(other);
    if (!car) return;
    // The entry goes when its last collider leaves. Order is irrelevant, so the last entry fills
    // the gap and nothing is shifted.
    if (Inside* e = insideOf(car); e && --e->colliders <= 0) {
        *e = inside_.back();
        inside_.pop_back();
    }
}
