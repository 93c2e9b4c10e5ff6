#pragma once
// Inside the render module: a large mesh cut into pieces by place. The track's merged meshes (scenery,
// the world's edge, markings) reach across the whole track, so a bounding sphere round all of a mesh is
// inside every camera's view and every shadow map; cut into cells of the ground (x, z), each camera and
// shadow map submits only the cells it can see. On a software rasteriser every submitted vertex and
// triangle costs the drawing thread, so this is most of what culling saves.
//
// The triangles of one cell keep the order they had in the mesh, so a scenery mesh's leading share
// (MeshRenderer::scenery) is the same set of triangles whether the mesh is cut or not.

#include <cstdint>
#include <vector>

#include "platform/render/mesh.h"

namespace pr {

/// One cell's triangles: a run of the reordered index list and a sphere round them (mesh space).
struct MeshCluster {
    uint32_t first = 0;  ///< first index of the run
    uint32_t count = 0;  ///< indices in the run (three per triangle)
    Vec3 center{0.0f};
    float radius = 0.0f;
    Vec3 half{0.0f};  ///< half the extents of the box round them, centred on `center` (tighter for flat cells)
};

/// A mesh's triangles reordered cell by cell.
struct ClusteredMesh {
    std::vector<uint32_t> indices;    ///< every triangle's three vertices, cell after cell
    std::vector<MeshCluster> clusters;  ///< in the order of `indices`; neighbouring cells mostly follow each other
    std::vector<uint32_t> original;   ///< per triangle of `indices`, its place in the mesh's own order
};

/// Meshes with fewer triangles than this, or smaller than about two cells, stay whole.
constexpr int kClusterMinTriangles = 256;
/// The side of a cell in world units.
constexpr float kClusterCell = 14.0f;

/// Cuts `mesh` into cells of `cell` units by where each triangle's centre lies on x and z; false (and
/// `out` left empty) when the mesh is too small or too compact to be worth it, or is not valid.
bool clusterMesh(const Mesh& mesh, ClusteredMesh& out, float cell = kClusterCell,
                 int minTriangles = kClusterMinTriangles);

/// How many of `c`'s triangles are among the mesh's first `keep` triangles (in its own order): the part of
/// the cluster a scenery density draws, always a leading run of it.
uint32_t leadingTriangles(const ClusteredMesh& m, const MeshCluster& c, uint32_t keep);

}  // namespace pr
