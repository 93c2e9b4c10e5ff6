/*
 * Takes the player from check-in to a running room as a chain of asynchronous steps: check in,
 * register, join or create a room, start it or wait for its owner, connect, then load scene 1.
 * Each step calls waitFor before it sends its request, and its reply or event calls answered or
 * failed and begins the next step. waitLimit_, waited_ and retry_ hold the single current wait,
 * which onFrame times out. A registration or join reply that reports a started room skips straight
 * to connecting.
 */
#include "online/lobby.h"

#include "online/net_access.h"

namespace online {

using pr::net::FailedToStartData;
using pr::net::LobbyError;
using pr::net::LobbyRoomReply;
using pr::net::RoomReadyData;

// Looked up on every call and not stored, so a client that has gone or been replaced is noticed.
// The result can be null.
pr::net::NetClient* Lobby::client() const { return netClientOf(runtime()); }

void Lobby::log(const std::string& line) { runtime().log().write(line); }

void Lobby::setStatus(const std::string& s) {
    // Kept even when there is no text object, so status() still reports it.
    status_ = s;
    if (statusText) statusText->text = s;
}

void Lobby::select(pr::Component* c) {
    // The component may be missing, as may the scene's event system; in either case the selection
    // stays as it was.
    if (!c) return;
    if (pr::GameObject* events = runtime().find("EventSystem"))
        if (auto* es = events->getComponent<pr::EventSystem>()) es->setSelectedGameObject(&c->gameObject());
}

// Begins a new wait and replaces the previous one, so there is one timer and one retry action at a
// time. Resetting waited_ gives each step its full limit. The retry is stored now because onFrame
// needs it if no answer comes, and the button is hidden until then.
void Lobby::waitFor(const std::string& status, double limit, std::function<void()> retry) {
    setStatus(status);
    waitStatus_ = status;
    waitLimit_ = limit;
    waited_ = 0.0;
    retry_ = std::move(retry);
    if (retryButton) retryButton->gameObject().setActive(false);
}

// A limit of 0 means "not waiting", which stops the timer in onFrame and lets Register run again.
// The status text and retry_ stay until the next step replaces them.
void Lobby::answered() { waitLimit_ = 0.0; }

void Lobby::failed(const std::string& status, std::function<void()> retry) {
    waitLimit_ = 0.0;
    setStatus(status);
    retry_ = std::move(retry);
    // With a null retry the button is left hidden as waitFor put it: there is nothing to repeat as
    // it stands.
    if (retryButton && retry_) {
        retryButton->gameObject().setActive(true);
        select(retryButton.get());
    }
}

void Lobby::Retry() {
    if (retryButton) retryButton->gameObject().setActive(false);
    pr::net::NetClient* c = client();
    if (!c) return;
    // Without a check-in every later step is refused: check in again first.
    if (!c->checkedIn() || !retry_) return Register();
    // The action is moved out before it is called because the step calls waitFor, which assigns
    // retry_. Calling it in place would replace the function while it is still running.
    auto again = std::move(retry_);
    retry_ = nullptr;
    again();
}

// Adds up frame time while a step waits. With a limit of 10, the step fails on the first frame
// where the sum reaches 10 seconds. Nothing here withdraws the request, so a reply that comes
// later is still handled.
void Lobby::onFrame() {
    if (waitLimit_ <= 0.0) return;
    waited_ += runtime().time().deltaTime();
    if (waited_ < waitLimit_) return;
    log("No answer from the service: " + waitStatus_);
    // failed takes its action by value, so this passes a copy of retry_ that can be moved back
    // into the same member.
    failed("The online service did not answer: press Retry", retry_);
}

// Before registration only the check-in field and button make sense; Play and the region list
// appear when RegisterPlayer succeeds.
void Lobby::showUnregistered() {
    if (customPlayerIdField) customPlayerIdField->gameObject().setActive(true);
    if (registerButton) registerButton->gameObject().setActive(true);
    if (playButton) playButton->gameObject().setActive(false);
    if (gameRegionDrowDown) gameRegionDrowDown->gameObject().setActive(false);
}

void Lobby::onStart() {
    if (pr::net::NetClient* c = client()) {
        pr::Ref<Lobby> self(this);
        roomReady_ = c->onRoomReady([self](const RoomReadyData& d) {
            if (self) self->Lobby_OnRoomReadyEvent(d);
        });
        failedToStart_ = c->onFailedToStartRoom([self](const FailedToStartData& d) {
            if (self) self->Lobby_OnFailedToStartRoomEvent(d);
        });
        lobbyConnected_ = c->onLobbyConnected([self] {
            if (self) self->Lobby_OnLobbyConncetedEvent();
        });
        // Only the lobby link matters here. Its loss brings back the check-in controls, and failed
        // also ends whatever step was waiting, so that step's timeout cannot replace this message.
        lost_ = c->onConnectionLost([self](pr::net::LostLink link, const std::string& what) {
            if (!self || link != pr::net::LostLink::Lobby) return;
            self->log("Connection lost: " + what);
            self->showUnregistered();
            self->failed("Cannot reach the online service", [self] {
                if (self) self->Register();
            });
        });
        // Remembered so that onDestroy can tell whether the ids above belong to the client it
        // finds then.
        subscribedTo_ = c;
    }
    // One reply handler for every start, holding only the log (which outlives any scene).
    pr::Log* log = &runtime().log();
    startRoomReply_ = [log](bool ok, const LobbyError& error) {
        log->write(ok ? std::string("Started room") : "Failed to start room " + error.toString());
    };
    showUnregistered();
    if (retryButton) retryButton->gameObject().setActive(false);
    setStatus(client() ? "Check in to race online" : "Online play is not set up in this game");
}

void Lobby::onDestroy() {
    pr::net::NetClient* c = client();
    if (!c || c != subscribedTo_) return;  // the client has gone away: nothing to undo
    c->unsubscribe(roomReady_);
    c->unsubscribe(failedToStart_);
    c->unsubscribe(lobbyConnected_);
    c->unsubscribe(lost_);
    subscribedTo_ = nullptr;
}

void Lobby::Register() {
    pr::net::NetClient* c = client();
    // A timeout or failure clears the wait before Retry is offered, so a retry gets past this
    // test.
    if (!c || waiting()) return;  // a second press while checking in changes nothing
    const std::string id = customPlayerIdField ? customPlayerIdField->text() : std::string();
    pr::Ref<Lobby> self(this);
    pr::net::NetClient* cp = c;
    // Handles both outcomes of the check-in. On success it does not register the player itself:
    // the lobby-connected event does that, and the new wait covers the time until the event comes.
    // If it never does, Retry calls RegisterPlayer directly.
    auto handle = [self, cp](bool ok, const std::string& error) {
        if (!self) return;
        self->answered();
        if (ok) {
            self->checkInFailure_ = pr::net::CheckInFailure::None;
            self->failureReason_.clear();
            self->UpdateGameRegionDropdownOptions();
            self->waitFor("Checked in: registering...", self->answerTimeout, [self] {
                if (self) self->RegisterPlayer();
            });
            return;
        }
        self->runtime().log().error("Check-in failed: " + error);
        self->failureReason_ = error;
        // The captured pointer is compared with the current client before it is used, since the
        // client may have been replaced while the request was out.
        self->checkInFailure_ = cp == self->client() ? cp->lastCheckInFailure() : pr::net::CheckInFailure::None;
        // A refusal passes no retry, because repeating the same id would be refused again.
        // Anything else, including a client that has changed, is recorded as Unreachable and can
        // be retried.
        if (self->checkInFailure_ == pr::net::CheckInFailure::Refused) {
            // The player can change what was refused (a name in use) and check in again.
            self->failed("Check-in refused: " + error, nullptr);
        } else {
            self->checkInFailure_ = pr::net::CheckInFailure::Unreachable;
            self->failed("Cannot reach the online service", [self] {
                if (self) self->Register();
            });
        }
    };
    // The wait begins before the request is sent. If the reply came inside the call, the opposite
    // order would start a wait after its answer, and it would end in a false timeout.
    waitFor("Checking in...", answerTimeout, [self] {
        if (self) self->Register();
    });
    // An empty field checks in under an id the service assigns.
    c->checkIn(id.size() > 0 ? id : std::string(), handle);
}

void Lobby::Lobby_OnLobbyConncetedEvent() {
    log("Lobby connected");
    RegisterPlayer();
}

// Options are added in the order of the client's region list, because GameRegionChanged uses the
// chosen index to look up that same list. If the current region is not found, entry 0 is selected.
void Lobby::UpdateGameRegionDropdownOptions() {
    pr::net::NetClient* c = client();
    if (!c || !gameRegionDrowDown) return;
    pr::Dropdown& d = *gameRegionDrowDown;
    d.options.clear();
    int selected = 0;
    const auto& regions = c->regions();
    for (size_t i = 0; i < regions.size(); ++i) {
        d.options.push_back(regions[i].description);
        if (regions[i].name == c->currentRegionName()) selected = int(i);
    }
    // The initial selection registers nobody, on the first fill and on every later one.
    d.setValueWithoutNotify(selected);
    d.refreshShownValue();
    // This function runs after every successful check-in, but the handler must be added once; a
    // second copy would register the player twice for each choice.
    if (!regionHandlerAttached_) {
        pr::Ref<Lobby> self(this);
        d.onValueChanged.push_back([self](int v) {
            if (self) self->GameRegionChanged(v);
        });
        regionHandlerAttached_ = true;
    }
}

void Lobby::GameRegionChanged(int value) {
    pr::net::NetClient* c = client();
    if (!c) return;
    const auto& regions = c->regions();
    // The list is read again when the choice is made, so an index from an older, longer list is
    // rejected here.
    if (value < 0 || size_t(value) >= regions.size()) return;
    // The region is switched first so that the registration that follows goes to the new one.
    c->setCurrentRegion(regions[size_t(value)].name);
    RegisterPlayer();
}

// Reached from the lobby-connected event, a region change or Retry. Success swaps the check-in
// controls for Play and the region list; failure keeps the screen and offers the same call again.
void Lobby::RegisterPlayer() {
    pr::net::NetClient* c = client();
    if (!c) return;
    pr::Ref<Lobby> self(this);
    auto again = [self] {
        if (self) self->RegisterPlayer();
    };
    waitFor("Registering...", answerTimeout, again);
    c->registerPlayer([self, again](bool ok, const LobbyRoomReply& reply, const LobbyError& error) {
        if (!self) return;
        self->answered();
        if (!ok) {
            self->log("Failed to register " + error.toString());
            self->failed("Could not register: " + error.toString(), again);
            return;
        }
        self->log("Registered " + reply.toString());
        // The player already has a running room, so choosing and joining are skipped.
        if (reply.started) {
            self->ConnectToRoom();
            return;
        }
        if (self->playButton) self->playButton->gameObject().setActive(true);
        if (self->gameRegionDrowDown) self->gameRegionDrowDown->gameObject().setActive(true);
        if (self->customPlayerIdField) self->customPlayerIdField->gameObject().setActive(false);
        if (self->registerButton) self->registerButton->gameObject().setActive(false);
        self->setStatus("Registered as " + self->client()->localPlayerId() + ": choose a region and play");
        // The selected check-in button is hidden now: keys and pads move on from Play.
        if (self->retryButton) self->retryButton->gameObject().setActive(false);
        self->select(self->playButton.get());
    });
}

void Lobby::Play() {
    pr::net::NetClient* c = client();
    if (!c) return;
    pr::Ref<Lobby> self(this);
    // Retry repeats the whole join, which may lead to a different room from the first attempt.
    waitFor("Joining a room...", answerTimeout, [self] {
        if (self) self->Play();
    });
    c->joinOrCreateRoom(true, 2, 20, [self](bool ok, const LobbyRoomReply& reply, const LobbyError& error) {
        if (self) self->HandleJoinOrCreatedRoom(ok, reply, error);
    });
}

void Lobby::HandleJoinOrCreatedRoom(bool successful, const LobbyRoomReply& reply, const LobbyError& error) {
    answered();
    pr::Ref<Lobby> self(this);
    if (!successful) {
        log("Failed to join or create room " + error.toString());
        failed("Could not join a room: " + error.toString(), [self] {
            if (self) self->Play();
        });
        return;
    }
    log("Joined or created room " + reply.toString());
    pr::net::NetClient* c = client();
    // Three ways on: a running room is connected to at once, the owner starts a room that is not
    // running, and a joiner waits for the owner.
    if (reply.started) {
        ConnectToRoom();
    } else if (c && c->isRoomOwner()) {
        StartRoom();
    } else {
        // This wait depends on another player and not just on the service, so it has the longer
        // limit, 60 seconds by default against 10. The room-ready event ends it; after a timeout,
        // Retry looks for a room again.
        waitFor("Waiting for the room to start...", roomWaitTimeout, [self] {
            if (self) self->Play();
        });
    }
}

void Lobby::StartRoom() {
    pr::net::NetClient* c = client();
    if (!c) return;
    pr::Ref<Lobby> self(this);
    auto again = [self] {
        if (self) self->StartRoom();
    };
    // Room-ready (or failed-to-start) answers the start; the reply itself only says it was taken.
    waitFor("Starting the room...", answerTimeout, again);
    // A successful reply leaves the wait running, since the room is not ready yet; only a refusal
    // ends it here. The log handler is captured by copy, so the outcome is logged even if the
    // lobby has gone.
    c->startRoom([self, again, log = startRoomReply_](bool ok, const LobbyError& error) {
        log(ok, error);
        if (self && !ok) self->failed("Could not start the room: " + error.toString(), again);
    });
}

void Lobby::Lobby_OnRoomReadyEvent(const RoomReadyData& data) {
    answered();
    log("Room is ready: roomId= " + data.roomId);
    // The owner and a waiting joiner both go on from here, and connecting begins a wait of its
    // own.
    ConnectToRoom();
}

void Lobby::Lobby_OnFailedToStartRoomEvent(const FailedToStartData& data) {
    log("Failed to start room: " + data.toString());
    pr::Ref<Lobby> self(this);
    // Retry goes back to joining and not to StartRoom, so it also suits a joiner, who does not own
    // the room.
    failed("The room could not start: " + data.reason, [self] {
        if (self) self->Play();
    });
}

void Lobby::ConnectToRoom() {
    pr::net::NetClient* c = client();
    if (!c) return;
    pr::Ref<Lobby> self(this);
    waitFor("Connecting to the room...", answerTimeout, [self] {
        if (self) self->ConnectToRoom();
    });
    c->connectToRoom([self](bool connected) {
        if (self) self->HandleConnectedToRoom(connected);
    });
}

void Lobby::HandleConnectedToRoom(bool connected) {
    // Stops the timer for both outcomes, so no timeout message can appear while the next scene
    // loads.
    answered();
    if (!connected) {
        log("Failed to connect to room");
        pr::Ref<Lobby> self(this);
        // The room itself is still running as far as is known, so Retry repeats just the
        // connection and not the join.
        failed("Could not connect to the room: press Retry", [self] {
            if (self) self->ConnectToRoom();
        });
        return;
    }
    log("Connected to room");
    runtime().loadScene(1);
}

}  // namespace online
