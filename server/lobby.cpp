// The lobby: check-in, registration, rooms, and the room-ready / failed-to-start events.

#include <enet/enet.h>

#include <algorithm>
#include <cstdio>

#include "server.h"

namespace prs {

bool sameSecret(const std::string& a, const std::string& b) {
    // Compared in full whatever the contents, so the time taken says nothing about the secret.
    size_t n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        unsigned ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        unsigned cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        diff |= ca ^ cb;
    }
    return diff == 0;
}

std::string tokenHex(const Token& t) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : t) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

void Server::onCheckIn(Connection& c, const CheckIn& m) {
    CheckInReply reply;
    reply.request = m.request;
    auto refuse = [&](std::string error) {
        log_("check-in from #" + std::to_string(c.serial) + " refused: " + error);
        reply.error = std::move(error);
        send(c, reply, Channel::Lobby);
        ++stats_.dropped[static_cast<size_t>(Drop::NotAllowed)];
        close(c);
    };
    if (m.version != kProtocolVersion)
        return refuse("this service speaks protocol " + std::to_string(kProtocolVersion) + ", the client " +
                      std::to_string(m.version));
    if (!config_.secret.empty() && !sameSecret(m.secret, config_.secret)) return refuse("wrong service key");
    AddressUse& use = addresses_[c.ip];
    if (!use.checkInBucket.take(now())) return refuse("too many check-ins from this address: try again shortly");
    if (use.checkIns >= config_.maxCheckInsPerAddress)
        return refuse("too many players are checked in from this address");
    std::string holder = newToken(reply.token);
    std::string player = m.playerId;
    if (player.empty()) {
        for (int attempt = 0; attempt < 8 && player.empty(); ++attempt) {
            char id[32];
            std::snprintf(id, sizeof id, "player-%08llx",
                          static_cast<unsigned long long>(rng_() & 0xffffffffu));
            if (!registry_->claimPlayer(id, holder, 30000)) continue;
            if (registry_->roomOfPlayer(id))
                registry_->releasePlayer(id, holder);  // someone's seat is waiting
            else
                player = id;
        }
        if (player.empty()) return refuse("no player id could be assigned");
    } else if (!registry_->claimPlayer(player, holder, 30000)) {
        return refuse("player id \"" + player + "\" is already checked in");
    } else if (auto room = registry_->roomOfPlayer(player)) {
        // A seat kept for a dropped player is theirs alone: taking it back needs the session token
        // of the check-in that held it, not just the name anyone may type.
        const Seat* seat = room->seatOf(player);
        const bool proven = seat && (seat->holder.empty() ||
                                     (m.resume && sameSecret(seat->holder, tokenHex(m.resumeToken))));
        if (!proven) {
            registry_->releasePlayer(player, holder);
            return refuse("player id \"" + player + "\" is taken: its seat is kept for its player");
        }
        registry_->holdSeat(room->id, player, holder);
    }
    c.kind = Kind::Lobby;
    ++addresses_[c.ip].checkIns;
    c.player = player;
    c.holder = holder;
    c.token = reply.token;
    for (auto& r : config_.regions)
        if (servesRegion(r.name)) {
            c.region = r.name;
            break;
        }
    if (c.region.empty() && !config_.regions.empty()) c.region = config_.regions.front().name;
    if (auto old = lobbyPlayers_.find(player); old != lobbyPlayers_.end()) close(*old->second);
    lobbyPlayers_[player] = &c;
    reply.ok = true;
    reply.playerId = player;
    reply.regions = config_.regions;
    reply.currentRegion = c.region;
    log_("checked in " + player + " on #" + std::to_string(c.serial));
    send(c, reply, Channel::Lobby);
    send(c, LobbyConnected{}, Channel::Lobby);
}

RoomInfo Server::roomInfo(const RoomRecord& room, const std::string& player) const {
    RoomInfo info;
    info.roomId = room.id;
    info.started = room.state == RoomState::Started;
    info.isOwner = room.owner == player;
    if (info.started) info.gameServer = room.gameServer;
    return info;
}

void Server::handleLobby(Connection& c, Message& m) {
    auto knownRegion = [&](const std::string& name) {
        for (auto& r : config_.regions)
            if (r.name == name) return true;
        return false;
    };
    if (auto* r = std::get_if<Register>(&m)) {
        RegisterReply reply;
        reply.request = r->request;
        if (!r->region.empty() && !knownRegion(r->region)) {
            reply.error = "unknown region \"" + r->region + "\"";
        } else {
            if (!r->region.empty()) c.region = r->region;
            reply.ok = true;
            if (auto room = registry_->roomOfPlayer(c.player)) {
                registry_->holdSeat(room->id, c.player, c.holder);
                c.roomId = room->id;
                c.notified = room->state;
                reply.room = roomInfo(*room, c.player);
            }
            log_("registered " + c.player + " in region " + c.region +
                 (reply.room.roomId.empty() ? "" : " (room " + reply.room.roomId + ")"));
        }
        return send(c, reply, Channel::Lobby);
    }
    if (auto* j = std::get_if<JoinOrCreate>(&m)) {
        JoinReply reply;
        reply.request = j->request;
        std::string region = j->region.empty() ? c.region : j->region;
        if (!j->realtime)
            reply.error = "this service only offers real-time rooms";
        else if (j->playerLimit < 1 || j->playerLimit > 16)
            reply.error = "a room holds 1 to 16 players";
        else if (j->playerTtlSeconds > 3600)
            reply.error = "a player's time-to-live is at most 3600 seconds";
        else if (!knownRegion(region))
            reply.error = "unknown region \"" + region + "\"";
        else if (auto room = registry_->joinOrCreate(c.player, c.holder, region, j->playerLimit, j->playerTtlSeconds)) {
            reply.ok = true;
            c.roomId = room->id;
            c.notified = room->state;
            reply.room = roomInfo(*room, c.player);
            log_(c.player + (room->owner == c.player && room->seats.size() == 1 ? " created " : " joined ") +
                 room->id + " in " + room->region + " (" + std::to_string(room->seats.size()) + "/" +
                 std::to_string(room->limit) + ")");
        } else {
            reply.error = "the registry is not available";
        }
        return send(c, reply, Channel::Lobby);
    }
    if (auto* s = std::get_if<StartRoom>(&m)) return onStartRoom(c, *s);
    if (auto* l = std::get_if<LeaveRoom>(&m)) return onLeaveRoom(c, *l);
    if (std::holds_alternative<CheckIn>(m)) {
        CheckInReply reply;
        reply.request = std::get<CheckIn>(m).request;
        reply.error = "already checked in as " + c.player;
        return send(c, reply, Channel::Lobby);
    }
    reject(c, Drop::NotAllowed, std::string(messageName(m)) + " on a lobby connection");
}

void Server::onStartRoom(Connection& c, const StartRoom& m) {
    StartReply reply;
    reply.request = m.request;
    auto room = c.roomId.empty() ? std::nullopt : registry_->room(c.roomId);
    if (!room || !room->hasSeat(c.player)) {
        reply.error = "not in a room";
    } else if (room->owner != c.player) {
        reply.error = "only the room's owner can start it";
    } else {
        reply.ok = true;
        if (room->state != RoomState::Started) {
            std::vector<std::string> servers = registry_->gameServers(room->region, wallClockMs());
            std::string chosen;
            for (auto& s : servers)
                if (s == gameAddress_) chosen = s;
            if (chosen.empty() && !servers.empty()) chosen = servers[rng_() % servers.size()];
            if (chosen.empty()) {
                std::string reason = "no game server is running for region " + room->region;
                registry_->setRoomState(room->id, RoomState::Failed, "", reason);
                log_(room->id + " failed to start: " + reason);
            } else {
                registry_->setRoomState(room->id, RoomState::Started, chosen, "");
                log_(room->id + " started on " + chosen);
            }
        }
    }
    send(c, reply, Channel::Lobby);
    if (reply.ok) checkRoomsReady();
}

void Server::onLeaveRoom(Connection& c, const LeaveRoom& m) {
    LeaveReply reply;
    reply.request = m.request;
    if (c.roomId.empty()) {
        reply.error = "not in a room";
        return send(c, reply, Channel::Lobby);
    }
    std::string roomId = c.roomId;
    LeaveOutcome out = registry_->leave(roomId, c.player);
    c.roomId.clear();
    c.notified = RoomState::Open;
    reply.ok = true;
    log_(c.player + " left " + roomId + (out.roomDeleted ? " (room closed)" : ""));
    send(c, reply, Channel::Lobby);
    // A game connection of this player in that room has no seat behind it any more.
    if (auto it = rooms_.find(roomId); it != rooms_.end())
        for (Connection* g : it->second.members)
            if (g->player == c.player) close(*g);
    if (!out.roomDeleted && out.wasMember) hostLeft(roomId, out.owner);
}

void Server::lobbyGone(Connection& c) {
    if (auto a = addresses_.find(c.ip); a != addresses_.end() && a->second.checkIns > 0) --a->second.checkIns;
    if (auto it = lobbyPlayers_.find(c.player); it != lobbyPlayers_.end() && it->second == &c)
        lobbyPlayers_.erase(it);
    if (!c.roomId.empty()) {
        auto room = registry_->room(c.roomId);
        if (room && room->hasSeat(c.player)) {
            if (room->ttlSeconds <= 0) {
                LeaveOutcome out = registry_->leave(room->id, c.player);
                log_(c.player + " dropped out of " + room->id);
                if (!out.roomDeleted) hostLeft(room->id, out.owner);
            } else {
                registry_->dropSeat(room->id, c.player, wallClockMs() + int64_t{room->ttlSeconds} * 1000);
                log_(c.player + " dropped; their seat in " + room->id + " is kept for " +
                     std::to_string(room->ttlSeconds) + " s");
            }
        }
    }
    registry_->releasePlayer(c.player, c.holder);
}

void Server::checkRoomsReady() {
    for (auto& [player, c] : lobbyPlayers_) {
        if (c->roomId.empty() || c->closing) continue;
        if (c->notified == RoomState::Started) continue;
        auto room = registry_->room(c->roomId);
        if (!room || !room->hasSeat(player)) {
            c->roomId.clear();
            continue;
        }
        if (room->state == c->notified) continue;
        c->notified = room->state;
        if (room->state == RoomState::Started)
            send(*c, RoomReady{room->id, room->gameServer}, Channel::Lobby);
        if (room->state == RoomState::Failed)
            send(*c, FailedToStart{room->id, room->failReason}, Channel::Lobby);
    }
}

void Server::expireSeats() {
    for (ExpiredSeat& e : registry_->expireSeats(wallClockMs())) {
        log_("the seat of " + e.player + " in " + e.roomId + " ran out" +
             (e.outcome.roomDeleted ? " (room closed)" : ""));
        if (!e.outcome.roomDeleted) hostLeft(e.roomId, e.outcome.owner);
    }
}

}  // namespace prs
