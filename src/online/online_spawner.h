#pragma once
// OnlineSpawner: puts the room's networked objects into the online race scene. Every object the
// service reports (also those spawned before the scene loaded) is created from player template
// `templateIndex` at spawn point `spawnPoint`, with its NetworkIdentity; another player's car is
// kinematic and moves by the service's transforms. Another player's car that has sent nothing for
// `goneAfter` seconds (the player left or dropped, or the game server is gone) is taken off the track
// (no collisions, not drawn) until its transforms come again.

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

    /// Seconds of silence after which another player's car leaves the track.
    double goneAfter = 1.0;

    /// The scene object of a room object (null when not spawned here).
    pr::GameObject* objectOf(uint8_t identity) const;
    /// True once another player's car was here and has gone (despawned or silent past goneAfter),
    /// while no other player's car is still racing.
    bool opponentGone() const { return opponentSeen_ && remotePresent_ == 0; }

    void onStart() override;
    void onFrame() override;
    void onDestroy() override;

  private:
    struct Remote {
        bool heard = false;  ///< a transform has come for it
        double quiet = 0.0;  ///< seconds since the last one
    };
    void spawn(const pr::net::NetIdentity& id);
    std::map<uint8_t, pr::Ref<pr::GameObject>> objects_;
    std::map<uint8_t, Remote> remotes_;
    bool opponentSeen_ = false;
    int remotePresent_ = 0;
    std::vector<pr::net::NetClient::Subscription> subs_;
    pr::net::NetClient* client_ = nullptr;
};

}  // namespace online
