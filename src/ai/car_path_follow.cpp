/*
 * Tracks a car's progress along the closed route and keeps a target object running ahead of it.
 * Start-up looks up the target, route and lap counter by object name. Each frame then places the
 * target from the current progress, advances that progress if the car has passed it, and counts a
 * lap on wrapping.
 */
#include "ai/car_path_follow.h"

#include "vehicle/car_controller.h"

std::string pathTargetName(int n, bool aiTarget) {
    std::string name = "P";  // appended piece by piece: GCC 12 misreads "P" + to_string(n) as an overlap
    name += std::to_string(n);
    name += aiTarget ? "_Target_Part2" : "_Target";
    return name;
}

int CarPathFollow::playerNumber() const {
    const CarController* car = getComponent<CarController>();
    return car ? car->playerNumber : 0;
}

void CarPathFollow::MultiplayerUpdateCarFollowtarget() {
    // A failed lookup leaves the previous target in place.
    if (pr::GameObject* t = runtime().find(pathTargetName(playerNumber()))) target = t;
}

void CarPathFollow::onStart() {
    MultiplayerUpdateCarFollowtarget();
    if (pr::GameObject* path = runtime().find("Track_Path"))
        if (auto* circuit = path->getComponent<WaypointCircuit>()) {
            Track = circuit;
            pathExist = true;
        }
    if (pr::GameObject* line = runtime().find("StartLine_lapCounter"))
        if (auto* counter = line->getComponent<LapCounterBase>()) sLapCounter = counter;
    carPathFollow = this;
}

void CarPathFollow::onFrame() {
    WaypointCircuit* track = Track.get();
    pr::GameObject* t = target.get();
    if (track && t && pathExist) {
        t->transform().setPosition(track->GetRoutePosition(progressDistance + kLookAhead));
        progressPoint = track->GetRoutePoint(progressDistance);
        t->transform().setRotation(pr::lookRotation(progressPoint.direction));
        const pr::Vec3 delta = progressPoint.position - transform().position();
        // A negative dot product means the car is beyond the progress point. Progress then gains
        // half the gap, so 0.4 units past adds 0.2; it never moves back here.
        if (glm::dot(delta, progressPoint.direction) < 0.0f) progressDistance += 0.5f * glm::length(delta);
    }
    if (track && track->Length() > 0.0f && progressDistance / track->Length() > 1.0f) {
        ++iLapCounter;
        if (LapCounterBase* counter = sLapCounter.get()) counter->displayLap(carPathFollow.get());
        // Keeps the overshoot: 50.3 on a route of length 50 becomes 0.3. The lap counter is called
        // before this, while progress is still unwrapped.
        progressDistance = std::fmod(progressDistance, track->Length());
    }
}
