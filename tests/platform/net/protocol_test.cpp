// The wire protocol: every message survives a round trip; every malformed packet is rejected.

#include "platform/net/protocol.h"

#include <gtest/gtest.h>

using namespace pr::net;

namespace {

// The kind has to be set along with the string, because a PropertyValue carries fields for both an
// integer and a text.
PropertyValue text(const std::string& s) {
    PropertyValue v;
    v.kind = PropertyValue::Kind::String;
    v.stringValue = s;
    return v;
}

// One filled-in message per kind, leaning on edge values such as empty texts, a 255-byte text and
// the largest sequence number. A new alternative in Message needs an entry here, or the count
// check in the round-trip test fails.
std::vector<Message> samples() {
    Token token;
    // Multiplying by the odd 17 gives neighbouring bytes different values, so a shifted or swapped
    // token byte shows up.
    for (size_t i = 0; i < token.size(); ++i)
        token[i] = static_cast<uint8_t>(i * 17);
    // 8388607 is 2^23 - 1, the top of a signed 24-bit number, while -32768 and 32767 bound a
    // signed 16-bit one. The negative ends prove that the sign survives packing.
    TransformRecord rec{7, {-8388607, 0, 8388607}, 0xdeadbeef, {-32768, 1, 32767}};
    PropertyValue minusOne;
    minusOne.intValue = -1;
    return {
        CheckIn{1, kProtocolVersion, "Player One", "key", true, token},
        CheckInReply{2, true, "", "p", token, {{"eu", "Europe"}, {"us", "América del Norte"}}, "eu"},
        LobbyConnected{},
        Register{3, "eu"},
        RegisterReply{4, true, "", RoomInfo{"room-1", true, false, "10.0.0.2:47800"}},
        JoinOrCreate{5, "asia", true, 2, 20},
        JoinReply{6, false, "unknown region", RoomInfo{}},
        StartRoom{7},
        StartReply{8, true, ""},
        RoomReady{"room-1", "127.0.0.1:1"},
        FailedToStart{"room-1", "no game server"},
        LeaveRoom{9},
        LeaveReply{10, true, ""},
        GameHello{kProtocolVersion, "p", token, "room-1"},
        GameWelcome{true, "", "p"},
        SyncDone{},
        Spawn{0, 1},
        Spawned{3, "p", 0, 1},
        Despawned{3},
        FinishedSetup{},
        PlayerFinishedSetup{"p"},
        DeclareProperty{"PlayersPressedEnter", PropertyValue{}},
        WriteProperty{"WinnerId", text("p"), 4},
        PropertyUpdate{"PlayersPressedEnter", minusOne, 9, true, ""},
        PropertyConflict{"WinnerId", text(std::string(255, 'z')), 2},
        SetInterest{3, false},
        HostChanged{"q"},
        PlayerLeft{"q"},
        TransformUpdate{65535, rec},
        Snapshot{12, {rec, rec}},
    };
}

}  // namespace

TEST(Protocol, EveryMessageSurvivesARoundTrip) {
    auto all = samples();
    ASSERT_EQ(all.size(), std::variant_size_v<Message>);  // one sample of each kind
    for (const Message& m : all) {
        std::vector<uint8_t> bytes = encode(m);
        Message back;
        ASSERT_EQ(decode(bytes.data(), bytes.size(), back), DecodeStatus::Ok) << messageName(m);
        EXPECT_EQ(back.index(), m.index());
        // Comparing the re-encoded bytes checks all the fields that travel at once, without an
        // equality operator on the messages.
        EXPECT_EQ(encode(back), bytes) << messageName(m);
        // Every prefix is cut short and one more byte is trailing; a snapshot's records fill the rest
        // of it, so there only whole records make a (shorter) snapshot.
        bool snapshot = std::holds_alternative<Snapshot>(m);
        // A check-in may end before its resume token (the form older clients send).
        size_t withoutResume = std::holds_alternative<CheckIn>(m) ? bytes.size() - kTokenSize : 0;
        // Starts at 1 because an empty packet has its own status. That also keeps a withoutResume
        // of 0 from ever matching.
        for (size_t n = 1; n < bytes.size(); ++n) {
            // The snapshot sample holds two records behind a 3-byte header, so cuts at 3 and at 3
            // + kTransformRecordSize decode as zero and one record. Other cuts must fail.
            bool whole = (snapshot && n >= 3 && (n - 3) % kTransformRecordSize == 0) || n == withoutResume;
            EXPECT_EQ(decode(bytes.data(), n, back) == DecodeStatus::Ok, whole)
                << messageName(m) << " cut at " << n;
        }
        bytes.push_back(0);
        // A snapshot takes all remaining bytes as records, so an extra byte breaks the
        // whole-record rule instead of counting as trailing.
        EXPECT_EQ(decode(bytes.data(), bytes.size(), back),
                  snapshot ? DecodeStatus::BadValue : DecodeStatus::TrailingBytes)
            << messageName(m);
    }
}

TEST(Protocol, ACheckInWithoutAResumeTokenIsTheOlderFormAndStillDecodes) {
    CheckIn plain{1, kProtocolVersion, "x", "key"};
    std::vector<uint8_t> bytes = encode(plain);
    Message back;
    ASSERT_EQ(decode(bytes.data(), bytes.size(), back), DecodeStatus::Ok);
    // No flag for the token is sent: the decoder infers resume from whether bytes follow the key.
    EXPECT_FALSE(std::get<CheckIn>(back).resume);
    bytes.push_back(1);  // one byte of a token is not a token
    EXPECT_EQ(decode(bytes.data(), bytes.size(), back), DecodeStatus::Truncated);
}

TEST(Protocol, MalformedPacketsAreRejectedWithTheirReason) {
    // Builds a check-in around an arbitrary id by patching the encoded bytes. Byte 7 is the id's
    // length, after the type byte, four bytes of request number and two of version; the id starts
    // at 8. The placeholder "x" is one byte long, so a single erase removes it: "ab " sets the
    // length to 3 and puts three bytes in its place.
    auto checkIn = [](std::string id) {
        auto b = encode(CheckIn{1, kProtocolVersion, "x", ""});
        b[7] = static_cast<uint8_t>(id.size());
        b.erase(b.begin() + 8);
        b.insert(b.begin() + 8, id.begin(), id.end());
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DecodeStatus expected;
    };
    std::vector<uint8_t> snapshotPartial = encode(Snapshot{1, {TransformRecord{}}});
    snapshotPartial.pop_back();
    std::vector<uint8_t> snapshotTooMany = encode(Snapshot{1, {}});
    // Whole zero-filled records, one more than allowed, so the record limit is what rejects the
    // packet and not a partial record.
    snapshotTooMany.resize(3 + (kMaxSnapshotRecords + 1) * kTransformRecordSize);
    std::vector<uint8_t> badBool = encode(StartReply{1, true, ""});
    // Byte 5 is the boolean, after the type byte and the four-byte request number.
    badBool[5] = 2;
    std::vector<uint8_t> badKind = encode(DeclareProperty{"P", PropertyValue{}});
    // Type byte, length byte and the one-letter name come first, which puts the kind at byte 3.
    badKind[3] = 2;
    std::vector<uint8_t> longString = encode(LeaveReply{1, false, "e"});
    // In a LeaveReply the boolean sits at 5, the text's length at 6 and its first character at 7.
    longString[6] = 200;  // says 200 bytes follow; one does
    std::vector<uint8_t> nulInText = encode(LeaveReply{1, false, "e"});
    nulInText[7] = 0;
    const Case cases[] = {
        {"empty", {}, DecodeStatus::Empty},
        {"type 0", {0}, DecodeStatus::UnknownType},
        {"type past the last",
         {static_cast<uint8_t>(std::variant_size_v<Message> + 1)},
         DecodeStatus::UnknownType},
        {"oversized", std::vector<uint8_t>(kMaxMessageSize + 1, 3), DecodeStatus::Oversized},
        {"id of 33 characters", checkIn(std::string(33, 'a')), DecodeStatus::BadValue},
        {"id with a control character", checkIn("a\nb"), DecodeStatus::BadValue},
        {"id with a trailing space", checkIn("ab "), DecodeStatus::BadValue},
        {"id with a byte above ASCII", checkIn("\xc3\xa9"), DecodeStatus::BadValue},
        {"a boolean of 2", badBool, DecodeStatus::BadValue},
        {"property kind 2", badKind, DecodeStatus::BadValue},
        {"string longer than the packet", longString, DecodeStatus::Truncated},
        {"NUL inside a text", nulInText, DecodeStatus::BadValue},
        {"snapshot with a partial record", snapshotPartial, DecodeStatus::BadValue},
        {"snapshot with too many records", snapshotTooMany, DecodeStatus::BadValue},
    };
    for (const Case& k : cases) {
        Message m;
        // For the empty case data() may be null, with a size of 0.
        EXPECT_EQ(decode(k.bytes.data(), k.bytes.size(), m), k.expected) << k.what;
    }
    Message m;
    // The longest id accepted, next to the 33 rejected above; '~' is the last printable ASCII
    // character.
    auto ok = checkIn(std::string(32, '~'));
    EXPECT_EQ(decode(ok.data(), ok.size(), m), DecodeStatus::Ok) << "32 printable characters";
}

TEST(Protocol, TransformMessagesStayWithinTheirBudget) {
    // The 3 bytes are the type and a two-byte sequence number, so the limit of 24 leaves at most
    // 21 for a record.
    EXPECT_EQ(encode(TransformUpdate{}).size(), 3 + kTransformRecordSize);
    EXPECT_LE(encode(TransformUpdate{}).size(), 24u);
    // A snapshot costs at most 24 bytes per car, with one car or many.
    for (size_t cars : {1u, 2u, 8u, static_cast<unsigned>(kMaxSnapshotRecords)}) {
        Snapshot s;
        s.records.resize(cars);
        // One car is the tightest case, since it bears the whole 3-byte header; more cars share
        // it.
        EXPECT_LE(encode(s).size(), 24 * cars) << cars;
    }
}
