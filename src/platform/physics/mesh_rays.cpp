/*
 * Builds the bounding-volume tree that lets a ray skip the triangles whose boxes it misses. The
 * constructor works out each triangle's plane and edge tolerance ahead, then build splits the
 * triangles recursively into a flat node list. Triangles are copied out in leaf order, so a leaf
 * needs just a start and a count. The tree is complete once constructed, and cast, in the header,
 * walks it without changing it.
 */
#include "platform/physics/mesh_rays.h"

#include <algorithm>
#include <cmath>

namespace pr::physics_detail {

namespace {

constexpr uint32_t kLeafSize = 4;

/// How far a triangle's box is widened: Bullet's test accepts points a little outside the triangle's
/// edges (its edge tolerance, about 1e-4 of the triangle's size) and the crossing point carries the
/// rounding of its coordinates; the box must hold every point the test can accept.
btScalar padOf(const btVector3& lo, const btVector3& hi) {
    const btVector3 extent = hi - lo;
    const btScalar size = std::max({extent.x(), extent.y(), extent.z()});
    const btScalar far = std::max({std::fabs(lo.x()), std::fabs(lo.y()), std::fabs(lo.z()), std::fabs(hi.x()),
                                   std::fabs(hi.y()), std::fabs(hi.z())});
    // The largest extent pads all three axes, so a flat triangle's box gets thickness too. A
    // triangle 10 across with coordinates up to 100 is padded by 0.01 + 0.0001 + 0.000001.
    return 1e-3f * size + 1e-6f * far + 1e-6f;
}

}  // namespace

MeshRayTree::MeshRayTree(const std::vector<float>& vertices, const std::vector<int>& indices) {
    const size_t count = indices.size() / 3;
    if (count == 0) return;
    std::vector<Triangle> source(count);
    std::vector<btVector3> centres(count);
    auto vertex = [&](int i) {
        return btVector3(vertices[3 * size_t(i)], vertices[3 * size_t(i) + 1], vertices[3 * size_t(i) + 2]);
    };
    for (size_t t = 0; t < count; ++t) {
        Triangle& tri = source[t];
        tri.v0 = vertex(indices[3 * t]);
        tri.v1 = vertex(indices[3 * t + 1]);
        tri.v2 = vertex(indices[3 * t + 2]);
        const btVector3 v10 = tri.v1 - tri.v0;
        const btVector3 v20 = tri.v2 - tri.v0;
        tri.normal = v10.cross(v20);
        tri.dist = tri.v0.dot(tri.normal);
        tri.edgeTolerance = tri.normal.length2();
        // For a right triangle with legs of 2 the normal has length 4, so the tolerance is 16
        // times -0.0001, or -0.0016.
        tri.edgeTolerance *= btScalar(-0.0001);
        tri.index = int(t);
        centres[t] = (tri.v0 + tri.v1 + tri.v2) / 3.0f;
    }
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    nodes_.reserve(2 * count / kLeafSize + 2);
    triangles_.reserve(count);
    build(order, 0, uint32_t(count), centres, source);
}

uint32_t MeshRayTree::build(std::vector<uint32_t>& order, uint32_t first, uint32_t count,
                            const std::vector<btVector3>& centres, std::vector<Triangle>& source) {
    // The recursive calls may reallocate nodes_, so this node is reached by index and not through
    // a reference.
    const uint32_t at = uint32_t(nodes_.size());
    nodes_.push_back({});
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    btVector3 clo = lo, chi = hi;  // of the centres
    for (uint32_t i = first; i < first + count; ++i) {
        const Triangle& tri = source[order[i]];
        btVector3 tlo = tri.v0, thi = tri.v0;
        tlo.setMin(tri.v1);
        tlo.setMin(tri.v2);
        thi.setMax(tri.v1);
        thi.setMax(tri.v2);
        const btScalar pad = padOf(tlo, thi);
        const btVector3 p(pad, pad, pad);
        lo.setMin(tlo - p);
        hi.setMax(thi + p);
        clo.setMin(centres[order[i]]);
        chi.setMax(centres[order[i]]);
    }
    for (int i = 0; i < 3; ++i) {
        nodes_[at].lo[i] = lo[i];
        nodes_[at].hi[i] = hi[i];
    }
    if (count <= kLeafSize) {
        nodes_[at].next = uint32_t(triangles_.size());
        nodes_[at].count = count;
        for (uint32_t i = first; i < first + count; ++i) triangles_.push_back(source[order[i]]);
        return at;
    }
    // Halves by the middle triangle along the widest spread of centres.
    const btVector3 spread = chi - clo;
    const int axis = spread.x() >= spread.y() ? (spread.x() >= spread.z() ? 0 : 2) : (spread.y() >= spread.z() ? 1 : 2);
    // Splitting by count leaves both halves non-empty even when centres coincide, and keeps the
    // depth near log2 of the triangle count, well below the 64 entries of cast's stack. Nine
    // triangles split into 4 and 5, then the 5 into 2 and 3.
    const uint32_t half = count / 2;
    std::nth_element(order.begin() + first, order.begin() + first + half, order.begin() + first + count,
                     [&](uint32_t a, uint32_t b) { return centres[a][axis] < centres[b][axis]; });
    // The first half has to be built first: its node then lands at at + 1, where cast looks for
    // it, and the second child alone needs storing.
    build(order, first, half, centres, source);
    const uint32_t second = build(order, first + half, count - half, centres, source);
    nodes_[at].next = second;
    nodes_[at].count = 0;
    return at;
}

}  // namespace pr::physics_detail
