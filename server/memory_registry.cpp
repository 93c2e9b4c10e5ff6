// The embedded registry: everything in this process behind one mutex.

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "registry.h"

namespace prs {

// Reads the system clock, not a steady one, so the value counts from the clock's epoch and can
// step when the machine's time is adjusted. Leases are measured against it, so such a step
// shortens or stretches them.
int64_t wallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool RoomRecord::hasSeat(const std::string& player) const {
    return seatOf(player) != nullptr;
}

// The pointer aims into the seats vector, so adding or removing a seat can leave it dangling. Use
// it at once or copy the seat.
const Seat* RoomRecord::seatOf(const std::string& player) const {
    for (const Seat& s : seats)
        if (s.player == player) return &s;
    return nullptr;
}

namespace {

// Public methods that touch the maps take mutex_ once and return copies, so a caller never holds a
// reference into shared state. The mutex isn't recursive: code that already holds it must use the
// private helpers, since calling another public method would deadlock.
class MemoryRegistry final : public Registry {
  public:
    std::string describe() const override { return "in-memory registry"; }

    bool claimPlayer(const std::string& player, const std::string& holder, int64_t leaseMs) override {
        std::lock_guard lock(mutex_);
        int64_t now = wallClockMs();
        auto it = leases_.find(player);
        // Refused only while a different holder's lease is still running; the same holder simply
        // renews. With a claim at 1000 for 500 ms the expiry is 1500: another holder is refused at
        // 1499 and accepted at 1500.
        if (it != leases_.end() && it->second.holder != holder && it->second.expiryMs > now) return false;
        leases_[player] = {holder, now + leaseMs};
        return true;
    }
    std::optional<std::string> playerHolder(const std::string& player) override {
        std::lock_guard lock(mutex_);
        auto it = leases_.find(player);
        // An expired lease reads as no holder but stays in the map until it is claimed over or
        // released.
        if (it == leases_.end() || it->second.expiryMs <= wallClockMs()) return std::nullopt;
        return it->second.holder;
    }
    void releasePlayer(const std::string& player, const std::string& holder) override {
        std::lock_guard lock(mutex_);
        auto it = leases_.find(player);
        // The holder is compared so that a late release from a previous holder can't remove the
        // lease of whoever took over.
        if (it != leases_.end() && it->second.holder == holder) leases_.erase(it);
    }

    std::optional<RoomRecord> roomOfPlayer(const std::string& player) override {
        std::lock_guard lock(mutex_);
        auto it = playerRoom_.find(player);
        if (it == playerRoom_.end()) return std::nullopt;
        auto r = rooms_.find(it->second);
        // playerRoom_ is only an index; the seat list decides. An entry whose room is gone, or no
        // longer seats the player, counts as no room.
        if (r == rooms_.end() || !r->second.hasSeat(player)) return std::nullopt;
        return r->second;
    }
    std::optional<RoomRecord> room(const std::string& roomId) override {
        std::lock_guard lock(mutex_);
        auto r = rooms_.find(roomId);
        if (r == rooms_.end()) return std::nullopt;
        return r->second;
    }
    std::optional<RoomRecord> joinOrCreate(const std::string& player, const std::string& holder,
                                           const std::string& region, int limit, int ttlSeconds) override {
        std::lock_guard lock(mutex_);
        // A player who already has a seat gets that room back, even a closed or failed one. The
        // seat is not touched: a pending drop and the old holder remain until holdSeat changes
        // them.
        if (auto it = playerRoom_.find(player); it != playerRoom_.end()) {
            auto r = rooms_.find(it->second);
            if (r != rooms_.end() && r->second.hasSeat(player)) return r->second;
        }
        // Rooms are tried in the order of their ids as strings, so "room-10" comes before
        // "room-2".
        for (auto& [id, room] : rooms_) {
            if (room.region != region || room.state == RoomState::Failed || room.closed) continue;
            // The room's own limit counts here; the limit and ttlSeconds arguments shape only a
            // room created below.
            if (static_cast<int>(room.seats.size()) >= room.limit) continue;
            addSeat(room, player, holder);
            playerRoom_[player] = id;
            return room;
        }
        RoomRecord room;
        // The counter never goes back, so the id of a deleted room isn't handed out again by this
        // registry. The first room is "room-1".
        room.id = "room-" + std::to_string(++roomSeq_);
        room.region = region;
        room.owner = player;
        room.limit = limit;
        room.ttlSeconds = ttlSeconds;
        addSeat(room, player, holder);
        playerRoom_[player] = room.id;
        return rooms_[room.id] = room;
    }
    bool setRoomState(const std::string& roomId, RoomState state, const std::string& gameServer,
                      const std::string& reason) override {
        std::lock_guard lock(mutex_);
        auto r = rooms_.find(roomId);
        if (r == rooms_.end()) return false;
        r->second.state = state;
        r->second.gameServer = gameServer;
        r->second.failReason = reason;
        // Failing a room also closes it, and a later state change doesn't reopen it: nothing in
        // this class sets closed back to false.
        if (state == RoomState::Failed) r->second.closed = true;
        return true;
    }
    void holdSeat(const std::string& roomId, const std::string& player, const std::string& holder) override {
        std::lock_guard lock(mutex_);
        if (Seat* s = seat(roomId, player)) {
            // Zero means no drop is pending, so expireSeats passes over the seat. An empty holder
            // keeps the one already recorded.
            s->dropExpiryMs = 0;
            if (!holder.empty()) s->holder = holder;
        }
    }
    void dropSeat(const std::string& roomId, const std::string& player, int64_t expiryMs) override {
        std::lock_guard lock(mutex_);
        if (Seat* s = seat(roomId, player)) {
            // The seat stays taken until expireSeats finds the deadline passed; holdSeat before
            // then cancels the drop. Closing the room keeps newcomers out, while the dropped
            // player still finds it through joinOrCreate.
            s->dropExpiryMs = expiryMs;
            rooms_[roomId].closed = true;
        }
    }
    std::vector<ExpiredSeat> expireSeats(int64_t nowMs) override {
        std::lock_guard lock(mutex_);
        // Due seats are collected first, as copied strings, because leaveLocked erases seats and
        // even whole rooms, which would break the loops over them.
        std::vector<std::pair<std::string, std::string>> due;
        for (auto& [id, room] : rooms_)
            for (auto& s : room.seats)
                if (s.dropExpiryMs != 0 && s.dropExpiryMs <= nowMs) due.emplace_back(id, s.player);
        std::vector<ExpiredSeat> out;
        // Seats leave one by one, so outcomes build on each other. If a room holds only "ann", its
        // owner, and "bob", both due, the first outcome names "bob" as owner and the second
        // reports the room deleted.
        for (auto& [id, player] : due)
            out.push_back({id, player, leaveLocked(id, player)});
        return out;
    }
    LeaveOutcome leave(const std::string& roomId, const std::string& player) override {
        std::lock_guard lock(mutex_);
        return leaveLocked(roomId, player);
    }

    std::optional<PropertyRecord> declareProperty(const std::string& roomId, const std::string& name,
                                                  const PropertyValue& initial) override {
        std::lock_guard lock(mutex_);
        if (!rooms_.count(roomId)) return std::nullopt;
        auto& props = props_[roomId];
        auto it = props.find(name);
        // Declaring an existing name is harmless: the caller gets the current value and version,
        // and its own initial value is ignored. Only a different kind is refused.
        if (it != props.end()) {
            if (it->second.value.kind != initial.kind) return std::nullopt;
            return it->second;
        }
        // The cap applies to new names only, so a full room still answers for properties it
        // already has. A new property starts at version 1.
        if (props.size() >= kMaxRoomProperties) return std::nullopt;
        return props[name] = PropertyRecord{initial, 1};
    }
    WriteOutcome writeProperty(const std::string& roomId, const std::string& name, const PropertyValue& value,
                               uint32_t basedOnVersion) override {
        std::lock_guard lock(mutex_);
        WriteOutcome out;
        auto r = props_.find(roomId);
        if (r == props_.end()) return out;
        auto it = r->second.find(name);
        if (it == r->second.end()) return out;
        PropertyRecord& p = it->second;
        // Copied before the checks so that a refused writer still learns the present value and
        // version and can retry from them.
        out.current = p;
        if (p.value.kind != value.kind) {
            out.result = WriteOutcome::Result::WrongKind;
        } else if (p.version != basedOnVersion) {
            // Optimistic locking: with the property at version 3, two writers both based on 3
            // can't both succeed. The first makes it 4, the second gets Conflict.
            out.result = WriteOutcome::Result::Conflict;
        } else {
            p.value = value;
            ++p.version;
            out.current = p;
            out.result = WriteOutcome::Result::Applied;
        }
        return out;
    }
    std::optional<PropertyRecord> property(const std::string& roomId, const std::string& name) override {
        std::lock_guard lock(mutex_);
        auto r = props_.find(roomId);
        if (r == props_.end()) return std::nullopt;
        auto it = r->second.find(name);
        if (it == r->second.end()) return std::nullopt;
        return it->second;
    }

    void announceGameServer(const std::string& region, const std::string& address, int64_t nowMs,
                            int64_t ttlMs) override {
        std::lock_guard lock(mutex_);
        // Announcing again replaces the expiry, so a server stays listed by repeating this within
        // ttlMs.
        servers_[region][address] = nowMs + ttlMs;
    }
    void withdrawGameServer(const std::string& region, const std::string& address) override {
        std::lock_guard lock(mutex_);
        servers_[region].erase(address);
    }
    std::vector<std::string> gameServers(const std::string& region, int64_t nowMs) override {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (auto& [address, expiry] : servers_[region])
            if (expiry > nowMs) out.push_back(address);
        return out;
    }

  private:
    struct Lease {
        std::string holder;
        int64_t expiryMs = 0;
    };

    // Keeps seats sorted by player name, which leaveLocked relies on when it picks a new owner.
    // The caller holds the mutex and has made sure the player isn't seated yet. The seat that
    // reaches the limit closes the room.
    static void addSeat(RoomRecord& room, const std::string& player, const std::string& holder) {
        auto at = std::lower_bound(room.seats.begin(), room.seats.end(), player,
                                   [](const Seat& s, const std::string& p) { return s.player < p; });
        room.seats.insert(at, Seat{player, 0, holder});
        if (static_cast<int>(room.seats.size()) >= room.limit) room.closed = true;
    }
    Seat* seat(const std::string& roomId, const std::string& player) {
        auto r = rooms_.find(roomId);
        if (r == rooms_.end()) return nullptr;
        for (auto& s : r->second.seats)
            if (s.player == player) return &s;
        return nullptr;
    }
    // The caller must hold mutex_, and player must not refer to the string inside the seat, since
    // it is still read after the seat is erased.
    LeaveOutcome leaveLocked(const std::string& roomId, const std::string& player) {
        LeaveOutcome out;
        auto r = rooms_.find(roomId);
        if (r == rooms_.end()) return out;
        RoomRecord& room = r->second;
        auto it = std::find_if(room.seats.begin(), room.seats.end(),
                               [&](const Seat& s) { return s.player == player; });
        if (it == room.seats.end()) {
            out.owner = room.owner;
            return out;
        }
        out.wasMember = true;
        room.seats.erase(it);
        // The index entry goes only if it points to this room, so leaving one room can't unlink
        // the player from another.
        if (auto pr = playerRoom_.find(player); pr != playerRoom_.end() && pr->second == roomId)
            playerRoom_.erase(pr);
        if (room.seats.empty()) {
            rooms_.erase(r);
            // Properties live exactly as long as their room; without this they would stay in the
            // map with no room to reach them through.
            props_.erase(roomId);
            out.roomDeleted = true;
            return out;
        }
        // Ownership passes to the first remaining seat, the lowest name in sort order. The room
        // then stays closed, so a freed seat isn't refilled.
        if (room.owner == player) room.owner = room.seats.front().player;
        room.closed = true;
        out.owner = room.owner;
        return out;
    }

    std::mutex mutex_;
    std::map<std::string, Lease> leases_;
    std::map<std::string, std::string> playerRoom_;
    std::map<std::string, RoomRecord> rooms_;
    std::map<std::string, std::map<std::string, PropertyRecord>> props_;
    std::map<std::string, std::map<std::string, int64_t>> servers_;
    uint64_t roomSeq_ = 0;
};

}  // namespace

std::unique_ptr<Registry> makeMemoryRegistry() {
    return std::make_unique<MemoryRegistry>();
}

}  // namespace prs
