// The online race scene against a hand-driven client: the spawn, the shared start count and the
// countdown, laps on the finish trigger, the agreed winner, leaving, the car on its wheel colliders and
// the interest filter.

#include "online/car_movement.h"
#include "online/game_scene_manager.h"
#include "online/gui_manager.h"
#include "online/non_player_filter.h"
#include "online/online_spawner.h"
#include "online_world.h"
#include "platform/net/network_identity.h"
#include "vehicle/car_controller.h"

namespace onlinetest {
namespace {

using online::GameSceneManager;
using online::GameState;

// Runs the online race scene against a client object whose properties, events and replies the
// tests set by hand, so no service is needed. A test changes the client or the input, steps
// frames, then checks the manager's state and texts and what the client recorded in lists such as
// writes, resolves and leaveReplies. The client does not echo a write: a test plays the service by
// passing the value back through setProperty. Cars come from w.net->objects when the scene loads,
// so tests that need them fill that table first and call load() again.
struct RaceTest : ::testing::Test {
    OnlineWorld w;
    GameSceneManager* gm = nullptr;
    // Can be called again within a test to build a fresh scene on the same client. The frame lets
    // the scene start up before the manager is looked up, and gm is assigned anew because the old
    // pointer belongs to the replaced scene. Settings made on the old manager, such as lapsToWin,
    // must be made again.
    void load() {
        w.rt.loadSceneNow("ZNK_OnlineRace");
        w.frame();
        gm = &w.get<GameSceneManager>("GameSceneManager");
    }
    void SetUp() override { load(); }
    std::string mainText() { return gm->guiManager->mainText->text; }
    /// A scene object with a collider and, optionally, a network identity of the given owner.
    pr::Collider& visitor(bool identity, bool mine, uint8_t id = 7) {
        pr::GameObject& o = w.rt.activeScene()->createObject("Visitor");
        auto& c = o.addComponent<pr::BoxCollider>();
        if (identity) {
            // The record goes in under the id the component will carry, and ownership is read from
            // it. A second visitor with the same id would overwrite the first one's owner, so a
            // test that needs several passes different ids.
            w.net->objects[id] = NetIdentity{id, mine ? "me" : "them", 0, 0, mine, true};
            auto& n = o.addComponent<pr::net::NetworkIdentity>();
            n.id = id;
            n.client = w.net.get();
        }
        return c;
    }
};

TEST_F(RaceTest, ShowsNoLapsYetAndDeclaresTheSharedProperties) {
    EXPECT_EQ(gm->guiManager->lapsText->text, "0/3");
    ASSERT_NE(w.net->property("PlayersPressedEnter"), nullptr);
    EXPECT_EQ(w.net->property("PlayersPressedEnter")->asInt(), 0);
    ASSERT_NE(w.net->property("WinnerId"), nullptr);
}

TEST_F(RaceTest, SpawnsAtThePointOfItsRole) {
    // A spawner reported as not ready must spawn nothing. The two later calls with true give one
    // spawn and one finished setup apiece: the host gets point 1, the other player point 0.
    gm->OnSpawnerReady(false);
    EXPECT_TRUE(w.net->spawns.empty());
    w.net->host = true;
    w.net->raiseSpawnerReady(true);
    w.net->host = false;
    w.net->raiseSpawnerReady(true);
    EXPECT_EQ(w.net->spawns, (std::vector<std::pair<int, int>>{{0, 1}, {0, 0}}));
    EXPECT_EQ(w.net->finishedSetups, 2);
}

TEST_F(RaceTest, ReturnCountsOnceAndTheCountdownRunsWhenBothPressed) {
    // The last argument marks this as the first value received for the property, so the player's
    // press has a known count to add to: 0 + 1 gives the single write of 1. The second tap must
    // add nothing, or one player could start the race alone.
    w.net->setProperty("PlayersPressedEnter", intValue(0), true);
    w.tap(pr::KeyCode::Return);
    w.tap(pr::KeyCode::Return);
    ASSERT_EQ(w.net->writes.size(), 1u);
    EXPECT_EQ(w.net->writes[0].second, intValue(1));
    EXPECT_EQ(gm->State(), GameState::starting);
    EXPECT_TRUE(w.logged("Starting..."));
    // Feeds the player's own write back. With a count of 1 the countdown must not begin, which the
    // empty text shows; the value 2 below releases it.
    w.net->setProperty("PlayersPressedEnter", intValue(1));
    w.frame();
    EXPECT_EQ(mainText(), "");
    w.net->setProperty("PlayersPressedEnter", intValue(2));
    std::vector<std::string> seen;
    // At 50 frames to a second this covers eight seconds, enough for five digits, Go and the
    // cleared text. Just the changes of text are collected, so the order is checked without fixing
    // the frame of a change, and a digit that came back would show up as an extra entry.
    for (int i = 0; i < 50 * 8; ++i) {
        w.frame();
        if (seen.empty() || seen.back() != mainText()) seen.push_back(mainText());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1", "Go", ""}));
    EXPECT_EQ(gm->State(), GameState::started);
    EXPECT_TRUE(w.logged("Started"));
}

TEST_F(RaceTest, CountdownZeroGoesAtOnce) {
    // With nothing to count, the first frame after both presses must already show Go and start the
    // race, with no digit before it.
    gm->countdown = 0;
    gm->setState(GameState::starting);
    w.net->setProperty("PlayersPressedEnter", intValue(2));
    w.frame();
    EXPECT_EQ(mainText(), "Go");
    EXPECT_EQ(gm->State(), GameState::started);
}

TEST_F(RaceTest, ALateFirstValueOfTwoStartsWithoutCountdown) {
    // Here the very first value received is already 2, so the other side is past the start. The
    // state changes inside the call, before any frame runs, and the frame after it shows neither a
    // digit nor Go.
    w.net->setProperty("PlayersPressedEnter", intValue(2), true);
    EXPECT_EQ(gm->State(), GameState::started);
    w.frame();
    EXPECT_EQ(mainText(), "");
}

TEST_F(RaceTest, SimultaneousPressesBothCount) {
    // A conflict means another write landed first, here with the value 1. The manager adds its own
    // press to that value, 1 + 1 = 2, and resolves with the sum; keeping 1 would lose a press and
    // leave both players waiting.
    w.net->raiseConflict("PlayersPressedEnter", intValue(1));
    ASSERT_EQ(w.net->resolves.size(), 1u);
    EXPECT_EQ(w.net->resolves[0].second, intValue(2));
}

TEST_F(RaceTest, EveryEntryOfTheOwnCarCountsALap) {
    // Five laps keep the three entries below the finish, so this test sees pure counting. A
    // collider without an identity and one owned by the opponent come first and must leave the
    // count at 0.
    gm->lapsToWin = 5;
    gm->onTriggerEnter(visitor(false, false));
    gm->onTriggerEnter(visitor(true, false, 8));
    EXPECT_EQ(gm->lap_, 0);
    pr::Collider& car = visitor(true, true, 9);
    for (int i = 0; i < 3; ++i) gm->onTriggerEnter(car);
    EXPECT_EQ(gm->lap_, 3);
    EXPECT_EQ(gm->guiManager->lapsText->text, "3/5");
}

TEST_F(RaceTest, TheFirstFinisherWritesTheWinnerAndIsFirstOnceItLands) {
    gm->lapsToWin = 1;
    gm->setState(GameState::started);
    pr::Collider& car = visitor(true, true);
    gm->onTriggerEnter(car);
    EXPECT_EQ(gm->State(), GameState::finished);
    ASSERT_EQ(w.net->writes.size(), 1u);
    EXPECT_EQ(w.net->writes[0], std::make_pair(std::string("WinnerId"), stringValue("me")));
    // Sending the write is not yet winning, since the opponent's may have landed before it. The
    // result stays empty until the property comes back with this player's id.
    EXPECT_EQ(gm->result(), "");
    w.net->setProperty("WinnerId", stringValue("me"));
    EXPECT_EQ(mainText(), "1st");
    // More entries after the finish raise the count but decide nothing again.
    gm->onTriggerEnter(car);
    EXPECT_EQ(gm->lap_, 2);
    EXPECT_EQ(w.net->writes.size(), 1u);
    EXPECT_EQ(mainText(), "1st");
}

TEST_F(RaceTest, ALosingWriteGetsAConflictAndIsSecond) {
    gm->lapsToWin = 1;
    gm->onTriggerEnter(visitor(true, true));
    // The opponent's id is already stored when the own write arrives. Unlike the start count, this
    // conflict must be left unresolved: resolving it would replace the winner the service already
    // holds.
    w.net->raiseConflict("WinnerId", stringValue("them"));
    EXPECT_EQ(mainText(), "2nd");
    EXPECT_TRUE(w.net->resolves.empty());
}

TEST_F(RaceTest, AnOpponentAlreadyNamedIsFirstAndTheValueStays) {
    gm->lapsToWin = 1;
    // The winner is known before the own car finishes, so the manager takes second place from the
    // stored value and sends no write at all.
    w.net->setProperty("WinnerId", stringValue("them"));
    gm->onTriggerEnter(visitor(true, true));
    EXPECT_EQ(mainText(), "2nd");
    EXPECT_TRUE(w.net->writes.empty());
    EXPECT_TRUE(w.logged("OnTriggerEnter winnerID them"));
}

TEST_F(RaceTest, ReturnAtTheEndLeavesTheRoomForTheBootScreen) {
    gm->setState(GameState::finished);
    w.net->connected = true;
    w.tap(pr::KeyCode::Return);
    EXPECT_EQ(w.net->disconnects, 1);
    ASSERT_EQ(w.net->leaveReplies.size(), 1u);
    // The leave request is answered with a failure on purpose. The player must still end up in
    // Boot, since an error from the service is no reason to hold them in a finished race.
    w.net->leaveReplies[0](false, LobbyError{"no such room"});
    w.frame(2);
    EXPECT_TRUE(w.logged("Quiting..."));
    EXPECT_TRUE(w.logged("Left room"));
    EXPECT_EQ(w.scene(), "Boot");
}

TEST_F(RaceTest, TheOwnCarDrivesOnItsWheelsOnlyOnceStarted) {
    // Both records must be in place before load(), because the spawner makes its cars from them.
    // The fifth value says whether the car is this player's.
    w.net->objects[1] = NetIdentity{1, "me", 0, 0, true, true};
    w.net->objects[2] = NetIdentity{2, "them", 0, 1, false, true};
    load();  // the spawner creates both cars
    auto& spawner = w.get<online::OnlineSpawner>("Spawner");
    pr::GameObject* mine = spawner.objectOf(1);
    pr::GameObject* theirs = spawner.objectOf(2);
    ASSERT_TRUE(mine && theirs);
    w.frame(50);  // settle on the suspension
    // Taken after the car has settled, so that its drop onto the suspension does not count as
    // driving in the distance checks below.
    const pr::Vec3 start = mine->transform().position();
    EXPECT_NEAR(start.y, 0.1f, 0.06f) << "resting on its wheels";
    pr::inputOf(w.rt).devices().setKey(pr::KeyCode::UpArrow, true);
    w.frame(50);
    EXPECT_LT(glm::length(mine->transform().position() - start), 0.02f) << "moved before the start";
    gm->setState(GameState::started);
    w.frame(100);
    const pr::Vec3 moved = mine->transform().position() - start;
    // Projecting the movement on the forward axis makes sliding sideways or rolling back fail the
    // check, which a plain distance would let through.
    EXPECT_GT(glm::dot(moved, mine->transform().forward()), 1.0f);
    auto* theirMove = theirs->getComponent<online::CarMovement>();
    // The opponent's car must not be driven by local wheel physics, so its wheel colliders are off
    // while the own car's are in use.
    EXPECT_FALSE(theirMove->frontLeftCollider->enabled());
    // Braking stops the car without driving it backwards.
    pr::inputOf(w.rt).devices().setKey(pr::KeyCode::UpArrow, false);
    pr::inputOf(w.rt).devices().setKey(pr::KeyCode::Space, true);
    w.frame(100);
    const pr::Vec3 v = mine->getComponent<pr::RigidBody>()->velocity();
    EXPECT_LT(glm::length(v), 0.05f);
    EXPECT_TRUE(w.logged("Break"));
    pr::inputOf(w.rt).devices().setKey(pr::KeyCode::Space, false);
    w.frame();
    EXPECT_TRUE(w.logged("Break stop"));
    // Releasing the key has to clear the torque as well as log the stop; a leftover value would
    // keep the car braked on the next throttle.
    EXPECT_EQ(mine->getComponent<online::CarMovement>()->frontRightCollider->brakeTorque, 0.0f);
}

TEST_F(RaceTest, ACarDrivenStraightOffTheRingIsKeptOnTheGround) {
    w.net->objects[1] = NetIdentity{1, "me", 0, 0, true, true};
    load();
    pr::GameObject* mine = w.get<online::OnlineSpawner>("Spawner").objectOf(1);
    ASSERT_TRUE(mine);
    w.frame(50);
    gm->setState(GameState::started);
    // Full throttle, no steering: off the ring and on across the open ground to its edge, 17 units
    // away, which it reaches in a few seconds.
    pr::inputOf(w.rt).devices().setKey(pr::KeyCode::UpArrow, true);
    float farthest = 0.0f;
    for (int i = 0; i < 12 * 60; ++i) {
        w.frame();
        const pr::Vec3 p = mine->transform().position();
        // Keeps the largest distance along either axis over the whole run, so a car that slips
        // past the edge and comes back still fails. The final height check covers a car that has
        // dropped through or off the ground.
        farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.z)});
    }
    const pr::Vec3 p = mine->transform().position();
    EXPECT_GT(farthest, 18.5f) << "it reached the edge";
    EXPECT_LT(farthest, 20.0f) << "and did not pass it";
    EXPECT_GT(p.y, -0.1f) << "still on the ground";
}

TEST_F(RaceTest, AFilterableSeenByTwoPlayersSendsUntilBothLeave) {
    pr::GameObject& o = w.rt.activeScene()->createObject("Crate");
    w.net->objects[5] = NetIdentity{5, "me", 0, 0, true, true};
    auto& id = o.addComponent<pr::net::NetworkIdentity>();
    id.id = 5;
    id.client = w.net.get();
    auto& f = o.addComponent<online::NonPlayerFilterable>();
    w.frame();
    // Without a visible player the object turns its realtime updates off by itself during the
    // first frame.
    EXPECT_FALSE(id.realtime());
    pr::GameObject& a = w.rt.activeScene()->createObject("A");
    pr::GameObject& b = w.rt.activeScene()->createObject("B");
    f.AddVisiblePlayer(a);
    f.AddVisiblePlayer(b);
    EXPECT_TRUE(f.shouldSendRealtimeData);
    f.RemoveVisiblePlayer(a);
    EXPECT_TRUE(id.realtime());
    f.RemoveVisiblePlayer(b);
    EXPECT_FALSE(f.shouldSendRealtimeData);
    EXPECT_FALSE(id.realtime());
    // Four calls add and remove players, yet there are just three switches, the first from
    // start-up. Adding the second player and removing the first leave the answer unchanged, so
    // they must send nothing to the client.
    EXPECT_EQ(w.net->realtimeSwitches,
              (std::vector<std::pair<uint8_t, bool>>{{5, false}, {5, true}, {5, false}}));
}

}  // namespace
}  // namespace onlinetest

namespace onlinetest {
namespace {

TEST(CarOnlineHooks, ANetworkedCarIsMineExactlyWhenTheServiceSaysSo) {
    OnlineWorld w;
    w.rt.loadSceneNow("Boot");
    pr::prefsOf(w.rt).setString("Which_GameMode", "OnlineMultiPlayer");
    // With an identity the service's answer replaces the scene's value in both directions, false
    // to true and true to false. The last case has no identity and must keep the scene's own true.
    struct Case {
        bool identity, mine, sceneValue, expected;
    } cases[] = {{true, true, false, true}, {true, false, true, false}, {false, false, true, true}};
    uint8_t next = 1;
    for (const Case& c : cases) {
        pr::GameObject& o = w.rt.activeScene()->createObject("NetCar");
        auto& car = o.addComponent<CarController>();
        car.IsMultiplayer = true;
        car.b_IsMine = c.sceneValue;
        if (c.identity) {
            w.net->objects[next] = NetIdentity{next, c.mine ? "me" : "them", 0, 0, c.mine, true};
            auto& id = o.addComponent<pr::net::NetworkIdentity>();
            id.id = next++;
            id.client = w.net.get();
        }
        // Called after the identity is added, since the car component was created first and had
        // nothing to find then.
        car.ReadNetworkIdentity();
        EXPECT_EQ(bool(car.networkId), c.identity);
        EXPECT_EQ(car.b_IsMine, c.expected) << c.identity << c.mine;
    }
}

}  // namespace
}  // namespace onlinetest

namespace onlinetest {
namespace {

TEST_F(RaceTest, WheelRotationsReachTheOtherPlayersCarThroughTheRoom) {
    w.net->connected = true;
    w.net->objects[1] = NetIdentity{1, "me", 0, 0, true, true};
    w.net->objects[2] = NetIdentity{2, "them", 0, 1, false, true};
    load();
    auto& spawner = w.get<online::OnlineSpawner>("Spawner");
    auto* mine = spawner.objectOf(1)->getComponent<online::CarMovement>();
    auto* theirs = spawner.objectOf(2)->getComponent<online::CarMovement>();
    gm->setState(GameState::started);
    pr::inputOf(w.rt).devices().setKey(pr::KeyCode::UpArrow, true);
    w.frame(30);
    // The own car declared its property and, once the service answered, wrote its rotations.
    ASSERT_NE(w.net->property("WheelRot1"), nullptr);
    // Answers the property declaration with a first value. The car holds its rotations back until
    // this has arrived.
    w.net->setProperty("WheelRot1", stringValue(""), true);
    w.frame(30);
    auto written = std::find_if(w.net->writes.begin(), w.net->writes.end(),
                                [](auto& wr) { return wr.first == "WheelRot1"; });
    ASSERT_NE(written, w.net->writes.end());
    // One write may be under way at a time. Ten frames of turning wheels must add nothing until
    // line-by-line play of the service's answer below allows the next write.
    const size_t before = w.net->writes.size();
    w.frame(10);
    EXPECT_EQ(w.net->writes.size(), before) << "a second write before the service answered the first";
    // The iterator points into the list of writes, so it is read here, before further frames can
    // make that list grow.
    w.net->setProperty("WheelRot1", written->second);  // the service's answer
    w.frame(15);
    EXPECT_GT(w.net->writes.size(), before) << "the wheels turned on but nothing more was shared";
    // The other car's models take what its owner shared; a malformed text changes nothing.
    const pr::Quat front = glm::angleAxis(0.5f, pr::Vec3(1, 0, 0)), rear = glm::angleAxis(1.0f, pr::Vec3(1, 0, 0));
    char text[160];
    // Eight numbers, front then rear, with w before x, y and z. The parts of a unit quaternion
    // print in at most nine characters, so the text needs 8 * 9 + 7 spaces + 1 = 80 of the 160
    // bytes.
    std::snprintf(text, sizeof text, "%f %f %f %f %f %f %f %f", front.w, front.x, front.y, front.z, rear.w, rear.x,
                  rear.y, rear.z);
    w.net->setProperty("WheelRot2", stringValue(text));
    w.frame();
    // A quaternion and its negative are the same rotation, hence the absolute value. The bound
    // allows about 0.09 rad of error, while front and rear differ by 0.5 rad, which gives 1 -
    // cos(0.25) = 0.031, so swapped axles would fail.
    EXPECT_LT((1.0f - std::abs(glm::dot(theirs->frontLeftTransform->transform().rotation(), front))), 1e-3f);
    EXPECT_LT((1.0f - std::abs(glm::dot(theirs->rearRightTransform->transform().rotation(), rear))), 1e-3f);
    // Too few numbers, and one of them not finite. The text must be dropped as a whole, leaving
    // the front rotation from the previous message in place.
    w.net->setProperty("WheelRot2", stringValue("1 nan 0"));
    w.frame();
    EXPECT_LT((1.0f - std::abs(glm::dot(theirs->frontWheelRot, front))), 1e-3f);
    (void)mine;
}

}  // namespace
}  // namespace onlinetest

namespace onlinetest {
namespace {

std::string statusText(GameSceneManager& gm) { return gm.guiManager->statusText->text; }

TEST_F(RaceTest, ALostGameServerLeavesTheCarToThePlayerWhoFinishesUnconfirmed) {
    w.net->objects[1] = NetIdentity{1, "me", 0, 0, true, true};
    load();
    auto& spawner = w.get<online::OnlineSpawner>("Spawner");
    pr::GameObject* mine = spawner.objectOf(1);
    ASSERT_TRUE(mine);
    gm->lapsToWin = 1;
    gm->setState(GameState::started);
    w.frame(50);
    // The client forgets the room's objects when its game server goes.
    w.net->objects.clear();
    w.net->raiseConnectionLost(LostLink::GameServer, "the game server at 127.0.0.1:1");
    EXPECT_EQ(statusText(*gm), "Connection lost");
    const pr::Vec3 start = mine->transform().position();
    pr::inputOf(w.rt).devices().setKey(pr::KeyCode::UpArrow, true);
    w.frame(100);
    EXPECT_GT(glm::dot(mine->transform().position() - start, mine->transform().forward()), 0.5f)
        << "the player still drives their own car";
    // The client's table is empty by now, so the car must still count as the player's own without
    // a lookup there; otherwise this entry would add no lap and the race could not end.
    gm->onTriggerEnter(*mine->getComponent<pr::BoxCollider>());
    EXPECT_EQ(gm->State(), GameState::finished);
    EXPECT_EQ(gm->result(), "1st");
    EXPECT_FALSE(gm->resultConfirmed());
    EXPECT_EQ(statusText(*gm), "Connection lost: your result is not confirmed by the service");
    EXPECT_TRUE(w.net->writes.empty()) << "nothing is written to a service that is gone";
}

TEST_F(RaceTest, AFinisherWaitingForTheWinnerWhenTheServiceGoesKeepsTheirOwnResult) {
    gm->lapsToWin = 1;
    gm->onTriggerEnter(visitor(true, true));
    ASSERT_EQ(gm->result(), "");
    // The finisher's write was never answered. Losing the server ends the wait: with no other
    // winner heard of, the own view is first place, marked as unconfirmed.
    w.net->raiseConnectionLost(LostLink::GameServer, "the game server at 127.0.0.1:1");
    EXPECT_EQ(mainText(), "1st");
    EXPECT_FALSE(gm->resultConfirmed());
    // An opponent's win heard before the loss makes the own view second.
    load();
    gm->lapsToWin = 1;
    w.net->setProperty("WinnerId", stringValue("them"));
    w.net->raiseConnectionLost(LostLink::GameServer, "x");
    gm->onTriggerEnter(visitor(true, true));
    EXPECT_EQ(mainText(), "2nd");
    EXPECT_FALSE(gm->resultConfirmed());
}

TEST_F(RaceTest, AnOpponentSilentForASecondLeavesTheTrackAndIsToldOf) {
    w.net->objects[1] = NetIdentity{1, "me", 0, 0, true, true};
    w.net->objects[2] = NetIdentity{2, "them", 0, 1, false, true};
    load();
    auto& spawner = w.get<online::OnlineSpawner>("Spawner");
    pr::GameObject* theirs = spawner.objectOf(2);
    ASSERT_TRUE(theirs);
    gm->setState(GameState::started);
    // The limit lies between 0.9 and 1.2 seconds of silence. The last step drops back to 0.05 to
    // show that the car is switched off and not destroyed, so it returns, and the message goes,
    // when updates resume.
    struct Step {
        double silence;
        bool onTrack;
    } steps[] = {{0.05, true}, {0.9, true}, {1.2, false}, {0.05, true}};
    for (const Step& s : steps) {
        w.net->silence[2] = s.silence;
        w.frame(2);
        EXPECT_EQ(theirs->activeSelf(), s.onTrack) << s.silence;
        EXPECT_EQ(statusText(*gm) == "Your opponent left", !s.onTrack) << s.silence;
    }
    // Despawned by the service: gone for good, and the survivor still finishes first.
    w.net->objects.erase(2);
    // The car may be gone after this, so the test does not use theirs again. The message must now
    // stay, although the last silence set was short.
    w.net->raiseDespawned(2);
    w.frame(2);
    EXPECT_EQ(statusText(*gm), "Your opponent left");
    gm->lapsToWin = 1;
    gm->onTriggerEnter(visitor(true, true, 9));
    w.net->setProperty("WinnerId", stringValue("me"));
    EXPECT_EQ(mainText(), "1st");
    EXPECT_TRUE(gm->resultConfirmed());
}

// The lambdas reach gm through the fixture, so they press the button of the scene loaded for their
// own round. Clearing leaveReplies per round ties the one expected request to that round's press.
TEST_F(RaceTest, EscapeThePadsBackButtonAndTheButtonLeaveAtAnyMoment) {
    struct Case {
        const char* what;
        std::function<void()> press;
    } cases[] = {
        {"Escape", [&] { w.tap(pr::KeyCode::Escape); }},
        {"pad east",
         [&] {
             auto& d = pr::inputOf(w.rt).devices();
             const int pad = d.gamepadConnected(1) ? 1 : d.connectGamepad("Test pad");
             d.setPadButton(pad, 17, true);
             w.frame();
             d.setPadButton(pad, 17, false);
             w.frame();
         }},
        {"button", [&] { gm->backButton->getComponent<pr::Button>()->click(); w.frame(); }},
    };
    for (auto& c : cases) {
        load();
        w.net->leaveReplies.clear();
        c.press();
        ASSERT_EQ(w.net->leaveReplies.size(), 1u) << c.what;
        w.net->leaveReplies[0](true, LobbyError{});
        w.frame(2);
        EXPECT_EQ(w.scene(), "Boot") << c.what;
    }
}

TEST_F(RaceTest, LeavingDoesNotWaitLongForAServiceThatNeverAnswers) {
    w.tap(pr::KeyCode::Escape);
    ASSERT_EQ(w.net->leaveReplies.size(), 1u);
    // Brackets the timeout at 50 frames to a second: a timeout of 2 s would be frame 100, checked
    // at 90 and again at 105. The late answer then arrives after the race scene has gone and must
    // not act on it.
    w.frame(int(gm->leaveTimeout * 50.0) - 10);
    EXPECT_EQ(w.scene(), "ZNK_OnlineRace");
    w.frame(15);
    EXPECT_EQ(w.scene(), "Boot");
    w.net->leaveReplies[0](true, LobbyError{});  // a late answer changes nothing
    w.frame(2);
    EXPECT_EQ(w.scene(), "Boot");
}

}  // namespace
}  // namespace onlinetest
