#pragma once
// The registry: players, rooms, synchronised properties and game servers, shared by every part of
// the service. MemoryRegistry keeps them in this process; RedisRegistry keeps them in Redis so that
// several pocketrace-server processes share one state. Every operation is atomic on its own (the
// compare-and-set of a property above all). Times are wall-clock milliseconds so that processes on
// several machines agree on seat expiries.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/protocol.h"

namespace prs {

using pr::net::PropertyValue;

/// Milliseconds since the epoch (the registry's clock).
int64_t wallClockMs();

enum class RoomState : uint8_t { Open, Started, Failed };

/// One seat of a room: held (dropExpiryMs 0) or kept for a dropped player until dropExpiryMs.
/// `holder` is the session token (hex) of the check-in that holds it: only that check-in, or a later
/// one proving it, may use the seat, whatever name it checks in under.
struct Seat {
    std::string player;
    int64_t dropExpiryMs = 0;
    std::string holder;
};

struct RoomRecord {
    std::string id;
    std::string region;
    std::string owner;
    int limit = 2;
    int ttlSeconds = 20;
    RoomState state = RoomState::Open;
    std::string gameServer;  ///< "host:port" once started
    std::string failReason;
    std::vector<Seat> seats;  ///< sorted by player id
    /// The room takes no newcomers any more: it has been full (its race could begin), a player left
    /// or dropped out of it, or it failed to start. Only its own players' seats stay theirs.
    bool closed = false;
    bool hasSeat(const std::string& player) const;
    /// The player's seat (null when they have none).
    const Seat* seatOf(const std::string& player) const;
};

/// A synchronised property as stored: its value and the version it is at (1 once declared).
struct PropertyRecord {
    PropertyValue value;
    uint32_t version = 0;
};

/// The outcome of a compare-and-set write.
struct WriteOutcome {
    enum class Result { Applied, Conflict, Unknown, WrongKind, Full } result = Result::Unknown;
    PropertyRecord current;  ///< the value after the write (Applied) or the remote value (Conflict)
};

/// The outcome of leaving a room (or of a seat expiring).
struct LeaveOutcome {
    bool wasMember = false;
    bool roomDeleted = false;
    std::string owner;  ///< the owner afterwards (changes when the owner left)
};

/// A dropped player's seat that ran out.
struct ExpiredSeat {
    std::string roomId;
    std::string player;
    LeaveOutcome outcome;
};

/// Most properties a room can hold (a bound on what one client can make the service store).
inline constexpr size_t kMaxRoomProperties = 64;

class Registry {
  public:
    virtual ~Registry() = default;
    /// A short description for the log ("in-memory", "redis 127.0.0.1:6379").
    virtual std::string describe() const = 0;
    /// False when the calling thread's last call could not reach the registry (its answer then says
    /// nothing about players or rooms).
    virtual bool healthy() { return true; }

    // ---- Players: a check-in holds a lease on its id ----
    /// Takes the lease on `player` for `holder` (a session token); false when another holder's
    /// lease has not run out. Taking it again as the same holder renews it.
    virtual bool claimPlayer(const std::string& player, const std::string& holder, int64_t leaseMs) = 0;
    /// The holder of a live lease, if any.
    virtual std::optional<std::string> playerHolder(const std::string& player) = 0;
    /// Gives the lease up (only when `holder` still holds it).
    virtual void releasePlayer(const std::string& player, const std::string& holder) = 0;

    // ---- Rooms ----
    /// The room the player has a seat in, if any.
    virtual std::optional<RoomRecord> roomOfPlayer(const std::string& player) = 0;
    virtual std::optional<RoomRecord> room(const std::string& roomId) = 0;
    /// Seats the player (for check-in `holder`) in a room of the region that is not closed and has a
    /// free seat, or creates one they own. A player who already has a seat gets that room back.
    /// Empty on a registry failure.
    virtual std::optional<RoomRecord> joinOrCreate(const std::string& player, const std::string& holder,
                                                   const std::string& region, int limit, int ttlSeconds) = 0;
    /// Marks the room started on gameServer (or failed, when gameServer is empty, with reason).
    virtual bool setRoomState(const std::string& roomId, RoomState state, const std::string& gameServer,
                              const std::string& reason) = 0;
    /// The player's seat is held again (their connection is back), for check-in `holder`.
    virtual void holdSeat(const std::string& roomId, const std::string& player, const std::string& holder) = 0;
    /// The player dropped: their seat is kept until expiryMs.
    virtual void dropSeat(const std::string& roomId, const std::string& player, int64_t expiryMs) = 0;
    /// Frees the seats of dropped players whose time ran out by nowMs.
    virtual std::vector<ExpiredSeat> expireSeats(int64_t nowMs) = 0;
    /// The player leaves the room; an empty room is deleted with its properties.
    virtual LeaveOutcome leave(const std::string& roomId, const std::string& player) = 0;

    // ---- Synchronised properties of a room ----
    /// Creates the property with `initial` at version 1 unless it exists; returns what is stored.
    /// Empty when the room is full of properties or the kinds differ.
    virtual std::optional<PropertyRecord> declareProperty(const std::string& roomId, const std::string& name,
                                                          const PropertyValue& initial) = 0;
    /// Writes value if the stored version is still basedOnVersion (compare and set).
    virtual WriteOutcome writeProperty(const std::string& roomId, const std::string& name,
                                       const PropertyValue& value, uint32_t basedOnVersion) = 0;
    virtual std::optional<PropertyRecord> property(const std::string& roomId, const std::string& name) = 0;

    // ---- Game servers ----
    /// Says that a game server at address serves region, for ttlMs from nowMs.
    virtual void announceGameServer(const std::string& region, const std::string& address, int64_t nowMs,
                                    int64_t ttlMs) = 0;
    virtual void withdrawGameServer(const std::string& region, const std::string& address) = 0;
    /// The live game servers of a region.
    virtual std::vector<std::string> gameServers(const std::string& region, int64_t nowMs) = 0;
};

/// The embedded registry (one process holds everything). Thread-safe, so that several in-process
/// servers can share one in tests.
std::unique_ptr<Registry> makeMemoryRegistry();

/// A registry in Redis at url ("redis://host:port" or "unix:/path/to/socket"). Empty with `error`
/// set when it cannot connect.
std::unique_ptr<Registry> makeRedisRegistry(const std::string& url, std::string& error);

}  // namespace prs
