/*
 * Runs one online race for the local player: agreeing on the start, counting laps, settling who
 * won and leaving the room. Two shared room properties carry the agreement, a count of Return
 * presses and the winner's id, and their change, ready and conflict events drive the handlers
 * here. The local state goes from waiting to starting on Return, to started when the countdown
 * ends, and to finished on the last lap. While awaitingWinner_ is set the result is open, and
 * showResult closes it. Exit races the service's answer against a timer, and the first of the two
 * loads scene 0.
 */
#include "online/game_scene_manager.h"

#include "online/net_access.h"
#include "platform/input/input.h"
#include "platform/net/network_identity.h"
#include "platform/physics/physics.h"

namespace online {

using pr::net::PropertyValue;
using pr::net::SyncedProperty;

namespace {
/// The east face button of a pad (B, Circle): back.
constexpr int kPadEastButton = 17;
// Sets no kind, so an integer relies on PropertyValue's default, whereas stringValue has to mark
// its value as a String.
PropertyValue intValue(int v) {
    PropertyValue p;
    p.intValue = v;
    return p;
}
PropertyValue stringValue(const std::string& s) {
    PropertyValue p;
    p.kind = PropertyValue::Kind::String;
    p.stringValue = s;
    return p;
}
}  // namespace

void GameSceneManager::log(const std::string& line) { runtime().log().write(line); }

void GameSceneManager::onStart() {
    if (guiManager) guiManager->SetLapRecord(lap_, lapsToWin);
    roomPropertyAgent = netClientOf(runtime());
    pr::net::NetClient* c = roomPropertyAgent;
    pr::Log* logp = &runtime().log();
    // Created once and shared by every leave; it holds only the runtime, which outlives the scene.
    pr::Runtime* rt = &runtime();
    // The reply and leaveWatch share this flag through their own shared_ptr copies, so it stays
    // valid after the component is gone. Whichever runs first sets it and loads the scene; the
    // other sees true and does nothing.
    leaveAnswered_ = std::make_shared<bool>(false);
    leaveReply_ = [logp, rt, answered = leaveAnswered_](bool ok, const pr::net::LobbyError& error) {
        if (*answered) return;  // the way back was already taken without the answer
        *answered = true;
        if (!ok) logp->error(error.toString());
        logp->write("Left room");
        rt->loadScene(0);
    };

    if (!c) {
        if (guiManager) guiManager->SetStatus("Not connected to an online room");
        return;
    }
    // Both properties start at values that mean "nothing yet": a count of 0 presses and an empty
    // winner id. The handlers below test for exactly these meanings.
    c->declareProperty(PLAYER_PRESSED_ENTER, intValue(0));
    c->declareProperty(WIINER_ID, stringValue(""));
    // The callbacks can be called after this component has gone, so each one tests self before
    // using it.
    pr::Ref<GameSceneManager> self(this);
    subs_.push_back(c->onSpawnerReady([self](bool done) {
        if (self) self->OnSpawnerReady(done);
    }));
    subs_.push_back(c->onPropertyChanged([self](const SyncedProperty& p) {
        if (!self) return;
        if (p.name == PLAYER_PRESSED_ENTER) self->OnPlayersPressedEnterValueChanged();
        if (p.name == WIINER_ID) self->OnWinnerIdValueChanged();
    }));
    subs_.push_back(c->onPropertyReady([self](const SyncedProperty& p) {
        if (!self) return;
        if (p.name == PLAYER_PRESSED_ENTER) self->OnPlayersPressedEnterValueReady();
        if (p.name == WIINER_ID) self->OnWinnerIdValueReady();
    }));
    // Losing the lobby link is ignored here; the race depends on the game server link.
    subs_.push_back(c->onConnectionLost([self](pr::net::LostLink link, const std::string& what) {
        if (self && link == pr::net::LostLink::GameServer) self->OnConnectionLost(what);
    }));
    subs_.push_back(c->onPropertyConflict([self](const SyncedProperty& p, const PropertyValue& remote) {
        if (!self) return;
        if (p.name == PLAYER_PRESSED_ENTER) self->OnPlayersPressedEnterValueConflict(remote, p.name);
        if (p.name == WIINER_ID) self->OnWinnerIdValueConflict(remote);
    }));
    waitingStatus_ = "Press Return when you are ready";
    updateStatus();
    // The spawner was ready before this scene loaded (the lobby connected to the room).
    if (c->connectedToRoom()) OnSpawnerReady(true);
}

void GameSceneManager::onDestroy() {
    // The subscriptions belong to the client seen in onStart. If the runtime now has another
    // client or none, those ids mean nothing to it and are just dropped.
    if (pr::net::NetClient* c = netClientOf(runtime()); c && c == roomPropertyAgent)
        for (auto s : subs_) c->unsubscribe(s);
    subs_.clear();
}

void GameSceneManager::OnSpawnerReady(bool finishedSceneSetup) {
    if (!finishedSceneSetup || !roomPropertyAgent) return;
    // The host passes 1 and the other player 0, so the two players ask for different values. The
    // spawn comes before the scene is reported as set up.
    roomPropertyAgent->spawnPlayer(0, roomPropertyAgent->isHost() ? 1 : 0);
    roomPropertyAgent->finishSceneSetup();
}

void GameSceneManager::OnConnectionLost(const std::string& what) {
    // Only the first loss counts: a repeated event must not overwrite lostWhat_ or replace a
    // result already shown.
    if (connectionLost_) return;
    connectionLost_ = true;
    lostWhat_ = what;
    log("Connection lost: " + what);
    // A finisher still waiting for the service's word keeps their own result.
    if (awaitingWinner_) showProvisionalResult();
    updateStatus();
}

// Picks one line by priority: a lost connection first, then an absent opponent, then
// waitingStatus_. After the finish the opponent's absence no longer matters, so the player sees
// "Press Return to leave the room" instead. Call this after changing any of the fields it reads,
// as nothing refreshes the line by itself.
void GameSceneManager::updateStatus() {
    if (!guiManager) return;
    if (connectionLost_)
        guiManager->SetStatus(_state == GameState::finished && !result_.empty()
                                  ? "Connection lost: your result is not confirmed by the service"
                                  : "Connection lost");
    else if (opponentLeft_ && _state != GameState::finished)
        guiManager->SetStatus("Your opponent left");
    else
        guiManager->SetStatus(waitingStatus_);
}

void GameSceneManager::onFrame() {
    const pr::Input& in = pr::inputOf(runtime());
    bool back = in.getKeyUp(pr::KeyCode::Escape);
    // The !back condition ends the loop at the first press found. Without it, the next pad's false
    // would overwrite an earlier press, including Escape.
    for (int pad = 0; pad <= pr::kMaxGamepads && !back; ++pad)
        back = in.getKeyUp(pr::joystickButton(pad, kPadEastButton));
    if (!exiting_ && back) {
        log("Quiting...");
        Exit();
        return;
    }
    // Acts only when the spawner's answer differs from the stored one, so the log line is written
    // once per departure and not on each frame.
    if (spawner && spawner->opponentGone() != opponentLeft_) {
        opponentLeft_ = spawner->opponentGone();
        if (opponentLeft_) log("Your opponent left");
        updateStatus();
    }
    // Moving to starting at once makes a second Return do nothing, so each player adds one press
    // to the count. A missing property reads as 0, which makes the written value 1.
    if (_state == GameState::waiting && in.getKeyUp(pr::KeyCode::Return)) {
        log("Starting...");
        _state = GameState::starting;
        if (roomPropertyAgent) {
            const SyncedProperty* p = roomPropertyAgent->property(PLAYER_PRESSED_ENTER);
            roomPropertyAgent->writeProperty(PLAYER_PRESSED_ENTER, intValue((p ? p->asInt() : 0) + 1));
        }
        waitingStatus_ = "Waiting for the other player...";
        // The finished case is an else branch, so one key press cannot both start and leave.
        updateStatus();
    } else if (_state == GameState::finished && in.getKeyUp(pr::KeyCode::Return)) {
        log("Quiting...");
        Exit();
    }
}

// Starts the countdown when the count is exactly 2, meaning both players have pressed. The counter
// is refilled from the setting, and an earlier "Countdown" routine is stopped first, because two
// running timers would both decrement countdown_ and count at double speed.
void GameSceneManager::OnPlayersPressedEnterValueChanged() {
    const SyncedProperty* p = roomPropertyAgent ? roomPropertyAgent->property(PLAYER_PRESSED_ENTER) : nullptr;
    if (!p || p->asInt() != 2) return;
    countdown_ = countdown;
    waitingStatus_.clear();
    updateStatus();
    stopRoutine("Countdown");
    startRoutine("Countdown", countdownTimer());
}

// When the property becomes ready with the count already at 2, the start has been agreed, so this
// goes straight to started with no countdown.
void GameSceneManager::OnPlayersPressedEnterValueReady() {
    const SyncedProperty* p = roomPropertyAgent ? roomPropertyAgent->property(PLAYER_PRESSED_ENTER) : nullptr;
    if (p && p->asInt() == 2) {
        _state = GameState::started;
        log("Started");
        waitingStatus_.clear();
        updateStatus();
    }
}

void GameSceneManager::OnPlayersPressedEnterValueConflict(const PropertyValue& remote, const std::string& property) {
    // If both players read 0 and both write 1, one write is refused with remote 1. Writing 1 + 1 =
    // 2 keeps both presses; sending the original 1 again would lose one and the countdown would
    // never begin.
    if (roomPropertyAgent) roomPropertyAgent->resolveConflict(property, intValue(remote.intValue + 1));
}

void GameSceneManager::OnWinnerIdValueChanged() {
    const SyncedProperty* p = roomPropertyAgent ? roomPropertyAgent->property(WIINER_ID) : nullptr;
    const std::string v = p ? p->asString() : "";
    log("OnWinnerIdValueChanged winnerID " + v);
    // A player still driving only logs the id; their place is decided when they finish. A
    // non-empty v means the property was found, so roomPropertyAgent is not null here.
    if (awaitingWinner_ && !v.empty())
        showResult(v == roomPropertyAgent->localPlayerId() ? "1st" : "2nd");
}

// Only logs. The result comes from the change and conflict handlers or from the finish trigger.
void GameSceneManager::OnWinnerIdValueReady() {
    const SyncedProperty* p = roomPropertyAgent ? roomPropertyAgent->property(WIINER_ID) : nullptr;
    log("OnWinnerIdValueReady winnerID " + (p ? p->asString() : std::string()));
}

void GameSceneManager::OnWinnerIdValueConflict(const PropertyValue& remote) {
    // Another finisher's write landed first: theirs stands.
    if (!awaitingWinner_) return;
    // Another player's id makes this player second. If the remote value is empty or is already the
    // local id, nobody else has won, so the local id is written again and the wait goes on.
    if (!remote.stringValue.empty() && roomPropertyAgent && remote.stringValue != roomPropertyAgent->localPlayerId())
        showResult("2nd");
    else if (roomPropertyAgent)
        roomPropertyAgent->resolveConflict(WIINER_ID, stringValue(roomPropertyAgent->localPlayerId()));
}

void GameSceneManager::showResult(const std::string& r) {
    // Clearing this first makes the result final, since the winner handlers ignore events while it
    // is false. result_ is kept as well because the last countdown tick writes it back to the main
    // text.
    awaitingWinner_ = false;
    result_ = r;
    waitingStatus_ = "Press Return to leave the room";
    if (guiManager) guiManager->SetMainText(r);
    updateStatus();
}

void GameSceneManager::showProvisionalResult() {
    // Without the service the player's own view is all there is: first unless the opponent's win was
    // already heard.
    const SyncedProperty* p = roomPropertyAgent ? roomPropertyAgent->property(WIINER_ID) : nullptr;
    // No id or the local id gives "1st"; any other id gives "2nd". For example, a finisher whose
    // own write was never answered still reads an empty winner and is shown as first.
    const std::string winner = p ? p->asString() : "";
    const std::string me = roomPropertyAgent ? roomPropertyAgent->localPlayerId() : "";
    resultConfirmed_ = false;
    log("Result not confirmed by the service");
    showResult(winner.empty() || winner == me ? "1st" : "2nd");
}

// With countdown at 5, the ticks show 5, 4, 3, 2 and 1 at seconds 0 to 4, and "Go" at second 5.
// That tick changes the state to started, so the loop waits one more second, clears the text and
// ends.
pr::Routine GameSceneManager::countdownTimer() {
    while (true) {
        Countdown();
        if (_state != GameState::starting) {
            // One more tick clears "Go" a second later, then the timer ends.
            co_await pr::waitSeconds(1.0);
            Countdown();
            co_return;
        }
        co_await pr::waitSeconds(1.0);
    }
}

void GameSceneManager::Countdown() {
    if (_state != GameState::starting) {
        // Outside starting, a tick shows result_ and not a fixed blank: normally that is empty and
        // removes "Go", but a result already known stays on screen.
        if (guiManager) guiManager->SetMainText(result_);
        return;
    }
    log(std::to_string(countdown_));
    if (countdown_ != 0) {
        if (guiManager) guiManager->SetMainText(std::to_string(countdown_));
        --countdown_;
    } else {
        if (guiManager) guiManager->SetMainText("Go");
        _state = GameState::started;
        log("Started");
    }
}

void GameSceneManager::onTriggerEnter(pr::Collider& other) {
    auto* id = other.gameObject().getComponent<pr::net::NetworkIdentity>();
    // The opponent's car passes through the same trigger; only the car owned by this player counts
    // as a lap.
    if (!id || !id->isMine()) return;
    ++lap_;
    if (guiManager) guiManager->SetLapRecord(lap_, lapsToWin);
    // Testing for equality makes the finish happen once: with lapsToWin at 3, the third entry
    // finishes and later ones return here.
    if (lap_ != lapsToWin) return;
    log("Winner!!");
    const SyncedProperty* p = roomPropertyAgent ? roomPropertyAgent->property(WIINER_ID) : nullptr;
    const std::string winner = p ? p->asString() : "";
    log("OnTriggerEnter winnerID " + winner);
    const std::string me = roomPropertyAgent ? roomPropertyAgent->localPlayerId() : "";
    // Set before any result is shown, because updateStatus chooses its text by this state.
    _state = GameState::finished;
    if (connectionLost_) {
        showProvisionalResult();
    } else if (winner.empty()) {
        // Compare-and-set: the write lands only if nobody wrote first; the change or the conflict
        // that follows settles the result.
        awaitingWinner_ = true;
        if (guiManager) guiManager->SetMainText("");
        roomPropertyAgent->writeProperty(WIINER_ID, stringValue(me));
    } else {
        showResult(winner == me ? "1st" : "2nd");
    }
}

void GameSceneManager::Exit() {
    // Escape, Return and the menu button can all lead here, and the room must be left only once.
    if (exiting_) return;
    exiting_ = true;
    pr::net::NetClient* c = roomPropertyAgent;
    if (!c) {
        runtime().loadScene(0);
        return;
    }
    c->disconnectFromRoom();
    c->leaveRoom(leaveReply_);
    // The reply may already have arrived inside leaveRoom, in which case no timer is needed.
    if (leaveAnswered_ && !*leaveAnswered_) startRoutine("LeaveWatch", leaveWatch(leaveAnswered_));
}

// Takes the flag by value so that the coroutine holds its own share of it while it sleeps. After
// leaveTimeout seconds an unanswered leave is marked as answered, which makes a late reply return
// without loading the scene again.
pr::Routine GameSceneManager::leaveWatch(std::shared_ptr<bool> answered) {
    co_await pr::waitSeconds(leaveTimeout);
    if (*answered) co_return;
    *answered = true;
    log("The service did not answer the leave: back to the menu");
    runtime().loadScene(0);
}

}  // namespace online
