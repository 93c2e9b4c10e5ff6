#pragma once
// The small track map of the race display: the road's outline from the route, every car a dot in its
// colour, the map's own player's dot the largest (drawn over the others). One per local player.

#include <array>
#include <vector>

#include "ai/waypoint_circuit.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"
#include "vehicle/race_info.h"

namespace content {

class RaceCarLooks;

/// One player's track map (see the file comment). Its object holds a RectTransform: the map fills it.
class TrackMap : public pr::Component {
public:
    /// Dots of the outline, evenly spaced along the route.
    static constexpr int kOutlineDots = 90;
    static constexpr float kOutlineDot = 5.0f, kCarDot = 9.0f, kOwnDot = 15.0f;
    /// Room between the map's edge and the outline.
    static constexpr float kInset = 10.0f;

    pr::Ref<RaceInfo> gManager;
    pr::Ref<RaceCarLooks> looks;       ///< the cars' colours
    pr::Ref<WaypointCircuit> circuit;  ///< found as "Track_Path" before the first frame when not set
    int player = 1;                    ///< whose dot is the largest

    void onStart() override;
    void onFrame() override;

    /// Where a world position lies on the map, in map units from its centre.
    pr::Vec2 toMap(const pr::Vec3& world) const;
    /// The car dot of grid slot `slot` (0-based); null when there is none.
    pr::RectTransform* carDot(size_t slot) const { return slot < cars_.size() ? cars_[slot].get() : nullptr; }

private:
    void build();
    bool built_ = false;
    pr::Vec2 centre_{0.0f};
    float scale_ = 1.0f;
    std::array<pr::Ref<pr::RectTransform>, 8> cars_{};
    std::array<pr::Ref<pr::Image>, 8> carImages_{};
};

}  // namespace content
