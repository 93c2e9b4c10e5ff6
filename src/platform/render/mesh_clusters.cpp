// Cutting a large mesh into cells of the ground, each with its own bounding sphere.

#include "platform/render/mesh_clusters.h"

#include <algorithm>
#include <cmath>

namespace pr {

bool clusterMesh(const Mesh& mesh, ClusteredMesh& out, float cell, int minTriangles) {
    out = ClusteredMesh{};
    const size_t triangles = mesh.triangleCount();
    if (triangles < size_t(std::max(minTriangles, 1)) || !(cell > 0.0f) || !mesh.valid()) return false;
    auto vertex = [&](size_t t, int k) {
        const size_t i = 3 * t + size_t(k);
        return mesh.indices.empty() ? uint32_t(i) : mesh.indices[i];
    };
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Vec3& p : mesh.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const int nx = std::max(1, int(std::ceil((hi.x - lo.x) / cell)));
    const int nz = std::max(1, int(std::ceil((hi.z - lo.z) / cell)));
    if (nx * nz < 3 || !std::isfinite(hi.x - lo.x) || !std::isfinite(hi.z - lo.z)) return false;
    if (nx > 4096 || nz > 4096) return false;  // a far-flung mesh: one sphere serves as well

    // Cells in rows that snake back and forth, so cells next to each other on the ground mostly follow each
    // other in the list (a view's visible runs then join into fewer draws).
    std::vector<uint32_t> cellOf(triangles);
    std::vector<uint32_t> perCell(size_t(nx) * size_t(nz), 0);
    for (size_t t = 0; t < triangles; ++t) {
        const Vec3 c =
            (mesh.positions[vertex(t, 0)] + mesh.positions[vertex(t, 1)] + mesh.positions[vertex(t, 2)]) / 3.0f;
        const int x = std::clamp(int((c.x - lo.x) / cell), 0, nx - 1);
        const int z = std::clamp(int((c.z - lo.z) / cell), 0, nz - 1);
        const int column = (z % 2 == 0) ? x : nx - 1 - x;
        cellOf[t] = uint32_t(z * nx + column);
        ++perCell[cellOf[t]];
    }
    // Counting sort by cell: a stable one, so each cell keeps the mesh's order.
    std::vector<uint32_t> start(perCell.size() + 1, 0);
    for (size_t i = 0; i < perCell.size(); ++i)
        start[i + 1] = start[i] + perCell[i];
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    out.original.resize(triangles);
    for (size_t t = 0; t < triangles; ++t)
        out.original[next[cellOf[t]]++] = uint32_t(t);
    out.indices.resize(3 * triangles);
    for (size_t i = 0; i < triangles; ++i)
        for (int k = 0; k < 3; ++k)
            out.indices[3 * i + size_t(k)] = vertex(out.original[i], k);
    for (size_t c = 0; c < perCell.size(); ++c) {
        if (!perCell[c]) continue;
        MeshCluster cl;
        cl.first = 3 * start[c];
        cl.count = 3 * perCell[c];
        Vec3 a(1e30f), b(-1e30f);
        for (uint32_t i = cl.first; i < cl.first + cl.count; ++i) {
            a = glm::min(a, mesh.positions[out.indices[i]]);
            b = glm::max(b, mesh.positions[out.indices[i]]);
        }
        cl.center = 0.5f * (a + b);
        cl.half = 0.5f * (b - a);
        float r2 = 0.0f;
        for (uint32_t i = cl.first; i < cl.first + cl.count; ++i) {
            const Vec3 d = mesh.positions[out.indices[i]] - cl.center;
            r2 = std::max(r2, glm::dot(d, d));
        }
        cl.radius = std::sqrt(r2);
        out.clusters.push_back(cl);
    }
    return true;
}

uint32_t leadingTriangles(const ClusteredMesh& m, const MeshCluster& c, uint32_t keep) {
    const auto begin = m.original.begin() + c.first / 3;
    const auto end = begin + c.count / 3;
    return uint32_t(std::lower_bound(begin, end, keep) - begin);
}

}  // namespace pr
