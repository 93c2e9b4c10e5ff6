#pragma once
// Lobby: the online lobby scene's component. The player checks in (optionally under an id of their
// own), picks a region and joins or creates a two-player room; once the room runs, the client connects
// to it and the main menu opens. Every outcome goes to the diagnostic log; a status line tells the
// player where they stand. Every step that waits for the service says so and gives up with a message
// after `answerTimeout` seconds (`roomWaitTimeout` for a room someone else starts); a service that
// cannot be reached, or is lost, says "Cannot reach the online service" and offers Retry, which does
// the step again (checking in again when the check-in is gone). A refused check-in shows the
// service's reason.

#include <functional>
#include <string>

#include "platform/core/core.h"
#include "platform/net/net_client.h"
#include "platform/ui/ui.h"

namespace online {

/// The lobby (on the lobby scene's "Lobby" object).
class Lobby final : public pr::Component {
  public:
    pr::Ref<pr::Button> registerButton;
    pr::Ref<pr::Button> playButton;
    pr::Ref<pr::InputField> customPlayerIdField;
    pr::Ref<pr::Dropdown> gameRegionDrowDown;
    pr::Ref<pr::Text> statusText;  ///< where the player stands (optional)
    pr::Ref<pr::Button> retryButton;  ///< shown when a step failed or gave up (optional)
    double answerTimeout = 10.0;      ///< seconds a step waits for the service's answer
    double roomWaitTimeout = 60.0;    ///< seconds a joiner waits for the owner's room to start

    /// Checks in with the service, under the typed id when there is one.
    void Register();
    /// Joins or creates a two-player room.
    void Play();
    /// Registers the player with the lobby.
    void RegisterPlayer();
    /// Switches the service's region to entry `value` of the region list and registers again.
    void GameRegionChanged(int value);
    /// Refills the region dropdown from the service's regions, selecting the current one.
    void UpdateGameRegionDropdownOptions();
    /// The join-or-create reply.
    void HandleJoinOrCreatedRoom(bool successful, const pr::net::LobbyRoomReply& reply,
                                 const pr::net::LobbyError& error);
    /// Asks the service to start the player's room.
    void StartRoom();
    /// Connects the client to the running room's game server.
    void ConnectToRoom();
    /// The connect reply: on success the main menu (build index 1) loads.
    void HandleConnectedToRoom(bool connected);
    void Lobby_OnRoomReadyEvent(const pr::net::RoomReadyData& data);
    void Lobby_OnFailedToStartRoomEvent(const pr::net::FailedToStartData& data);
    void Lobby_OnLobbyConncetedEvent();
    /// Does the step that failed or gave up again.
    void Retry();

    /// The status line's text.
    const std::string& status() const { return status_; }
    /// Why the last check-in failed (None when it did not), and the reason given.
    pr::net::CheckInFailure checkInFailure() const { return checkInFailure_; }
    const std::string& failureReason() const { return failureReason_; }
    /// True while a step waits for the service.
    bool waiting() const { return waitLimit_ > 0.0; }

    void onStart() override;
    void onFrame() override;
    void onDestroy() override;

  private:
    pr::net::NetClient* client() const;
    void setStatus(const std::string& s);
    void log(const std::string& line);
    /// Shows that a step waits, for at most `limit` seconds; `retry` does the step again.
    void waitFor(const std::string& status, double limit, std::function<void()> retry);
    /// The step got its answer.
    void answered();
    /// A step failed: the status says why and Retry does it again.
    void failed(const std::string& status, std::function<void()> retry);
    void showUnregistered();
    void select(pr::Component* c);
    pr::net::NetClient::Subscription roomReady_ = 0, failedToStart_ = 0, lobbyConnected_ = 0, lost_ = 0;
    std::string status_, failureReason_;
    pr::net::CheckInFailure checkInFailure_ = pr::net::CheckInFailure::None;
    double waitLimit_ = 0.0, waited_ = 0.0;
    std::string waitStatus_;
    std::function<void()> retry_;
    pr::net::NetClient* subscribedTo_ = nullptr;
    bool regionHandlerAttached_ = false;
    pr::net::NetClient::OkReplyFn startRoomReply_;
};

}  // namespace online
