// The lobby: check-in, registration, rooms, and the room-ready / failed-to-start events.

#include <enet/enet.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "server.h"

namespace prs {

// Brings players from check-in through a room to a game server, with the registry as the record of
// ids, seats and rooms. onCheckIn claims a player id and turns the connection into a lobby one;
// handleLobby then answers registration, joining, starting and leaving. The connection keeps its
// roomId and, in notified, the room state its client was last told; checkRoomsReady compares that
// with the registry to announce a started or failed room. When the connection goes, lobbyGone
// releases the id and gives up or keeps the seat, and expireSeats ends kept seats whose time is
// over.
bool sameSecret(const std::string& a, const std::string& b) {
    // Compared in full whatever the contents, so the time taken says nothing about the secret.
    size_t n = std::max(a.size(), b.size());
    // A difference in length is recorded here because the loop reads missing bytes as 0: without
    // it "a" and "a" followed by a zero byte would count as equal.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        unsigned ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        unsigned cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        diff |= ca ^ cb;
    }
    return diff == 0;
}

// Writes two lower-case digits per byte, the high half first, so 0x0f becomes "0f" and the length
// does not depend on the values. Holders in the registry are compared with this form.
std::string tokenHex(const Token& t) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : t) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// The cheap checks come first and in a fixed order: protocol, service key, check-in rate, players
// per address. Only a client that passes all four costs a registry call. The claim on the id is
// then made in the first closure, and the second either finishes the check-in or gives the claim
// back.
void Server::onCheckIn(Connection& c, const CheckIn& m) {
    CheckInReply reply;
    reply.request = m.request;
    auto refuse = [this](Connection& c, CheckInReply reply, std::string error) {
        log_("check-in from #" + std::to_string(c.serial) + " refused: " + error);
        reply.error = std::move(error);
        send(c, reply, Channel::Lobby);
        ++stats_.dropped[static_cast<size_t>(Drop::NotAllowed)];
        close(c);
    };
    if (m.version != kProtocolVersion)
        return refuse(c, reply,
                      "this service speaks protocol " + std::to_string(kProtocolVersion) + ", the client " +
                          std::to_string(m.version));
    if (!config_.secret.empty() && !sameSecret(m.secret, config_.secret))
        return refuse(c, reply, "wrong service key");
    AddressUse& use = addresses_[c.ip];
    if (!use.checkInBucket.take(now()))
        return refuse(c, reply, "too many check-ins from this address: try again shortly");
    // Counts players who are checked in now: the number rises when a check-in completes and falls
    // in lobbyGone.
    if (use.checkIns >= config_.maxCheckInsPerAddress)
        return refuse(c, reply, "too many players are checked in from this address");
    // newToken fills reply.token for the client and returns the holder, the string that stands for
    // this check-in in the registry.
    std::string holder = newToken(reply.token);
    // Ids to try when the service assigns one.
    std::vector<std::string> candidates;
    if (m.playerId.empty())
        for (int attempt = 0; attempt < 8; ++attempt) {
            char id[32];
            // The low 32 bits as eight hex digits: 255 gives player-000000ff. The ids are drawn
            // here so that the registry closure leaves rng_ alone.
            std::snprintf(id, sizeof id, "player-%08llx", static_cast<unsigned long long>(rng_() & 0xffffffffu));
            candidates.push_back(id);
        }
    struct Outcome {
        std::string player, error;
    };
    c.awaiting = true;
    async(
        m.playerId,
        [holder, candidates, wanted = m.playerId, resume = m.resume, resumeToken = m.resumeToken](Registry& reg) {
            Outcome o;
            const std::string unreachable = "the service cannot check players in right now: try again shortly";
            if (wanted.empty()) {
                for (const std::string& id : candidates) {
                    // The id is claimed before its room is looked up, so that no other check-in
                    // can take it in between. An id that turns out to have a seat is given back
                    // and the next of the eight is tried.
                    if (!reg.claimPlayer(id, holder, 30000)) continue;
                    if (reg.roomOfPlayer(id))
                        reg.releasePlayer(id, holder);  // someone's seat is waiting
                    else
                        return Outcome{id, ""};
                }
                o.error = reg.healthy() ? "no player id could be assigned" : unreachable;
                return o;
            }
            if (!reg.claimPlayer(wanted, holder, 30000)) {
                o.error = reg.healthy() ? "player id \"" + wanted + "\" is already checked in" : unreachable;
                return o;
            }
            if (auto room = reg.roomOfPlayer(wanted)) {
                // A seat kept for a dropped player is theirs alone: taking it back needs the session
                // token of the check-in that held it, not just the name anyone may type.
                const Seat* seat = room->seatOf(wanted);
                // An empty holder on the seat needs no proof. Otherwise the client has to ask to
                // resume, and its old token in hex must equal the holder; the new token from this
                // check-in plays no part.
                const bool proven =
                    seat && (seat->holder.empty() || (resume && sameSecret(seat->holder, tokenHex(resumeToken))));
                if (!proven) {
                    // The claim has already been made and has to be undone, or the refused client
                    // would keep the id from its player.
                    reg.releasePlayer(wanted, holder);
                    o.error = "player id \"" + wanted + "\" is taken: its seat is kept for its player";
                    return o;
                }
                // From here on the seat is held under the new token, which the player's game
                // connection will have to present.
                reg.holdSeat(room->id, wanted, holder);
            } else if (!reg.healthy()) {
                // No room was found, but the registry may just have failed to answer. Checking in
                // regardless could overlook a kept seat, so the claim is undone.
                reg.releasePlayer(wanted, holder);
                o.error = unreachable;
                return o;
            }
            o.player = wanted;
            return o;
        },
        [this, serial = c.serial, holder, reply, refuse](Outcome o) mutable {
            Connection* cp = connectionOf(serial);
            // The client went away during the lookup. A successful claim has no checked-in
            // connection whose lobbyGone would release it, so that is done here; after a failure
            // o.player is empty and nothing is held.
            if (!cp || cp->closing) {
                if (!o.player.empty())
                    workers_->post(o.player, [this, player = o.player, holder] { registry_->releasePlayer(player, holder); });
                return;
            }
            Connection& c = *cp;
            c.awaiting = false;
            if (!o.error.empty()) return refuse(c, reply, o.error);
            const std::string& player = o.player;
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
            // The map is pointed at the new connection right after, which is why lobbyGone erases
            // an entry only if it still belongs to the connection that goes.
            if (auto old = lobbyPlayers_.find(player); old != lobbyPlayers_.end()) close(*old->second);
            lobbyPlayers_[player] = &c;
            reply.ok = true;
            reply.playerId = player;
            reply.regions = config_.regions;
            reply.currentRegion = c.region;
            log_("checked in " + player + " on #" + std::to_string(c.serial));
            send(c, reply, Channel::Lobby);
            send(c, LobbyConnected{}, Channel::Lobby);
            for (auto& [held, channel] : std::exchange(c.held, {})) handle(c, held, channel);
        });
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
            return send(c, reply, Channel::Lobby);
        }
        if (!r->region.empty()) c.region = r->region;
        return async(
            c.player,
            [player = c.player, holder = c.holder](Registry& reg) {
                auto room = reg.roomOfPlayer(player);
                if (room) reg.holdSeat(room->id, player, holder);
                return std::make_pair(room, reg.healthy());
            },
            [this, serial = c.serial, reply](std::pair<std::optional<RoomRecord>, bool> got) mutable {
                Connection* cp = connectionOf(serial);
                if (!cp) return;
                Connection& c = *cp;
                auto& [room, healthy] = got;
                if (!healthy) {
                    reply.error = "the service cannot reach its registry: try again shortly";
                    return send(c, reply, Channel::Lobby);
                }
                reply.ok = true;
                if (room) {
                    c.roomId = room->id;
                    // The reply already tells the client the state, so recording it as told keeps
                    // checkRoomsReady from announcing a started room a second time.
                    c.notified = room->state;
                    reply.room = roomInfo(*room, c.player);
                }
                log_("registered " + c.player + " in region " + c.region +
                     (reply.room.roomId.empty() ? "" : " (room " + reply.room.roomId + ")"));
                send(c, reply, Channel::Lobby);
            });
    }
    if (auto* j = std::get_if<JoinOrCreate>(&m)) {
        JoinReply reply;
        reply.request = j->request;
        std::string region = j->region.empty() ? c.region : j->region;
        // The checks form one chain, so the client hears of the first problem only. Limits of 1
        // and 16 players and a time-to-live of 3600 seconds still pass.
        if (!j->realtime)
            reply.error = "this service only offers real-time rooms";
        else if (j->playerLimit < 1 || j->playerLimit > 16)
            reply.error = "a room holds 1 to 16 players";
        else if (j->playerTtlSeconds > 3600)
            reply.error = "a player's time-to-live is at most 3600 seconds";
        else if (!knownRegion(region))
            reply.error = "unknown region \"" + region + "\"";
        if (!reply.error.empty()) return send(c, reply, Channel::Lobby);
        return async(
            c.player,
            [player = c.player, holder = c.holder, region, limit = int(j->playerLimit),
             ttl = int(j->playerTtlSeconds)](Registry& reg) { return reg.joinOrCreate(player, holder, region, limit, ttl); },
            [this, serial = c.serial, reply](std::optional<RoomRecord> room) mutable {
                Connection* cp = connectionOf(serial);
                if (!cp) return;
                Connection& c = *cp;
                if (!room) {
                    reply.error = "the registry is not available";
                    return send(c, reply, Channel::Lobby);
                }
                reply.ok = true;
                c.roomId = room->id;
                c.notified = room->state;
                reply.room = roomInfo(*room, c.player);
                log_(c.player + (room->owner == c.player && room->seats.size() == 1 ? " created " : " joined ") +
                     room->id + " in " + room->region + " (" + std::to_string(room->seats.size()) + "/" +
                     std::to_string(room->limit) + ")");
                send(c, reply, Channel::Lobby);
            });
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

// Only the registry's state is changed here; the members, the owner included, learn the game
// server from checkRoomsReady. Starting a room that has already started changes nothing and is
// answered with ok.
void Server::onStartRoom(Connection& c, const StartRoom& m) {
    StartReply reply;
    reply.request = m.request;
    if (c.roomId.empty()) {
        reply.error = "not in a room";
        return send(c, reply, Channel::Lobby);
    }
    struct Outcome {
        std::string error, logLine;
    };
    async(
        c.player,
        [this, player = c.player, roomId = c.roomId, pick = rng_()](Registry& reg) {
            Outcome o;
            auto room = reg.room(roomId);
            if (!room || !room->hasSeat(player)) {
                o.error = reg.healthy() ? "not in a room" : "the service cannot reach its registry: try again shortly";
            } else if (room->owner != player) {
                o.error = "only the room's owner can start it";
            } else if (room->state != RoomState::Started) {
                std::vector<std::string> servers = reg.gameServers(room->region, wallClockMs());
                std::string chosen;
                // This server is preferred when it is in the list. Otherwise the random number
                // picks one: 7 with three servers gives index 1.
                for (auto& s : servers)
                    if (s == gameAddress_) chosen = s;
                if (chosen.empty() && !servers.empty()) chosen = servers[pick % servers.size()];
                // o.error stays empty here: the request itself is answered with ok, and the
                // members hear of the failure as FailedToStart with this reason.
                if (chosen.empty()) {
                    std::string reason = "no game server is running for region " + room->region;
                    reg.setRoomState(room->id, RoomState::Failed, "", reason);
                    o.logLine = room->id + " failed to start: " + reason;
                } else {
                    reg.setRoomState(room->id, RoomState::Started, chosen, "");
                    o.logLine = room->id + " started on " + chosen;
                }
            }
            return o;
        },
        [this, serial = c.serial, reply](Outcome o) mutable {
            if (!o.logLine.empty()) log_(o.logLine);
            Connection* cp = connectionOf(serial);
            if (!cp) return;
            reply.ok = o.error.empty();
            reply.error = o.error;
            send(*cp, reply, Channel::Lobby);
            if (reply.ok && !readyCheckBusy_) checkRoomsReady();
        });
}

void Server::onLeaveRoom(Connection& c, const LeaveRoom& m) {
    LeaveReply reply;
    reply.request = m.request;
    if (c.roomId.empty()) {
        reply.error = "not in a room";
        return send(c, reply, Channel::Lobby);
    }
    std::string roomId = c.roomId;
    // Cleared before the registry is asked, so a readiness check that returns in the meantime
    // finds a different roomId and skips this connection. notified goes back to Open for the next
    // room.
    c.roomId.clear();
    c.notified = RoomState::Open;
    async(
        c.player, [player = c.player, roomId](Registry& reg) { return reg.leave(roomId, player); },
        [this, serial = c.serial, player = c.player, roomId, reply](LeaveOutcome out) mutable {
            log_(player + " left " + roomId + (out.roomDeleted ? " (room closed)" : ""));
            if (Connection* cp = connectionOf(serial)) {
                reply.ok = true;
                send(*cp, reply, Channel::Lobby);
            }
            // A game connection of this player in that room has no seat behind it any more.
            if (auto it = rooms_.find(roomId); it != rooms_.end())
                for (Connection* g : it->second.members)
                    if (g->player == player) close(*g);
            if (!out.roomDeleted && out.wasMember) hostLeft(roomId, out.owner);
        });
}

// Takes back what the check-in set up: the address count, the map entry and, in the registry, the
// claim on the id. What becomes of a seat depends on the room's time-to-live.
void Server::lobbyGone(Connection& c) {
    if (auto a = addresses_.find(c.ip); a != addresses_.end() && a->second.checkIns > 0) --a->second.checkIns;
    if (auto it = lobbyPlayers_.find(c.player); it != lobbyPlayers_.end() && it->second == &c)
        lobbyPlayers_.erase(it);
    struct Outcome {
        std::string logLine, roomId;
        bool hostMayChange = false;
        LeaveOutcome leave;
    };
    async(
        c.player,
        [player = c.player, holder = c.holder, roomId = c.roomId](Registry& reg) {
            Outcome o;
            if (!roomId.empty()) {
                auto room = reg.room(roomId);
                if (room && room->hasSeat(player)) {
                    o.roomId = room->id;
                    // Without a time-to-live the player leaves at once and ownership may move to
                    // someone else. Otherwise the seat is kept until a deadline in milliseconds:
                    // 60 s adds 60000 to the current time.
                    if (room->ttlSeconds <= 0) {
                        o.leave = reg.leave(room->id, player);
                        o.logLine = player + " dropped out of " + room->id;
                        o.hostMayChange = !o.leave.roomDeleted;
                    } else {
                        reg.dropSeat(room->id, player, wallClockMs() + int64_t{room->ttlSeconds} * 1000);
                        o.logLine = player + " dropped; their seat in " + room->id + " is kept for " +
                                    std::to_string(room->ttlSeconds) + " s";
                    }
                }
            }
            // Comes after the seat has been dealt with, so a new check-in under this id does not
            // meet the seat in its old state.
            reg.releasePlayer(player, holder);
            return o;
        },
        [this](Outcome o) {
            if (!o.logLine.empty()) log_(o.logLine);
            if (o.hostMayChange) hostLeft(o.roomId, o.leave.owner);
        });
}

void Server::checkRoomsReady() {
    struct Ask {
        uint32_t serial;
        std::string player, roomId;
        std::optional<RoomRecord> room;
    };
    std::vector<Ask> asks;
    for (auto& [player, c] : lobbyPlayers_) {
        // A connection told of a start has nothing more to hear. One told of a failure stays in,
        // because its room can be started again.
        if (c->roomId.empty() || c->closing || c->notified == RoomState::Started) continue;
        asks.push_back({c->serial, player, c->roomId, std::nullopt});
    }
    if (asks.empty()) return;
    readyCheckBusy_ = true;
    async(
        kSweep,
        [asks = std::move(asks)](Registry& reg) mutable {
            bool healthy = true;
            for (Ask& a : asks) {
                a.room = reg.room(a.roomId);
                healthy = healthy && reg.healthy();
            }
            return std::make_pair(std::move(asks), healthy);
        },
        [this](std::pair<std::vector<Ask>, bool> got) {
            readyCheckBusy_ = false;
            auto& [asks, healthy] = got;
            if (!healthy) return;  // nothing can be told about rooms the registry did not answer for
            for (Ask& a : asks) {
                Connection* c = connectionOf(a.serial);
                // The player may have left or joined another room while the registry was asked;
                // the answer then concerns the old room.
                if (!c || c->closing || c->roomId != a.roomId) continue;
                if (!a.room || !a.room->hasSeat(a.player)) {
                    c->roomId.clear();
                    continue;
                }
                // A state is told once: a room seen to fail and later seen to start gives
                // FailedToStart, then RoomReady, and repeated checks in between send nothing.
                if (a.room->state == c->notified) continue;
                c->notified = a.room->state;
                if (a.room->state == RoomState::Started)
                    send(*c, RoomReady{a.room->id, a.room->gameServer}, Channel::Lobby);
                if (a.room->state == RoomState::Failed)
                    send(*c, FailedToStart{a.room->id, a.room->failReason}, Channel::Lobby);
            }
        });
}

// Ends the seats that lobbyGone kept with dropSeat once their time has passed. expiryBusy_ stays
// set until the result is back, and a surviving room's owner is passed to hostLeft in case the
// game runs here.
void Server::expireSeats() {
    expiryBusy_ = true;
    async(
        kSweep, [](Registry& reg) { return reg.expireSeats(wallClockMs()); },
        [this](std::vector<ExpiredSeat> expired) {
            expiryBusy_ = false;
            for (ExpiredSeat& e : expired) {
                log_("the seat of " + e.player + " in " + e.roomId + " ran out" +
                     (e.outcome.roomDeleted ? " (room closed)" : ""));
                if (!e.outcome.roomDeleted) hostLeft(e.roomId, e.outcome.owner);
            }
        });
}

}  // namespace prs
