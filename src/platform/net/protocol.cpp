/*
 * Turns messages into bytes and packets back into checked messages. encode writes a type byte and
 * decode picks the message type from it; both then run the same fields overload for that message,
 * instantiated with a Writer to append or a Reader to parse. The order of calls inside a fields
 * overload is therefore the wire layout, and changing it changes both directions at once. The
 * Reader keeps the first error it meets and turns later reads into no-ops, so the descriptions
 * need no error checks of their own. decode looks at that status once at the end, together with
 * whether every byte was used.
 */
#include "platform/net/protocol.h"

#include <utility>

namespace pr::net {

bool isValidId(std::string_view s) {
    // The empty check has to come first, because front and back below need at least one character.
    // Spaces inside are allowed: "a b" passes, " a" and "a " do not.
    if (s.empty() || s.size() > kMaxIdLength) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
    return s.front() != ' ' && s.back() != ' ';
}

namespace {

// One description of each message's fields serves both directions: the Writer appends them, the
// Reader checks and reads them. Field kinds: id (a checked identifier), optId (an id or empty),
// text (up to kMaxTextLength bytes, no NUL).

class Writer {
  public:
    // Keeps a reference to the caller's vector and appends to it, so the vector must outlive the
    // Writer.
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void u8(const uint8_t& v) { out_.push_back(v); }
    void u16(const uint16_t& v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(const uint32_t& v) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(const int32_t& v) { u32(static_cast<uint32_t>(v)); }
    // Sends the low three bytes only, so the value must lie within -8388608..8388607 to survive
    // the trip. For example -2 goes out as fe ff ff.
    void i24(const int32_t& v) {
        auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 3; ++i)
            out_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void i16(const int16_t& v) { u16(static_cast<uint16_t>(v)); }
    void boolean(const bool& v) { out_.push_back(v ? 1 : 0); }
    // Does nothing here; it exists so that field descriptions which reject a value compile for
    // both directions.
    void bad() {}
    // The length goes into one byte, so max may not exceed 255. A longer string is cut: 300 bytes
    // of text go out as length 255 and the first 255 bytes.
    void str(const std::string& s, size_t max) {
        size_t n = s.size() < max ? s.size() : max;
        out_.push_back(static_cast<uint8_t>(n));
        out_.insert(out_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void id(const std::string& s) { str(s, kMaxIdLength); }
    void optId(const std::string& s) { str(s, kMaxIdLength); }
    void text(const std::string& s) { str(s, kMaxTextLength); }
    void token(const Token& t) { out_.insert(out_.end(), t.begin(), t.end()); }
    /// A token that only the messages carrying it end with.
    void optionalToken(const bool& has, const Token& t) {
        if (has) token(t);
    }
    template <class T, class F>
    void list(const std::vector<T>& v, size_t max, F each) {
        size_t n = v.size() < max ? v.size() : max;
        out_.push_back(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i)
            each(*this, const_cast<T&>(v[i]));
    }
    /// Records filling the rest of the message (their count follows from its length).
    template <class T, class F>
    void rest(const std::vector<T>& v, size_t max, size_t, F each) {
        size_t n = v.size() < max ? v.size() : max;
        for (size_t i = 0; i < n; ++i)
            each(*this, const_cast<T&>(v[i]));
    }

  private:
    std::vector<uint8_t>& out_;
};

// Parses a buffer it does not own, which must stay valid while it is in use. pos_ never passes n_,
// since reads go through need first. After a failure the status no longer changes and nothing more
// is consumed.
class Reader {
  public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    DecodeStatus status() const { return status_; }
    bool atEnd() const { return pos_ == n_; }
    void u8(uint8_t& v) {
        if (need(1)) v = p_[pos_++];
    }
    void u16(uint16_t& v) {
        if (!need(2)) return;
        v = static_cast<uint16_t>(p_[pos_] | (p_[pos_ + 1] << 8));
        pos_ += 2;
    }
    void u32(uint32_t& v) {
        if (!need(4)) return;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(p_[pos_ + i]) << (8 * i);
        pos_ += 4;
    }
    void i32(int32_t& v) {
        // Starts at zero so that a failed read stores 0; u32 leaves its argument untouched when
        // bytes are missing.
        uint32_t u = 0;
        u32(u);
        v = static_cast<int32_t>(u);
    }
    void i24(int32_t& v) {
        if (!need(3)) return;
        uint32_t u = p_[pos_] | (p_[pos_ + 1] << 8) | (static_cast<uint32_t>(p_[pos_ + 2]) << 16);
        pos_ += 3;
        // Bit 23 is the sign of a 24-bit value. Bytes fe ff ff give 0xfffffe, which becomes
        // 0xfffffffe, that is -2.
        if (u & 0x800000u) u |= 0xff000000u;  // sign-extend
        v = static_cast<int32_t>(u);
    }
    void i16(int16_t& v) {
        uint16_t u = 0;
        u16(u);
        v = static_cast<int16_t>(u);
    }
    void boolean(bool& v) {
        uint8_t b = 0;
        u8(b);
        // Only 0 and 1 are accepted, so a boolean has exactly one encoding for each value.
        if (b > 1) bad();
        v = b == 1;
    }
    void str(std::string& s, size_t max) {
        uint8_t n = 0;
        u8(n);
        // Tested before the bytes are looked for, so an over-long length is reported as BadValue
        // even when the packet is also too short. If the length byte itself was missing, n is 0
        // and need returns false below.
        if (n > max) return bad();
        if (!need(n)) return;
        s.assign(reinterpret_cast<const char*>(p_ + pos_), n);
        pos_ += n;
        if (s.find('\0') != std::string::npos) bad();
    }
    void id(std::string& s) {
        str(s, kMaxIdLength);
        // The characters are checked only when the string was read whole. An empty string fails
        // here, which is the difference from optId.
        if (status_ == DecodeStatus::Ok && !isValidId(s)) bad();
    }
    void optId(std::string& s) {
        str(s, kMaxIdLength);
        if (status_ == DecodeStatus::Ok && !s.empty() && !isValidId(s)) bad();
    }
    void text(std::string& s) { str(s, kMaxTextLength); }
    void token(Token& t) {
        if (!need(t.size())) return;
        for (auto& b : t)
            b = p_[pos_++];
    }
    void optionalToken(bool& has, Token& t) {
        // Any byte left means a token follows. With 1 to 15 bytes left token reports Truncated;
        // with more than 16 the surplus makes decode return TrailingBytes.
        has = status_ == DecodeStatus::Ok && !atEnd();
        if (has) token(t);
    }
    template <class T, class F>
    void list(std::vector<T>& v, size_t max, F each) {
        uint8_t n = 0;
        u8(n);
        if (n > max) return bad();
        v.clear();
        // Stops at the first failing element, so a large count in a short packet does not add
        // entries up to that count.
        for (size_t i = 0; i < n && status_ == DecodeStatus::Ok; ++i)
            each(*this, v.emplace_back());
    }
    template <class T, class F>
    void rest(std::vector<T>& v, size_t max, size_t recordSize, F each) {
        size_t left = n_ - pos_;
        if (status_ != DecodeStatus::Ok) return;
        // The remainder must be whole records: with 20-byte records, 40 bytes are two records and
        // 45 are a BadValue. recordSize must equal what each consumes, or the loop below would end
        // inside a record.
        if (left % recordSize != 0) return bad();
        if (left / recordSize > max) return bad();
        v.clear();
        while (pos_ < n_ && status_ == DecodeStatus::Ok)
            each(*this, v.emplace_back());
    }
    void bad() {
        // Keeps the earliest error, so a Truncated set before is not replaced.
        if (status_ == DecodeStatus::Ok) status_ = DecodeStatus::BadValue;
    }

  private:
    bool need(size_t k) {
        if (status_ != DecodeStatus::Ok) return false;
        // Compares against what is left instead of adding k to pos_, so the sum cannot overflow;
        // the subtraction cannot wrap because pos_ is at most n_.
        if (n_ - pos_ < k) {
            status_ = DecodeStatus::Truncated;
            return false;
        }
        return true;
    }
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    DecodeStatus status_ = DecodeStatus::Ok;
};

// ---- Field descriptions ----

template <class V>
void fields(V& v, RegionEntry& m) {
    v.id(m.name);
    v.text(m.description);
}
template <class V>
void fields(V& v, RoomInfo& m) {
    // May be empty, as in a default RoomInfo sent with a refused request; id would make the peer
    // reject the whole reply.
    v.optId(m.roomId);
    v.boolean(m.started);
    v.boolean(m.isOwner);
    v.text(m.gameServer);
}
template <class V>
void fields(V& v, PropertyValue& m) {
    // A local copy lets one description serve both ways: the Writer sends it, the Reader
    // overwrites it. The range check comes before the cast back to the enum, and only the member
    // that kind selects is on the wire.
    uint8_t kind = static_cast<uint8_t>(m.kind);
    v.u8(kind);
    if (kind > 1) return v.bad();
    m.kind = static_cast<PropertyValue::Kind>(kind);
    if (m.kind == PropertyValue::Kind::Int)
        v.i32(m.intValue);
    else
        v.text(m.stringValue);
}
template <class V>
void fields(V& v, TransformRecord& m) {
    // Adds up to 1 + 3 × 3 + 4 + 3 × 2 = 20 bytes, which must stay equal to kTransformRecordSize,
    // as Snapshot derives its record count from it.
    v.u8(m.identity);
    for (auto& c : m.position)
        v.i24(c);
    v.u32(m.rotation);
    for (auto& c : m.velocity)
        v.i16(c);
}

template <class V>
void fields(V& v, CheckIn& m) {
    v.u32(m.request);
    v.u16(m.version);
    v.optId(m.playerId);
    v.text(m.secret);
    v.optionalToken(m.resume, m.resumeToken);
}
template <class V>
void fields(V& v, CheckInReply& m) {
    v.u32(m.request);
    v.boolean(m.ok);
    v.text(m.error);
    v.optId(m.playerId);
    // Sent even when ok is false, as 16 bytes, because more fields follow it.
    v.token(m.token);
    v.list(m.regions, kMaxRegions, [](V& w, RegionEntry& r) { fields(w, r); });
    v.optId(m.currentRegion);
}
// The type byte is the whole packet. The empty overload is still needed, since encode and
// decodeAlternative instantiate fields for every alternative.
template <class V>
void fields(V&, LobbyConnected&) {}
template <class V>
void fields(V& v, Register& m) {
    v.u32(m.request);
    v.optId(m.region);
}
template <class V>
void fields(V& v, RegisterReply& m) {
    v.u32(m.request);
    v.boolean(m.ok);
    v.text(m.error);
    fields(v, m.room);
}
template <class V>
void fields(V& v, JoinOrCreate& m) {
    v.u32(m.request);
    v.optId(m.region);
    v.boolean(m.realtime);
    v.u8(m.playerLimit);
    v.u16(m.playerTtlSeconds);
}
template <class V>
void fields(V& v, JoinReply& m) {
    v.u32(m.request);
    v.boolean(m.ok);
    v.text(m.error);
    fields(v, m.room);
}
template <class V>
void fields(V& v, StartRoom& m) {
    v.u32(m.request);
}
template <class V>
void fields(V& v, StartReply& m) {
    v.u32(m.request);
    v.boolean(m.ok);
    v.text(m.error);
}
template <class V>
void fields(V& v, RoomReady& m) {
    v.id(m.roomId);
    v.text(m.gameServer);
}
template <class V>
void fields(V& v, FailedToStart& m) {
    v.id(m.roomId);
    v.text(m.reason);
}
template <class V>
void fields(V& v, LeaveRoom& m) {
    v.u32(m.request);
}
template <class V>
void fields(V& v, LeaveReply& m) {
    v.u32(m.request);
    v.boolean(m.ok);
    v.text(m.error);
}
template <class V>
void fields(V& v, GameHello& m) {
    v.u16(m.version);
    v.id(m.playerId);
    v.token(m.token);
    v.id(m.roomId);
}
template <class V>
void fields(V& v, GameWelcome& m) {
    v.boolean(m.ok);
    v.text(m.error);
    v.optId(m.hostId);
}
template <class V>
void fields(V&, SyncDone&) {}
template <class V>
void fields(V& v, Spawn& m) {
    v.u8(m.templateIndex);
    v.u8(m.spawnPoint);
}
template <class V>
void fields(V& v, Spawned& m) {
    v.u8(m.identity);
    v.id(m.owner);
    v.u8(m.templateIndex);
    v.u8(m.spawnPoint);
}
template <class V>
void fields(V& v, Despawned& m) {
    v.u8(m.identity);
}
template <class V>
void fields(V&, FinishedSetup&) {}
template <class V>
void fields(V& v, PlayerFinishedSetup& m) {
    v.id(m.playerId);
}
template <class V>
void fields(V& v, DeclareProperty& m) {
    v.id(m.name);
    fields(v, m.initial);
}
template <class V>
void fields(V& v, WriteProperty& m) {
    v.id(m.name);
    fields(v, m.value);
    v.u32(m.basedOnVersion);
}
template <class V>
void fields(V& v, PropertyUpdate& m) {
    v.id(m.name);
    fields(v, m.value);
    v.u32(m.version);
    v.boolean(m.first);
    v.optId(m.writer);
}
template <class V>
void fields(V& v, PropertyConflict& m) {
    v.id(m.name);
    fields(v, m.remote);
    v.u32(m.version);
}
template <class V>
void fields(V& v, SetInterest& m) {
    v.u8(m.identity);
    v.boolean(m.on);
}
template <class V>
void fields(V& v, HostChanged& m) {
    v.optId(m.hostId);
}
template <class V>
void fields(V& v, PlayerLeft& m) {
    v.id(m.playerId);
}
template <class V>
void fields(V& v, TransformUpdate& m) {
    v.u16(m.sequence);
    fields(v, m.record);
}
template <class V>
void fields(V& v, Snapshot& m) {
    v.u16(m.tick);
    // Has to stay last, as it takes all remaining bytes. A full snapshot is 1 + 2 + 56 × 20 = 1123
    // bytes, within kMaxMessageSize.
    v.rest(m.records, kMaxSnapshotRecords, kTransformRecordSize,
           [](V& w, TransformRecord& r) { fields(w, r); });
}

// Turns the runtime index into a compile-time alternative by trying I = 0, 1, 2 and so on. It
// returns false only for an index past the last alternative, which decode has already ruled out.
template <size_t I = 0>
bool decodeAlternative(size_t index, Reader& r, Message& out) {
    if constexpr (I < std::variant_size_v<Message>) {
        if (index == I) {
            auto& m = out.emplace<I>();
            fields(r, m);
            return true;
        }
        return decodeAlternative<I + 1>(index, r, out);
    } else {
        return false;
    }
}

constexpr const char* kNames[] = {"CheckIn",          "CheckInReply",    "LobbyConnected",
                                  "Register",         "RegisterReply",   "JoinOrCreate",
                                  "JoinReply",        "StartRoom",       "StartReply",
                                  "RoomReady",        "FailedToStart",   "LeaveRoom",
                                  "LeaveReply",       "GameHello",       "GameWelcome",
                                  "SyncDone",         "Spawn",           "Spawned",
                                  "Despawned",        "FinishedSetup",   "PlayerFinishedSetup",
                                  "DeclareProperty",  "WriteProperty",   "PropertyUpdate",
                                  "PropertyConflict", "SetInterest",     "HostChanged",
                                  "PlayerLeft",       "TransformUpdate", "Snapshot"};
// Checks the count, not the order: names must be listed in the order of the Message alternatives,
// since messageName indexes by position.
static_assert(std::size(kNames) == std::variant_size_v<Message>);

}  // namespace

const char* decodeStatusName(DecodeStatus s) {
    switch (s) {
        case DecodeStatus::Ok:
            return "ok";
        case DecodeStatus::Empty:
            return "empty";
        case DecodeStatus::Oversized:
            return "oversized";
        case DecodeStatus::UnknownType:
            return "unknown type";
        case DecodeStatus::Truncated:
            return "truncated";
        case DecodeStatus::TrailingBytes:
            return "trailing bytes";
        case DecodeStatus::BadValue:
            return "bad value";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

const char* messageName(const Message& m) {
    return kNames[m.index()];
}

void encode(const Message& m, std::vector<uint8_t>& out) {
    // Appends without clearing out. The added 1 keeps type 0 unused: CheckIn is 1 and Snapshot is
    // 30. Inserting or reordering alternatives renumbers the types on the wire.
    out.push_back(static_cast<uint8_t>(m.index() + 1));
    Writer w(out);
    std::visit([&](const auto& msg) { fields(w, const_cast<std::decay_t<decltype(msg)>&>(msg)); }, m);
}

std::vector<uint8_t> encode(const Message& m) {
    std::vector<uint8_t> out;
    encode(m, out);
    return out;
}

DecodeStatus decode(const uint8_t* data, size_t size, Message& out) {
    if (data == nullptr || size == 0) return DecodeStatus::Empty;
    // The limit counts the type byte too: 1200 bytes pass, 1201 do not.
    if (size > kMaxMessageSize) return DecodeStatus::Oversized;
    size_t type = data[0];
    if (type == 0 || type > std::variant_size_v<Message>) return DecodeStatus::UnknownType;
    Reader r(data + 1, size - 1);
    decodeAlternative(type - 1, r, out);
    if (r.status() != DecodeStatus::Ok) return r.status();
    // Tested after the status, so an earlier error is reported rather than the bytes it left
    // unread.
    if (!r.atEnd()) return DecodeStatus::TrailingBytes;
    return DecodeStatus::Ok;
}

}  // namespace pr::net
