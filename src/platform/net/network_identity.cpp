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
        const float dt = runtime().time().deltaTime();
        NetTransform pose;
        pose.position = t.position();
        pose.rotation = t.rotation();
        if (havePrevious_ && dt > 0.0f) pose.velocity = (pose.position - previous_) / dt;
        previous_ = pose.position;
        havePrevious_ = true;
        client->sendTransform(id, pose);
    } else if (auto pose = client->remoteTransform(id)) {
        t.setPositionAndRotation(pose->position, pose->rotation);
    }
}

}  // namespace pr::net
