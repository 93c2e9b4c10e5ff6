#pragma once
// The interest filter: each player's car carries a NonPlayerFilter, a trigger of radius Range around it;
// a networked object that is not a player (a NonPlayerFilterable) sends its real-time updates only
// while at least one player's filter overlaps it.
//
// The physics here is 3D only, so a Circle2D filter is a sphere trigger of the same radius whose
// events count the same; the two types differ only in name.

#include <vector>

#include "platform/core/core.h"
#include "platform/net/network_identity.h"
#include "platform/physics/physics.h"

namespace online {

enum class FilterType : int { Circle2D = 0, Sphere = 1 };

/// A networked non-player object whose real-time updates follow who can see it.
class NonPlayerFilterable final : public pr::Component {
  public:
    pr::Ref<pr::net::NetworkIdentity> networkID;
    std::vector<pr::GameObject*> visiblePlayers;
    float gizmoSize = 0.2f;  ///< size of the editor marker (no editor here: kept for the scene data)
    bool shouldSendRealtimeData = false;

    void AddVisiblePlayer(pr::GameObject& player);
    void RemoveVisiblePlayer(pr::GameObject& player);
    void UpdateShouldSendRealtimeData();

    void onStart() override;
};

/// A player's interest range (on a child of each player's car, so the finish line never sees it).
class NonPlayerFilter final : public pr::Component {
  public:
    FilterType filterType = FilterType::Sphere;
    float Range = 1.0f;
    pr::Ref<pr::SphereCollider> circleCollider2D;
    pr::Ref<pr::SphereCollider> sphereCollider;

    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(pr::Collider& other) override;
    void onTriggerExit(pr::Collider& other) override;
};

}  // namespace online
