#pragma once
// The wire protocol between the networking client and pocketrace-server.
//
// Every ENet packet holds one message: a type byte, then the fields of that message, little-endian,
// strings as a length byte and that many bytes. The decoder checks every length and value before a
// message is used: a packet that is empty, too long, of an unknown type, cut short, longer than its
// message or carrying a bad value is rejected with the reason, never half-read.
//
// Sections: limits and channels · records · lobby messages · game-server messages · the message
// variant · encode/decode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pr::net {

// ---- Limits and channels ----

/// Spoken in CheckIn and GameHello; a peer with another version is turned away.
inline constexpr uint16_t kProtocolVersion = 1;
/// No message is longer than this (the decoder drops longer packets unread).
inline constexpr size_t kMaxMessageSize = 1200;
/// Player ids, room ids, region and property names: printable ASCII, 1 to this many characters.
inline constexpr size_t kMaxIdLength = 32;
/// Texts (errors, descriptions, string property values, secrets).
inline constexpr size_t kMaxTextLength = 255;
/// Regions in one list, transform records in one snapshot.
inline constexpr size_t kMaxRegions = 32;
inline constexpr size_t kMaxSnapshotRecords = 56;
/// The UDP port of the service when none is configured.
inline constexpr uint16_t kDefaultServicePort = 47800;
/// Length of the session token that binds a game-server connection to a check-in.
inline constexpr size_t kTokenSize = 16;

/// ENet channels: lobby requests and replies (reliable), room state and properties (reliable),
/// transforms (unreliable, sequenced: an older packet that arrives late is discarded by ENet).
enum class Channel : uint8_t { Lobby = 0, Game = 1, Realtime = 2 };
inline constexpr size_t kChannelCount = 3;

using Token = std::array<uint8_t, kTokenSize>;

/// True when s is 1..kMaxIdLength printable ASCII characters (no spaces at either end).
bool isValidId(std::string_view s);

// ---- Records ----

/// One server region: `name` identifies it, `description` is shown to the player.
struct RegionEntry {
    std::string name;
    std::string description;
};

/// The player's room as the lobby reports it; an empty roomId means "in no room".
struct RoomInfo {
    std::string roomId;
    bool started = false;
    bool isOwner = false;
    std::string gameServer;  ///< "host:port" of the room's game server once it runs
};

/// A synchronised property value: an int or a string.
struct PropertyValue {
    enum class Kind : uint8_t { Int = 0, String = 1 };
    Kind kind = Kind::Int;
    int32_t intValue = 0;
    std::string stringValue;
    bool operator==(const PropertyValue&) const = default;
};

/// One quantised transform (20 bytes on the wire): position in 1/1024 units (24 bits a component,
/// ±8192 units), rotation as the smallest three quaternion components (2 + 3 × 10 bits), velocity in
/// 1/256 units per second (16 bits a component, ±128 units/s).
struct TransformRecord {
    uint8_t identity = 0;
    std::array<int32_t, 3> position{};  ///< each within 24 bits signed
    uint32_t rotation = 0;
    std::array<int16_t, 3> velocity{};
    bool operator==(const TransformRecord&) const = default;
};
inline constexpr size_t kTransformRecordSize = 20;

// ---- Lobby messages (channel Lobby); requests carry an id their reply repeats ----

/// Client → lobby: check in (the first message of a lobby connection).
struct CheckIn {
    uint32_t request = 0;
    uint16_t version = kProtocolVersion;
    std::string playerId;  ///< empty: the service assigns one
    std::string secret;    ///< the service's shared secret, when it is set up with one
    /// The session token of this player's earlier check-in, to take back a seat held for them.
    /// Optional on the wire: a check-in without it ends after the secret (as older clients send it).
    bool resume = false;
    Token resumeToken{};
};
/// Lobby → client: the check-in outcome; on success the id, session token and regions.
struct CheckInReply {
    uint32_t request = 0;
    bool ok = false;
    std::string error;
    std::string playerId;
    Token token{};
    std::vector<RegionEntry> regions;
    std::string currentRegion;
};
/// Lobby → client: the checked-in client is connected to the lobby.
struct LobbyConnected {};
/// Client → lobby: register in a region; the reply names the player's room, if any.
struct Register {
    uint32_t request = 0;
    std::string region;
};
/// Lobby → client: the answer to Register.
struct RegisterReply {
    uint32_t request = 0;
    bool ok = false;
    std::string error;
    RoomInfo room;
};
/// Client → lobby: join a room of the region with a free seat, or create one.
struct JoinOrCreate {
    uint32_t request = 0;
    std::string region;
    bool realtime = true;
    uint8_t playerLimit = 2;
    uint16_t playerTtlSeconds = 20;
};
/// Lobby → client: the answer to JoinOrCreate.
struct JoinReply {
    uint32_t request = 0;
    bool ok = false;
    std::string error;
    RoomInfo room;
};
/// Client → lobby: start the player's room (owner only).
struct StartRoom {
    uint32_t request = 0;
};
/// Lobby → client: the answer to StartRoom (RoomReady or FailedToStart follows).
struct StartReply {
    uint32_t request = 0;
    bool ok = false;
    std::string error;
};
/// Lobby → client: the player's room runs on this game server.
struct RoomReady {
    std::string roomId;
    std::string gameServer;
};
/// Lobby → client: the player's room could not be started.
struct FailedToStart {
    std::string roomId;
    std::string reason;
};
/// Client → lobby: give up the seat in the room.
struct LeaveRoom {
    uint32_t request = 0;
};
/// Lobby → client: the answer to LeaveRoom.
struct LeaveReply {
    uint32_t request = 0;
    bool ok = false;
    std::string error;
};

// ---- Game-server messages (channel Game, transforms on Realtime) ----

/// Client → game server: the first message of a game connection, proving the check-in.
struct GameHello {
    uint16_t version = kProtocolVersion;
    std::string playerId;
    Token token{};
    std::string roomId;
};
/// Game server → client: the answer to GameHello; the room's objects follow.
struct GameWelcome {
    bool ok = false;
    std::string error;
    std::string hostId;
};
/// Sent once the room's identities and properties have followed the welcome.
struct SyncDone {};
/// Client → game server: spawn an object of the local player.
struct Spawn {
    uint8_t templateIndex = 0;
    uint8_t spawnPoint = 0;
};
/// Game server → clients: a networked object of the room and its owner.
struct Spawned {
    uint8_t identity = 0;
    std::string owner;
    uint8_t templateIndex = 0;
    uint8_t spawnPoint = 0;
};
/// Game server → clients: a networked object is gone.
struct Despawned {
    uint8_t identity = 0;
};
/// Client → game server: the player finished setting up the scene.
struct FinishedSetup {};
/// Game server → clients: a player finished setting up the scene.
struct PlayerFinishedSetup {
    std::string playerId;
};
/// Client → game server: a property and its initial value (used only if the room lacks it).
struct DeclareProperty {
    std::string name;
    PropertyValue initial;
};
/// Client → game server: a compare-and-set write.
struct WriteProperty {
    std::string name;
    PropertyValue value;
    uint32_t basedOnVersion = 0;
};
/// The current value of a property: `first` for the answer to a declaration (the ready event),
/// otherwise a change; `writer` is who wrote it.
struct PropertyUpdate {
    std::string name;
    PropertyValue value;
    uint32_t version = 0;
    bool first = false;
    std::string writer;
};
/// A write whose version was no longer current: the remote value and its version.
struct PropertyConflict {
    std::string name;
    PropertyValue remote;
    uint32_t version = 0;
};
/// Client → game server: send (or stop sending) this identity's transforms here.
struct SetInterest {
    uint8_t identity = 0;
    bool on = true;
};
/// Game server → clients: the room has a new host.
struct HostChanged {
    std::string hostId;
};
/// Game server → clients: a player left the game server.
struct PlayerLeft {
    std::string playerId;
};
/// Realtime channel: the owner's latest transform of one identity. `sequence` rises by one a send.
struct TransformUpdate {
    uint16_t sequence = 0;
    TransformRecord record;
};
/// Realtime channel: the server's snapshot `tick` (20 a second) with the transforms that changed.
struct Snapshot {
    uint16_t tick = 0;
    std::vector<TransformRecord> records;
};

// ---- The message variant: the type byte on the wire is the alternative's index + 1 ----

using Message =
    std::variant<CheckIn, CheckInReply, LobbyConnected, Register, RegisterReply, JoinOrCreate, JoinReply,
                 StartRoom, StartReply, RoomReady, FailedToStart, LeaveRoom, LeaveReply, GameHello,
                 GameWelcome, SyncDone, Spawn, Spawned, Despawned, FinishedSetup, PlayerFinishedSetup,
                 DeclareProperty, WriteProperty, PropertyUpdate, PropertyConflict, SetInterest, HostChanged,
                 PlayerLeft, TransformUpdate, Snapshot>;

/// Why a packet was rejected (Ok when it was not).
enum class DecodeStatus : uint8_t { Ok, Empty, Oversized, UnknownType, Truncated, TrailingBytes, BadValue };

/// A short name of a status, for logs.
const char* decodeStatusName(DecodeStatus s);
/// The message's name ("CheckIn", "Snapshot", ...), for logs.
const char* messageName(const Message& m);

// ---- Encode / decode ----

/// Appends the encoded message to out. The message must be valid (as the decoder would accept it);
/// invalid strings are cut to their limits so the peer never receives an over-long field.
void encode(const Message& m, std::vector<uint8_t>& out);
/// The encoded message.
std::vector<uint8_t> encode(const Message& m);
/// Decodes one packet of `size` bytes. On Ok, `out` holds the message; otherwise `out` is unspecified.
DecodeStatus decode(const uint8_t* data, size_t size, Message& out);

}  // namespace pr::net
