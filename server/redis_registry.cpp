// The registry in Redis (through hiredis), so that several server processes share one state.
//
// Keys (all under "pr:"): pr:lease:{player} (holder token, with an expiry), pr:pr:{player} (the
// player's room), pr:room:{id} (hash: region owner limit ttl state server reason), pr:room:{id}:m
// (seats: player -> 0 or drop expiry ms), pr:room:{id}:h (seat holders: player -> session token of the
// check-in holding the seat), pr:room:{id}:pv / :pn (property values "i42" / "stext"
// and versions), pr:open:{region} (rooms with a free seat), pr:drops (sorted set of dropped seats by
// expiry), pr:gs:{region} (game servers by announcement expiry), pr:roomseq.
// Everything that reads and then writes runs as one Lua script, so it is atomic in Redis.

#include <hiredis/hiredis.h>
#include <poll.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "registry.h"

namespace prs {

namespace {

// Prepended to the scripts that free a seat, so leaving and expiring follow the same steps. It
// returns {was a member, room deleted, owner}, in the order `leave` reads them. The pr:pr key goes
// only if it still names this room, since the player may have a seat elsewhere by then. Removing
// the last seat deletes the room with its holders and properties. Otherwise an owner who left is
// replaced by the first remaining id in sorted order: if p2 owned the room and p3 and p1 remain,
// p1 takes over.
const char* kLeaveFn = R"(
local function leave(rid, player)
  local room = 'pr:room:' .. rid
  local members = room .. ':m'
  if redis.call('HEXISTS', members, player) == 0 then
    return {0, 0, redis.call('HGET', room, 'owner') or ''}
  end
  redis.call('HDEL', members, player)
  redis.call('HDEL', room .. ':h', player)
  redis.call('ZREM', 'pr:drops', rid .. '\n' .. player)
  if redis.call('GET', 'pr:pr:' .. player) == rid then redis.call('DEL', 'pr:pr:' .. player) end
  local left = redis.call('HKEYS', members)
  local region = redis.call('HGET', room, 'region') or ''
  if #left == 0 then
    redis.call('DEL', room, members, room .. ':h', room .. ':pv', room .. ':pn')
    redis.call('SREM', 'pr:open:' .. region, rid)
    return {1, 1, ''}
  end
  table.sort(left)
  local owner = redis.call('HGET', room, 'owner')
  if owner == player then
    owner = left[1]
    redis.call('HSET', room, 'owner', owner)
  end
  -- A room someone left takes no newcomers: its race may be under way or decided.
  redis.call('HSET', room, 'closed', '1')
  redis.call('SREM', 'pr:open:' .. region, rid)
  return {1, 0, owner}
end
)";

// Runs only with kLeaveFn in front of it, which defines the local function it calls. ARGV is the
// room id, then the player.
const char* kLeave = R"(return leave(ARGV[1], ARGV[2]))";

// Also needs kLeaveFn in front. Members of pr:drops are "room\nplayer", split at the first
// newline, so a room id must not contain one. The expiry in the seat hash is checked again before
// the seat is freed: '0' means it is held, and a missing entry means it is gone. Either way the
// sorted-set entry is removed. The result is a flat list with four items for each freed seat:
// room, player, deleted flag, owner.
const char* kExpire = R"(
local due = redis.call('ZRANGEBYSCORE', 'pr:drops', '-inf', ARGV[1])
local out = {}
for _, m in ipairs(due) do
  local sep = string.find(m, '\n', 1, true)
  local rid = string.sub(m, 1, sep - 1)
  local player = string.sub(m, sep + 1)
  local exp = redis.call('HGET', 'pr:room:' .. rid .. ':m', player)
  redis.call('ZREM', 'pr:drops', m)
  if exp and exp ~= '0' and tonumber(exp) <= tonumber(ARGV[1]) then
    local r = leave(rid, player)
    table.insert(out, rid)
    table.insert(out, player)
    table.insert(out, r[2])
    table.insert(out, r[3])
  end
end
return out
)";

// Returns just the room id. An existing seat wins, but only if the room's seat hash confirms it,
// so a leftover pr:pr key does not block a new join. Entries of the open set that fail the checks
// are removed from it on the way. With limit 2, the creator leaves the room open; the next player
// finds n = 1, and 1 + 1 >= 2 closes the room and takes it off the open set. With limit 1 a room
// is created closed and never listed.
const char* kJoin = R"(
local player, holder, region, limit, ttl = ARGV[1], ARGV[2], ARGV[3], tonumber(ARGV[4]), ARGV[5]
local existing = redis.call('GET', 'pr:pr:' .. player)
if existing and redis.call('HEXISTS', 'pr:room:' .. existing .. ':m', player) == 1 then return existing end
local open = 'pr:open:' .. region
for _, rid in ipairs(redis.call('SMEMBERS', open)) do
  local room = 'pr:room:' .. rid
  local st = redis.call('HGET', room, 'state')
  local lim = tonumber(redis.call('HGET', room, 'limit') or '0')
  local n = redis.call('HLEN', room .. ':m')
  if st and st ~= 'failed' and redis.call('HGET', room, 'closed') ~= '1' and n < lim then
    redis.call('HSET', room .. ':m', player, '0')
    redis.call('HSET', room .. ':h', player, holder)
    redis.call('SET', 'pr:pr:' .. player, rid)
    if n + 1 >= lim then
      redis.call('SREM', open, rid)
      redis.call('HSET', room, 'closed', '1')
    end
    return rid
  end
  redis.call('SREM', open, rid)
end
local rid = 'room-' .. redis.call('INCR', 'pr:roomseq')
local room = 'pr:room:' .. rid
redis.call('HSET', room, 'region', region, 'owner', player, 'limit', limit, 'ttl', ttl, 'state', 'open',
           'server', '', 'reason', '', 'closed', limit > 1 and '0' or '1')
redis.call('HSET', room .. ':m', player, '0')
redis.call('HSET', room .. ':h', player, holder)
redis.call('SET', 'pr:pr:' .. player, rid)
if limit > 1 then redis.call('SADD', open, rid) end
return rid
)";

// The EXISTS check matters because HSET would otherwise bring a deleted room back as a hash
// without region or owner. Only 'failed' closes the room here; the other states leave the closed
// flag and the open set as they are.
const char* kSetState = R"(
local room = 'pr:room:' .. ARGV[1]
if redis.call('EXISTS', room) == 0 then return 0 end
redis.call('HSET', room, 'state', ARGV[2], 'server', ARGV[3], 'reason', ARGV[4])
if ARGV[2] == 'failed' then
  redis.call('HSET', room, 'closed', '1')
  redis.call('SREM', 'pr:open:' .. (redis.call('HGET', room, 'region') or ''), ARGV[1])
end
return 1
)";

// Undoes both halves of a drop: the expiry in the seat hash goes back to '0' and the entry leaves
// pr:drops. The room stays closed, because kDrop closed it for good. An empty holder argument
// keeps the holder already recorded. Without a seat nothing is written, so a late call cannot
// create one.
const char* kHold = R"(
local members = 'pr:room:' .. ARGV[1] .. ':m'
if redis.call('HEXISTS', members, ARGV[2]) == 0 then return 0 end
redis.call('HSET', members, ARGV[2], '0')
if ARGV[3] ~= '' then redis.call('HSET', 'pr:room:' .. ARGV[1] .. ':h', ARGV[2], ARGV[3]) end
redis.call('ZREM', 'pr:drops', ARGV[1] .. '\n' .. ARGV[2])
return 1
)";

// The expiry is written twice and both copies must agree: the sorted set lets kExpire find due
// seats by score, and the seat hash is what it checks and what `room` reports. Dropping again
// overwrites both with the new time. The room also stops taking newcomers.
const char* kDrop = R"(
local members = 'pr:room:' .. ARGV[1] .. ':m'
if redis.call('HEXISTS', members, ARGV[2]) == 0 then return 0 end
redis.call('HSET', members, ARGV[2], ARGV[3])
redis.call('ZADD', 'pr:drops', ARGV[3], ARGV[1] .. '\n' .. ARGV[2])
local room = 'pr:room:' .. ARGV[1]
redis.call('HSET', room, 'closed', '1')
redis.call('SREM', 'pr:open:' .. (redis.call('HGET', room, 'region') or ''), ARGV[1])
return 1
)";

// Sets the lease when it is free or already held by the same token, so renewing restarts the full
// time rather than adding to it. Redis refuses a PX of zero or less, so the lease must be
// positive.
const char* kClaim = R"(
local cur = redis.call('GET', KEYS[1])
if not cur or cur == ARGV[1] then
  redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2])
  return 1
end
return 0
)";

// Compares before deleting, in one script, so a holder whose lease ran out cannot delete the lease
// of whoever took the id next.
const char* kRelease = R"(
if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end
return 1
)";

// Returns {version, stored value}, or a negative code: -1 no such room, -2 other kind, -3 no space
// left. The kind is the first letter of the encoded value. If "i42" is stored at version 3,
// declaring "i7" returns {3, "i42"} and changes nothing, while declaring "stext" returns -2. The
// count is checked only for a new name, so existing properties can still be declared when the room
// is at its maximum.
const char* kDeclare = R"(
local room = 'pr:room:' .. ARGV[1]
if redis.call('EXISTS', room) == 0 then return {-1, ''} end
local pv, pn = room .. ':pv', room .. ':pn'
local cur = redis.call('HGET', pv, ARGV[2])
if cur then
  if string.sub(cur, 1, 1) ~= string.sub(ARGV[3], 1, 1) then return {-2, ''} end
  return {tonumber(redis.call('HGET', pn, ARGV[2])), cur}
end
if redis.call('HLEN', pv) >= tonumber(ARGV[4]) then return {-3, ''} end
redis.call('HSET', pv, ARGV[2], ARGV[3])
redis.call('HSET', pn, ARGV[2], 1)
return {1, ARGV[3]}
)";

// Returns {code, version, value}: 1 applied, 0 version conflict, -1 not declared, -2 other kind.
// The kind is checked before the version. If two writers both start from version 3, the first
// stores version 4; the second then gets {0, 4, the first writer's value} and can retry from
// there.
const char* kWrite = R"(
local room = 'pr:room:' .. ARGV[1]
local pv, pn = room .. ':pv', room .. ':pn'
local ver = redis.call('HGET', pn, ARGV[2])
if not ver then return {-1, 0, ''} end
local cur = redis.call('HGET', pv, ARGV[2])
if string.sub(cur, 1, 1) ~= string.sub(ARGV[3], 1, 1) then return {-2, tonumber(ver), cur} end
if tonumber(ver) ~= tonumber(ARGV[4]) then return {0, tonumber(ver), cur} end
local nv = tonumber(ver) + 1
redis.call('HSET', pv, ARGV[2], ARGV[3])
redis.call('HSET', pn, ARGV[2], nv)
return {1, nv, ARGV[3]}
)";

// The leading letter is part of the stored format: kDeclare and kWrite compare it to tell kinds
// apart, and decodeValue reads it back. Changing it would make values already in Redis unreadable.
std::string encodeValue(const PropertyValue& v) {
    return v.kind == PropertyValue::Kind::Int ? "i" + std::to_string(v.intValue) : "s" + v.stringValue;
}

// The inverse of encodeValue: "i42" gives 42 and "stext" gives "text". An empty string, which the
// scripts return with some failure codes, gives a default value.
PropertyValue decodeValue(const std::string& s) {
    PropertyValue v;
    if (!s.empty() && s[0] == 's') {
        v.kind = PropertyValue::Kind::String;
        v.stringValue = s.substr(1);
    } else if (s.size() > 1) {
        std::from_chars(s.data() + 1, s.data() + s.size(), v.intValue);
    }
    return v;
}

// Parses leading digits and ignores what follows, so "12ab" gives 12. Text that is not a number,
// or one too large for 64 bits, gives 0.
int64_t toInt(const std::string& s) {
    int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Frees a whole reply, nested elements included, so pointers into a reply must not outlive the
// Reply that owns it.
struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Copies the text by its length, so zero bytes inside a value survive. Integers become decimal
// text; nil, errors and arrays become an empty string, so callers that must tell these apart check
// the type first.
std::string str(const redisReply* r) {
    if (r == nullptr) return {};
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) return std::string(r->str, r->len);
    if (r->type == REDIS_REPLY_INTEGER) return std::to_string(r->integer);
    return {};
}

// Holds no copy of rooms or players: each call asks Redis. The only local state is the
// connections, one per calling thread, the script digests and an error count. Each of the two maps
// has its own mutex, and neither is held while waiting on Redis, so one slow call does not hold up
// other threads.
class RedisRegistry final : public Registry {
  public:
    RedisRegistry(std::string host, int port, std::string socket, std::string password)
        : host_(std::move(host)), port_(port), socket_(std::move(socket)), password_(std::move(password)) {}
    // Closes the links of all threads, so none of them may still be inside a call.
    ~RedisRegistry() override {
        for (auto& [id, link] : links_)
            if (link->ctx) redisFree(link->ctx);
    }

    /// Connects the calling thread's link (each thread that calls the registry has its own, so
    /// that several workers wait on Redis side by side).
    bool connect(std::string& error) { return connect(link(), error); }

    // Looks only at the calling thread's link and sends nothing. It must be asked on the same
    // thread, right after the call whose empty answer is in doubt.
    bool healthy() override {
        Link& k = link();
        return k.ctx && !k.ctx->err;
    }

    // Leaves the password out, as this text ends up in error messages.
    std::string describe() const override {
        return socket_.empty() ? "redis registry at " + host_ + ":" + std::to_string(port_)
                               : "redis registry at unix:" + socket_;
    }

    bool claimPlayer(const std::string& player, const std::string& holder, int64_t leaseMs) override {
        Reply r = eval(kClaim, {"pr:lease:" + player}, {holder, std::to_string(leaseMs)});
        return r && r->type == REDIS_REPLY_INTEGER && r->integer == 1;
    }
    // Empty both when there is no lease and when Redis could not answer; healthy() helps tell the
    // two apart.
    std::optional<std::string> playerHolder(const std::string& player) override {
        Reply r = run({"GET", "pr:lease:" + player});
        if (!r || r->type != REDIS_REPLY_STRING) return std::nullopt;
        return str(r.get());
    }
    void releasePlayer(const std::string& player, const std::string& holder) override {
        eval(kRelease, {"pr:lease:" + player}, {holder});
    }

    // The pr:pr key is only a pointer. The seat list decides, so a pointer to a deleted room or to
    // one without this player counts as no room.
    std::optional<RoomRecord> roomOfPlayer(const std::string& player) override {
        Reply r = run({"GET", "pr:pr:" + player});
        if (!r || r->type != REDIS_REPLY_STRING) return std::nullopt;
        auto room = this->room(str(r.get()));
        if (!room || !room->hasSeat(player)) return std::nullopt;
        return room;
    }
    std::optional<RoomRecord> room(const std::string& roomId) override {
        Link& k = link();
        if (!ensure(k)) return std::nullopt;
        redisContext* ctx_ = k.ctx;
        std::string key = "pr:room:" + roomId;
        std::string members = key + ":m", holders = key + ":h";
        // The three reads are queued and go out together, costing one round trip. Replies arrive
        // in the order the commands were queued, so the reads below must keep that order.
        redisAppendCommand(ctx_, "HGETALL %b", key.data(), key.size());
        redisAppendCommand(ctx_, "HGETALL %b", members.data(), members.size());
        redisAppendCommand(ctx_, "HGETALL %b", holders.data(), holders.size());
        // All three replies are taken before any is checked; returning early would leave one
        // unread, and the next command on this link would receive it as its own answer.
        Reply a = next(k), b = next(k), h = next(k);
        // HGETALL on a missing key gives an empty array rather than an error, so zero elements in
        // the room hash means the room does not exist.
        if (!a || !b || !h || a->type != REDIS_REPLY_ARRAY || b->type != REDIS_REPLY_ARRAY ||
            h->type != REDIS_REPLY_ARRAY || a->elements == 0)
            return std::nullopt;
        RoomRecord room;
        room.id = roomId;
        for (size_t i = 0; i + 1 < a->elements; i += 2) {
            std::string k = str(a->element[i]), v = str(a->element[i + 1]);
            if (k == "region")
                room.region = v;
            else if (k == "owner")
                room.owner = v;
            else if (k == "limit")
                room.limit = static_cast<int>(toInt(v));
            else if (k == "ttl")
                room.ttlSeconds = static_cast<int>(toInt(v));
            else if (k == "server")
                room.gameServer = v;
            else if (k == "reason")
                room.failReason = v;
            else if (k == "closed")
                room.closed = v == "1";
            else if (k == "state")
                room.state = v == "started"  ? RoomState::Started
                             : v == "failed" ? RoomState::Failed
                                             : RoomState::Open;
        }
        std::unordered_map<std::string, std::string> holderOf;
        for (size_t i = 0; i + 1 < h->elements; i += 2)
            holderOf[str(h->element[i])] = str(h->element[i + 1]);
        // HGETALL lists field and value in turn, hence the step of two. The stored number becomes
        // dropExpiryMs, with 0 for a held seat, and a seat without a recorded holder gets an empty
        // one.
        for (size_t i = 0; i + 1 < b->elements; i += 2) {
            std::string player = str(b->element[i]);
            room.seats.push_back({player, toInt(str(b->element[i + 1])), holderOf[player]});
        }
        // Redis hashes have no dependable order, while RoomRecord promises seats sorted by player
        // id.
        std::sort(room.seats.begin(), room.seats.end(),
                  [](const Seat& x, const Seat& y) { return x.player < y.player; });
        return room;
    }
    // The script picks or creates the room and returns its id; the full record is then read by a
    // separate call to `room`.
    std::optional<RoomRecord> joinOrCreate(const std::string& player, const std::string& holder,
                                           const std::string& region, int limit, int ttlSeconds) override {
        Reply r = eval(kJoin, {}, {player, holder, region, std::to_string(limit), std::to_string(ttlSeconds)});
        if (!r || r->type != REDIS_REPLY_STRING) return std::nullopt;
        return room(str(r.get()));
    }
    // False when the room no longer exists, and also when Redis could not be asked.
    bool setRoomState(const std::string& roomId, RoomState state, const std::string& gameServer,
                      const std::string& reason) override {
        // These words are stored in the room hash and matched again in `room`, kJoin and
        // kSetState, so they must change together.
        const char* s = state == RoomState::Started  ? "started"
                        : state == RoomState::Failed ? "failed"
                                                     : "open";
        Reply r = eval(kSetState, {}, {roomId, s, gameServer, reason});
        return r && r->type == REDIS_REPLY_INTEGER && r->integer == 1;
    }
    void holdSeat(const std::string& roomId, const std::string& player, const std::string& holder) override {
        eval(kHold, {}, {roomId, player, holder});
    }
    void dropSeat(const std::string& roomId, const std::string& player, int64_t expiryMs) override {
        eval(kDrop, {}, {roomId, player, std::to_string(expiryMs)});
    }
    // Each seat is handed out once: the script removes it in the same step that reports it, so
    // with several processes polling, only one of them gets a given expiry. A seat is due when its
    // expiry is at or before nowMs.
    std::vector<ExpiredSeat> expireSeats(int64_t nowMs) override {
        std::vector<ExpiredSeat> out;
        Reply r = eval(std::string(kLeaveFn) + kExpire, {}, {std::to_string(nowMs)});
        if (!r || r->type != REDIS_REPLY_ARRAY) return out;
        // Four elements make one seat, in the order kExpire inserts them. The bound i + 3 keeps an
        // incomplete group from being read.
        for (size_t i = 0; i + 3 < r->elements; i += 4) {
            ExpiredSeat e;
            e.roomId = str(r->element[i]);
            e.player = str(r->element[i + 1]);
            e.outcome.wasMember = true;
            e.outcome.roomDeleted = r->element[i + 2]->integer == 1;
            e.outcome.owner = str(r->element[i + 3]);
            out.push_back(std::move(e));
        }
        return out;
    }
    // On a failed call the default outcome comes back, which looks the same as a player who had no
    // seat.
    LeaveOutcome leave(const std::string& roomId, const std::string& player) override {
        LeaveOutcome out;
        Reply r = eval(std::string(kLeaveFn) + kLeave, {}, {roomId, player});
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 3) return out;
        out.wasMember = r->element[0]->integer == 1;
        out.roomDeleted = r->element[1]->integer == 1;
        out.owner = str(r->element[2]);
        return out;
    }

    // All of the script's negative codes become an empty result. Versions start at 1, so anything
    // below 1 is a refusal.
    std::optional<PropertyRecord> declareProperty(const std::string& roomId, const std::string& name,
                                                  const PropertyValue& initial) override {
        Reply r =
            eval(kDeclare, {}, {roomId, name, encodeValue(initial), std::to_string(kMaxRoomProperties)});
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 2 || r->element[0]->integer < 1)
            return std::nullopt;
        return PropertyRecord{decodeValue(str(r->element[1])), static_cast<uint32_t>(r->element[0]->integer)};
    }
    // A failed call returns Unknown, the same result as a property that was never declared. On a
    // conflict or a wrong kind, `current` carries what is stored, so the caller can catch up
    // without another read.
    WriteOutcome writeProperty(const std::string& roomId, const std::string& name, const PropertyValue& value,
                               uint32_t basedOnVersion) override {
        WriteOutcome out;
        Reply r = eval(kWrite, {}, {roomId, name, encodeValue(value), std::to_string(basedOnVersion)});
        if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 3) return out;
        long long code = r->element[0]->integer;
        out.current.version = static_cast<uint32_t>(r->element[1]->integer);
        out.current.value = decodeValue(str(r->element[2]));
        out.result = code == 1    ? WriteOutcome::Result::Applied
                     : code == 0  ? WriteOutcome::Result::Conflict
                     : code == -2 ? WriteOutcome::Result::WrongKind
                                  : WriteOutcome::Result::Unknown;
        return out;
    }
    // Reads value and version in one round trip, and takes both replies before checking either, as
    // `room` does.
    std::optional<PropertyRecord> property(const std::string& roomId, const std::string& name) override {
        Link& k = link();
        if (!ensure(k)) return std::nullopt;
        redisContext* ctx_ = k.ctx;
        std::string pv = "pr:room:" + roomId + ":pv", pn = "pr:room:" + roomId + ":pn";
        redisAppendCommand(ctx_, "HGET %b %b", pv.data(), pv.size(), name.data(), name.size());
        redisAppendCommand(ctx_, "HGET %b %b", pn.data(), pn.size(), name.data(), name.size());
        Reply a = next(k), b = next(k);
        if (!a || !b || a->type != REDIS_REPLY_STRING || b->type != REDIS_REPLY_STRING) return std::nullopt;
        return PropertyRecord{decodeValue(str(a.get())), static_cast<uint32_t>(toInt(str(b.get())))};
    }

    // The score is the time the announcement ends, so announcing the same address again just moves
    // that time on. Announced at 1000 for 500 ms, the score is 1500.
    void announceGameServer(const std::string& region, const std::string& address, int64_t nowMs,
                            int64_t ttlMs) override {
        run({"ZADD", "pr:gs:" + region, std::to_string(nowMs + ttlMs), address});
    }
    void withdrawGameServer(const std::string& region, const std::string& address) override {
        run({"ZREM", "pr:gs:" + region, address});
    }
    std::vector<std::string> gameServers(const std::string& region, int64_t nowMs) override {
        std::vector<std::string> out;
        // The "(" makes the lower bound exclusive: a server with score 1500 is listed at 1499 but
        // no longer at 1500.
        Reply r = run({"ZRANGEBYSCORE", "pr:gs:" + region, "(" + std::to_string(nowMs), "+inf"});
        if (!r || r->type != REDIS_REPLY_ARRAY) return out;
        for (size_t i = 0; i < r->elements; ++i)
            out.push_back(str(r->element[i]));
        return out;
    }

  private:
    struct Link {
        redisContext* ctx = nullptr;
        double retryAt = 0;  ///< while Redis is away, the next connection attempt waits until then
    };
    // The calling thread's connection.
    Link& link() {
        // The lock covers only the map. The Link itself lives on the heap, so the reference stays
        // valid when other threads add entries and the map rehashes, and only its own thread uses
        // it.
        std::lock_guard lock(linksMutex_);
        auto& l = links_[std::this_thread::get_id()];
        if (!l) l = std::make_unique<Link>();
        return *l;
    }
    // Replaces whatever connection the link had; the old one is freed first, along with any
    // replies still buffered in it.
    bool connect(Link& k, std::string& error) {
        if (k.ctx) redisFree(k.ctx);
        // Two seconds, used both for connecting and, through redisSetTimeout below, for each later
        // read or write. A command that runs longer fails and marks the context with an error, so
        // `ensure` opens a new connection and a late reply cannot be taken for the next answer.
        timeval timeout{2, 0};
        k.ctx = socket_.empty() ? redisConnectWithTimeout(host_.c_str(), port_, timeout)
                                : redisConnectUnixWithTimeout(socket_.c_str(), timeout);
        redisContext* ctx_ = k.ctx;
        if (ctx_ == nullptr || ctx_->err) {
            error = ctx_ ? ctx_->errstr : "out of memory";
            if (ctx_) redisFree(ctx_);
            k.ctx = nullptr;
            return false;
        }
        redisSetTimeout(ctx_, timeout);
        if (!password_.empty()) {
            Reply r(
                static_cast<redisReply*>(redisCommand(ctx_, "AUTH %b", password_.data(), password_.size())));
            if (!r || r->type == REDIS_REPLY_ERROR) {
                error = "authentication failed";
                return false;
            }
        }
        Reply r(static_cast<redisReply*>(redisCommand(ctx_, "PING")));
        if (!r || r->type == REDIS_REPLY_ERROR) {
            error = r ? std::string(r->str, r->len) : ctx_->errstr;
            return false;
        }
        return true;
    }
    // Reconnects after a lost connection; false while Redis cannot be reached (then it tries again
    // at most every half second, so an outage costs each call nothing but the check).
    bool ensure(Link& k) {
        // A connection with something to read between our calls (each waits for its own answer)
        // was closed by Redis — it stopped or restarted meanwhile: connect afresh before sending,
        // rather than lose this call to the stale connection.
        if (k.ctx && !k.ctx->err) {
            // A zero timeout makes this a check that does not wait. Nothing readable means the
            // link is idle and can be used as it is.
            pollfd p{k.ctx->fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) return true;
            std::string error;
            if (connect(k, error)) return true;
        }
        using namespace std::chrono;
        // The steady clock, so that setting the system time cannot stretch or cut the pause
        // between attempts.
        const double t = duration<double>(steady_clock::now().time_since_epoch()).count();
        if (t < k.retryAt) return false;
        std::string error;
        if (connect(k, error)) return true;
        k.retryAt = t + 0.5;
        return false;
    }
    // The first call after queued commands also sends them. Null means that the connection failed,
    // not that Redis returned nil, which is a reply of its own.
    static Reply next(Link& k) {
        void* reply = nullptr;
        if (redisGetReply(k.ctx, &reply) != REDIS_OK) return nullptr;
        return Reply(static_cast<redisReply*>(reply));
    }
    // One command, its reply as Redis gave it (errors included).
    Reply raw(const std::vector<std::string>& args) {
        Link& k = link();
        if (!ensure(k)) return nullptr;
        redisContext* ctx_ = k.ctx;
        // Pointers and lengths go to Redis side by side, so names and values may contain spaces or
        // zero bytes without quoting. The pointers refer to `args`, which must stay unchanged
        // until the call returns.
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        return Reply(static_cast<redisReply*>(
            redisCommandArgv(ctx_, static_cast<int>(argv.size()), argv.data(), lens.data())));
    }
    // The reply, or null (and a line on standard error) when the command failed.
    Reply checked(Reply r, const std::string& what) {
        if (!r || r->type == REDIS_REPLY_ERROR) {
            // Said on standard error (the service's log), a few times and then every hundredth time.
            if (++errors_ <= 5 || errors_ % 100 == 0)
                std::fprintf(stderr, "redis: %s failed: %s\n", what.c_str(),
                             r ? std::string(r->str, r->len).c_str()
                               : (link().ctx ? link().ctx->errstr : "no connection"));
            return nullptr;
        }
        return r;
    }
    // Only the command name is passed on for the log, not its arguments. `args` must not be empty.
    Reply run(const std::vector<std::string>& args) { return checked(raw(args), args.front()); }
    // Runs a script by its digest once Redis knows it; a Redis that forgot it (restarted) is sent the
    // script itself again.
    Reply eval(const std::string& script, const std::vector<std::string>& keys,
               const std::vector<std::string>& argv) {
        std::string sha;
        {
            std::lock_guard lock(digestMutex_);
            // Creates an empty entry for a script not seen before; an empty digest means the full
            // text has to be sent.
            sha = digests_[script];
        }
        std::vector<std::string> args{sha.empty() ? "EVAL" : "EVALSHA", sha.empty() ? script : sha,
                                      std::to_string(keys.size())};
        args.insert(args.end(), keys.begin(), keys.end());
        args.insert(args.end(), argv.begin(), argv.end());
        Reply r = raw(args);
        // NOSCRIPT means that Redis did not run anything, so sending the script again cannot apply
        // its changes twice. Other errors are not retried.
        bool forgotten =
            r && r->type == REDIS_REPLY_ERROR && std::string(r->str, r->len).rfind("NOSCRIPT", 0) == 0;
        if (forgotten) {
            args[0] = "EVAL";
            args[1] = script;
            r = raw(args);
        }
        // EVAL's reply does not carry the digest, so SCRIPT LOAD asks for it. If that fails, the
        // result of the script still stands, and the digest is left as it was for a later call to
        // sort out.
        if (sha.empty() || forgotten) {
            if (Reply loaded = raw({"SCRIPT", "LOAD", script});
                loaded && loaded->type == REDIS_REPLY_STRING) {
                std::lock_guard lock(digestMutex_);
                digests_[script] = str(loaded.get());
            }
        }
        return checked(std::move(r), "script");
    }

    std::mutex linksMutex_;
    std::unordered_map<std::thread::id, std::unique_ptr<Link>> links_;
    std::string host_;
    int port_;
    std::string socket_;
    std::string password_;
    std::atomic<uint64_t> errors_{0};
    std::mutex digestMutex_;
    std::unordered_map<std::string, std::string> digests_;  ///< script -> its SHA1 in Redis
};

}  // namespace

// Connects once before returning, so a wrong address or password shows at startup. That link
// belongs to the calling thread; other threads connect on their first call.
std::unique_ptr<Registry> makeRedisRegistry(const std::string& url, std::string& error) {
    std::string host = "127.0.0.1", socket, password;
    int port = 6379;
    if (url.rfind("unix:", 0) == 0) {
        socket = url.substr(5);
        if (socket.empty()) {
            error = "no socket path in " + url;
            return nullptr;
        }
    } else if (url.rfind("redis://", 0) == 0) {
        std::string rest = url.substr(8);
        if (auto slash = rest.find('/'); slash != std::string::npos) rest = rest.substr(0, slash);
        // The last '@' separates the credentials from the host, so a password may itself contain
        // one.
        if (auto at = rest.rfind('@'); at != std::string::npos) {
            std::string auth = rest.substr(0, at);
            // Takes what follows the first colon, dropping a user name before it. Without a colon
            // the whole part is the password.
            password = auth.substr(auth.find(':') == std::string::npos ? 0 : auth.find(':') + 1);
            rest = rest.substr(at + 1);
        }
        if (auto colon = rest.rfind(':'); colon != std::string::npos) {
            std::string p = rest.substr(colon + 1);
            // The number must fill the whole text after the colon, so "6380x" and an empty port
            // are refused, as is anything outside 1 to 65535.
            auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
            if (ec != std::errc() || end != p.data() + p.size() || port <= 0 || port > 65535) {
                error = "bad port in the Redis address";
                return nullptr;
            }
            rest = rest.substr(0, colon);
        }
        if (!rest.empty()) host = rest;
    } else {
        error = "a Redis address looks like redis://HOST:PORT or unix:/PATH";
        return nullptr;
    }
    // A write to a Redis that went away must fail with an error, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto reg = std::make_unique<RedisRegistry>(host, port, socket, password);
    if (!reg->connect(error)) {
        error = "cannot reach Redis (" + reg->describe() + "): " + error;
        return nullptr;
    }
    return reg;
}

}  // namespace prs
