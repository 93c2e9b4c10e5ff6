// The registry in memory and in Redis, and several server processes sharing one state through Redis.
// Each test that needs Redis starts its own redis-server on a unix socket in a temporary folder.

#include <gtest/gtest.h>

#include <hiredis/hiredis.h>

#include <thread>

#include "child_process.h"

using namespace nettest;

namespace {

// Checks the registry contract on both implementations, then runs real clients against servers
// that share a private Redis, and finally freezes and kills that Redis in the middle of a race.
// The contract tests receive a factory instead of a registry, so one body can open several handles
// on the same state. The client tests wait through pumpUntil, which polls the clients it is given;
// a client left out of that list makes no progress during the wait. Where redis-server is not
// installed, the contract tests still run in memory and the others are skipped.
PropertyValue intValue(int v) {
    PropertyValue p;
    p.intValue = v;
    return p;
}

// Runs `body` with a fresh registry of each kind: in memory, and in a private Redis.
void forEachRegistry(
    const std::function<void(const std::function<std::shared_ptr<prs::Registry>()>&)>& body) {
    {
        SCOPED_TRACE("in-memory registry");
        auto shared = std::shared_ptr<prs::Registry>(prs::makeMemoryRegistry());
        // Every call returns the same object, so several handles see one state, just as several
        // Redis registries on one socket do.
        body([shared] { return shared; });
    }
    std::string program = findRedisServer();
    if (program.empty()) {
        std::cout
            << "[  SKIPPED ] the Redis half: redis-server is not installed (it is in scripts/packages.txt)\n";
        // A plain return keeps the result of the in-memory half; GTEST_SKIP would mark the whole
        // test as skipped.
        return;
    }
    SCOPED_TRACE("redis registry");
    // Has to outlive the call of `body`, since the factory captures it by reference and uses its
    // socket.
    RedisProcess redis;
    ASSERT_TRUE(redis.start(program)) << "redis-server did not start";
    body([&] {
        std::string error;
        // Each call builds a separate registry on the same socket, so threads can work through one
        // of their own.
        auto reg = std::shared_ptr<prs::Registry>(prs::makeRedisRegistry(redis.url(), error));
        EXPECT_TRUE(reg) << error;
        return reg;
    });
}

}  // namespace

TEST(Registry, LeasesSeatsOwnersAndExpiry) {
    forEachRegistry([](auto makeRegistry) {
        auto reg = makeRegistry();
        EXPECT_TRUE(reg->claimPlayer("ann", "h1", 30000));
        EXPECT_FALSE(reg->claimPlayer("ann", "h2", 30000));
        EXPECT_TRUE(reg->claimPlayer("ann", "h1", 30000));  // renewal
        EXPECT_EQ(reg->playerHolder("ann").value_or(""), "h1");
        reg->releasePlayer("ann", "h2");  // not the holder: nothing happens
        EXPECT_TRUE(reg->playerHolder("ann"));
        reg->releasePlayer("ann", "h1");
        EXPECT_FALSE(reg->playerHolder("ann"));

        // A room here seats two: ann opens one, ben fills it, and cat therefore gets a second one.
        auto r1 = reg->joinOrCreate("ann", "h-ann", "eu", 2, 20);
        auto r2 = reg->joinOrCreate("ben", "h-ben", "eu", 2, 20);
        auto r3 = reg->joinOrCreate("cat", "h-cat", "eu", 2, 20);
        auto rUs = reg->joinOrCreate("dan", "h-dan", "us", 2, 20);
        ASSERT_TRUE(r1 && r2 && r3 && rUs);
        EXPECT_EQ(r1->id, r2->id);
        EXPECT_NE(r3->id, r1->id);
        // Compared with cat's room because that one still has a free seat: only the region keeps
        // dan out of it.
        EXPECT_NE(rUs->id, r3->id);
        EXPECT_EQ(reg->joinOrCreate("ann", "h-ann", "eu", 2, 20)->id, r1->id);  // a seated player keeps their room
        EXPECT_EQ(reg->roomOfPlayer("ben")->owner, "ann");

        prs::LeaveOutcome out = reg->leave(r1->id, "ann");
        EXPECT_TRUE(out.wasMember);
        // Ownership passes to the remaining member when the owner leaves.
        EXPECT_EQ(out.owner, "ben");
        EXPECT_FALSE(reg->roomOfPlayer("ann"));
        // Declared only so that the last check can show it disappearing together with the room.
        EXPECT_TRUE(reg->declareProperty(r1->id, "P", intValue(0)));

        // Deadlines and the expiry clock are both passed in as numbers, so the test moves through
        // two minutes without sleeping.
        int64_t now = prs::wallClockMs();
        reg->dropSeat(r1->id, "ben", now + 60000);
        EXPECT_TRUE(reg->expireSeats(now).empty());
        // Holding the seat again cancels its deadline: the next line looks at now + 120000, well
        // past the old now + 60000, and finds nothing to expire.
        reg->holdSeat(r1->id, "ben", "");  // back in time
        EXPECT_TRUE(reg->expireSeats(now + 120000).empty());
        reg->dropSeat(r1->id, "ben", now + 1000);
        // The deadline of now + 1000 has passed at now + 2000. Ben was the last member after ann
        // left, so losing his seat deletes the room too.
        auto expired = reg->expireSeats(now + 2000);
        ASSERT_EQ(expired.size(), 1u);
        EXPECT_EQ(expired[0].player, "ben");
        EXPECT_TRUE(expired[0].outcome.roomDeleted);
        EXPECT_FALSE(reg->room(r1->id));
        EXPECT_FALSE(reg->property(r1->id, "P"));  // the room's properties went with it
    });
}

TEST(Registry, ANewcomerNeverJoinsARoomWhoseRaceMayHaveBegunOrThatSomeoneLeft) {
    forEachRegistry([](auto makeRegistry) {
        auto reg = makeRegistry();
        // Each row: how the first room was left behind; a newcomer then gets a fresh room.
        struct Case {
            const char* what;
            // Gets the region as well as the room, because a second player reaches the first room
            // by asking for the same region.
            std::function<void(const std::string& room, const std::string& region)> leaveBehind;
        } cases[] = {
            {"full, race under way",
             [&](const std::string&, const std::string& region) { reg->joinOrCreate("b", "h-b", region, 2, 20); }},
            {"the other player left", [&](const std::string& room, const std::string& region) {
                 reg->joinOrCreate("b", "h-b", region, 2, 20);
                 // Leaves a free seat behind, so a count of seats alone would let the newcomer in.
                 reg->leave(room, "b");
             }},
            {"its only player dropped", [&](const std::string& room, const std::string&) {
                 // The deadline is 20 seconds ahead, so the seat is still held, not expired, when
                 // the newcomer asks.
                 reg->dropSeat(room, "a", prs::wallClockMs() + 20000);
             }},
            {"failed to start", [&](const std::string& room, const std::string&) {
                 reg->setRoomState(room, prs::RoomState::Failed, "", "no game server");
             }},
        };
        int n = 0;
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            // A region for each row keeps rooms of earlier rows out of the match. The increment
            // happens here, so the first row uses region "r0" and newcomer "n1".
            const std::string region = "r" + std::to_string(n++);
            auto first = reg->joinOrCreate("a", "h-a", region, 2, 20);
            ASSERT_TRUE(first);
            c.leaveBehind(first->id, region);
            auto newcomer = reg->joinOrCreate("n" + std::to_string(n), "h-n", region, 2, 20);
            ASSERT_TRUE(newcomer);
            EXPECT_NE(newcomer->id, first->id);
            EXPECT_EQ(newcomer->owner, "n" + std::to_string(n));
            auto firstNow = reg->room(first->id);
            ASSERT_TRUE(firstNow);
            EXPECT_TRUE(firstNow->closed);
            // Both names are reused by later rows, and a seated player is given their old room
            // again, so they must be unseated here. In rows where b never joined, the call has
            // nothing to remove.
            for (auto& seatOwner : {"a", "b"}) reg->leave(first->id, seatOwner);
            reg->leave(newcomer->id, newcomer->owner);
        }
        // A waiting room with a free seat is joined, and remembers who holds each seat.
        auto waiting = reg->joinOrCreate("w1", "h-w1", "quiet", 2, 20);
        auto joined = reg->joinOrCreate("w2", "h-w2", "quiet", 2, 20);
        ASSERT_TRUE(waiting && joined);
        EXPECT_EQ(joined->id, waiting->id);
        ASSERT_TRUE(joined->seatOf("w1") && joined->seatOf("w2"));
        EXPECT_EQ(joined->seatOf("w1")->holder, "h-w1");
        EXPECT_EQ(joined->seatOf("w2")->holder, "h-w2");
        reg->holdSeat(joined->id, "w2", "h-w2-again");
        // The seat stays with the same player; only its holder is replaced.
        EXPECT_EQ(reg->room(joined->id)->seatOf("w2")->holder, "h-w2-again");
    });
}

TEST(Registry, CompareAndSetLosesNoWriteUnderContention) {
    forEachRegistry([](auto makeRegistry) {
        auto setup = makeRegistry();
        auto room = setup->joinOrCreate("p", "h-p", "eu", 2, 20);
        ASSERT_TRUE(room);
        // Declaring counts as version 1, which the sums at the end rely on.
        ASSERT_EQ(setup->declareProperty(room->id, "Count", intValue(0))->version, 1u);
        EXPECT_EQ(setup->declareProperty(room->id, "Count", intValue(99))->value.intValue,
                  0);  // first one stays
        PropertyValue text;
        text.kind = PropertyValue::Kind::String;
        EXPECT_FALSE(setup->declareProperty(room->id, "Count", text));  // another kind
        // The version given is the current one, so the refusal comes from the kind alone.
        EXPECT_EQ(setup->writeProperty(room->id, "Count", text, 1).result,
                  prs::WriteOutcome::Result::WrongKind);
        // Writing never creates a property; it has to be declared first.
        EXPECT_EQ(setup->writeProperty(room->id, "Nope", intValue(1), 1).result,
                  prs::WriteOutcome::Result::Unknown);

        constexpr int kThreads = 4, kEach = 150;
        std::vector<std::thread> threads;
        std::atomic<int> conflicts{0};
        // The init-capture calls makeRegistry on this thread, once for each worker. With Redis the
        // workers compete through separate registries; in memory they all use the same object.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, reg = makeRegistry()] {
                for (int i = 0; i < kEach; ++i) {
                    auto cur = reg->property(room->id, "Count");
                    // Retries until the write is applied, each time from the newest value and
                    // version. If two threads hold value 5 at version 6, one writes 6 and moves
                    // the version to 7; the other conflicts, receives 6 at version 7 and writes 7.
                    while (true) {
                        auto out = reg->writeProperty(room->id, "Count", intValue(cur->value.intValue + 1),
                                                      cur->version);
                        if (out.result == prs::WriteOutcome::Result::Applied) break;
                        // A failed assert returns from this thread's lambda only; the total below
                        // then falls short as well.
                        ASSERT_EQ(out.result, prs::WriteOutcome::Result::Conflict);
                        ++conflicts;
                        cur = out.current;  // the conflict hands over the remote value
                    }
                }
            });
        for (auto& t : threads)
            t.join();
        auto final = setup->property(room->id, "Count");
        EXPECT_EQ(final->value.intValue, kThreads * kEach);
        // 4 threads with 150 increments each give the value 600, and the version is one higher
        // because the declaration already took version 1. A lost update would leave the value too
        // low.
        EXPECT_EQ(final->version, static_cast<uint32_t>(kThreads * kEach + 1));
    });
}

TEST(Registry, RedisThatForgotItsScriptsIsSentThemAgain) {
    std::string program = findRedisServer();
    if (program.empty()) GTEST_SKIP() << "redis-server is not installed (scripts/packages.txt installs it)";
    RedisProcess redis;
    ASSERT_TRUE(redis.start(program));
    std::string error;
    auto reg = prs::makeRedisRegistry(redis.url(), error);
    ASSERT_TRUE(reg) << error;
    // Uses the claim once before the flush, so the later calls repeat something that has already
    // worked.
    EXPECT_TRUE(reg->claimPlayer("ann", "h1", 30000));
    redisContext* admin = redisConnectUnix(redis.socket.c_str());
    ASSERT_TRUE(admin && !admin->err);
    // Empties the server's script cache but leaves the keys alone, so h1's lease on ann still
    // stands.
    freeReplyObject(redisCommand(admin, "SCRIPT FLUSH"));
    redisFree(admin);
    EXPECT_TRUE(reg->claimPlayer("ann", "h1", 30000));
    // Shows that the repeated call gives a true answer and not just a success: the lease survived
    // and another holder is still refused.
    EXPECT_FALSE(reg->claimPlayer("ann", "h2", 30000));
}

TEST(SharedState, PlayersCheckedInOnDifferentProcessesMeetInOneRoom) {
    std::string program = findRedisServer();
    if (program.empty()) GTEST_SKIP() << "redis-server is not installed (scripts/packages.txt installs it)";
    RedisProcess redis;
    ASSERT_TRUE(redis.start(program));

    // A lobby in this process; a game server (with its own lobby) as a separate program.
    std::string error;
    prs::ServerConfig lobbyConfig;
    lobbyConfig.lobbyOnly = true;
    ServerThread lobby(lobbyConfig,
                       std::shared_ptr<prs::Registry>(prs::makeRedisRegistry(redis.url(), error)));
    ChildProcess game({"--port", "0", "--redis", redis.url()});
    // The child picks its own port, so the number is read from its log; 0 means the line did not
    // appear in time, and the assert then prints the log.
    uint16_t gamePort = game.listeningPort();
    ASSERT_NE(gamePort, 0) << game.output;

    ClientSettings onGame;
    onGame.port = gamePort;
    auto a = checkedInClient(lobby.settings(), "alice");
    auto b = checkedInClient(onGame, "bob");
    // The check-in lease is shared: alice cannot check in twice, on either process.
    auto twin = makeEnetClient(onGame);
    // twinOk starts as true so that only an actual refusal can turn it false.
    bool twinDone = false, twinOk = true;
    twin->checkIn("alice", [&](bool ok, const std::string&) { twinDone = true, twinOk = ok; });
    ASSERT_TRUE(pumpUntil({twin.get()}, [&] { return twinDone; }));
    EXPECT_FALSE(twinOk);

    std::string roomA, roomB;
    a->joinOrCreateRoom(true, 2, 20, [&](bool ok, const LobbyRoomReply& r, const LobbyError&) {
        // The string doubles as the "answered" flag: it stays empty until the reply, and a refusal
        // stores "?" so the wait ends at once.
        roomA = ok ? r.roomId : "?";
    });
    // Alice's room must exist before bob asks, or there would be nothing for him to find.
    ASSERT_TRUE(pumpUntil({a.get()}, [&] { return !roomA.empty(); }));
    b->joinOrCreateRoom(true, 2, 20, [&](bool ok, const LobbyRoomReply& r, const LobbyError&) {
        roomB = ok ? r.roomId : "?";
    });
    ASSERT_TRUE(pumpUntil({b.get()}, [&] { return !roomB.empty(); }));
    EXPECT_EQ(roomA, roomB);

    int ready = 0;
    // Registered before startRoom, so neither client can miss the notice.
    for (auto* c : {a.get(), b.get()})
        c->onRoomReady([&](const RoomReadyData&) { ++ready; });
    a->startRoom([](bool ok, const LobbyError& e) { EXPECT_TRUE(ok) << e.message; });
    ASSERT_TRUE(pumpUntil({a.get(), b.get()}, [&] { return ready == 2; }));
    int connected = 0;
    for (auto* c : {a.get(), b.get()}) {
        c->declareProperty("PlayersPressedEnter", intValue(0));
        // Merges two increments. Both clients write 1 over the declared 0; one write is applied,
        // the other conflicts with the remote 1 and is resolved to 1 + 1 = 2, the value awaited
        // below.
        c->onPropertyConflict([c](const SyncedProperty& p, const PropertyValue& remote) {
            c->resolveConflict(p.name, intValue(remote.intValue + 1));
        });
        c->connectToRoom([&](bool ok) { connected += ok; });
    }
    ASSERT_TRUE(pumpUntil({a.get(), b.get()}, [&] { return connected == 2; }));
    EXPECT_TRUE(a->isHost());
    // Both copies must be ready before either client writes, so that both start from the declared
    // value.
    ASSERT_TRUE(pumpUntil({a.get(), b.get()}, [&] {
        return a->property("PlayersPressedEnter")->ready && b->property("PlayersPressedEnter")->ready;
    }));
    for (auto* c : {a.get(), b.get()})
        c->writeProperty("PlayersPressedEnter", intValue(1));
    ASSERT_TRUE(pumpUntil({a.get(), b.get()}, [&] {
        return a->property("PlayersPressedEnter")->asInt() == 2 &&
               b->property("PlayersPressedEnter")->asInt() == 2;
    }));
    kill(game.pid, SIGTERM);
    // wait() gives -1 for a process ended by a signal, so 0 shows that the server handled SIGTERM
    // and exited by itself.
    EXPECT_EQ(game.wait(), 0);
}

namespace {

PropertyValue textOf(const std::string& v) {
    PropertyValue p;
    // The kind has to be set here; intValue can leave it at its default.
    p.kind = PropertyValue::Kind::String;
    p.stringValue = v;
    return p;
}

// Two players in a running room on one service that keeps its state in a private Redis.
struct RacingThroughRedis {
    // Declared first and so destroyed last: the clients go, then the server, and only then the
    // Redis it uses.
    RedisProcess redis;
    std::unique_ptr<ServerThread> server;
    std::unique_ptr<NetClient> a, b;
    // Zero means that no car has been spawned yet; start() waits for another value.
    uint8_t carA = 0;
    double driven = 0;  ///< how far alice has driven: her car only ever moves on
    bool start(const std::string& program) {
        if (!redis.start(program)) return false;
        std::string error;
        prs::ServerConfig config;
        config.registryRetrySeconds = 30.0;
        server = std::make_unique<ServerThread>(
            config, std::shared_ptr<prs::Registry>(prs::makeRedisRegistry(redis.url(), error)));
        a = checkedInClient(server->settings(), "alice");
        b = checkedInClient(server->settings(), "bob");
        int joined = 0, ready = 0, connected = 0;
        for (NetClient* c : {a.get(), b.get()}) {
            c->onRoomReady([&](const RoomReadyData&) { ++ready; });
            c->joinOrCreateRoom(true, 2, 20, [&](bool ok, const LobbyRoomReply&, const LobbyError&) { joined += ok; });
            // Seats the players one after the other: the count must reach 1 for alice before bob
            // asks and 2 after him. Alice thus opens the room and is the one to start it.
            if (!pumpUntil({a.get(), b.get()}, [&] { return joined == (c == a.get() ? 1 : 2); })) return false;
        }
        a->startRoom([](bool, const LobbyError&) {});
        if (!pumpUntil({a.get(), b.get()}, [&] { return ready == 2; })) return false;
        for (NetClient* c : {a.get(), b.get()}) {
            c->declareProperty("WinnerId", textOf(""));
            c->connectToRoom([&](bool ok) { connected += ok; });
        }
        if (!pumpUntil({a.get(), b.get()}, [&] { return connected == 2; })) return false;
        a->spawnPlayer(0, 1);
        // The condition also records the car's id as it polls. It holds once alice owns a car, bob
        // knows that car and the property can be written.
        if (!pumpUntil({a.get(), b.get()}, [&] {
                for (auto& id : a->identities())
                    if (id.isMine) carA = id.id;
                return carA != 0 && b->identity(carA) && a->property("WinnerId")->ready;
            }))
            return false;
        return true;
    }
    /// Alice drives for `seconds`; true when bob saw her car move all along.
    bool aliceDrivesAndBobSees(double seconds) {
        // Continues from where the last leg ended, so x does not jump back between calls: after a
        // leg of 0.5 seconds the next one starts at about 0.5.
        const double start = nowSeconds(), from = driven;
        NetTransform t;
        float lastSeen = -1.0f;
        int moves = 0;
        pumpUntil({a.get(), b.get()}, [&] {
            // One unit per second, so the distance depends on the clock and not on how often this
            // condition runs.
            driven = from + (nowSeconds() - start);
            t.position = {float(driven), 0.5f, 0.0f};
            a->sendTransform(carA, t);
            // Counts a move only beyond 0.05 units, which takes 0.05 seconds at this speed. Tiny
            // steps are thus not counted one by one.
            if (auto seen = b->remoteTransform(carA); seen && seen->position.x > lastSeen + 0.05f) {
                lastSeen = seen->position.x;
                ++moves;
            }
            // Time alone ends the pump, so its result says nothing and is ignored; the count of
            // moves decides.
            return nowSeconds() - start > seconds;
        }, seconds + 5.0);
        // Asks for about half of the possible moves: a leg of 1 second needs 10, one of 0.5
        // seconds needs 5. This allows for a slow machine but not for a long stall.
        return moves >= int(seconds * 10);  // updates of at least 0.05 units, about 20 a second
    }
};

}  // namespace

TEST(RedisOutage, RacesRunOnNewCheckInsAreRefusedWithAReasonAndTheServiceRecovers) {
    std::string program = findRedisServer();
    if (program.empty()) GTEST_SKIP() << "redis-server is not installed (scripts/packages.txt installs it)";
    RacingThroughRedis r;
    ASSERT_TRUE(r.start(program));
    // A baseline: the race must be running before the registry is disturbed.
    ASSERT_TRUE(r.aliceDrivesAndBobSees(0.5));

    // A Redis that stops answering (stopped, not gone) holds up no snapshot.
    kill(r.redis.pid, SIGSTOP);
    bool late = false;
    auto slow = makeEnetClient(r.server->settings());
    // Any answer will do, accepted or refused; what matters is that one arrives once Redis runs
    // again.
    slow->checkIn("carl", [&](bool, const std::string&) { late = true; });
    r.a->writeProperty("WinnerId", textOf("alice"));  // the finisher's write waits for the registry
    EXPECT_TRUE(r.aliceDrivesAndBobSees(1.0)) << "transforms flowed while the registry hung";
    kill(r.redis.pid, SIGCONT);
    // The winner written during the hang must not be lost: it has to reach bob after Redis
    // resumes.
    EXPECT_TRUE(pumpUntil({slow.get(), r.a.get(), r.b.get()}, [&] {
        return late && r.b->property("WinnerId")->asString() == "alice";
    }));

    // Redis gone: the race runs on and new check-ins are refused with the reason.
    r.redis.crash();
    EXPECT_TRUE(r.aliceDrivesAndBobSees(1.0)) << "the race kept running";
    auto refused = makeEnetClient(r.server->settings());
    // Starts as true, so a missing answer cannot pass for a refusal.
    bool done = false, ok = true;
    std::string error;
    refused->checkIn("dora", [&](bool o, const std::string& e) { done = true, ok = o, error = e; });
    ASSERT_TRUE(pumpUntil({refused.get(), r.a.get(), r.b.get()}, [&] { return done; }));
    EXPECT_FALSE(ok);
    // The whole text is compared, so a change to the server's wording has to be made here too.
    EXPECT_EQ(error, "the service cannot check players in right now: try again shortly");
    EXPECT_TRUE(r.a->checkedIn() && r.b->checkedIn()) << "nobody in a race lost their check-in";

    // Redis comes back (empty): the service recovers by itself and checks players in again.
    ASSERT_TRUE(r.redis.start(program));
    auto eve = makeEnetClient(r.server->settings());
    bool eveIn = false;
    std::string eveError;
    eve->checkIn("eve", [&](bool o, const std::string& e) { eveIn = o, eveError = e; done = true; });
    // Dora's reply left this flag true; without the reset the wait below would end before eve is
    // answered.
    done = false;
    // Allows 20 seconds instead of the default 15, since the service must first find its registry
    // again.
    ASSERT_TRUE(pumpUntil({eve.get(), r.a.get(), r.b.get()}, [&] { return done; }, 20.0));
    EXPECT_TRUE(eveIn) << eveError;
    // The new Redis knows nothing of this room, so the running race cannot depend on what was
    // stored there.
    EXPECT_TRUE(r.aliceDrivesAndBobSees(0.5)) << "the race still runs";
}
