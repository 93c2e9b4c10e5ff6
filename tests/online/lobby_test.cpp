// The lobby against a hand-driven client: check-in with and without an id, the region list, registering,
// joining, starting and connecting, and what the player sees in each state.

#include "online/lobby.h"
#include "online_world.h"

namespace onlinetest {
namespace {

using online::Lobby;

// Plays the lobby scene against a client whose replies and events the tests release by hand, and
// checks the status text, the visible controls and the requests sent. The normal path is check-in,
// the lobby-connected event, registration, joining a room, starting it as owner, and connecting,
// which ends in the Menu scene. Requests wait as callbacks in lists on the client until a test
// calls them, so a test can answer late, with an error or not at all. Time passes through
// w.frame() alone, which is how the timeouts are reached.
struct LobbyTest : ::testing::Test {
    OnlineWorld w;
    Lobby* lobby = nullptr;
    void SetUp() override {
        w.rt.loadSceneNow("ZNK_Lobby");
        w.frame();
        lobby = &w.get<Lobby>("Lobby");
    }
    // Accepts null as not shown. Asking for the whole hierarchy means that a control under a
    // hidden parent counts as hidden too.
    bool shown(pr::Component* c) const { return c && c->gameObject().activeInHierarchy(); }
    bool registeredState() const {
        return shown(lobby->playButton.get()) && shown(lobby->gameRegionDrowDown.get()) &&
               !shown(lobby->customPlayerIdField.get()) && !shown(lobby->registerButton.get());
    }
    /// Check-in succeeds and the lobby-connected event follows.
    void checkIn(const std::string& id = "") {
        lobby->customPlayerIdField->setText(id);
        lobby->registerButton->click();
        // A failed ASSERT leaves just this helper, not the calling test, but it does keep the
        // empty callback below from being called.
        ASSERT_TRUE(w.net->checkInReply);
        w.net->checkInReply(true, "");
        w.net->raiseLobbyConnected();
    }
    void answerRegister(bool started, const std::string& room = "") {
        ASSERT_FALSE(w.net->registerReplies.empty());
        // The reply is taken off the list before it is called, as the call may itself add new
        // requests to that list. Removing it also leaves the size as the number of unanswered
        // requests, which the region test relies on.
        auto reply = w.net->registerReplies.back();
        w.net->registerReplies.pop_back();
        reply(true, LobbyRoomReply{room, started}, LobbyError{});
    }
};

TEST_F(LobbyTest, StartsUnregisteredAndChecksInWithTheTypedIdOrNone) {
    EXPECT_TRUE(shown(lobby->customPlayerIdField.get()));
    EXPECT_TRUE(shown(lobby->registerButton.get()));
    EXPECT_FALSE(shown(lobby->playButton.get()));
    EXPECT_FALSE(shown(lobby->gameRegionDrowDown.get()));
    for (const std::string id : {"", "x", "racer-7"}) {
        lobby->customPlayerIdField->setText(id);
        lobby->Register();
        EXPECT_EQ(w.net->checkIns.back(), id);
        // Answers this check-in before the next id is tried, so that no round begins with one
        // still pending.
        w.net->checkInReply(false, "no answer");
    }
}

TEST_F(LobbyTest, AFailedCheckInIsLoggedAndChangesNothing) {
    lobby->Register();
    w.net->checkInReply(false, "id taken");
    EXPECT_TRUE(w.logged("Check-in failed: id taken"));
    EXPECT_TRUE(shown(lobby->registerButton.get()));
    EXPECT_TRUE(w.net->registerReplies.empty());
}

TEST_F(LobbyTest, RegionListSelectsTheCurrentRegionWithoutRegistering) {
    struct Case {
        std::string current;
        int expected;
    } cases[] = {{"us", 1}, {"asia", 2}, {"mars", 0}};
    // The index follows the order of the options, so "us" gives 1 for North America. A region not
    // in the list falls back to 0. Filling the list selects an entry in code, and that must not
    // pass for a player's choice, which would register again.
    for (const Case& c : cases) {
        w.net->region = c.current;
        w.net->registerReplies.clear();
        lobby->UpdateGameRegionDropdownOptions();
        EXPECT_EQ(lobby->gameRegionDrowDown->value(), c.expected) << c.current;
        EXPECT_TRUE(w.net->registerReplies.empty()) << "the initial selection registered the player";
    }
    EXPECT_EQ(lobby->gameRegionDrowDown->options,
              (std::vector<std::string>{"Europe", "North America", "Asia"}));
}

TEST_F(LobbyTest, RegistrationShowsPlayAndTheRegions) {
    checkIn("anna");
    EXPECT_TRUE(w.logged("Lobby connected"));
    answerRegister(false);
    EXPECT_TRUE(w.logged("Registered roomId= started=false"));
    EXPECT_TRUE(registeredState());
    EXPECT_TRUE(w.net->connectReplies.empty());
}

TEST_F(LobbyTest, ARegistrationInARunningRoomConnectsAtOnce) {
    checkIn();
    answerRegister(true, "room-4");
    EXPECT_EQ(w.net->connectReplies.size(), 1u);
    // The controls do not move on to the registered state while the connection is pending; success
    // then leads straight to Menu.
    EXPECT_TRUE(shown(lobby->registerButton.get()));
    w.net->connectReplies.back()(true);
    EXPECT_TRUE(w.logged("Connected to room"));
    w.frame(2);
    EXPECT_EQ(w.scene(), "Menu");
}

TEST_F(LobbyTest, ChoosingAnotherRegionRegistersAgain) {
    checkIn();
    answerRegister(false);
    lobby->gameRegionDrowDown->setValue(2);
    EXPECT_EQ(w.net->region, "asia");
    // The first registration was removed when it was answered, so this one request comes from the
    // change of region.
    ASSERT_EQ(w.net->registerReplies.size(), 1u);
    answerRegister(true, "room-9");  // that region already runs the player's room
    EXPECT_EQ(w.net->connectReplies.size(), 1u);
}

TEST_F(LobbyTest, PlayJoinsATwoPlayerRoomAndOnlyTheOwnerStartsIt) {
    struct Case {
        bool started, owner;
        size_t starts, connects;
    } cases[] = {{true, true, 0, 1}, {true, false, 0, 1}, {false, true, 1, 0}, {false, false, 0, 0}};
    for (const Case& c : cases) {
        w.net->startReplies.clear();
        w.net->connectReplies.clear();
        w.net->owner = c.owner;
        lobby->Play();
        EXPECT_EQ(w.net->joinArgs, std::make_tuple(true, 2, 20));
        w.net->joinReplies.back()(true, LobbyRoomReply{"room-1", c.started}, LobbyError{});
        EXPECT_EQ(w.net->startReplies.size(), c.starts) << c.started << c.owner;
        EXPECT_EQ(w.net->connectReplies.size(), c.connects) << c.started << c.owner;
    }
    EXPECT_TRUE(w.logged("Joined or created room roomId=room-1 started=false"));
    // The non-owner connects once the room is ready.
    w.net->raiseRoomReady("room-1");
    EXPECT_TRUE(w.logged("Room is ready: roomId= room-1"));
    EXPECT_EQ(w.net->connectReplies.size(), 1u);
}

TEST_F(LobbyTest, FailuresAreLoggedOnly) {
    lobby->RegisterPlayer();
    w.net->registerReplies.back()(false, {}, LobbyError{"not checked in"});
    lobby->Play();
    w.net->joinReplies.back()(false, {}, LobbyError{"full"});
    lobby->StartRoom();
    w.net->startReplies.back()(false, LobbyError{"not owner"});
    w.net->raiseFailedToStart("no game server");
    lobby->ConnectToRoom();
    w.net->connectReplies.back()(false);
    for (const char* line : {"Failed to register not checked in", "Failed to join or create room full",
                             "Failed to start room not owner", "Failed to start room: roomId=r reason=no game server",
                             "Failed to connect to room"})
        EXPECT_TRUE(w.logged(line)) << line;
    // Even a successful start just logs. The lobby stays where it is, as connecting waits for the
    // room-ready event.
    lobby->StartRoom();
    w.net->startReplies.back()(true, LobbyError{});
    EXPECT_TRUE(w.logged("Started room"));
    EXPECT_EQ(w.scene(), "ZNK_Lobby");
    EXPECT_TRUE(shown(lobby->registerButton.get()));
}

TEST_F(LobbyTest, LeavingUnsubscribesAndIgnoresLateReplies) {
    lobby->RegisterPlayer();
    const size_t before = w.net->subscriptions();
    w.rt.loadScene("Boot");
    w.frame(2);
    // The client outlives the scene, so the lobby has to remove its four subscriptions when it is
    // destroyed. The stored registration reply is then called with a started room, which would ask
    // for a connection if the lobby still acted on it.
    EXPECT_EQ(w.net->subscriptions(), before - 4);
    w.net->registerReplies.back()(true, LobbyRoomReply{"r", true}, LobbyError{});  // the lobby is gone
    EXPECT_TRUE(w.net->connectReplies.empty());
}

TEST_F(LobbyTest, AnUnreachableServiceSaysSoAndRetryChecksInAgain) {
    lobby->customPlayerIdField->setText("zed");
    lobby->registerButton->click();
    // Set before the reply, so that the kind of failure is in place when the lobby handles it.
    // Unreachable offers Retry, and Retry must send the same id again; a refusal, tested next,
    // shows the reason without Retry.
    w.net->failure = CheckInFailure::Unreachable;
    w.net->checkInReply(false, "cannot reach the service at 127.0.0.1:47800");
    EXPECT_EQ(lobby->status(), "Cannot reach the online service");
    EXPECT_TRUE(shown(lobby->retryButton.get()));
    EXPECT_TRUE(shown(lobby->registerButton.get()));
    w.net->failure = CheckInFailure::None;
    lobby->retryButton->click();
    EXPECT_EQ(w.net->checkIns, (std::vector<std::string>{"zed", "zed"}));
    EXPECT_FALSE(shown(lobby->retryButton.get()));
    EXPECT_EQ(lobby->status(), "Checking in...");
}

TEST_F(LobbyTest, ARefusedCheckInShowsTheServicesReason) {
    lobby->registerButton->click();
    w.net->failure = CheckInFailure::Refused;
    w.net->checkInReply(false, "player id \"zed\" is already checked in");
    EXPECT_EQ(lobby->status(), "Check-in refused: player id \"zed\" is already checked in");
    EXPECT_EQ(lobby->checkInFailure(), CheckInFailure::Refused);
    EXPECT_FALSE(shown(lobby->retryButton.get()));  // the name is what to change
    EXPECT_TRUE(shown(lobby->registerButton.get()));
}

TEST_F(LobbyTest, EveryWaitingStepGivesUpWithAMessageAndRetryDoesItAgain) {
    checkIn();
    answerRegister(false);
    struct Case {
        const char* what;
        std::function<void()> start;
        std::string waiting;
        std::function<size_t()> requests;
    } cases[] = {
        {"register", [&] { lobby->RegisterPlayer(); }, "Registering...", [&] { return w.net->registerReplies.size(); }},
        {"join", [&] { lobby->Play(); }, "Joining a room...", [&] { return w.net->joinReplies.size(); }},
        {"start", [&] { lobby->StartRoom(); }, "Starting the room...", [&] { return w.net->startReplies.size(); }},
        {"connect", [&] { lobby->ConnectToRoom(); }, "Connecting to the room...",
         [&] { return w.net->connectReplies.size(); }},
    };
    for (auto& c : cases) {
        c.start();
        // Read after the step has sent its request. Unanswered requests stay in the list, so Retry
        // must raise the count by exactly one, and in the list of the step that timed out.
        const size_t asked = c.requests();
        EXPECT_EQ(lobby->status(), c.waiting) << c.what;
        // Stops five frames short of the timeout, at 50 frames to a second, and the next ten
        // frames end five past it. Both sides are checked, so giving up early fails as well as
        // never giving up.
        w.frame(int(lobby->answerTimeout * 50.0) - 5);
        EXPECT_EQ(lobby->status(), c.waiting) << c.what << ": still waiting";
        w.frame(10);
        EXPECT_EQ(lobby->status(), "The online service did not answer: press Retry") << c.what;
        EXPECT_TRUE(shown(lobby->retryButton.get())) << c.what;
        lobby->retryButton->click();
        EXPECT_EQ(c.requests(), asked + 1) << c.what << ": Retry asks again";
        EXPECT_EQ(lobby->status(), c.waiting) << c.what;
    }
}

TEST_F(LobbyTest, FailedStepsSayWhyAndOfferRetry) {
    checkIn();
    answerRegister(false);
    lobby->Play();
    w.net->joinReplies.back()(false, {}, LobbyError{"the registry is not available"});
    EXPECT_EQ(lobby->status(), "Could not join a room: the registry is not available");
    ASSERT_TRUE(shown(lobby->retryButton.get()));
    lobby->retryButton->click();
    // The first, failed callback is still in the list, so two entries mean that Retry sent one
    // more join.
    EXPECT_EQ(w.net->joinReplies.size(), 2u);
    w.net->raiseFailedToStart("no game server is running for region us");
    EXPECT_EQ(lobby->status(), "The room could not start: no game server is running for region us");
    lobby->ConnectToRoom();
    w.net->connectReplies.back()(false);
    // The connect reply carries just a success flag, so this message has no reason to show, unlike
    // the join and start failures above.
    EXPECT_EQ(lobby->status(), "Could not connect to the room: press Retry");
}

TEST_F(LobbyTest, ALostServiceGoesBackToCheckInWithRetry) {
    checkIn("zed");
    answerRegister(false);
    ASSERT_TRUE(registeredState());
    // Losing the lobby link undoes the registered state: Play disappears, the check-in controls
    // return, and Retry begins again with a check-in and not with the step that came last.
    w.net->raiseConnectionLost(LostLink::Lobby, "the online service at 127.0.0.1:47800");
    EXPECT_EQ(lobby->status(), "Cannot reach the online service");
    EXPECT_TRUE(shown(lobby->registerButton.get()));
    EXPECT_FALSE(shown(lobby->playButton.get()));
    ASSERT_TRUE(shown(lobby->retryButton.get()));
    lobby->retryButton->click();
    EXPECT_EQ(w.net->checkIns.size(), 2u);
}

TEST(LobbyWithoutClient, DestroyAfterTheClientWentAwayDoesNothing) {
    OnlineWorld w;
    w.rt.loadSceneNow("ZNK_Lobby");
    w.frame();
    // Replaces the client service with an empty pointer while the lobby still exists. Destroying
    // the lobby afterwards must cope with having no client to unsubscribe from.
    w.rt.setService<pr::net::NetClient>(std::shared_ptr<pr::net::NetClient>());
    w.rt.loadScene("Boot");
    w.frame(2);
    EXPECT_EQ(w.scene(), "Boot");
}

}  // namespace
}  // namespace onlinetest
