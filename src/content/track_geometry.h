#pragma once
// Inside the track builder: the sampled centre line and the mesh pieces made along it.

#include <memory>
#include <vector>

#include "content/track.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh.h"

namespace content::trackgeo {

/// Half a unit of road beyond each edge line, kerbs included, is still road.
inline constexpr float kKerbWidth = 0.14f;
/// The grass banks' slope from raised road down to the ground, in degrees: gentle enough that a car on
/// the grass (drive force only up to 60 % of its top speed) climbs back up it, even at a slant.
inline constexpr float kBankSlope = 20.0f;

/// One sample of the centre line.
struct Sample {
    pr::Vec3 p{0.0f};
    pr::Vec3 forward{0.0f, 0.0f, 1.0f};  ///< along the line (with its slope)
    pr::Vec3 right{1.0f, 0.0f, 0.0f};    ///< horizontal, to the right of the line
    float width = 2.0f;
    float u = 0.0f;  ///< centre-line coordinate
    float d = 0.0f;  ///< route distance
};

/// The centre line sampled along a Catmull-Rom spline through the control points, a sample at most
/// kStep apart. Route distances are measured along the straight segments between samples, as the
/// route "Track_Path" (whose waypoints are these samples) measures them.
class CentreLine {
  public:
    static constexpr float kStep = 0.4f;

    explicit CentreLine(const TrackDef& def);
    const std::vector<Sample>& samples() const { return samples_; }
    float length() const { return length_; }
    /// Route distance of centre-line coordinate u (0..number of points).
    float distanceOf(float u) const;
    /// The line at route distance d (wrapped), interpolated between samples.
    Sample at(float d) const;
    /// Samples from d0 to d1 (d1 may exceed the length: the slice wraps), with interpolated ends.
    std::vector<Sample> slice(float d0, float d1) const;
    /// The route distances of a stretch: d0 and d1 with d0 < d1 (d1 may exceed the length).
    std::pair<float, float> span(const TrackStretch& s) const;
    /// The sample positions (the route's waypoints).
    std::vector<pr::Vec3> positions() const;
    /// Lowest road height.
    float lowest() const { return lowest_; }
    /// Distance in the ground plane from p to the nearest sample, less that sample's half width.
    float clearance(const pr::Vec3& p) const;

  private:
    std::vector<Sample> samples_;
    std::vector<float> pointDistance_;  // per control point, plus the length
    float length_ = 0.0f;
    float lowest_ = 0.0f;
};

/// A mesh for drawing and, optionally, the same triangles for colliding.
struct Piece {
    std::shared_ptr<pr::Mesh> mesh = std::make_shared<pr::Mesh>();
    std::shared_ptr<pr::CollisionMesh> collision;  ///< null: drawn only

    explicit Piece(bool solid = false) {
        if (solid) collision = std::make_shared<pr::CollisionMesh>();
    }
    /// A quad a, b, c, d, clockwise seen from the side it faces.
    void quad(const pr::Vec3& a, const pr::Vec3& b, const pr::Vec3& c, const pr::Vec3& d,
              const pr::Vec4& color);
    bool empty() const { return mesh->positions.empty(); }
};

/// Where grid slot `slot` (1..8) stands: its route distance (behind the line, near the route's end) and
/// its offset to the right of the line. Two columns, the right one a little further back.
void gridPlace(const CentreLine& line, int slot, float& distance, float& lateral);

/// The road surface from d0 to d1, edge to edge plus the kerbs.
void addRoad(Piece& piece, const CentreLine& line, float d0, float d1, const pr::Vec4& color);
/// Red-and-white kerbs on both edges wherever the line bends, and the edge lines elsewhere; the dashed
/// centre line; the chequered start line and the grid boxes.
void addRoadMarkings(Piece& piece, const CentreLine& line, const TrackLook& look);
/// Grass banks from the road's edges down to the ground at `groundY`.
void addBanks(Piece& piece, const CentreLine& line, float groundY, const pr::Vec4& color);
/// A wall along one edge (side −1 left, +1 right) from d0 to d1, `offset` beyond the kerb.
void addWall(Piece& piece, const CentreLine& line, float d0, float d1, int side, float height, float offset,
             const TrackLook& look);
/// A kicker ramp rising from the road at distance d to `height` over `length`, then down to the road
/// over `landing` (0: a sheer lip).
void addRamp(Piece& piece, const CentreLine& line, float d, float length, float height, float landing);
/// The look of the world's edge round the rectangle lo..hi on the ground: a fence (meadow), a quay
/// parapet (harbour) or a dry-stone wall (hilltop). The builder adds its colliders. The mesh thins out
/// like scenery (MeshRenderer::scenery) and stays whole: rails, parapets and the wall's low core first
/// (in pieces of a few units), then evenly spread posts and rocks.
void addBoundary(Piece& piece, const TrackDef& def, float groundY, const pr::Vec3& lo, const pr::Vec3& hi);
/// Trees, bushes and a start gantry, away from the road.
void addScenery(Piece& piece, const CentreLine& line, const TrackDef& def, float groundY, const pr::Vec3& lo,
                const pr::Vec3& hi);
/// The props of the track's scenery theme (track_scenery.cpp), away from the road and the water:
/// meadow fences, hay bales and flower beds; harbour containers, cranes, lamp posts and a quay with
/// the sea beyond the ground's edge; hilltop rocks, pines and terraced hills.
void addThemeProps(Piece& piece, const CentreLine& line, const TrackDef& def, float groundY, const pr::Vec3& lo,
                   const pr::Vec3& hi);
/// The designer's placed props (TrackDef::placed) beside the road, beyond the run-off and inside the
/// ground (a prop whose footprint would reach either is left out); ponds' water goes into `water`.
void addPlacedProps(Piece& piece, Piece& water, const CentreLine& line, const TrackDef& def, float groundY,
                    const pr::Vec3& lo, const pr::Vec3& hi);
/// The theme's water: the harbour's sea round the ground (`lo`, `hi`: the ground's props area).
void addWater(Piece& water, const TrackDef& def, float groundY, const pr::Vec3& lo, const pr::Vec3& hi);

}  // namespace content::trackgeo
