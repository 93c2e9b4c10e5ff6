#include "platform/net/network_identity.h"

#include <algorithm>
#include <iterator>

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
        // The velocity over the last twentieth of a second or a little more, taken afresh every
        // frame: frames and physics steps run at different rates, so one frame's step can be none
        // or two, and a receiver carries the pose ahead along this velocity (and turns it with the
        // velocity's turning), so it should be as fresh as it can be.
        const float dt = runtime().time().deltaTime();
        NetTransform pose;
        pose.position = t.position();
        pose.rotation = t.rotation();
        for (int i = 0; i < pastCount_; ++i) past_[i].age += dt;
        for (int i = 0; i < pastCount_; ++i)
            if (past_[i].age >= 0.05f) {
                velocity_ = (pose.position - past_[i].position) / past_[i].age;
                pastCount_ = i + 1;  // older ones are no longer needed
                break;
            }
        // At most one position an eightieth of a second, so the few kept span the twentieth
        // however quick the frames.
        if (pastCount_ == 0 || past_[0].age >= 0.0125f) {
            const int kept = std::min(pastCount_, static_cast<int>(std::size(past_)) - 1);
            for (int i = kept; i > 0; --i) past_[i] = past_[i - 1];
            past_[0] = {pose.position, 0.0f};
            pastCount_ = kept + 1;
        }
        pose.velocity = velocity_;
        client->sendTransform(id, pose);
    } else if (auto pose = client->remoteTransform(id)) {
        t.setPositionAndRotation(pose->position, pose->rotation);
    }
}

}  // namespace pr::net
