#pragma once
// Inside the physics module only: our own ray test for the static triangle meshes (a track's road,
// banks, walls and ramps), which most of the game's rays meet first. Bullet's test of such a mesh walks
// a quantized tree and fetches every candidate triangle through its mesh interface; ours walks a plain
// bounding-volume tree over triangles stored with their normals. What it reports is what Bullet's
// btTriangleRaycastCallback reports, computed the same way (same operations in the same order, in the
// mesh's own frame), so a ray gives the same hit to the bit; only when two triangles are crossed at
// exactly the same fraction may the other one's normal be reported.

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pr::physics_detail {

/// A segment from → to, set up for slab tests against boxes: p + t·d, t in [0, 1].
struct RaySegment {
    RaySegment(const btVector3& from, const btVector3& to) {
        const btVector3 d = to - from;
        for (int i = 0; i < 3; ++i) {
            p[i] = from[i];
            // A direction component of zero: a huge slope keeps the slab test finite (no 0 · ∞).
            inv[i] = d[i] != 0.0f ? 1.0f / d[i] : (std::signbit(d[i]) ? -1e30f : 1e30f);
        }
    }
    /// Where the segment enters the box lo–hi: t in [0, limit], or a value above `limit` when it misses
    /// the box or enters it beyond `limit`.
    float enter(const float lo[3], const float hi[3], float limit) const {
        float t0 = 0.0f, t1 = limit;
        for (int i = 0; i < 3; ++i) {
            const float a = (lo[i] - p[i]) * inv[i], b = (hi[i] - p[i]) * inv[i];
            t0 = std::max(t0, std::min(a, b));
            t1 = std::min(t1, std::max(a, b));
        }
        return t0 <= t1 ? t0 : limit + 1.0f;
    }
    float p[3], inv[3];
};

/// The triangles of one mesh collider in its own frame, in a bounding-volume tree for rays.
class MeshRayTree {
  public:
    /// From the collider's vertex list (x, y, z per vertex) and its triangles (three indices each, all
    /// valid); a triangle's index is its position in that list, as in Bullet's shape.
    MeshRayTree(const std::vector<float>& vertices, const std::vector<int>& indices);

    /// Every triangle the segment from → to (mesh frame) crosses at a fraction below `fraction` is
    /// reported, nearest first as far as the tree knows, through report(normal, fraction, triangle),
    /// which returns the fraction to keep looking below (the nearest so far). The normal is the
    /// triangle's unit normal facing `from`, in the mesh frame.
    template <class Report>
    void cast(const btVector3& from, const btVector3& to, btScalar fraction, Report&& report) const;

  private:
    struct Node {
        float lo[3];
        uint32_t next;  // an inner node: its second child (the first follows it); a leaf: first triangle
        float hi[3];
        uint32_t count;  // triangles in a leaf; 0 for an inner node
    };
    struct Triangle {
        btVector3 v0, v1, v2;
        btVector3 normal;  // (v1 − v0) × (v2 − v0), not normalised
        btScalar dist;     // v0 · normal
        btScalar edgeTolerance;
        int index;
    };
    uint32_t build(std::vector<uint32_t>& order, uint32_t first, uint32_t count,
                   const std::vector<btVector3>& centres, std::vector<Triangle>& source);
    static float enter(const Node& n, const RaySegment& ray, float limit) { return ray.enter(n.lo, n.hi, limit); }

    std::vector<Node> nodes_;
    std::vector<Triangle> triangles_;  // in leaf order
};

template <class Report>
void MeshRayTree::cast(const btVector3& from, const btVector3& to, btScalar fraction, Report&& report) const {
    if (nodes_.empty()) return;
    const RaySegment ray(from, to);
    uint32_t stack[64];
    int top = 0;
    uint32_t at = 0;
    if (enter(nodes_[0], ray, fraction) > fraction) return;
    for (;;) {
        const Node& n = nodes_[at];
        if (n.count == 0) {
            const uint32_t a = at + 1, b = n.next;
            const float ta = enter(nodes_[a], ray, fraction), tb = enter(nodes_[b], ray, fraction);
            const bool hitA = ta <= fraction, hitB = tb <= fraction;
            if (hitA && hitB) {
                // The nearer first; the other waits (its box is tested again when taken, the nearest
                // hit may have moved closer by then).
                at = ta <= tb ? a : b;
                if (top < 64) stack[top++] = ta <= tb ? b : a;
                continue;
            }
            if (hitA || hitB) {
                at = hitA ? a : b;
                continue;
            }
        } else {
            for (uint32_t i = n.next; i < n.next + n.count; ++i) {
                // Bullet's btTriangleRaycastCallback::processTriangle, with the normal worked out ahead.
                const Triangle& tri = triangles_[i];
                btScalar distA = tri.normal.dot(from);
                distA -= tri.dist;
                btScalar distB = tri.normal.dot(to);
                distB -= tri.dist;
                if (distA * distB >= btScalar(0.0)) continue;
                const btScalar projLength = distA - distB;
                const btScalar distance = distA / projLength;
                if (!(distance < fraction)) continue;
                btVector3 point;
                point.setInterpolate3(from, to, distance);
                const btVector3 v0p = tri.v0 - point;
                const btVector3 v1p = tri.v1 - point;
                const btVector3 cp0 = v0p.cross(v1p);
                if (!(btScalar(cp0.dot(tri.normal)) >= tri.edgeTolerance)) continue;
                const btVector3 v2p = tri.v2 - point;
                const btVector3 cp1 = v1p.cross(v2p);
                if (!(btScalar(cp1.dot(tri.normal)) >= tri.edgeTolerance)) continue;
                const btVector3 cp2 = v2p.cross(v0p);
                if (!(btScalar(cp2.dot(tri.normal)) >= tri.edgeTolerance)) continue;
                btVector3 normal = tri.normal;
                normal.normalize();
                fraction = report(distA <= btScalar(0.0) ? -normal : normal, distance, tri.index);
            }
        }
        // Next waiting node still worth a look.
        for (;;) {
            if (top == 0) return;
            at = stack[--top];
            if (enter(nodes_[at], ray, fraction) <= fraction) break;
        }
    }
}

}  // namespace pr::physics_detail
