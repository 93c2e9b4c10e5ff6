#pragma once
// The track's closed route: the waypoint path held by the scene object "Track_Path".
//
// Distance along the route is measured along the straight segments between consecutive waypoints (the
// closing segment included); positions at a distance lie on the Catmull-Rom spline through them.

#include <vector>

#include "platform/core/core.h"

/// Position and direction of the route at some distance.
struct RoutePoint {
    pr::Vec3 position{0.0f};
    pr::Vec3 direction{0.0f, 0.0f, 1.0f};
};

/// The route math on its own (no scene), so the track builder and the tests can use it directly.
class Route {
  public:
    Route() = default;
    explicit Route(std::vector<pr::Vec3> waypoints) { setWaypoints(std::move(waypoints)); }

    /// Replaces the waypoints and recomputes the segment distances.
    void setWaypoints(std::vector<pr::Vec3> waypoints);
    const std::vector<pr::Vec3>& waypoints() const { return points_; }
    /// Sum of all segments including the closing one; 0 with fewer than two waypoints.
    float length() const { return length_; }
    /// The spline position at distance `d` (wrapped into 0..length).
    pr::Vec3 position(float d) const;
    /// Position at `d`, and the normalised difference between the positions at d + 0.1 and d.
    RoutePoint point(float d) const;
    /// Distance along the route of the segment start of waypoint `i` (0 for i = 0).
    float distanceOf(size_t i) const { return i < cumulative_.size() ? cumulative_[i] : length_; }

  private:
    std::vector<pr::Vec3> points_;
    std::vector<float> cumulative_;  // distance of waypoint i; cumulative_[n] = length
    float length_ = 0.0f;
};

/// The route component on "Track_Path" (the builder fills it from the track's centre line).
class WaypointCircuit : public pr::Component {
  public:
    Route route;
    /// The road's half width at each waypoint (empty when the route has no road data).
    std::vector<float> halfWidths;

    float Length() const { return route.length(); }
    /// The route point at distance `dist` along the circuit.
    RoutePoint GetRoutePoint(float dist) const { return route.point(dist); }
    pr::Vec3 GetRoutePosition(float dist) const { return route.position(dist); }
};

/// Marks the object that holds the race route (no fields, no behaviour).
class PathCircuit : public pr::Component {};
