#pragma once
// Lobby: the online lobby scene's component. The player checks in (optionally under an id of their
// own), picks a region and joins or creates a two-player room; once the room runs, the client connects
// to it and the main menu opens. Every outcome goes to the diagnostic log only; a status line tells the
// player where they stand, and nothing is ever shown as an error.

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

    void onStart() override;
    void onDestroy() override;

  private:
    pr::net::NetClient* client() const;
    void setStatus(const std::string& s);
    void log(const std::string& line);
    pr::net::NetClient::Subscription roomReady_ = 0, failedToStart_ = 0, lobbyConnected_ = 0;
    pr::net::NetClient* subscribedTo_ = nullptr;
    bool regionHandlerAttached_ = false;
    pr::net::NetClient::OkReplyFn startRoomReply_;
};

}  // namespace online
