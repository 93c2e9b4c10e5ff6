#pragma once
// The touch controls of a track scene: under "Canvas_MobileButtons", one set of thumb-sized buttons per
// local player (left, right, accelerate, brake, respawn, nitro), each kept inside its player's view so
// that in a split race each half of the screen has its own set. Hidden until a finger touches the screen.

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace content {

/// Stretches a UI element over the part of the screen a camera shows (its viewport), every frame.
class TouchSetFollowsView : public pr::Component {
  public:
    pr::Ref<pr::GameObject> view;  ///< the player's camera object
    void onFrame() override;
};

/// Builds the players' sets under `canvas` (which gets InitMobileInputs for player 1 and the display
/// switch); `views` are the players' camera objects.
void addTouchControls(pr::Scene& s, pr::GameObject& canvas, pr::GameObject& view1, pr::GameObject& view2);

}  // namespace content
