#include "platform/net/network_identity.h"

namespace pr::net {

bool NetworkIdentity::isMine() const {
    const NetIdentity* known = client ? client->identity(id) : nullptr;
    if (known) {
        knownMine_ = known->isMine;
        knownOwner_ = known->owner;
    }
    return knownMine_;
}

std::string NetworkIdentity::owner() const {
    isMine();
    return knownOwner_;
}

void NetworkIdentity::setRealtime(bool on) {
    if (realtime_ == on) return;
    realtime_ = on;
    if (client) client->setRealtimeUpdates(id, on);
}

void NetworkIdentity::onFrame() {
    if (!client || !client->connectedToRoom()) return;
    Transform& t = transform();
    if (isMine()) {
        // The velocity over at least a twentieth of a second: frames and physics steps run at
        // different rates, so one frame's step can be none or two, and a receiver carries the pose
        // ahead along this velocity.
        sinceAnchor_ += runtime().time().deltaTime();
        NetTransform pose;
        pose.position = t.position();
        pose.rotation = t.rotation();
        if (!havePrevious_) {
            previous_ = pose.position;
            havePrevious_ = true;
            sinceAnchor_ = 0.0f;
        } else if (sinceAnchor_ >= 0.05f) {
            velocity_ = (pose.position - previous_) / sinceAnchor_;
            previous_ = pose.position;
            sinceAnchor_ = 0.0f;
        }
        pose.velocity = velocity_;
        client->sendTransform(id, pose);
    } else if (auto pose = client->remoteTransform(id)) {
        t.setPositionAndRotation(pose->position, pose->rotation);
    }
}

}  // namespace pr::net
