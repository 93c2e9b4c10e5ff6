/*
 * Each filterable object keeps a list of the distinct players in range, and the player's trigger
 * events add to it or remove from it. Every change recomputes the real-time flag from whether the
 * list is empty and passes it to the network identity.
 */
#include "online/non_player_filter.h"

#include <algorithm>

namespace online {

void NonPlayerFilterable::onStart() {
    networkID = pr::Ref<pr::net::NetworkIdentity>(getComponent<pr::net::NetworkIdentity>());
    if (networkID) networkID->setRealtime(false);
    shouldSendRealtimeData = false;
}

void NonPlayerFilterable::AddVisiblePlayer(pr::GameObject& player) {
    // A player is listed once however often it enters, so a single exit is enough to remove it.
    if (std::find(visiblePlayers.begin(), visiblePlayers.end(), &player) == visiblePlayers.end())
        visiblePlayers.push_back(&player);
    UpdateShouldSendRealtimeData();
}

void NonPlayerFilterable::RemoveVisiblePlayer(pr::GameObject& player) {
    std::erase(visiblePlayers, &player);
    UpdateShouldSendRealtimeData();
}

void NonPlayerFilterable::UpdateShouldSendRealtimeData() {
    // With two players in range, the first to leave changes nothing; the second empties the list
    // and turns updates off.
    shouldSendRealtimeData = !visiblePlayers.empty();
    if (networkID) networkID->setRealtime(shouldSendRealtimeData);
}

void NonPlayerFilter::onStart() {
    if (filterType != FilterType::Sphere && filterType != FilterType::Circle2D) return;
    auto& trigger = gameObject().addComponent<pr::SphereCollider>();
    trigger.setTrigger(true);
    trigger.setRadius(Range);
    (filterType == FilterType::Sphere ? sphereCollider : circleCollider2D) = pr::Ref<pr::SphereCollider>(&trigger);
}

void NonPlayerFilter::onFrame() {
    // Range is applied again each frame, so changing it during play resizes the trigger.
    if (sphereCollider) sphereCollider->setRadius(Range);
    if (circleCollider2D) circleCollider2D->setRadius(Range);
}

void NonPlayerFilter::onTriggerEnter(pr::Collider& other) {
    if (auto* f = other.gameObject().getComponent<NonPlayerFilterable>()) f->AddVisiblePlayer(gameObject());
}

void NonPlayerFilter::onTriggerExit(pr::Collider& other) {
    if (auto* f = other.gameObject().getComponent<NonPlayerFilterable>()) f->RemoveVisiblePlayer(gameObject());
}

}  // namespace online
