#pragma once
// The realtime networking client: what the online lobby and the online race use to reach the
// networking service (check-in, regions, lobby rooms, the room's game server with its spawner,
// network identities, transforms and synchronised properties).
//
// Threading: everything runs on the main thread. Calls only queue work; replies and events are
// queued as they arrive and delivered by poll(), which the game calls once at the start of every
// frame (NetSystem does it for a Runtime). No callback ever runs inside another call of this
// interface, so a handler may call anything here, including the call whose reply it handles.
//
// Sections: records · the interface (check-in and regions · lobby · game server: spawner and
// identities · transforms · synchronised properties · diagnostics).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/protocol.h"
#include "platform/net/transform_codec.h"

namespace pr {
class Log;
}

namespace pr::net {

// ---- Records ----

/// A lobby error; empty message means none.
struct LobbyError {
    std::string message;
    /// The text form used in log lines.
    std::string toString() const { return message.empty() ? "(no error)" : message; }
};

/// The reply to registering or to join-or-create: the player's room and whether it already runs.
struct LobbyRoomReply {
    std::string roomId;
    bool started = false;
    /// The text form used in log lines, e.g. "roomId=room-3 started=false".
    std::string toString() const { return "roomId=" + roomId + " started=" + (started ? "true" : "false"); }
};

/// The room-ready event.
struct RoomReadyData {
    std::string roomId;
};

/// The failed-to-start event.
struct FailedToStartData {
    std::string roomId;
    std::string reason;
    std::string toString() const { return "roomId=" + roomId + " reason=" + reason; }
};

/// A networked object of the room, as its spawn message described it.
struct NetIdentity {
    uint8_t id = 0;
    std::string owner;
    uint8_t templateIndex = 0;
    uint8_t spawnPoint = 0;
    bool isMine = false;
    /// Real-time transform updates: for an own object whether it sends them, for another whether
    /// the service sends them here (the interest filter switches this).
    bool realtime = true;
};

/// A synchronised property as this client last heard it from the service.
struct SyncedProperty {
    std::string name;
    PropertyValue value;
    uint32_t version = 0;
    bool ready = false;      ///< its first value has arrived
    std::string lastWriter;  ///< the player whose write made the current value (empty: the initial value)
    int asInt() const { return value.kind == PropertyValue::Kind::Int ? value.intValue : 0; }
    const std::string& asString() const { return value.stringValue; }
};

/// Where the service is and how to speak to it.
struct ClientSettings {
    std::string host = "127.0.0.1";
    uint16_t port = kDefaultServicePort;
    std::string secret;           ///< the service key, when the service is set up with one
    double connectTimeout = 5.0;  ///< seconds before a connection attempt counts as failed
    /// Seconds an established connection may go unanswered before it counts as lost.
    double lossTimeout = 2.5;
    double transformRate = 20.0;  ///< transform sends per second and identity
    /// Show other players' objects where they are now, carried ahead along their velocity by the
    /// age of what was heard (off: as they were, a little in the past).
    bool predict = true;
};

/// What the client dropped or could not deliver.
struct ClientStats {
    uint64_t malformed = 0;   ///< messages that failed to decode
    uint64_t unexpected = 0;  ///< valid messages that made no sense here (unknown request, wrong state)
    uint64_t outOfOrder = 0;  ///< snapshots older than the newest one
    uint64_t snapshots = 0;
    uint64_t snapshotRecords = 0;
    uint64_t snapshotBytes = 0;  ///< payload bytes of the snapshots received
    double roundTrip = 0.0;      ///< seconds, the game server's (else the lobby's) as ENet measures it
};

/// Why the last check-in failed.
enum class CheckInFailure : uint8_t {
    None,         ///< it did not fail (or none was made)
    Unreachable,  ///< the service did not answer (or its host could not be found)
    Refused,      ///< the service answered no: the reason is its error text
};

/// What a lost connection was to, for the connection-lost event.
enum class LostLink : uint8_t { Lobby, GameServer };

// ---- The interface ----

class NetClient {
  public:
    using Subscription = uint64_t;
    using StatusReply = std::function<void(bool ok, const std::string& error)>;
    using RoomReplyFn = std::function<void(bool ok, const LobbyRoomReply& reply, const LobbyError& error)>;
    using OkReplyFn = std::function<void(bool ok, const LobbyError& error)>;

    virtual ~NetClient() = default;

    /// Why online play cannot work in this build at all (empty when it can): a text for the player.
    virtual std::string unavailableReason() const { return {}; }

    /// Delivers every reply and event that arrived since the last call; `now` is the frame's time in
    /// seconds (any steady clock). Also sends the identities' transforms that are due.
    virtual void poll(double now) = 0;

    // ---- Check-in and regions ----
    /// Checks in with a custom player id (printable, at most 32 characters) or, with an empty id,
    /// under one the service assigns. On success the lobby-connected event follows the reply.
    virtual void checkIn(const std::string& customPlayerId, StatusReply reply) = 0;
    virtual bool checkedIn() const = 0;
    /// Why the last check-in failed (None after a successful one).
    virtual CheckInFailure lastCheckInFailure() const { return CheckInFailure::None; }
    /// The local player's id (empty before check-in).
    virtual const std::string& localPlayerId() const = 0;
    /// The service's regions, in its order (empty before check-in).
    virtual const std::vector<RegionEntry>& regions() const = 0;
    virtual const std::string& currentRegionName() const = 0;
    /// Makes region `name` current for later registrations and rooms; false if no such region.
    virtual bool setCurrentRegion(const std::string& name) = 0;

    // ---- Lobby ----
    Subscription onLobbyConnected(std::function<void()> fn);
    Subscription onRoomReady(std::function<void(const RoomReadyData&)> fn);
    Subscription onFailedToStartRoom(std::function<void(const FailedToStartData&)> fn);
    /// An established connection was lost: the lobby's (the client is no longer checked in) or the
    /// game server's of the running room (its objects are forgotten; spawner-ready false follows
    /// too). `what` names the service and its address, for the player and the log.
    Subscription onConnectionLost(std::function<void(LostLink link, const std::string& what)> fn);
    /// Ends a subscription of any kind (unknown ids are ignored).
    void unsubscribe(Subscription s);

    /// Registers the player in the current region; the reply names their room, if any.
    virtual void registerPlayer(RoomReplyFn reply) = 0;
    /// Joins a room of the current region with a free seat, or creates one. `playerTtlSeconds`:
    /// how long a player who drops keeps their seat.
    virtual void joinOrCreateRoom(bool realtime, int playerLimit, int playerTtlSeconds,
                                  RoomReplyFn reply) = 0;
    /// Whether the local player owns (created) the room they are in.
    virtual bool isRoomOwner() const = 0;
    /// Starts the player's room (owner only); room-ready or failed-to-start follows.
    virtual void startRoom(OkReplyFn reply) = 0;
    /// Connects to the running room's game server; the reply comes once its state has arrived.
    virtual void connectToRoom(std::function<void(bool connected)> reply) = 0;
    /// Leaves the room's game server (the seat in the room stays).
    virtual void disconnectFromRoom() = 0;
    /// Gives up the seat in the room.
    virtual void leaveRoom(OkReplyFn reply) = 0;
    /// Whether this client is connected to the room's game server.
    virtual bool connectedToRoom() const = 0;
    /// Whether the local player is the room's host.
    virtual bool isHost() const = 0;

    // ---- Game server: spawner and identities ----
    /// The spawner is ready (true, once connected and the room's objects are known) or gone (false).
    Subscription onSpawnerReady(std::function<void(bool finishedSceneSetup)> fn);
    Subscription onSpawned(std::function<void(const NetIdentity&)> fn);
    Subscription onDespawned(std::function<void(uint8_t identity)> fn);
    /// Another player reported that they finished setting up the scene.
    Subscription onPlayerFinishedSetup(std::function<void(const std::string& playerId)> fn);
    /// Asks the game server to spawn player template `templateIndex` at spawn point `spawnPoint`,
    /// owned by the local player; onSpawned follows for every player of the room.
    virtual void spawnPlayer(int templateIndex, int spawnPoint) = 0;
    /// Tells the room that the local player has finished setting up the scene.
    virtual void finishSceneSetup() = 0;
    /// A networked object of the room (null when unknown).
    virtual const NetIdentity* identity(uint8_t id) const = 0;
    /// Every networked object of the room, by id (also those spawned before a scene subscribed).
    virtual std::vector<NetIdentity> identities() const = 0;
    /// Switches an object's real-time updates on or off (see NetIdentity::realtime).
    virtual void setRealtimeUpdates(uint8_t id, bool on) = 0;

    // ---- Transforms ----
    /// The latest pose of an object the local player owns; sent at transformRate while real-time
    /// updates are on. Ignored for objects of others.
    virtual void sendTransform(uint8_t id, const NetTransform& t) = 0;
    /// The pose to show for another player's object at the time of the last poll: interpolated
    /// between its snapshots, then carried ahead by the age of what was heard (ClientSettings::
    /// predict), extrapolated briefly across loss. Empty until its first snapshot.
    virtual std::optional<NetTransform> remoteTransform(uint8_t id) const = 0;
    /// Seconds since the last transform of another player's object arrived, at the time of the last
    /// poll; empty before its first one.
    virtual std::optional<double> remoteSilence(uint8_t) const { return std::nullopt; }

    // ---- Synchronised properties of the room ----
    /// Declares a property with its initial value (used only if the room does not have it yet).
    /// Its first value (the ready event) arrives once connected.
    virtual void declareProperty(const std::string& name, const PropertyValue& initial) = 0;
    /// The property as last heard (null when never declared or heard of).
    virtual const SyncedProperty* property(const std::string& name) const = 0;
    /// Writes a value based on the version last heard; the service applies it only if that version
    /// is still current (then every player gets the change) and otherwise sends a conflict.
    virtual void writeProperty(const std::string& name, const PropertyValue& value) = 0;
    /// Answers a conflict: writes `chosen` based on the remote version the conflict handed over.
    virtual void resolveConflict(const std::string& name, const PropertyValue& chosen) = 0;
    Subscription onPropertyChanged(std::function<void(const SyncedProperty&)> fn);
    Subscription onPropertyReady(std::function<void(const SyncedProperty&)> fn);
    Subscription onPropertyConflict(
        std::function<void(const SyncedProperty&, const PropertyValue& remote)> fn);

    // ---- Diagnostics ----
    virtual ClientStats stats() const = 0;

  protected:
    template <class Fn>
    struct Handlers {
        std::vector<std::pair<Subscription, Fn>> list;
        /// Calls every handler; a handler may unsubscribe (itself or others) while this runs.
        template <class... A>
        void call(const A&... args) const {
            auto copy = list;
            for (auto& [id, fn] : copy) {
                bool still = false;
                for (auto& entry : list)
                    still |= entry.first == id;
                if (still && fn) fn(args...);
            }
        }
    };
    Subscription nextSubscription_ = 1;
    Handlers<std::function<void()>> lobbyConnected_;
    Handlers<std::function<void(const RoomReadyData&)>> roomReady_;
    Handlers<std::function<void(const FailedToStartData&)>> failedToStart_;
    Handlers<std::function<void(LostLink, const std::string&)>> connectionLost_;
    Handlers<std::function<void(bool)>> spawnerReady_;
    Handlers<std::function<void(const NetIdentity&)>> spawned_;
    Handlers<std::function<void(uint8_t)>> despawned_;
    Handlers<std::function<void(const std::string&)>> finishedSetup_;
    Handlers<std::function<void(const SyncedProperty&)>> propertyChanged_;
    Handlers<std::function<void(const SyncedProperty&)>> propertyReady_;
    Handlers<std::function<void(const SyncedProperty&, const PropertyValue&)>> propertyConflict_;
};

/// The client of pocketrace-server over ENet. `log` (optional) receives diagnostic lines.
std::unique_ptr<NetClient> makeEnetClient(const ClientSettings& settings, Log* log = nullptr);

/// A client for a build that has no way to reach the service (the browser build, which has no UDP):
/// every request fails at once with `reason`, which unavailableReason() also gives.
std::unique_ptr<NetClient> makeUnavailableClient(std::string reason);

/// The client this build uses: ENet where the platform has sockets, the unavailable client otherwise.
std::unique_ptr<NetClient> makePlatformClient(const ClientSettings& settings, Log* log = nullptr);

/// What the unavailable client of the browser build says.
inline constexpr const char* kNotInBrowserText = "Online racing is not in the browser version yet";

}  // namespace pr::net
