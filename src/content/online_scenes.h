#pragma once
// The online scenes: the lobby ("ZNK_Lobby") and the online race ("ZNK_OnlineRace"): a short closed ring
// with a finish trigger, two spawn points and the online car on wheel colliders.

#include "platform/core/core.h"

namespace content {

/// The lobby: the player id field, the check-in button, the region dropdown, the play button, a status
/// line and the way back to the menu.
void buildLobbyScene(pr::Scene& scene);
/// The online race scene.
void buildOnlineRaceScene(pr::Scene& scene);

/// The ring of the online race: centre radius and road width (units).
inline constexpr float kOnlineRingRadius = 3.0f;
inline constexpr float kOnlineRoadWidth = 1.4f;

}  // namespace content
