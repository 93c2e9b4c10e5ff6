/*
 * Maps a distance along a closed loop of waypoints to a position and a direction. Setting the
 * waypoints builds a table of running distances, which each lookup searches for its segment before
 * blending the four surrounding waypoints.
 */
#include "ai/waypoint_circuit.h"

#include <algorithm>

void Route::setWaypoints(std::vector<pr::Vec3> waypoints) {
    points_ = std::move(waypoints);
    cumulative_.assign(points_.size() + 1, 0.0f);
    length_ = 0.0f;
    if (points_.size() < 2) {
        cumulative_.assign(points_.size() + 1, 0.0f);
        return;
    }
    const size_t n = points_.size();
    for (size_t i = 0; i < n; ++i) {
        cumulative_[i] = length_;
        // The modulo joins the last waypoint to the first. A square with sides of 10 gives the
        // table 0, 10, 20, 30, 40.
        length_ += glm::length(points_[(i + 1) % n] - points_[i]);
    }
    cumulative_[n] = length_;
}

pr::Vec3 Route::position(float d) const {
    const size_t n = points_.size();
    if (n == 0) return pr::Vec3(0.0f);
    if (n == 1 || length_ <= 0.0f) return points_[0];
    d = pr::repeat(d, length_);
    // The segment j whose span [cumulative_[j], cumulative_[j + 1]) holds d.
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
    // The search finds the first entry beyond d, so the segment starts one earlier. On that
    // square, d = 15 gives j = 1 and t = 0.5.
    size_t j = size_t(std::max<ptrdiff_t>(0, (it - cumulative_.begin()) - 1));
    if (j >= n) j = n - 1;
    const float span = cumulative_[j + 1] - cumulative_[j];
    // Coinciding waypoints make a zero span, which must not be divided by.
    const float t = span > 0.0f ? (d - cumulative_[j]) / span : 0.0f;
    const pr::Vec3& p0 = points_[(j + n - 1) % n];
    const pr::Vec3& p1 = points_[j];
    const pr::Vec3& p2 = points_[(j + 1) % n];
    const pr::Vec3& p3 = points_[(j + 2) % n];
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

RoutePoint Route::point(float d) const {
    RoutePoint p;
    p.position = position(d);
    const pr::Vec3 delta = position(d + 0.1f) - p.position;
    const float len = glm::length(delta);
    // If both samples coincide, the default direction along +Z stays.
    if (len > 0.0f) p.direction = delta / len;
    return p;
}
