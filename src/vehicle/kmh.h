#pragma once
// The speed read-out of the race screen.

#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "vehicle/race_info.h"

/// Shows "KMH: " and the speed of player 1's car (and of player 2's when their camera is active).
class KMH : public pr::Component {
public:
    pr::Ref<RaceInfo> gManager;
    pr::Ref<pr::Text> txtP1;
    pr::Ref<pr::Text> txtP2;
    void onFrame() override;
};
