#pragma once
// The way back to the road: where a car stands against the route, the arrow that shows a player off the
// road which way the road lies, and the "Wrong way" sign for a player driving the route backwards.
//
// Sizes are in world units (a car is about 0.4 long, so a unit is about ten metres).

#include <vector>

#include "ai/waypoint_circuit.h"
#include "platform/core/core.h"
#include "vehicle/race_info.h"

/// Where a point stands against a route, in the ground plane.
struct RoutePlace {
    float distance = 0.0f;  ///< route distance of the nearest point of the centre line
    float offRoad = 0.0f;   ///< how far the point lies beyond the road's edge (negative on the road)
    pr::Vec3 direction{0.0f, 0.0f, 1.0f};  ///< the route's driving direction there (horizontal, unit)
};

/// The road's half width where the route has no widths of its own.
inline constexpr float kDefaultHalfWidth = 1.0f;

/// The nearest point of the route's centre line to `p` (the segments between waypoints, the closing one
/// included), with the road's half width there taken from `halfWidths` (one per waypoint; empty: the
/// default). A route with fewer than two waypoints gives distance 0 and the distance to its one point.
RoutePlace placeOnRoute(const Route& route, const std::vector<float>& halfWidths, const pr::Vec3& p);
/// The same place, found sooner for a point that moves a little from call to call: `hint` (any value;
/// kept up to date) is the segment found last time, whose distance bounds the search, so that segments
/// whose box lies clearly further away are passed over without being measured. The result is the same
/// as without the hint.
RoutePlace placeOnRoute(const Route& route, const std::vector<float>& halfWidths, const pr::Vec3& p, size_t& hint);

/// Boxes round runs of a route's segments (their widest half width beside), for a hinted search that
/// passes over a whole run at once. Made on first use and again when the route or its widths change.
struct RouteBlocks {
    struct Block {
        float loX, loZ, hiX, hiZ, half;
    };
    static constexpr size_t kSegments = 16;  // per block
    const Route* route = nullptr;
    size_t waypoints = 0, widths = 0;
    std::vector<Block> blocks;
};
/// The hinted search with the route's blocks (kept by the caller): the same result again.
RoutePlace placeOnRoute(const Route& route, const std::vector<float>& halfWidths, const pr::Vec3& p, size_t& hint,
                        RouteBlocks& blocks);

/// Times how long a car has been driving the route backwards.
struct WrongWayTimer {
    /// Speed along the route below which a car neither counts as driving backwards nor as driving on.
    static constexpr float kMinSpeed = 0.3f;
    /// Seconds of driving backwards before the sign shows.
    static constexpr float kShowAfter = 2.0f;

    float backwards = 0.0f;  ///< seconds driven backwards since the car last drove the right way

    /// One frame: `along` is the car's speed along the route's direction (negative: backwards). A car
    /// that slows or stops keeps its time; driving on the right way clears it.
    void step(float along, float dt);
    bool shown() const { return backwards > kShowAfter; }
    void reset() { backwards = 0.0f; }
};

/// One local player's way back (on the race display): the arrow near the car and the "Wrong way" sign.
class WayBack : public pr::Component {
public:
    /// Beyond the road's edge by more than this, the arrow shows.
    static constexpr float kArrowBeyond = 0.3f;
    /// How far ahead along the route from the nearest point the arrow points.
    static constexpr float kAhead = 1.0f;
    /// The arrow circles the car at this distance from its centre, this high above it.
    static constexpr float kArrowRadius = 0.32f;
    static constexpr float kArrowHeight = 0.12f;

    pr::Ref<RaceInfo> gManager;
    int player = 1;                   ///< 1 or 2
    pr::Ref<WaypointCircuit> circuit;  ///< found as "Track_Path" before the first frame when not set
    pr::Ref<pr::GameObject> arrow;     ///< a world object pointing along its forward axis
    pr::Ref<pr::GameObject> sign;      ///< the sign's holder on the race display

    void onStart() override;
    void onFrame() override;

    /// Whether the arrow and the sign show this frame (for tests and the display).
    bool arrowShown() const { return arrowShown_; }
    bool signShown() const { return timer_.shown(); }
    /// Where the arrow points (horizontal, unit) while it shows.
    const pr::Vec3& arrowDirection() const { return arrowDirection_; }

private:
    void show(bool arrowOn, bool signOn);
    WrongWayTimer timer_;
    size_t routeHint_ = 0;  // the car's route segment last frame (placeOnRoute)
    RouteBlocks routeBlocks_;
    bool arrowShown_ = false;
    pr::Vec3 arrowDirection_{0.0f, 0.0f, 1.0f};
};
