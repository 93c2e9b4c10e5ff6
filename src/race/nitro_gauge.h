#pragma once
// A local player's nitro charge on the race display: a bar that is full when the nitro is ready, drains
// while it burns and fills again as it recharges.

#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "vehicle/race_info.h"

/// Fills `fill` with the nitro charge of player `player`'s car every frame (see the file comment).
class NitroGauge : public pr::Component {
public:
    pr::Ref<RaceInfo> gManager;
    int player = 1;  ///< 1 or 2
    pr::Ref<pr::Image> fill;
    /// The bar's colour while ready and while it burns or recharges.
    pr::Vec4 readyColour{1.0f, 0.62f, 0.1f, 1.0f};
    pr::Vec4 chargingColour{0.45f, 0.5f, 0.6f, 1.0f};
    void onFrame() override;
};
