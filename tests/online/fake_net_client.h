/*
 * Requests and answers are kept apart: an override that takes a callback stores it in a public
 * member and returns, and the caller hears nothing until the test invokes that callback. Polling
 * is empty, so no reply or event arrives with the passing of time. State does not follow from
 * requests either: answering a connect with true leaves the connected flag as it was until the
 * test sets it. The exceptions are disconnecting, which clears that flag, and choosing a region,
 * which takes effect at once.
 */
#pragma once
// A networking client the online tests drive by hand: it records every request and lets a test answer
// them, raise events and set the properties and identities the service would report.

#include <map>

#include "platform/net/net_client.h"

namespace onlinetest {

using namespace pr::net;

class FakeNetClient final : public NetClient {
  public:
    // What the test sets.
    std::string playerId = "me";
    std::vector<RegionEntry> regionList{{"eu", "Europe"}, {"us", "North America"}, {"asia", "Asia"}};
    std::string region = "us";
    bool owner = false, host = false, connected = false;
    std::map<uint8_t, NetIdentity> objects;
    std::map<std::string, SyncedProperty> props;
    CheckInFailure failure = CheckInFailure::None;  ///< what lastCheckInFailure reports
    // An id without an entry reports no value at all, which is different from an entry of 0.0.
    std::map<uint8_t, double> silence;              ///< remoteSilence of other players' objects

    // What the game asked for.
    std::vector<std::string> checkIns;  ///< ids checked in with ("" = assigned)
    // Holds only the latest callback: a second check-in replaces the first, while the replies
    // below pile up in request order.
    StatusReply checkInReply;
    // Calling a stored reply does not remove it, so a test picks one by index and can see how many
    // requests were made.
    std::vector<RoomReplyFn> registerReplies, joinReplies;
    std::vector<OkReplyFn> startReplies, leaveReplies;
    std::vector<std::function<void(bool)>> connectReplies;
    std::vector<std::pair<int, int>> spawns;
    int finishedSetups = 0, disconnects = 0;
    std::vector<std::pair<std::string, PropertyValue>> writes, resolves;
    std::vector<std::pair<uint8_t, bool>> realtimeSwitches;

    // Events the test raises.
    void raiseLobbyConnected() { lobbyConnected_.call(); }
    void raiseRoomReady(const std::string& room) { roomReady_.call(RoomReadyData{room}); }
    void raiseFailedToStart(const std::string& why) { failedToStart_.call(FailedToStartData{"r", why}); }
    void raiseSpawnerReady(bool ok) { spawnerReady_.call(ok); }
    void raiseDespawned(uint8_t id) { despawned_.call(id); }
    void raiseConnectionLost(LostLink link, const std::string& what) { connectionLost_.call(link, what); }
    /// The service's value of a property arrives (first value or a change).
    void setProperty(const std::string& name, const PropertyValue& v, bool first = false) {
        // Indexing creates the entry if the game never declared it. The fields are updated before
        // the event fires, so a handler that looks the property up sees the new value. The version
        // rises even when the value is the same: declared at 0, it is 1 after the first call and 2
        // after the second.
        SyncedProperty& p = props[name];
        p.name = name;
        p.value = v;
        ++p.version;
        p.ready = true;
        if (first) propertyReady_.call(p);
        else propertyChanged_.call(p);
    }
    void raiseConflict(const std::string& name, const PropertyValue& remote) {
        // The stored value, version and ready flag stay untouched; the remote value travels only
        // in the event.
        SyncedProperty& p = props[name];
        p.name = name;
        propertyConflict_.call(p, remote);
    }
    // Adds up the listeners of all the events, including the spawned event, which has no raise
    // method here, so a test can compare totals before and after an object subscribes.
    size_t subscriptions() const {
        return lobbyConnected_.list.size() + roomReady_.list.size() + failedToStart_.list.size() +
               connectionLost_.list.size() +
               spawnerReady_.list.size() + propertyChanged_.list.size() + propertyReady_.list.size() +
               propertyConflict_.list.size() + spawned_.list.size() + despawned_.list.size();
    }

    void poll(double) override {}
    void checkIn(const std::string& id, StatusReply reply) override {
        checkIns.push_back(id);
        checkInReply = std::move(reply);
    }
    // Turns true as soon as a check-in is recorded, before its reply is called, and false again
    // whenever the test sets a failure.
    bool checkedIn() const override { return !checkIns.empty() && failure == CheckInFailure::None; }
    CheckInFailure lastCheckInFailure() const override { return failure; }
    const std::string& localPlayerId() const override { return playerId; }
    const std::vector<RegionEntry>& regions() const override { return regionList; }
    const std::string& currentRegionName() const override { return region; }
    // Accepts any name, even one absent from the region list.
    bool setCurrentRegion(const std::string& name) override {
        region = name;
        return true;
    }
    void registerPlayer(RoomReplyFn r) override { registerReplies.push_back(std::move(r)); }
    void joinOrCreateRoom(bool realtime, int limit, int ttl, RoomReplyFn r) override {
        joinArgs = {realtime, limit, ttl};
        joinReplies.push_back(std::move(r));
    }
    // Arguments of the latest join only; earlier ones are overwritten.
    std::tuple<bool, int, int> joinArgs{false, 0, 0};
    bool isRoomOwner() const override { return owner; }
    void startRoom(OkReplyFn r) override { startReplies.push_back(std::move(r)); }
    void connectToRoom(std::function<void(bool)> r) override { connectReplies.push_back(std::move(r)); }
    void disconnectFromRoom() override {
        ++disconnects;
        connected = false;
    }
    void leaveRoom(OkReplyFn r) override { leaveReplies.push_back(std::move(r)); }
    bool connectedToRoom() const override { return connected; }
    bool isHost() const override { return host; }
    void spawnPlayer(int t, int p) override { spawns.emplace_back(t, p); }
    void finishSceneSetup() override { ++finishedSetups; }
    // The pointer leads into the map, so it sees later edits by the test and dangles once that
    // entry is erased.
    const NetIdentity* identity(uint8_t id) const override {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : &it->second;
    }
    std::vector<NetIdentity> identities() const override {
        std::vector<NetIdentity> out;
        for (auto& [k, v] : objects) out.push_back(v);
        return out;
    }
    void setRealtimeUpdates(uint8_t id, bool on) override { realtimeSwitches.emplace_back(id, on); }
    void sendTransform(uint8_t, const NetTransform&) override {}
    std::optional<NetTransform> remoteTransform(uint8_t) const override { return std::nullopt; }
    std::optional<double> remoteSilence(uint8_t id) const override {
        auto it = silence.find(id);
        return it == silence.end() ? std::nullopt : std::optional<double>(it->second);
    }
    // Declaring again keeps the existing value and version. A new entry starts at version 0 and
    // not ready, until the test supplies a value.
    void declareProperty(const std::string& name, const PropertyValue& initial) override {
        if (!props.count(name)) props[name] = SyncedProperty{name, initial, 0, false, ""};
    }
    const SyncedProperty* property(const std::string& name) const override {
        auto it = props.find(name);
        return it == props.end() ? nullptr : &it->second;
    }
    // Only recorded: lookups keep returning the old value until the test sets the property, as if
    // the service had accepted the write.
    void writeProperty(const std::string& name, const PropertyValue& v) override { writes.emplace_back(name, v); }
    void resolveConflict(const std::string& name, const PropertyValue& v) override { resolves.emplace_back(name, v); }
    ClientStats stats() const override { return {}; }
};

// Leaves the kind at its default, whereas the string helper has to set it.
inline PropertyValue intValue(int v) {
    PropertyValue p;
    p.intValue = v;
    return p;
}
inline PropertyValue stringValue(const std::string& s) {
    PropertyValue p;
    p.kind = PropertyValue::Kind::String;
    p.stringValue = s;
    return p;
}

}  // namespace onlinetest
