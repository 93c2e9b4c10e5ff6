#pragma once
// The network identity of a networked scene object: which room object it is, whether the local player
// owns it, and its real-time transform link. An owned object's pose is sent every frame (the client
// spaces the sends out to its transform rate); another player's object takes the pose the client
// shows for it.

#include <cstdint>
#include <string>

#include "platform/core/core.h"
#include "platform/net/net_client.h"

namespace pr::net {

/// A networked object's identity (set by whoever spawns the object in the scene).
class NetworkIdentity final : public Component {
  public:
    uint8_t id = 0;
    NetClient* client = nullptr;  ///< the room's client (outlives the scene)

    /// True when the local player owns the object. Once known, the owner stays known after the
    /// client forgets the room's objects (a lost game server): the local car is still the player's.
    bool isMine() const;
    /// The owning player's id (empty when never known).
    std::string owner() const;
    /// Whether real-time transform updates flow for this object (see NetIdentity::realtime).
    bool realtime() const { return realtime_; }
    /// Switches the object's real-time updates on or off (told to the client when it changes).
    void setRealtime(bool on);

    void onFrame() override;

  private:
    bool realtime_ = true;
    mutable bool knownMine_ = false;
    mutable std::string knownOwner_;
    /// The last few frames' positions with their ages, newest first: the velocity spans the newest
    /// twentieth of a second or more of them.
    struct Past {
        Vec3 position{0.0f};
        float age = 0.0f;
    };
    Past past_[8];
    int pastCount_ = 0;
    Vec3 velocity_{0.0f};
};

}  // namespace pr::net
