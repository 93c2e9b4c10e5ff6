// The game server of a room: spawner, network identities, transforms and synchronised properties.

#include <enet/enet.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "server.h"

namespace prs {

namespace {

// Runs the game side of a room: admits checked-in players, hands out networked objects, and relays
// property writes and transforms. Registry work goes to async as one closure and its result to a
// second, which looks the connection up again by serial because it may have gone meanwhile. The
// first admitted player creates the entry in rooms_, and the last one to leave removes it.
// Transforms are not relayed on arrival: onTransform keeps the newest record of an object and
// marks it dirty, and sendSnapshots later batches the dirty ones for the other members.
constexpr size_t kMaxIdentitiesPerPlayer = 16;

}  // namespace

// Admission has two halves: the protocol version is checked at once, and the player's holder and
// room are judged after the registry has answered. A refusal is sent as a GameWelcome carrying the
// error before the connection is closed, so the client learns why.
void Server::onGameHello(Connection& c, const GameHello& m) {
    auto refuse = [this](Connection& c, const std::string& player, std::string error) {
        log_("game connection #" + std::to_string(c.serial) + " for " + player + " refused: " + error);
        ++stats_.dropped[static_cast<size_t>(Drop::NotAllowed)];
        GameWelcome welcome;
        welcome.error = std::move(error);
        send(c, welcome, Channel::Game);
        close(c);
    };
    if (m.version != kProtocolVersion)
        return refuse(c, m.playerId, "this service speaks protocol " + std::to_string(kProtocolVersion));
    struct Found {
        std::optional<std::string> holder;
        std::optional<RoomRecord> room;
        // Read after both lookups. It keeps an empty answer from an unreachable registry from
        // being reported as a player who is not checked in.
        bool healthy = true;
    };
    c.awaiting = true;
    async(
        m.roomId,
        [player = m.playerId, roomId = m.roomId](Registry& reg) {
            Found f;
            f.holder = reg.playerHolder(player);
            f.room = reg.room(roomId);
            f.healthy = reg.healthy();
            return f;
        },
        [this, serial = c.serial, m, refuse](Found f) {
            Connection* cp = connectionOf(serial);
            if (!cp || cp->closing) return;
            Connection& c = *cp;
            c.awaiting = false;
            if (!f.healthy) return refuse(c, m.playerId, "the service cannot reach its registry: try again shortly");
            const std::string token = tokenHex(m.token);
            // The client must present the token of its check-in: its hex form has to equal the
            // holder the registry keeps for the player, and the seat's holder too unless that is
            // empty.
            if (!f.holder || !sameSecret(*f.holder, token)) return refuse(c, m.playerId, "not checked in");
            const Seat* seat = f.room ? f.room->seatOf(m.playerId) : nullptr;
            if (!seat || !(seat->holder.empty() || sameSecret(seat->holder, token)))
                return refuse(c, m.playerId, "not a player of room " + m.roomId);
            const RoomRecord& room = *f.room;
            if (room.state != RoomState::Started || room.gameServer != gameAddress_)
                return refuse(c, m.playerId, "room " + m.roomId + " does not run on this game server");
            GameRoom& g = rooms_[room.id];
            // An empty id marks an entry that operator[] has just created. For a room already here
            // the host is left alone, since hostLeft changes it and tells the members.
            if (g.id.empty()) {
                g.id = room.id;
                g.host = room.owner;
            }
            for (Connection* other : g.members)
                if (other->player == m.playerId) close(*other);  // a reconnect replaces the old connection
            c.kind = Kind::Game;
            c.player = m.playerId;
            c.roomId = room.id;
            g.members.push_back(&c);
            GameWelcome welcome;
            welcome.ok = true;
            welcome.hostId = g.host;
            send(c, welcome, Channel::Game);
            // The newcomer has missed the earlier Spawned broadcasts, so the existing objects are
            // replayed to it, after the welcome and before SyncDone, which marks the end of the
            // replay.
            for (auto& [id, ident] : g.identities)
                send(c, Spawned{id, ident.owner, ident.templateIndex, ident.spawnPoint}, Channel::Game);
            send(c, SyncDone{}, Channel::Game);
            log_(c.player + " connected to the game server of " + g.id + " (" + std::to_string(g.members.size()) +
                 " there)");
            for (auto& [held, channel] : std::exchange(c.held, {})) handle(c, held, channel);
        });
}

void Server::handleGame(Connection& c, Message& m, uint8_t) {
    auto it = rooms_.find(c.roomId);
    if (it == rooms_.end()) return reject(c, Drop::NotAllowed, "game message without a room");
    GameRoom& room = it->second;
    if (auto* t = std::get_if<TransformUpdate>(&m)) return onTransform(c, *t);
    if (auto* s = std::get_if<Spawn>(&m)) {
        size_t owned =
            static_cast<size_t>(std::count_if(room.identities.begin(), room.identities.end(),
                                              [&](auto& kv) { return kv.second.owner == c.player; }));
        // The room limit also keeps the search for a free number below finite: a uint8_t has 255
        // non-zero values, so with fewer than 250 taken at least 6 are free.
        if (owned >= kMaxIdentitiesPerPlayer || room.identities.size() >= 250)
            return reject(c, Drop::NotAllowed, "too many networked objects");
        // Skips 0 and numbers still in use: with 4 and 5 taken and nextIdentity at 4, the new
        // object gets 6.
        while (room.nextIdentity == 0 || room.identities.count(room.nextIdentity))
            ++room.nextIdentity;
        uint8_t id = room.nextIdentity++;
        Identity& ident = room.identities[id];
        ident.owner = c.player;
        ident.templateIndex = s->templateIndex;
        ident.spawnPoint = s->spawnPoint;
        return broadcast(room, Spawned{id, c.player, s->templateIndex, s->spawnPoint});
    }
    if (std::holds_alternative<FinishedSetup>(m)) return broadcast(room, PlayerFinishedSetup{c.player});
    if (auto* d = std::get_if<DeclareProperty>(&m)) {
        return async(
            room.id,
            [this, roomId = room.id, name = d->name, initial = d->initial](Registry& reg) {
                return patiently(reg, [&] { return reg.declareProperty(roomId, name, initial); });
            },
            [this, serial = c.serial, name = d->name](std::optional<PropertyRecord> rec) {
                Connection* cp = connectionOf(serial);
                if (!cp || cp->closing) return;
                if (!rec) return reject(*cp, Drop::NotAllowed, "property \"" + name + "\" cannot be declared");
                send(*cp, PropertyUpdate{name, rec->value, rec->version, true, ""}, Channel::Game);
            });
    }
    if (auto* w = std::get_if<WriteProperty>(&m)) return onWrite(c, *w);
    if (auto* i = std::get_if<SetInterest>(&m)) {
        if (i->on)
            c.muted.erase(i->identity);
        else if (room.identities.count(i->identity))
            c.muted.insert(i->identity);
        return;
    }
    reject(c, Drop::NotAllowed, std::string(messageName(m)) + " on a game connection");
}

// Writes are optimistic: the client names the version it started from and the registry decides. An
// applied write is broadcast to the room, its writer included; a conflict goes back to the writer
// alone with the current value and version, so it can try again from there.
void Server::onWrite(Connection& c, const WriteProperty& m) {
    struct Timed {
        WriteOutcome out;
        float micros = 0;
    };
    async(
        c.roomId,
        [this, roomId = c.roomId, m](Registry& reg) {
            const double started = now();
            Timed t;
            // A registry that cannot be reached is waited for a while: the race goes on meanwhile,
            // and the write lands once it is back.
            t.out = patiently(reg, [&] { return reg.writeProperty(roomId, m.name, m.value, m.basedOnVersion); });
            // now() counts in seconds, so 0.002 becomes 2000. The time spent waiting for a
            // registry that is away is included.
            t.micros = static_cast<float>((now() - started) * 1e6);
            return t;
        },
        [this, serial = c.serial, roomId = c.roomId, m](Timed t) {
            // Keep a uniform sample of at most 100000 write times for the summary at shutdown.
            if (writeMicros_.size() < 100000)
                writeMicros_.push_back(t.micros);
            else if (size_t slot = rng_() % (writeCount_ + 1); slot < writeMicros_.size())
                writeMicros_[slot] = t.micros;
            // Counted after the draw, because the slot above is taken from writeCount_ + 1, the
            // number of writes including this one. The 100001st write draws from 0 to 100000 and
            // is dropped only on 100000.
            ++writeCount_;
            Connection* cp = connectionOf(serial);
            auto room = rooms_.find(roomId);
            switch (t.out.result) {
                case WriteOutcome::Result::Applied:
                    ++stats_.propertyWrites;
                    if (room != rooms_.end())
                        broadcast(room->second, PropertyUpdate{m.name, t.out.current.value, t.out.current.version,
                                                               false, cp ? cp->player : std::string()});
                    return;
                case WriteOutcome::Result::Conflict:
                    ++stats_.propertyConflicts;
                    if (cp) send(*cp, PropertyConflict{m.name, t.out.current.value, t.out.current.version}, Channel::Game);
                    return;
                case WriteOutcome::Result::WrongKind:
                    if (cp) reject(*cp, Drop::NotAllowed, "write of the wrong kind to \"" + m.name + "\"");
                    return;
                default:
                    if (cp) reject(*cp, Drop::NotAllowed, "write to undeclared property \"" + m.name + "\"");
            }
        });
}

// handleGame has already found the room, so the lookup by operator[] does not create one. Several
// updates between two snapshots overwrite each other and only the last is sent.
void Server::onTransform(Connection& c, const TransformUpdate& m) {
    GameRoom& room = rooms_[c.roomId];
    auto it = room.identities.find(m.record.identity);
    if (it == room.identities.end() || it->second.owner != c.player)
        return reject(c, Drop::NotAllowed, "transform of an object it does not own");
    Identity& ident = it->second;
    // The difference is taken in 16 bits so that the counter may wrap: 0 after 65535 gives 1 and
    // is accepted, 10 after 12 gives -2 and is refused, and a duplicate gives 0 and is refused
    // too. An object's first transform passes with any number.
    if (ident.hasTransform && static_cast<int16_t>(m.sequence - ident.lastSequence) <= 0)
        return reject(c, Drop::OutOfOrder, "transform out of order");
    ident.lastSequence = m.sequence;
    ident.latest = m.record;
    ident.hasTransform = true;
    ident.dirty = true;
}

void Server::gameGone(Connection& c) {
    auto it = rooms_.find(c.roomId);
    if (it == rooms_.end()) return;
    GameRoom& room = it->second;
    room.members.erase(std::remove(room.members.begin(), room.members.end(), &c), room.members.end());
    // After a reconnect another connection of the same player may be a member. The player's
    // objects then stay and no PlayerLeft is sent.
    bool stillThere = std::any_of(room.members.begin(), room.members.end(),
                                  [&](Connection* o) { return o->player == c.player; });
    if (!stillThere) {
        for (auto i = room.identities.begin(); i != room.identities.end();) {
            if (i->second.owner == c.player) {
                broadcast(room, Despawned{i->first});
                i = room.identities.erase(i);
            } else {
                ++i;
            }
        }
        broadcast(room, PlayerLeft{c.player});
    }
    log_(c.player + " disconnected from the game server of " + room.id);
    if (room.members.empty()) rooms_.erase(it);
}

void Server::broadcast(GameRoom& room, const Message& m, const Connection* except) {
    for (Connection* c : room.members)
        if (c != except && !c->closing) send(*c, m, Channel::Game);
}

void Server::sendSnapshots() {
    ++tick_;
    Snapshot snap;
    snap.tick = tick_;
    for (auto& [id, room] : rooms_) {
        bool any = false;
        for (auto& [iid, ident] : room.identities)
            any |= ident.dirty;
        if (!any) continue;
        for (Connection* c : room.members) {
            if (c->closing) continue;
            auto flush = [&] {
                if (snap.records.empty()) return;
                ++stats_.snapshotsSent;
                stats_.snapshotRecords += snap.records.size();
                stats_.snapshotBytes += 3 + snap.records.size() * kTransformRecordSize;
                send(*c, snap, Channel::Realtime);
                snap.records.clear();
            };
            for (auto& [iid, ident] : room.identities) {
                // The owner already knows where its object is, and muted objects are left out for
                // this member alone.
                if (!ident.dirty || ident.owner == c->player || c->muted.count(iid)) continue;
                snap.records.push_back(ident.latest);
                if (snap.records.size() == kMaxSnapshotRecords) flush();
            }
            // Sends the rest of a batch. When the count was an exact multiple of the limit,
            // nothing is left and no message goes out.
            flush();
        }
        // Cleared only once all members are served; done inside the loop over members, the second
        // member would get nothing.
        for (auto& [iid, ident] : room.identities)
            ident.dirty = false;
    }
}

void Server::syncRooms() {
    // The registry is the truth about a room: follow an owner change or a closed room, wherever the
    // lobby that caused it runs. A registry that cannot be reached says nothing: races run on.
    std::vector<std::string> ids;
    for (auto& [id, room] : rooms_) ids.push_back(id);
    if (ids.empty()) return;
    syncBusy_ = true;
    async(
        kSweep,
        [ids = std::move(ids)](Registry& reg) {
            std::vector<std::pair<std::string, std::optional<RoomRecord>>> found;
            for (auto& id : ids) {
                auto rec = reg.room(id);
                // One failed lookup ends the sweep and its partial result is thrown away: a
                // missing record would otherwise look like a closed room and disconnect its
                // players.
                if (!reg.healthy()) return std::make_pair(found, false);
                found.emplace_back(id, std::move(rec));
            }
            return std::make_pair(found, true);
        },
        [this](std::pair<std::vector<std::pair<std::string, std::optional<RoomRecord>>>, bool> got) {
            syncBusy_ = false;
            if (!got.second) return;
            for (auto& [id, rec] : got.first) {
                auto it = rooms_.find(id);
                if (it == rooms_.end()) continue;
                GameRoom& room = it->second;
                if (!rec) {
                    for (Connection* c : room.members) close(*c);
                    continue;
                }
                for (Connection* c : room.members)
                    if (!rec->hasSeat(c->player)) close(*c);
                hostLeft(id, rec->owner);
            }
        });
}

// Called for leaves, expired seats and the sweep in syncRooms, so the same change can arrive more
// than once. Comparing with the stored host makes sure it is broadcast once.
void Server::hostLeft(const std::string& roomId, const std::string& newOwner) {
    auto it = rooms_.find(roomId);
    if (it == rooms_.end() || it->second.host == newOwner) return;
    it->second.host = newOwner;
    broadcast(it->second, HostChanged{newOwner});
}

}  // namespace prs
