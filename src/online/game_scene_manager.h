#pragma once
// GameSceneManager: the online race's manager. It agrees with the other player on the start (the shared
// count "PlayersPressedEnter": the countdown runs once both have pressed Return) and on the winner (the
// shared "WinnerId", written with the service's compare-and-set so only the first finisher's write
// lands), counts the local car's laps on the finish trigger and leaves the room at the end.
//
// When things go away mid-race the player is told and drives on: a lost game server ("Connection
// lost") leaves the local car to the player, who finishes locally and sees their own result marked as
// not confirmed; an opponent who left ("Your opponent left") has their car taken off the track by the
// spawner, and the survivor finishes and wins. Escape, the pad's east button and the "Back to the menu"
// button leave at any moment; leaving never waits more than a few seconds for the service.

#include <memory>
#include <string>

#include "online/gui_manager.h"
#include "online/online_spawner.h"
#include "platform/core/core.h"
#include "platform/net/net_client.h"

namespace online {

/// The race state (local to each player).
enum class GameState : int { waiting = 0, starting = 1, started = 2, finished = 3 };

inline constexpr const char* PLAYER_PRESSED_ENTER = "PlayersPressedEnter";
inline constexpr const char* WIINER_ID = "WinnerId";

/// The online race manager (on the scene object "GameSceneManager", which also holds the finish trigger).
class GameSceneManager final : public pr::Component {
  public:
    int lapsToWin = 3;
    int countdown = 5;
    pr::Ref<GUIManager> guiManager;
    pr::Ref<OnlineSpawner> spawner;    ///< tells when the opponent's car has gone (optional)
    pr::Ref<pr::GameObject> backButton;  ///< "Back to the menu" (its click calls Exit)
    /// Seconds Exit waits for the service's answer before it goes to the boot screen anyway.
    double leaveTimeout = 3.0;
    GameState _state = GameState::waiting;
    int countdown_ = 0;
    int lap_ = 0;
    pr::net::NetClient* roomPropertyAgent = nullptr;  ///< the room's synchronised properties

    GameState State() const { return _state; }
    void setState(GameState s) { _state = s; }

    /// The scene spawner is ready: spawns the local player's car and reports the scene set up.
    void OnSpawnerReady(bool finishedSceneSetup);
    void OnPlayersPressedEnterValueChanged();
    void OnPlayersPressedEnterValueReady();
    /// Both players pressed at once: the remote value plus this press.
    void OnPlayersPressedEnterValueConflict(const pr::net::PropertyValue& remote, const std::string& property);
    void OnWinnerIdValueChanged();
    void OnWinnerIdValueReady();
    /// The result once "WinnerId" is settled: "1st" when it names the local player, else "2nd".
    void OnWinnerIdValueConflict(const pr::net::PropertyValue& remote);
    /// One tick of the start countdown.
    void Countdown();
    /// Leaves the room: disconnects from the game server, then leaves; the boot screen follows.
    void Exit();
    /// The result shown ("1st", "2nd"), empty until known.
    const std::string& result() const { return result_; }
    /// False when the result is only this player's own view (the service was lost before it settled).
    bool resultConfirmed() const { return resultConfirmed_; }
    /// The game server was lost during this race; what it was.
    bool connectionLost() const { return connectionLost_; }
    const std::string& lostWhat() const { return lostWhat_; }
    /// The opponent's car has left the race.
    bool opponentLeft() const { return opponentLeft_; }
    /// The room's game server is gone (raised by the client's connection-lost event).
    void OnConnectionLost(const std::string& what);

    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(pr::Collider& other) override;
    void onDestroy() override;

  private:
    void showResult(const std::string& r);
    void showProvisionalResult();
    void updateStatus();
    pr::Routine leaveWatch(std::shared_ptr<bool> answered);
    bool connectionLost_ = false, opponentLeft_ = false, resultConfirmed_ = true, exiting_ = false;
    std::string lostWhat_, waitingStatus_;
    std::shared_ptr<bool> leaveAnswered_;
    void log(const std::string& line);
    pr::Routine countdownTimer();
    bool awaitingWinner_ = false;
    std::string result_;
    std::vector<pr::net::NetClient::Subscription> subs_;
    pr::net::NetClient::OkReplyFn leaveReply_;
};

}  // namespace online
