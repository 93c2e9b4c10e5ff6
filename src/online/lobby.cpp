/*
 * Takes the player from check-in to a running room through a chain of client callbacks, each step
 * starting the next. Check-in fills the region list, the lobby-connected event registers the
 * player, and a successful registration reveals Play and the region list. Play joins or creates a
 * room, which its owner then starts, and the room-ready event leads to ConnectToRoom and scene 1.
 * A reply that reports the room as already started skips straight to connecting. Callbacks that
 * act on the component hold a Ref and test it first, because a reply can arrive after the scene
 * has gone.
 */
#include "online/lobby.h"

#include "online/net_access.h"

namespace online {

using pr::net::FailedToStartData;
using pr::net::LobbyError;
using pr::net::LobbyRoomReply;
using pr::net::RoomReadyData;

// Looked up on every call and not cached, so callers must handle null each time.
pr::net::NetClient* Lobby::client() const { return netClientOf(runtime()); }

void Lobby::log(const std::string& line) { runtime().log().write(line); }

void Lobby::setStatus(const std::string& s) {
    if (statusText) statusText->text = s;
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
        // Remembers which client issued the three handles, so onDestroy never passes them to a
        // different one.
        subscribedTo_ = c;
    }
    // One reply handler for every start, holding only the log (which outlives any scene).
    pr::Log* log = &runtime().log();
    startRoomReply_ = [log](bool ok, const LobbyError& error) {
        log->write(ok ? std::string("Started room") : "Failed to start room " + error.toString());
    };
    // Only the check-in controls show at first; RegisterPlayer swaps them for Play and the region
    // list once registration succeeds.
    if (customPlayerIdField) customPlayerIdField->gameObject().setActive(true);
    if (registerButton) registerButton->gameObject().setActive(true);
    if (playButton) playButton->gameObject().setActive(false);
    if (gameRegionDrowDown) gameRegionDrowDown->gameObject().setActive(false);
    setStatus(client() ? "Check in to race online" : "Online play is not set up in this game");
}

void Lobby::onDestroy() {
    pr::net::NetClient* c = client();
    if (!c || c != subscribedTo_) return;  // the client has gone away: nothing to undo
    c->unsubscribe(roomReady_);
    c->unsubscribe(failedToStart_);
    c->unsubscribe(lobbyConnected_);
    subscribedTo_ = nullptr;
}

void Lobby::Register() {
    pr::net::NetClient* c = client();
    if (!c) return;
    const std::string id = customPlayerIdField ? customPlayerIdField->text() : std::string();
    pr::Ref<Lobby> self(this);
    // Success only fills the region list. Registration is not started here but by the
    // lobby-connected event, so the status stays at "Checking in..." until that reply arrives.
    auto handle = [self](bool ok, const std::string& error) {
        if (!self) return;
        if (ok) {
            self->UpdateGameRegionDropdownOptions();
        } else {
            self->log("Check-in failed: " + error);
            self->setStatus("Check in to race online");
        }
    };
    setStatus("Checking in...");
    // An empty field checks in under an id the service assigns.
    c->checkIn(id.size() > 0 ? id : std::string(), handle);
}

void Lobby::Lobby_OnLobbyConncetedEvent() {
    log("Lobby connected");
    RegisterPlayer();
}

void Lobby::UpdateGameRegionDropdownOptions() {
    pr::net::NetClient* c = client();
    if (!c || !gameRegionDrowDown) return;
    pr::Dropdown& d = *gameRegionDrowDown;
    d.options.clear();
    // Entry 0 stays selected when no region matches the current name.
    int selected = 0;
    const auto& regions = c->regions();
    for (size_t i = 0; i < regions.size(); ++i) {
        d.options.push_back(regions[i].description);
        if (regions[i].name == c->currentRegionName()) selected = int(i);
    }
    // The initial selection registers nobody, on the first fill and on every later one.
    d.setValueWithoutNotify(selected);
    d.refreshShownValue();
    // The options are refilled on each successful check-in, but the handler must be added only
    // once; a second copy would register the player twice for one change.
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
    // The negative test comes before the cast, because -1 as size_t would be a huge index. An
    // out-of-range value leaves the region and registration as they are.
    if (value < 0 || size_t(value) >= regions.size()) return;
    c->setCurrentRegion(regions[size_t(value)].name);
    RegisterPlayer();
}

// Runs after the lobby connects and again after each region change. A failure is only logged and
// leaves the controls as they were.
void Lobby::RegisterPlayer() {
    pr::net::NetClient* c = client();
    if (!c) return;
    pr::Ref<Lobby> self(this);
    c->registerPlayer([self](bool ok, const LobbyRoomReply& reply, const LobbyError& error) {
        if (!self) return;
        if (!ok) {
            self->log("Failed to register " + error.toString());
            return;
        }
        self->log("Registered " + reply.toString());
        // The player already belongs to a running room, so the choice of region and the Play
        // button are skipped.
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
        if (self->playButton)
            if (pr::GameObject* events = self->runtime().find("EventSystem"))
                if (auto* es = events->getComponent<pr::EventSystem>())
                    es->setSelectedGameObject(&self->playButton->gameObject());
    });
}

void Lobby::Play() {
    pr::net::NetClient* c = client();
    if (!c) return;
    pr::Ref<Lobby> self(this);
    c->joinOrCreateRoom(true, 2, 20, [self](bool ok, const LobbyRoomReply& reply, const LobbyError& error) {
        if (self) self->HandleJoinOrCreatedRoom(ok, reply, error);
    });
}

void Lobby::HandleJoinOrCreatedRoom(bool successful, const LobbyRoomReply& reply, const LobbyError& error) {
    if (!successful) {
        log("Failed to join or create room " + error.toString());
        return;
    }
    log("Joined or created room " + reply.toString());
    pr::net::NetClient* c = client();
    // There are three ways on: a running room is joined at once, the owner of an idle room starts
    // it, and anyone else waits for the room-ready event.
    if (reply.started) {
        ConnectToRoom();
    } else if (c && c->isRoomOwner()) {
        StartRoom();
    } else {
        setStatus("Waiting for the room to start...");
    }
}

void Lobby::StartRoom() {
    pr::net::NetClient* c = client();
    if (!c) return;
    setStatus("Starting the room...");
    // The reply to this request only writes to the log; the move to the game server comes from
    // Lobby_OnRoomReadyEvent.
    c->startRoom(startRoomReply_);
}

void Lobby::Lobby_OnRoomReadyEvent(const RoomReadyData& data) {
    log("Room is ready: roomId= " + data.roomId);
    ConnectToRoom();
}

void Lobby::Lobby_OnFailedToStartRoomEvent(const FailedToStartData& data) {
    log("Failed to start room: " + data.toString());
}

// Reached from registration, from the join reply and from the room-ready event, whichever first
// finds the room running.
void Lobby::ConnectToRoom() {
    pr::net::NetClient* c = client();
    if (!c) return;
    setStatus("Connecting to the room...");
    pr::Ref<Lobby> self(this);
    c->connectToRoom([self](bool connected) {
        if (self) self->HandleConnectedToRoom(connected);
    });
}

void Lobby::HandleConnectedToRoom(bool connected) {
    // A failed connection keeps the lobby scene loaded, so the player can try again from the same
    // controls.
    if (!connected) {
        log("Failed to connect to room");
        setStatus("Could not reach the room yet: press Play again");
        return;
    }
    log("Connected to room");
    runtime().loadScene(1);
}

}  // namespace online
