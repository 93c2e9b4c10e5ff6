#pragma once
// OnlineSpawner: puts the room's networked objects into the online race scene. Every object the
// service reports (also those spawned before the scene loaded) is created from player template
// `templateIndex` at spawn point `spawnPoint`, with its NetworkIdentity; another player's car is
// kinematic and moves by the service's transforms.

#include <map>
#include <vector>

#include "platform/core/core.h"
#include "platform/net/net_client.h"

namespace online {

/// The scene side of the room's spawner.
class OnlineSpawner final : public pr::Component {
  public:
    std::vector<pr::ObjectTemplate> playerTemplates;
    std::vector<pr::Ref<pr::GameObject>> spawnPoints;

    /// The scene object of a room object (null when not spawned here).
    pr::GameObject* objectOf(uint8_t identity) const;

    void onStart() override;
    void onDestroy() override;

  private:
    void spawn(const pr::net::NetIdentity& id);
    std::map<uint8_t, pr::Ref<pr::GameObject>> objects_;
    std::vector<pr::net::NetClient::Subscription> subs_;
    pr::net::NetClient* client_ = nullptr;
};

}  // namespace online
