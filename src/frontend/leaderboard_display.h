#pragma once
// The main menu's side of the best-times display, as the front end sees it: the component on the scene
// object "LeaderboardSystem" that rebuilds the shown track's board. The race library implements it
// (LeaderboardSystem); the menu's buttons only call through this face.

#include "platform/core/core.h"

/// A component that can rebuild the main menu's best-times display for the track the menu shows.
class LeaderboardDisplay : public pr::Component {
  public:
    /// Rebuilds the display from the shown track's stored board.
    virtual void UpdateLeaderboard() = 0;
};
