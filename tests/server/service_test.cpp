// The service and its client together, in one process: check-in, lobby, game server, properties.

#include <gtest/gtest.h>

#include "net_test_support.h"

using namespace nettest;

namespace {

// Drives clients and hand-made protocol peers against a service running in a ServerThread. Replies
// are delivered by polling, so a step sends a request and then pumps the clients until a callback
// has set a local flag. The order is check in, join a room, let the owner start it, wait for the
// ready announcement, connect to the game server. TwoPlayers packs that path for tests that need a
// shared room, while RawPeer sends messages in forms and orders chosen by the test.
PropertyValue intValue(int v) {
    PropertyValue p;
    p.intValue = v;
    return p;
}
PropertyValue textValue(const std::string& s) {
    PropertyValue p;
    // The kind has to be set as well as the text, because an untouched PropertyValue counts as an
    // integer.
    p.kind = PropertyValue::Kind::String;
    p.stringValue = s;
    return p;
}

// Keeps the outcome of one room request until the test looks at it. The function from fn() points
// back at this box, so the box must not move or go away while the request is open. done is never
// reset, so each request needs a box of its own.
struct RoomReplyBox {
    bool done = false, ok = false;
    LobbyRoomReply reply;
    LobbyError error;
    NetClient::RoomReplyFn fn() {
        return [this](bool o, const LobbyRoomReply& r, const LobbyError& e) {
            done = true;
            ok = o;
            reply = r;
            error = e;
        };
    }
};

// Two players check in, meet in one room, start it and connect to its game server.
struct TwoPlayers {
    // Declared before the clients, and so destroyed after them: members go in reverse order, which
    // keeps the service running until both clients are gone.
    ServerThread server;
    std::unique_ptr<NetClient> a, b;
    std::string roomId;

    explicit TwoPlayers(prs::ServerConfig config = {}, int ttl = 20) : server(config) {
        a = checkedInClient(server.settings(), "alice");
        b = checkedInClient(server.settings(), "bob");
        RoomReplyBox ja, jb;
        // Alice's reply is awaited before bob asks, so she creates the room and owns it, and bob
        // takes its second seat. Other tests count on alice being the owner.
        a->joinOrCreateRoom(true, 2, ttl, ja.fn());
        // A constructor cannot use ASSERT, which returns a value expression, so failures here are
        // recorded and the set-up goes on.
        EXPECT_TRUE(pumpUntil({a.get()}, [&] { return ja.done; }));
        b->joinOrCreateRoom(true, 2, ttl, jb.fn());
        EXPECT_TRUE(pumpUntil({b.get()}, [&] { return jb.done; }));
        EXPECT_TRUE(ja.ok && jb.ok) << ja.error.message << jb.error.message;
        EXPECT_EQ(ja.reply.roomId, jb.reply.roomId);
        roomId = ja.reply.roomId;
    }
    void startAndConnect() {
        int ready = 0;
        // The handlers are set before the start request, so an announcement that comes ahead of
        // the reply is still counted.
        a->onRoomReady([&](const RoomReadyData&) { ++ready; });
        b->onRoomReady([&](const RoomReadyData&) { ++ready; });
        bool started = false;
        a->startRoom([&](bool ok, const LobbyError& e) {
            EXPECT_TRUE(ok) << e.message;
            started = true;
        });
        // The owner's reply and the two announcements are awaited together, with no assumption
        // about which comes first. Connecting has to wait until both players know the room is
        // running.
        ASSERT_TRUE(pumpUntil({a.get(), b.get()}, [&] { return started && ready == 2; }));
        int connected = 0;
        // Adding ok counts successes only, so a refused connection keeps the total below 2 and the
        // wait fails.
        a->connectToRoom([&](bool ok) { connected += ok; });
        b->connectToRoom([&](bool ok) { connected += ok; });
        ASSERT_TRUE(pumpUntil({a.get(), b.get()}, [&] { return connected == 2; }));
    }
    std::vector<NetClient*> both() { return {a.get(), b.get()}; }
};

}  // namespace

TEST(CheckIn, CustomIdRepliesThenLobbyConnectedWithRegions) {
    ServerThread server;
    auto c = makeEnetClient(server.settings());
    std::vector<std::string> order;
    c->onLobbyConnected([&] { order.push_back("lobby connected"); });
    c->checkIn("Player One",
               [&](bool ok, const std::string& e) { order.push_back(ok ? "ok" : "failed: " + e); });
    // Both events go into one list, so comparing it afterwards checks their order as well: the
    // reply comes first, then the lobby.
    ASSERT_TRUE(pumpUntil({c.get()}, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"ok", "lobby connected"}));
    EXPECT_EQ(c->localPlayerId(), "Player One");
    ASSERT_EQ(c->regions().size(), 3u);
    EXPECT_EQ(c->regions()[0].name, "eu");
    // The first listed region is current until another is chosen. An unknown name is refused and
    // leaves the earlier choice, "us", in force.
    EXPECT_EQ(c->currentRegionName(), "eu");
    EXPECT_TRUE(c->setCurrentRegion("us"));
    EXPECT_FALSE(c->setCurrentRegion("mars"));
    EXPECT_EQ(c->currentRegionName(), "us");
}

TEST(CheckIn, RefusalsAndAssignedIds) {
    ServerThread server;
    auto first = checkedInClient(server.settings(), "taken");
    struct Case {
        std::string id;
        bool ok;
        std::string errorPart;
    };
    // An id of 33 characters is one over the limit of 32, and a tab is not printable. The last
    // case shows that a single character is enough.
    for (const Case& k :
         {Case{"taken", false, "already checked in"}, Case{std::string(33, 'x'), false, "1 to 32"},
          Case{"tab\there", false, "printable"}, Case{"", true, ""}, Case{"x", true, ""}}) {
        auto c = makeEnetClient(server.settings());
        bool done = false, ok = false;
        std::string error;
        c->checkIn(k.id, [&](bool o, const std::string& e) {
            done = true;
            ok = o;
            error = e;
        });
        // The first client is pumped along, so the connection that holds "taken" stays served
        // while the others try.
        ASSERT_TRUE(pumpUntil({c.get(), first.get()}, [&] { return done; })) << k.id;
        EXPECT_EQ(ok, k.ok) << k.id << ": " << error;
        EXPECT_NE(error.find(k.errorPart), std::string::npos) << error;
        if (ok && k.id.empty()) {
            // The service chose this id, so only its prefix is checked. rfind with position 0 can
            // match nowhere but at the start.
            EXPECT_EQ(c->localPlayerId().rfind("player-", 0), 0u) << c->localPlayerId();
        }
    }
}

TEST(CheckIn, RepliesWaitForTheNextPoll) {
    ServerThread server;
    auto c = makeEnetClient(server.settings());
    int replies = 0;
    c->checkIn("bad\tid", [&](bool, const std::string&) { ++replies; });
    // A refusal adds 1 and a success 100. With the check-in reply adding 1, the total of 2 shows
    // that registering was refused; acceptance would give 101.
    c->registerPlayer([&](bool ok, const LobbyRoomReply&, const LobbyError&) { replies += ok ? 100 : 1; });
    EXPECT_EQ(replies, 0);  // nothing runs inside the calls themselves
    c->poll(nowSeconds());
    EXPECT_EQ(replies, 2);  // both refused (a bad id; not checked in), delivered by poll
}

TEST(CheckIn, ServiceKeyIsChecked) {
    prs::ServerConfig config;
    config.secret = "k3y";
    ServerThread server(config);
    for (auto [key, expect] : {std::pair{"", false}, std::pair{"wrong", false}, std::pair{"k3y", true}}) {
        // Each round works on its own copy of the settings and changes only the key, so the key
        // alone decides the result.
        auto settings = server.settings();
        settings.secret = key;
        auto c = makeEnetClient(settings);
        bool done = false, ok = false;
        c->checkIn("", [&](bool o, const std::string&) { done = true, ok = o; });
        ASSERT_TRUE(pumpUntil({c.get()}, [&] { return done; }));
        EXPECT_EQ(ok, expect) << key;
    }
}

TEST(CheckIn, UnreachableServiceFailsTheReply) {
    ClientSettings settings;
    settings.port = 1;  // nothing listens there
    // Half a second keeps the test short, since the reply may have to wait for this timeout.
    settings.connectTimeout = 0.5;
    auto c = makeEnetClient(settings);
    // ok starts as true, so the false checked below must come from the callback.
    bool done = false, ok = true;
    std::string error;
    c->checkIn("", [&](bool o, const std::string& e) { done = true, ok = o, error = e; });
    ASSERT_TRUE(pumpUntil({c.get()}, [&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("cannot reach"), std::string::npos) << error;
}

TEST(Lobby, JoinOrCreateOwnerStartAndRoomReady) {
    TwoPlayers p;
    EXPECT_TRUE(p.a->isRoomOwner());
    EXPECT_FALSE(p.b->isRoomOwner());
    // Only the owner may start the room.
    bool done = false;
    LobbyError error;
    // The refused request must leave the room unstarted, because startAndConnect below still has
    // to start it for alice.
    p.b->startRoom([&](bool ok, const LobbyError& e) {
        EXPECT_FALSE(ok);
        error = e;
        done = true;
    });
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return done; }));
    EXPECT_NE(error.message.find("owner"), std::string::npos);
    p.startAndConnect();
    EXPECT_TRUE(p.a->isHost());
    EXPECT_FALSE(p.b->isHost());
    // Registering again names the running room.
    RoomReplyBox reg;
    p.b->registerPlayer(reg.fn());
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return reg.done; }));
    EXPECT_TRUE(reg.ok);
    EXPECT_EQ(reg.reply.roomId, p.roomId);
    EXPECT_TRUE(reg.reply.started);
}

TEST(Lobby, ThirdPlayerGetsANewRoomAndAJoinerOfARunningRoomIsToldItStarted) {
    ServerThread server;
    auto a = checkedInClient(server.settings(), "a");
    RoomReplyBox ja;
    // Alone in a room for two, this player starts it at once. That leaves a free seat in a room
    // that is already running, which is what b is meant to find.
    a->joinOrCreateRoom(true, 2, 20, ja.fn());
    ASSERT_TRUE(pumpUntil({a.get()}, [&] { return ja.done; }));
    bool started = false;
    a->startRoom([&](bool ok, const LobbyError&) { started = ok; });
    ASSERT_TRUE(pumpUntil({a.get()}, [&] { return started; }));
    auto b = checkedInClient(server.settings(), "b");
    auto c = checkedInClient(server.settings(), "c");
    RoomReplyBox jb, jc;
    b->joinOrCreateRoom(true, 2, 20, jb.fn());
    ASSERT_TRUE(pumpUntil({b.get()}, [&] { return jb.done; }));
    c->joinOrCreateRoom(true, 2, 20, jc.fn());
    ASSERT_TRUE(pumpUntil({c.get()}, [&] { return jc.done; }));
    // b takes the second seat of the running room, which fills it; c therefore gets a new,
    // unstarted room and owns it.
    EXPECT_EQ(jb.reply.roomId, ja.reply.roomId);
    EXPECT_TRUE(jb.reply.started);
    EXPECT_NE(jc.reply.roomId, ja.reply.roomId);
    EXPECT_FALSE(jc.reply.started);
    EXPECT_TRUE(c->isRoomOwner());
    bool connected = false;
    // b waits for no ready announcement here: the started flag in the join reply is enough to
    // connect.
    b->connectToRoom([&](bool ok) { connected = ok; });
    ASSERT_TRUE(pumpUntil({a.get(), b.get()}, [&] { return connected; }));
}

TEST(Lobby, RoomWithoutGameServerFailsToStart) {
    prs::ServerConfig config;
    config.lobbyOnly = true;
    ServerThread server(config);
    auto a = checkedInClient(server.settings(), "a");
    RoomReplyBox ja;
    a->joinOrCreateRoom(true, 2, 20, ja.fn());
    ASSERT_TRUE(pumpUntil({a.get()}, [&] { return ja.done; }));
    std::string reason;
    // The failure arrives as an announcement of its own, so the handler is set first and the reply
    // to startRoom is ignored.
    a->onFailedToStartRoom([&](const FailedToStartData& d) { reason = d.reason; });
    a->startRoom([](bool, const LobbyError&) {});
    ASSERT_TRUE(pumpUntil({a.get()}, [&] { return !reason.empty(); }));
    EXPECT_NE(reason.find("no game server"), std::string::npos);
    // replied tells a refused connection from one still pending, and connected starts as true so
    // that the refusal has to be delivered.
    bool replied = false, connected = true;
    a->connectToRoom([&](bool ok) { replied = true, connected = ok; });
    ASSERT_TRUE(pumpUntil({a.get()}, [&] { return replied; }));
    EXPECT_FALSE(connected);
}

TEST(Lobby, ADroppedSeatIsKeptForItsPlayerAloneWhoTakesItBackWithTheirToken) {
    ServerThread server;
    auto a = checkedInClient(server.settings(), "alice");
    RoomReplyBox ja;
    a->joinOrCreateRoom(true, 2, 1, ja.fn());
    ASSERT_TRUE(pumpUntil({a.get()}, [&] { return ja.done && ja.ok; }));
    bool started = false;
    a->startRoom([&](bool ok, const LobbyError&) { started = ok; });
    ASSERT_TRUE(pumpUntil({a.get()}, [&] { return started; }));

    // Bob checks in, takes the second seat, and drops.
    Token bobToken{};
    {
        RawPeer bob(server.port());
        bob.send(CheckIn{1, kProtocolVersion, "bob", ""});
        const CheckInReply* first = bob.waitFor<CheckInReply>({a.get()});
        ASSERT_TRUE(first && first->ok) << (first ? first->error : "no reply");
        bobToken = first->token;
        bob.send(JoinOrCreate{2, "", true, 2, 1});
        const JoinReply* joined = bob.waitFor<JoinReply>({a.get()});
        ASSERT_TRUE(joined && joined->ok);
        EXPECT_EQ(joined->room.roomId, ja.reply.roomId);
    }
    ASSERT_TRUE(pumpUntil({a.get()}, [&] {
        auto room = server.registry->room(ja.reply.roomId);
        return room && room->seatOf("bob") && room->seatOf("bob")->dropExpiryMs != 0;
    }));

    // Anyone else typing his name is refused while the seat is kept, with or without a made-up token.
    for (bool withToken : {false, true}) {
        RawPeer intruder(server.port());
        CheckIn m{1, kProtocolVersion, "bob", ""};
        m.resume = withToken;
        m.resumeToken.fill(0x42);
        intruder.send(m);
        const CheckInReply* r = intruder.waitFor<CheckInReply>({a.get()});
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok);
        EXPECT_EQ(r->error, "player id \"bob\" is taken: its seat is kept for its player");
    }

    // Bob himself proves his earlier check-in and is back in his running room, on its game server.
    RawPeer back(server.port());
    CheckIn again{1, kProtocolVersion, "bob", ""};
    again.resume = true;
    again.resumeToken = bobToken;
    back.send(again);
    const CheckInReply* in = back.waitFor<CheckInReply>({a.get()});
    ASSERT_TRUE(in && in->ok) << (in ? in->error : "no reply");
    const Token newToken = in->token;  // the next wait may move the received messages
    EXPECT_NE(newToken, bobToken) << "every check-in gets a fresh token";
    back.send(Register{2, ""});
    const RegisterReply* reg = back.waitFor<RegisterReply>({a.get()});
    ASSERT_TRUE(reg && reg->ok);
    EXPECT_EQ(reg->room.roomId, ja.reply.roomId);
    EXPECT_TRUE(reg->room.started);
    RawPeer game(server.port());
    game.send(GameHello{kProtocolVersion, "bob", newToken, ja.reply.roomId}, Channel::Game);
    const GameWelcome* welcome = game.waitFor<GameWelcome>({a.get()});
    ASSERT_TRUE(welcome);
    EXPECT_TRUE(welcome->ok) << welcome->error;
    // The old token opens nothing any more.
    RawPeer stale(server.port());
    stale.send(GameHello{kProtocolVersion, "bob", bobToken, ja.reply.roomId}, Channel::Game);
    const GameWelcome* refused = stale.waitFor<GameWelcome>({a.get()});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
}

TEST(Lobby, ANewcomerGetsAFreshRoomNotOneWhoseRaceBeganOrThatSomeoneLeft) {
    TwoPlayers p({}, 1);
    p.startAndConnect();
    p.b.reset();  // bob drops out of the running race
    auto c = checkedInClient(p.server.settings(), "cat");
    RoomReplyBox jc;
    c->joinOrCreateRoom(true, 2, 20, jc.fn());
    ASSERT_TRUE(pumpUntil({p.a.get(), c.get()}, [&] { return jc.done; }));
    ASSERT_TRUE(jc.ok) << jc.error.message;
    EXPECT_NE(jc.reply.roomId, p.roomId);
    EXPECT_FALSE(jc.reply.started);
    EXPECT_TRUE(c->isRoomOwner());
    // Once bob's kept seat runs out the room still takes nobody new.
    ASSERT_TRUE(pumpUntil({p.a.get(), c.get()}, [&] {
        auto room = p.server.registry->room(p.roomId);
        return room && !room->hasSeat("bob");
    }));
    auto d = checkedInClient(p.server.settings(), "dan");
    RoomReplyBox jd;
    d->joinOrCreateRoom(true, 2, 20, jd.fn());
    ASSERT_TRUE(pumpUntil({d.get()}, [&] { return jd.done; }));
    EXPECT_EQ(jd.reply.roomId, jc.reply.roomId) << "the waiting room, not alice's";
}

TEST(Lobby, LeavingTheRoomPassesHostAndFreesTheSeat) {
    TwoPlayers p;
    p.startAndConnect();
    // Leaving takes two steps: this ends the connection to the game server, while leaveRoom gives
    // up the seat in the lobby.
    p.a->disconnectFromRoom();
    bool left = false;
    p.a->leaveRoom([&](bool ok, const LobbyError& e) {
        EXPECT_TRUE(ok) << e.message;
        left = true;
    });
    // Bob learns that he is host from a message of his own, which may come before or after alice's
    // reply, so both are awaited.
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return left && p.b->isHost(); }));
    EXPECT_FALSE(p.a->isRoomOwner());
    EXPECT_TRUE(p.b->isRoomOwner());
    bool again = false;
    LobbyError error;
    p.a->leaveRoom([&](bool ok, const LobbyError& e) {
        // again becomes true only on a refusal, so a second leave that succeeded would let the
        // wait fail.
        again = !ok;
        error = e;
    });
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return again; }));
    EXPECT_EQ(error.message, "not in a room");
}

TEST(GameServer, SpawnerIdentitiesAndTransforms) {
    TwoPlayers p;
    int spawnerReady = 0;
    for (auto* c : p.both())
        c->onSpawnerReady([&](bool finished) { spawnerReady += finished; });
    std::vector<NetIdentity> seenByB;
    p.b->onSpawned([&](const NetIdentity& id) { seenByB.push_back(id); });
    std::vector<std::string> finishedSeenByB;
    p.b->onPlayerFinishedSetup([&](const std::string& who) { finishedSeenByB.push_back(who); });
    p.startAndConnect();
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return spawnerReady == 2; }));
    p.a->spawnPlayer(0, 1);
    p.b->spawnPlayer(0, 0);
    p.a->finishSceneSetup();
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return seenByB.size() == 2 && finishedSeenByB.size() == 1; }));
    EXPECT_EQ(finishedSeenByB[0], "alice");
    EXPECT_TRUE(pumpUntil(p.both(), [&] { return p.a->identities().size() == 2; }));
    const NetIdentity* carA = nullptr;
    for (auto& id : seenByB)
        if (id.owner == "alice") carA = p.b->identity(id.id);
    ASSERT_NE(carA, nullptr);
    EXPECT_FALSE(carA->isMine);
    EXPECT_EQ(carA->spawnPoint, 1);
    ASSERT_NE(p.a->identity(carA->id), nullptr);
    EXPECT_TRUE(p.a->identity(carA->id)->isMine);

    // Alice drives; bob sees her car close behind.
    uint8_t id = carA->id;
    NetTransform t;
    t.velocity = {2.0f, 0.0f, 0.0f};
    double start = nowSeconds();
    auto drive = [&] {
        t.position = {static_cast<float>(2.0 * (nowSeconds() - start)), 0.5f, -3.0f};
        p.a->sendTransform(id, t);
    };
    ASSERT_TRUE(pumpUntil(p.both(), [&] {
        drive();
        auto seen = p.b->remoteTransform(id);
        return seen && seen->position.x > 0.5f;
    }));
    auto seen = p.b->remoteTransform(id);
    EXPECT_NEAR(seen->position.z, -3.0f, 0.01f);
    // Carried ahead by the age of what was heard, it stands about where alice's car is now.
    EXPECT_NEAR(seen->position.x, t.position.x, 0.15f);
    EXPECT_GT(p.b->stats().snapshotRecords, 0u);
    EXPECT_LE(p.b->stats().snapshotBytes / p.b->stats().snapshotRecords, 24u);

    // Bob switches her car's updates off: the service stops sending it to him.
    p.b->setRealtimeUpdates(id, false);
    bool marker = false;
    p.b->declareProperty("Marker", intValue(0));
    p.b->onPropertyReady([&](const SyncedProperty&) { marker = true; });
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return marker; }));
    auto frozen = p.b->stats().snapshotRecords;
    // Six more of her transforms reach the service: several snapshot ticks pass meanwhile.
    uint64_t received = p.server.stats().messages.load();
    ASSERT_TRUE(pumpUntil(p.both(), [&] {
        drive();
        return p.server.stats().messages.load() >= received + 6;
    }));
    EXPECT_EQ(p.b->stats().snapshotRecords, frozen);
    p.b->setRealtimeUpdates(id, true);
    ASSERT_TRUE(pumpUntil(p.both(), [&] {
        drive();
        return p.b->stats().snapshotRecords > frozen;
    }));

    // When alice leaves the game server her car goes for bob.
    bool gone = false;
    p.b->onDespawned([&](uint8_t which) { gone |= which == id; });
    p.a->disconnectFromRoom();
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return gone; }));
    EXPECT_EQ(p.b->identity(id), nullptr);
}

TEST(GameServer, SimultaneousIncrementsConflictAndBothCount) {
    TwoPlayers p;
    // The client is the key, so the same handlers serve both players. They take c by value,
    // because the loop variable is gone by the time they run.
    std::map<NetClient*, std::vector<int>> changes;
    std::map<NetClient*, int> ready, conflicts;
    for (auto* c : p.both()) {
        c->declareProperty("PlayersPressedEnter", intValue(0));
        c->declareProperty("WinnerId", textValue(""));
        c->onPropertyReady([&, c](const SyncedProperty&) { ++ready[c]; });
        c->onPropertyChanged([&, c](const SyncedProperty& prop) {
            if (prop.name == "PlayersPressedEnter") changes[c].push_back(prop.asInt());
        });
        c->onPropertyConflict([&, c](const SyncedProperty& prop, const PropertyValue& remote) {
            ++conflicts[c];
            c->resolveConflict(prop.name, intValue(remote.intValue + 1));
        });
    }
    p.startAndConnect();
    // Two properties were declared on each side, so each client must report two as ready before
    // their values are read.
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return ready[p.a.get()] == 2 && ready[p.b.get()] == 2; }));
    EXPECT_EQ(p.a->property("PlayersPressedEnter")->asInt(), 0);
    EXPECT_EQ(p.a->property("WinnerId")->asString(), "");
    // Both press Return in the same frame: each writes 0 + 1 based on the same version.
    for (auto* c : p.both())
        c->writeProperty("PlayersPressedEnter", intValue(c->property("PlayersPressedEnter")->asInt() + 1));
    ASSERT_TRUE(pumpUntil(p.both(), [&] {
        return !changes[p.a.get()].empty() && changes[p.a.get()].back() == 2 && !changes[p.b.get()].empty() &&
               changes[p.b.get()].back() == 2;
    }));
    // Starting at version 1, the first write to arrive gives value 1 at version 2. The other is
    // refused once, resolves to 1 + 1 and gives value 2 at version 3. Whoever wins, there is one
    // conflict, and alice sees 1 and then 2.
    EXPECT_EQ(conflicts[p.a.get()] + conflicts[p.b.get()], 1);
    EXPECT_EQ(changes[p.a.get()], (std::vector<int>{1, 2}));
    EXPECT_EQ(p.b->property("PlayersPressedEnter")->version, 3u);

    // A string property: the first finisher's id.
    p.b->writeProperty("WinnerId", textValue(p.b->localPlayerId()));
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return p.a->property("WinnerId")->asString() == "bob"; }));
    // Reading the registry shows that the value was stored by the service and not merely passed on
    // to alice.
    EXPECT_EQ(p.server.registry->property(p.roomId, "WinnerId")->value.stringValue, "bob");
}

TEST(Safety, MalformedForgedAndFloodedMessagesAreDroppedAndCounted) {
    TwoPlayers p;
    std::vector<NetIdentity> spawned;
    p.b->onSpawned([&](const NetIdentity& id) { spawned.push_back(id); });
    p.startAndConnect();
    p.b->spawnPlayer(0, 0);
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return spawned.size() == 1; }));
    uint8_t bobsCar = spawned[0].id;
    const auto& st = p.server.stats();

    // Garbage and messages out of place, before any check-in.
    RawPeer raw(p.server.port());
    raw.sendBytes({0xff, 1, 2});
    raw.sendBytes({1, 0, 0});                                     // a CheckIn cut short
    raw.sendBytes(std::vector<uint8_t>(kMaxMessageSize + 1, 4));  // oversized
    raw.send(StartRoom{7});                                       // not checked in
    // The first two messages count as malformed, the one that is a single byte too long as
    // oversized, and the start request as not allowed. The bounds are minimums, so extra drops do
    // not fail the test.
    ASSERT_TRUE(pumpUntil(p.both(), [&] {
        return st.droppedOf(prs::Drop::Malformed) >= 2 && st.droppedOf(prs::Drop::Oversized) >= 1 &&
               st.droppedOf(prs::Drop::NotAllowed) >= 1;
    }));

    // A game connection with a made-up token for alice is refused.
    RawPeer forger(p.server.port());
    GameHello hello;
    // The player and the room both exist, and alice is seated in it, so naming them correctly is
    // not enough to get in.
    hello.playerId = "alice";
    hello.roomId = p.roomId;
    forger.send(hello, Channel::Game);
    const GameWelcome* w = forger.waitFor<GameWelcome>(p.both());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->ok);

    // A checked-in stranger cannot move bob's car, and flooding is limited.
    RawPeer stranger(p.server.port());
    CheckIn ci;
    ci.request = 1;
    ci.playerId = "mallory";
    stranger.send(ci);
    const CheckInReply* reply = stranger.waitFor<CheckInReply>(p.both());
    ASSERT_TRUE(reply && reply->ok);
    TransformUpdate forged;
    forged.sequence = 1;
    forged.record.identity = bobsCar;
    // Earlier messages have already raised this counter, so only a rise above its present value
    // shows that the forged transform was dropped.
    auto before = st.droppedOf(prs::Drop::NotAllowed);
    stranger.send(forged, Channel::Realtime);
    ASSERT_TRUE(pumpUntil(p.both(), [&] {
        // pumpUntil drives just the clients it is given; a raw peer moves its traffic only when
        // serviced by hand.
        stranger.service();
        return st.droppedOf(prs::Drop::NotAllowed) > before;
    }));
    for (int i = 0; i < 300; ++i)
        stranger.send(Register{static_cast<uint32_t>(i + 2), ""});
    ASSERT_TRUE(pumpUntil(p.both(), [&] {
        stranger.service();
        return st.droppedOf(prs::Drop::RateLimited) > 0;
    }));

    // The honest players were not disturbed.
    bool written = false;
    // A property has to travel to the service and back, so its arrival shows that alice is still
    // being served after the flood.
    p.a->declareProperty("Still", intValue(5));
    p.a->onPropertyReady([&](const SyncedProperty& prop) { written = prop.asInt() == 5; });
    ASSERT_TRUE(pumpUntil(p.both(), [&] { return written; }));
    EXPECT_TRUE(p.b->connectedToRoom());
}

TEST(Safety, GameConnectionsMoveOnlyTheirOwnObjectsInOrder) {
    ServerThread server;
    // Two players speaking the protocol directly: checked in, in one room, on its game server.
    struct Raw {
        std::unique_ptr<RawPeer> lobby, game;
        std::optional<Spawned> car;
    };
    // Goes by hand through the path that NetClient otherwise takes: check in for a token, join,
    // start the room or find it started, present the token to the game server, spawn. The owner
    // must be joined first, because the other branch expects a room that is already running.
    auto join = [&](const std::string& id, bool owner) {
        Raw r;
        r.lobby = std::make_unique<RawPeer>(server.port());
        CheckIn ci;
        ci.request = 1;
        ci.playerId = id;
        r.lobby->send(ci);
        const CheckInReply* in = r.lobby->waitFor<CheckInReply>();
        EXPECT_TRUE(in && in->ok);
        Token token = in ? in->token : Token{};  // copied: later messages move the received list
        JoinOrCreate join;
        join.request = 2;
        join.region = "eu";
        r.lobby->send(join);
        const JoinReply* joined = r.lobby->waitFor<JoinReply>();
        EXPECT_TRUE(joined && joined->ok);
        // Copied for the same reason as the token: joined points into the received list, which
        // later messages may move.
        std::string roomId = joined ? joined->room.roomId : "";
        if (owner) {
            r.lobby->send(StartRoom{3});
            EXPECT_NE(r.lobby->waitFor<RoomReady>(), nullptr);
        } else {
            EXPECT_TRUE(joined && joined->room.started);  // the owner started it already
        }
        r.game = std::make_unique<RawPeer>(server.port());
        r.game->send(GameHello{kProtocolVersion, id, token, roomId}, Channel::Game);
        const GameWelcome* w = r.game->waitFor<GameWelcome>();
        EXPECT_TRUE(w && w->ok) << (w ? w->error : "no welcome");
        r.game->send(Spawn{0, static_cast<uint8_t>(owner ? 1 : 0)}, Channel::Game);
        double start = nowSeconds();
        // A spawn announcement can concern either player, so the owner is compared before the car
        // is taken. The loop gives up after 10 seconds, and the caller then finds car empty.
        while (!r.car && nowSeconds() - start < 10.0) {
            r.game->service();
            for (auto& m : r.game->received)
                if (auto* s = std::get_if<Spawned>(&m); s && s->owner == id) r.car = *s;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return r;
    };
    Raw solo = join("solo", true);
    Raw duo = join("duo", false);
    ASSERT_TRUE(solo.car && duo.car);
    EXPECT_EQ(duo.car->owner, "duo");
    const auto& st = server.stats();
    TransformUpdate t;
    t.record.identity = solo.car->identity;
    // One message is changed and sent four times. Sequence 5 is accepted and 3 is out of order;
    // the reliable channel and the other player's car each count as not allowed. That makes the 1
    // and 2 expected below.
    t.sequence = 5;
    solo.game->send(t, Channel::Realtime);
    t.sequence = 3;
    solo.game->send(t, Channel::Realtime);  // older than the last one
    solo.game->send(t, Channel::Game);      // a transform on the reliable channel
    t.record.identity = duo.car->identity;
    // 9 is higher than any number sent so far, so this one can be dropped only for its owner and
    // not for its order.
    t.sequence = 9;
    solo.game->send(t, Channel::Realtime);  // someone else's car
    double start = nowSeconds();
    // Ends as soon as both counts are reached or after 10 seconds; the exact comparisons that
    // follow also catch a message dropped too many.
    while ((st.droppedOf(prs::Drop::OutOfOrder) < 1 || st.droppedOf(prs::Drop::NotAllowed) < 2) &&
           nowSeconds() - start < 10.0) {
        for (Raw* r : {&solo, &duo}) {
            r->game->service();
            r->lobby->service();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(st.droppedOf(prs::Drop::OutOfOrder), 1u);
    EXPECT_EQ(st.droppedOf(prs::Drop::NotAllowed), 2u);
    // Solo's own car still reaches duo.
    start = nowSeconds();
    const Snapshot* snap = nullptr;
    while (!snap && nowSeconds() - start < 10.0) {
        duo.game->service();
        // Gives null until a snapshot has come in, which keeps the loop going.
        snap = duo.game->find<Snapshot>();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(snap, nullptr);
    // One record only: the accepted transform was for solo's car, and the one aimed at duo's car
    // left no trace.
    ASSERT_EQ(snap->records.size(), 1u);
    EXPECT_EQ(snap->records[0].identity, solo.car->identity);
}

TEST(Safety, ConnectionThatNeverChecksInIsClosed) {
    prs::ServerConfig config;
    // The short limit lets the service give up on the peer well within the 10 seconds the loop
    // allows.
    config.helloTimeout = 0.2;
    ServerThread server(config);
    RawPeer silent(server.port());
    double start = nowSeconds();
    while (!silent.disconnected && nowSeconds() - start < 10.0) {
        // The peer sends no message of its own; servicing it is what lets it notice that the
        // connection was closed.
        silent.service();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(silent.disconnected);
}

namespace {

/// One process opening connection after connection from 127.0.0.2, checking in on each one the
/// service lets stay.
struct Flood {
    ENetHost* host = nullptr;
    ENetAddress to{};
    int attempted = 0, connected = 0, turnedAway = 0, open = 0, live = 0;
    explicit Flood(uint16_t port) {
        enet_initialize();
        ENetAddress from{};
        enet_address_set_host_ip(&from, "127.0.0.2");
        host = enet_host_create(&from, 1024, kChannelCount, 0, 0);
        EXPECT_NE(host, nullptr);
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
    }
    ~Flood() {
        if (host) enet_host_destroy(host);
    }
    void pump(int upTo) {
        while (attempted < upTo && open < 900) {
            if (!enet_host_connect(host, &to, kChannelCount, 0)) break;
            ++attempted;
            ++open;
        }
        ENetEvent ev;
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                ++connected;
                ++live;
                ev.peer->data = ev.peer;  // marks a peer whose handshake completed
                std::vector<uint8_t> bytes = encode(CheckIn{1, kProtocolVersion, "flood-" + std::to_string(connected), ""});
                enet_peer_send(ev.peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                --open;
                if (ev.peer->data) --live;
                ev.peer->data = nullptr;
                if (ev.data == uint32_t(prs::Goodbye::TooManyConnections)) ++turnedAway;
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(ev.packet);
            }
        }
        enet_host_flush(host);
    }
};

}  // namespace

TEST(Safety, TenThousandConnectionsFromOneAddressDoNotStopTwoPlayersCheckingInAndRacing) {
    ServerThread server;
    Flood flood(server.port());
    auto until = [&](std::vector<NetClient*> clients, int floodTo, const std::function<bool()>& done) {
        return pumpUntil(clients, [&] {
            flood.pump(floodTo);
            return done();
        }, 60.0);
    };
    ASSERT_TRUE(until({}, 3000, [&] { return flood.attempted >= 3000; }));

    // Two players check in, meet, start and race to the finish while the flood goes on.
    auto a = makeEnetClient(server.settings()), b = makeEnetClient(server.settings());
    int checkedIn = 0;
    a->checkIn("alice", [&](bool ok, const std::string& e) { checkedIn += ok; EXPECT_TRUE(ok) << e; });
    b->checkIn("bob", [&](bool ok, const std::string& e) { checkedIn += ok; EXPECT_TRUE(ok) << e; });
    ASSERT_TRUE(until({a.get(), b.get()}, 6000, [&] { return checkedIn == 2; }));
    RoomReplyBox ja, jb;
    a->joinOrCreateRoom(true, 2, 20, ja.fn());
    ASSERT_TRUE(until({a.get()}, 6000, [&] { return ja.done; }));
    b->joinOrCreateRoom(true, 2, 20, jb.fn());
    ASSERT_TRUE(until({b.get()}, 6000, [&] { return jb.done; }));
    ASSERT_EQ(ja.reply.roomId, jb.reply.roomId);
    int ready = 0;
    a->onRoomReady([&](const RoomReadyData&) { ++ready; });
    b->onRoomReady([&](const RoomReadyData&) { ++ready; });
    a->startRoom([](bool ok, const LobbyError& e) { EXPECT_TRUE(ok) << e.message; });
    ASSERT_TRUE(until({a.get(), b.get()}, 8000, [&] { return ready == 2; }));
    int connected = 0;
    for (NetClient* c : {a.get(), b.get()}) {
        c->declareProperty("WinnerId", textValue(""));
        c->connectToRoom([&](bool ok) { connected += ok; });
    }
    ASSERT_TRUE(until({a.get(), b.get()}, 8000, [&] {
        return connected == 2 && a->property("WinnerId")->ready && b->property("WinnerId")->ready;
    }));
    a->writeProperty("WinnerId", textValue("alice"));
    ASSERT_TRUE(until({a.get(), b.get()}, 8000, [&] { return b->property("WinnerId")->asString() == "alice"; }));

    ASSERT_TRUE(until({a.get(), b.get()}, 10000, [&] { return flood.attempted >= 10000; }));
    // The flood's last attempts may still be in the server's queue when the last one leaves; a loaded
    // machine leaves thousands there. Wait for the server to turn them away rather than count early.
    EXPECT_TRUE(until({a.get(), b.get()}, 10000, [&] { return server.stats().turnedAway.load() > 8000u; }))
        << "turned away: " << server.stats().turnedAway.load();
    EXPECT_LE(server.stats().mostFromOneAddress.load(), 64u) << "one address holds at most its share";
    EXPECT_GT(flood.turnedAway, 0);
    EXPECT_GE(server.stats().turnedAway.load(), uint64_t(flood.turnedAway));
}

TEST(Safety, APlayerIdleInTheLobbyIsLetGoButOneInARoomIsNot) {
    prs::ServerConfig config;
    config.lobbyIdleTimeout = 0.5;
    ServerThread server(config);
    auto idle = checkedInClient(server.settings(), "idler");
    auto seated = checkedInClient(server.settings(), "sitter");
    RoomReplyBox j;
    seated->joinOrCreateRoom(true, 2, 20, j.fn());
    ASSERT_TRUE(pumpUntil({seated.get()}, [&] { return j.done && j.ok; }));
    std::string lostWhat;
    idle->onConnectionLost([&](LostLink, const std::string& what) { lostWhat = what; });
    ASSERT_TRUE(pumpUntil({idle.get(), seated.get()}, [&] { return !lostWhat.empty(); }));
    EXPECT_NE(lostWhat.find("idle"), std::string::npos) << lostWhat;
    EXPECT_FALSE(idle->checkedIn());
    EXPECT_TRUE(seated->checkedIn());
    EXPECT_EQ(server.stats().idleClosed.load(), 1u);
}

TEST(Safety, CheckInsFromOneAddressAreCappedWithAReason) {
    prs::ServerConfig config;
    config.maxCheckInsPerAddress = 2;
    ServerThread server(config);
    auto one = checkedInClient(server.settings(), "one");
    auto two = checkedInClient(server.settings(), "two");
    auto three = makeEnetClient(server.settings());
    bool done = false, ok = true;
    std::string error;
    three->checkIn("three", [&](bool o, const std::string& e) { done = true, ok = o, error = e; });
    ASSERT_TRUE(pumpUntil({one.get(), two.get(), three.get()}, [&] { return done; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "too many players are checked in from this address");
    EXPECT_EQ(three->lastCheckInFailure(), CheckInFailure::Refused);
}
