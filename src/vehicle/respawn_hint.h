#pragma once
// The respawn hint of the race display: a player's car that makes no progress for a few seconds (pinned
// nose-first against a barrier, say, where the stuck timer never respawns a car on its wheels) gets a line
// naming the respawn key or button of the device that player is using.

#include <string>

#include "platform/core/core.h"

class CarController;
class RaceInfo;
namespace pr {
class Text;
}

/// Shows "Stuck? Press <key> to respawn" for one local player while that player's car is stuck.
class RespawnHint : public pr::Component {
public:
    /// Seconds without progress before the hint shows.
    static constexpr float kStuckSeconds = 3.0f;
    /// Route progress (or distance from where it stood) that counts as getting somewhere.
    static constexpr float kProgress = 0.3f;

    pr::Ref<RaceInfo> gManager;  ///< the race manager (its car list)
    pr::Ref<pr::Text> txt;       ///< the hint's text
    pr::Ref<pr::GameObject> shown;  ///< what is shown and hidden with the hint (the text's object without one)
    int player = 1;              ///< 1 or 2: the car at index player − 1 of the car list

    /// True once the player last used the gamepad (axes or the pad's respawn button) rather than the keys.
    bool usesPad = false;
    /// True once the player last drove with the touch buttons rather than the keys or the gamepad.
    bool usesTouch = false;
    /// Seconds the car has made no progress while its player held the throttle or the brake.
    float stuckTime = 0.0f;

    void onFrame() override;
    /// The line for this car and device: the key's name, the pad button's label, or the touch button.
    static std::string hintText(const CarController& car, bool pad, bool touch = false);

private:
    float anchorProgress_ = 0.0f;
    pr::Vec3 anchorPosition_{0.0f};
    const CarController* watched_ = nullptr;
};
