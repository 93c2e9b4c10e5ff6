#pragma once
// GameSceneManager: the online race's manager. It agrees with the other player on the start (the shared
// count "PlayersPressedEnter": the countdown runs once both have pressed Return) and on the winner (the
// shared "WinnerId", written with the service's compare-and-set so only the first finisher's write
// lands), counts the local car's laps on the finish trigger and leaves the room at the end.

#include <string>

#include "online/gui_manager.h"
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

    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(pr::Collider& other) override;
    void onDestroy() override;

  private:
    void showResult(const std::string& r);
    void log(const std::string& line);
    pr::Routine countdownTimer();
    bool awaitingWinner_ = false;
    std::string result_;
    std::vector<pr::net::NetClient::Subscription> subs_;
    pr::net::NetClient::OkReplyFn leaveReply_;
};

}  // namespace online
