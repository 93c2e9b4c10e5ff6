#pragma once
// The touch controls of a track scene: under "Canvas_MobileButtons", one set of thumb-sized buttons per
// local player (left, right, accelerate, brake, respawn, nitro), each kept inside its player's view so
// that in a split race each half of the screen has its own set. Hidden until a finger touches the screen.

#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace content {

/// Stretches a set of touch buttons over the part of the screen a camera shows (its viewport), every
/// frame, and lays the buttons out for its shape: in a tall view (the whole screen, or half of it side by
/// side) respawn and nitro sit above brake and accelerate; in a short one (half of it one above the other)
/// they sit beside them, clear of the player's display panel in the view's top corner.
class TouchSetFollowsView : public pr::Component {
  public:
    pr::Ref<pr::GameObject> view;  ///< the player's camera object
    /// A button and its place from its anchor in a tall and in a short view.
    struct Spot {
        pr::Ref<pr::RectTransform> rect;
        pr::Vec2 tall{0.0f}, shortView{0.0f};
    };
    std::vector<Spot> spots;
    /// Views lower than this (canvas units) count as short.
    float shortBelow = 500.0f;
    void onFrame() override;
};

/// Builds the players' sets under `canvas` (which gets InitMobileInputs for player 1 and the display
/// switch); `views` are the players' camera objects.
void addTouchControls(pr::Scene& s, pr::GameObject& canvas, pr::GameObject& view1, pr::GameObject& view2);

}  // namespace content
