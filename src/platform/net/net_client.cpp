/*
 * Keeps the subscriber lists behind the client's events: each on... method appends a handler to
 * the list of its own event and returns an id, and unsubscribe takes that id back. All lists draw
 * ids from the one counter nextSubscription_, so an id belongs to one entry across all of them.
 * The handlers are run elsewhere, through Handlers::call, in the order they were added.
 */
#include "platform/net/net_client.h"

namespace pr::net {

namespace {

// H is deduced because Handlers is a protected member of NetClient, which a free function cannot
// name.
template <class H, class Fn>
NetClient::Subscription add(H& handlers, NetClient::Subscription& next, Fn fn) {
    handlers.list.emplace_back(next, std::move(fn));
    // The post-increment returns the id just stored: with next at 1, the entry and the caller get
    // 1 and next becomes 2.
    return next++;
}

template <class H>
void remove(H& handlers, NetClient::Subscription s) {
    // Handlers::call looks ids up in this list before each call, so a handler erased during a
    // delivery is skipped even if its turn had not come.
    std::erase_if(handlers.list, [s](auto& entry) { return entry.first == s; });
}

}  // namespace

NetClient::Subscription NetClient::onLobbyConnected(std::function<void()> fn) {
    return add(lobbyConnected_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onRoomReady(std::function<void(const RoomReadyData&)> fn) {
    return add(roomReady_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onFailedToStartRoom(std::function<void(const FailedToStartData&)> fn) {
    return add(failedToStart_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onConnectionLost(std::function<void(LostLink, const std::string&)> fn) {
    return add(connectionLost_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onSpawnerReady(std::function<void(bool)> fn) {
    return add(spawnerReady_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onSpawned(std::function<void(const NetIdentity&)> fn) {
    return add(spawned_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onDespawned(std::function<void(uint8_t)> fn) {
    return add(despawned_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onPlayerFinishedSetup(std::function<void(const std::string&)> fn) {
    return add(finishedSetup_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onPropertyChanged(std::function<void(const SyncedProperty&)> fn) {
    return add(propertyChanged_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onPropertyReady(std::function<void(const SyncedProperty&)> fn) {
    return add(propertyReady_, nextSubscription_, std::move(fn));
}
NetClient::Subscription NetClient::onPropertyConflict(
    std::function<void(const SyncedProperty&, const PropertyValue&)> fn) {
    return add(propertyConflict_, nextSubscription_, std::move(fn));
}

void NetClient::unsubscribe(Subscription s) {
    // The id does not tell which event it came from, so every list is searched; a new event's list
    // must be added here too, or its handlers could not be removed.
    remove(lobbyConnected_, s);
    remove(roomReady_, s);
    remove(failedToStart_, s);
    remove(connectionLost_, s);
    remove(spawnerReady_, s);
    remove(spawned_, s);
    remove(despawned_, s);
    remove(finishedSetup_, s);
    remove(propertyChanged_, s);
    remove(propertyReady_, s);
    remove(propertyConflict_, s);
}

}  // namespace pr::net
