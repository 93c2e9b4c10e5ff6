/*
 * Mirrors the room's object list into the scene. Spawn and despawn events from the client create
 * and destroy cars, which objects_ holds by room id; remotes_ holds a silence record for other
 * players' cars only. Each frame turns those records into cars switched on or off and recounts
 * remotePresent_, which opponentGone() reads. Without a client at onStart nothing is subscribed or
 * spawned.
 */
#include "online/online_spawner.h"

#include "online/net_access.h"
#include "platform/net/network_identity.h"
#include "platform/physics/physics.h"

namespace online {

pr::GameObject* OnlineSpawner::objectOf(uint8_t identity) const {
    auto it = objects_.find(identity);
    return it == objects_.end() ? nullptr : it->second.get();
}

void OnlineSpawner::onStart() {
    client_ = netClientOf(runtime());
    if (!client_) return;
    // The handlers test this Ref before use, so an event arriving after the component is gone does
    // nothing.
    pr::Ref<OnlineSpawner> self(this);
    subs_.push_back(client_->onSpawned([self](const pr::net::NetIdentity& id) {
        if (self) self->spawn(id);
    }));
    subs_.push_back(client_->onDespawned([self](uint8_t id) {
        if (!self) return;
        if (pr::GameObject* o = self->objectOf(id)) self->runtime().destroy(*o);
        self->objects_.erase(id);
        self->remotes_.erase(id);
    }));
    // Objects already in the room raise no new event, so they are walked here; spawn() ignores an
    // id that already has a car.
    for (const pr::net::NetIdentity& id : client_->identities()) spawn(id);
}

void OnlineSpawner::onFrame() {
    const double dt = runtime().time().deltaTime();
    remotePresent_ = 0;
    for (auto& [id, remote] : remotes_) {
        pr::GameObject* car = objectOf(id);
        if (!car) continue;
        // With no reading, a car never heard from stays on the track, while one heard before keeps
        // ageing: 0.9 s quiet plus a 0.2 s frame gives 1.1, past a goneAfter of 1.0.
        if (auto silence = client_ ? client_->remoteSilence(id) : std::nullopt) {
            remote.heard = true;
            remote.quiet = *silence;
        } else if (remote.heard) {
            remote.quiet += dt;  // the client forgot the object: its game server is gone
        }
        const bool gone = remote.heard && remote.quiet > goneAfter;
        // True only when the car's state is the opposite of the wanted one, so the switch and the
        // log line happen once per change.
        if (car->activeSelf() == gone) {
            car->setActive(!gone);
            runtime().log().write(std::string("Opponent car ") + (gone ? "left the track" : "is back"));
        }
        if (!gone) ++remotePresent_;
    }
}

void OnlineSpawner::onDestroy() {
    // Unsubscribes only if the runtime still registers the same client; otherwise client_ may
    // point to one that no longer exists.
    if (client_ && client_ == netClientOf(runtime()))
        for (auto s : subs_) client_->unsubscribe(s);
    subs_.clear();
}

void OnlineSpawner::spawn(const pr::net::NetIdentity& id) {
    if (objectOf(id.id)) return;
    if (id.templateIndex >= playerTemplates.size()) {
        runtime().log().write("No player template " + std::to_string(id.templateIndex));
        return;
    }
    pr::Vec3 at(0.0f);
    pr::Quat turn = pr::kQuatIdentity;
    // An index past the list, or an empty entry, leaves the car at the origin, unrotated.
    if (id.spawnPoint < spawnPoints.size() && spawnPoints[id.spawnPoint]) {
        at = spawnPoints[id.spawnPoint]->transform().position();
        turn = spawnPoints[id.spawnPoint]->transform().rotation();
    }
    pr::GameObject& car = runtime().instantiate(playerTemplates[id.templateIndex], at, turn);
    auto& identity = car.addComponent<pr::net::NetworkIdentity>();
    identity.id = id.id;
    identity.client = client_;
    if (!id.isMine)
        if (auto* rb = car.getComponent<pr::RigidBody>()) rb->setKinematic(true);
    objects_[id.id] = pr::Ref<pr::GameObject>(&car);
    if (!id.isMine) {
        remotes_[id.id] = Remote{};
        opponentSeen_ = true;
        // Counted at once, because opponentSeen_ is now true and opponentGone() would otherwise
        // report true until the next onFrame.
        ++remotePresent_;
    }
}

}  // namespace online
