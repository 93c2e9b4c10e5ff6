// Procedural meshes: every builder winds its faces the way the renderer culls (clockwise seen from the
// front, cross(b − a, c − a) pointing out), closed shapes face outwards, and merged meshes stay aligned.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/render/mesh.h"
#include "platform/render/mesh_clusters.h"

using namespace pr;

namespace {

Vec3 faceNormal(const Mesh& m, size_t t) {
    const Vec3& a = m.positions[m.indices[t * 3]];
    const Vec3& b = m.positions[m.indices[t * 3 + 1]];
    const Vec3& c = m.positions[m.indices[t * 3 + 2]];
    return glm::cross(b - a, c - a);
}

Vec3 centroid(const Mesh& m, size_t t) {
    return (m.positions[m.indices[t * 3]] + m.positions[m.indices[t * 3 + 1]] +
            m.positions[m.indices[t * 3 + 2]]) /
           3.0f;
}

}  // namespace

TEST(Mesh, BuildersWindFacesAsTheirNormalsSay) {
    std::vector<Vec3> loop{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
    struct Case {
        const char* name;
        std::function<void(Mesh&)> build;
        Vec3 inside;  // closed shapes: faces point away from here
        bool closed;
    } cases[] = {
        {"box",
         [](Mesh& m) {
             addBox(m, {1, 2, 3}, {1, 2, 3}, Vec4(1), angleAxis(30, {1, 1, 0}));
         },
         {1, 2, 3},
         true},
        {"cylinder",
         [](Mesh& m) {
             addCylinder(m, {0, 1, 0}, {0.3f, 1, 0.2f}, 0.5f, 2, 9, Vec4(1), Vec4(1));
         },
         {0, 1, 0},
         true},
        {"wheel",
         [](Mesh& m) {
             addWheel(m, {0, 0, 0}, 0.5f, 0.3f, Vec4(1), Vec4(1));
         },
         {0, 0, 0},
         false},
        {"plane",
         [](Mesh& m) {
             addPlane(m, {0, 0, 0}, {3, 2}, Vec4(1), 3);
         },
         {},
         false},
        {"shadow",
         [](Mesh& m) {
             addBlobShadow(m, {0, 0, 0}, {1, 2});
         },
         {},
         false},
        {"ribbon", [&](Mesh& m) { addRibbon(m, loop, 0.5f, Vec4(1), true, 0.2f, 0.1f); }, {}, false},
        {"wall",
         [&](Mesh& m) {
             addExtrusion(m, loop, {{1, 1}, {1, 0}, {1.2f, 0}}, Vec4(1), false);
         },
         {},
         false},
        {"quad",
         [](Mesh& m) {
             addQuad(m, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, Vec4(1));
         },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m;
        c.build(m);
        ASSERT_TRUE(m.valid());
        ASSERT_GT(m.triangleCount(), 0u);
        for (size_t t = 0; t < m.triangleCount(); ++t) {
            Vec3 n = faceNormal(m, t);
            if (glm::length(n) < 1e-7f) continue;  // a sliver at a pole or seam
            EXPECT_GT(glm::dot(n, m.normals[m.indices[t * 3]]), 0.0f) << "triangle " << t;
            if (c.closed) {
                EXPECT_GT(glm::dot(n, centroid(m, t) - c.inside), 0.0f) << "triangle " << t;
            }
        }
    }
}

TEST(Mesh, FlatShapesFaceWhereTheySay) {
    Mesh plane, shadow, ribbon, quad;
    addPlane(plane, {0, 0, 0}, {1, 1}, Vec4(1));
    addBlobShadow(shadow, {0, 0, 0}, {1, 1});
    addRibbon(ribbon, {{0, 0, 0}, {0, 0, 5}}, 1.0f, Vec4(1), false);
    // A quad in the z = 0 plane wound clockwise as seen from −z faces −z (towards that viewer).
    addQuad(quad, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, Vec4(1));
    for (Mesh* m : {&plane, &shadow, &ribbon})
        EXPECT_GT(glm::normalize(faceNormal(*m, 0)).y, 0.99f);
    EXPECT_LT(glm::normalize(faceNormal(quad, 0)).z, -0.99f);
    // A wall profile drawn from top to bottom faces left (−x when the path runs along +z).
    Mesh wall;
    addExtrusion(wall, {{0, 0, 0}, {0, 0, 5}}, {{1, 1}, {1, 0}}, Vec4(1), false);
    EXPECT_LT(glm::normalize(faceNormal(wall, 0)).x, -0.99f);
}

TEST(Mesh, RibbonFollowsThePathAtItsOffsetAndHeight) {
    Mesh m;
    // Along +z the right is +x: width 2 at offset 3 spans x 2..4.
    addRibbon(m, {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, 2.0f, {1, 0, 0, 1}, false, 3.0f, 0.5f, 0.1f);
    float lo = 1e9f, hi = -1e9f, vMax = 0.0f;
    for (size_t i = 0; i < m.positions.size(); ++i) {
        lo = std::min(lo, m.positions[i].x);
        hi = std::max(hi, m.positions[i].x);
        EXPECT_FLOAT_EQ(m.positions[i].y, 0.5f);
        vMax = std::max(vMax, m.uvs[i].y);
    }
    EXPECT_FLOAT_EQ(lo, 2.0f);
    EXPECT_FLOAT_EQ(hi, 4.0f);
    EXPECT_NEAR(vMax, 2.0f, 1e-5f);  // 20 units of path × vScale 0.1
    EXPECT_EQ(m.triangleCount(), 4u);
    // A closed loop of four points has four spans.
    Mesh loop;
    addRibbon(loop, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}}, 1.0f, Vec4(1), true);
    EXPECT_EQ(loop.triangleCount(), 8u);
}

TEST(Mesh, AppendKeepsArraysAlignedAndTransforms) {
    Mesh bare;  // positions only, not indexed
    bare.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    Mesh box;
    addBox(box, {0, 0, 0}, {1, 1, 1}, {1, 0, 0, 1});
    Mesh merged = bare;
    merged.append(box, glm::translate(Mat4(1.0f), Vec3(10, 0, 0)) * glm::mat4_cast(angleAxis(90, kVecUp)));
    ASSERT_TRUE(merged.valid());
    EXPECT_EQ(merged.positions.size(), 3 + box.positions.size());
    EXPECT_EQ(merged.colors.size(), merged.positions.size());
    EXPECT_EQ(merged.colors[0], Vec4(1.0f));        // the bare part got defaults
    EXPECT_EQ(merged.colors[3], Vec4(1, 0, 0, 1));  // the box kept its colour
    EXPECT_EQ(merged.triangleCount(), 1 + box.triangleCount());
    EXPECT_EQ(merged.indices[3], 3u + box.indices[0]);
    // Normals turned with the box: its +x face now faces −z (yaw 90 turns +z towards +x).
    bool found = false;
    for (size_t i = 0; i < box.normals.size(); ++i)
        if (box.normals[i] == kVecRight) {
            EXPECT_NEAR(merged.normals[3 + i].z, -1.0f, 1e-5f);
            found = true;
        }
    EXPECT_TRUE(found);
    Vec3 c;
    float r;
    box.bounds(c, r);
    EXPECT_NEAR(r, std::sqrt(0.75f), 1e-5f);
    uint64_t v = merged.version();
    merged.clear();
    EXPECT_GT(merged.version(), v);
    EXPECT_EQ(merged.triangleCount(), 0u);
}

TEST(Mesh, ValidCatchesMismatchedArrays) {
    Mesh m;
    addBox(m, {0, 0, 0}, {1, 1, 1}, Vec4(1));
    EXPECT_TRUE(m.valid());
    Mesh shortColors = m;
    shortColors.colors.pop_back();
    EXPECT_FALSE(shortColors.valid());
    Mesh badIndex = m;
    badIndex.indices.back() = uint32_t(m.positions.size());
    EXPECT_FALSE(badIndex.valid());
}

TEST(Texture, CheckerAndSolid) {
    auto t = Texture::checker(4, 2, 1, {1, 0, 0, 1}, {0, 0, 1, 1});
    ASSERT_EQ(t->pixels.size(), 4u * 2u * 4u);
    EXPECT_EQ(t->pixels[0], 255);       // (0, 0) red
    EXPECT_EQ(t->pixels[4 + 2], 255);   // (1, 0) blue
    EXPECT_EQ(t->pixels[16 + 2], 255);  // (0, 1) blue
    auto s = Texture::solid(2, 2, {0, 1, 0, 0.5f});
    EXPECT_EQ(s->pixels[1], 255);
    EXPECT_EQ(s->pixels[3], 128);
}

namespace {

/// A scatter of boxes over a square of `side` units, in a fixed order.
pr::Mesh boxField(int count, float side) {
    pr::Mesh m;
    for (int i = 0; i < count; ++i) {
        const float x = std::fmod(float(i) * 7.31f, side), z = std::fmod(float(i) * 3.17f, side);
        pr::addBox(m, pr::Vec3(x, 0.5f, z), pr::Vec3(0.4f), pr::Vec4(1));
    }
    return m;
}

}  // namespace

TEST(MeshClusters, EveryTriangleLandsInOneCellThatHoldsIt) {
    for (bool indexed : {true, false}) {
        pr::Mesh m = boxField(300, 100.0f);
        if (!indexed) {  // the same triangles spelt out
            pr::Mesh flat;
            for (uint32_t i : m.indices)
                flat.positions.push_back(m.positions[i]);
            m = flat;
        }
        pr::ClusteredMesh c;
        ASSERT_TRUE(pr::clusterMesh(m, c)) << indexed;
        ASSERT_EQ(c.indices.size(), 3 * m.triangleCount());
        ASSERT_GT(c.clusters.size(), 10u);
        std::vector<int> seen(m.triangleCount(), 0);
        uint32_t next = 0;
        for (const pr::MeshCluster& cl : c.clusters) {
            EXPECT_EQ(cl.first, next);  // the runs follow each other
            next = cl.first + cl.count;
            uint32_t previous = 0;
            for (uint32_t i = cl.first; i < cl.first + cl.count; i += 3) {
                const uint32_t t = c.original[i / 3];
                ++seen[t];
                if (i > cl.first) EXPECT_GT(t, previous);  // a cell keeps the mesh's order
                previous = t;
                for (int k = 0; k < 3; ++k) {
                    const uint32_t v = c.indices[i + uint32_t(k)];
                    EXPECT_EQ(v, indexed ? m.indices[3 * t + uint32_t(k)] : 3 * t + uint32_t(k));
                    EXPECT_LE(glm::length(m.positions[v] - cl.center), cl.radius + 1e-4f);
                }
            }
        }
        EXPECT_EQ(next, c.indices.size());
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    }
}

TEST(MeshClusters, TheLeadingShareIsTheSameTrianglesWhetherCutOrNot) {
    const pr::Mesh m = boxField(300, 100.0f);
    pr::ClusteredMesh c;
    ASSERT_TRUE(pr::clusterMesh(m, c));
    for (uint32_t keep : {0u, 1u, 37u, 1000u, uint32_t(m.triangleCount())}) {
        std::vector<uint32_t> drawn;
        for (const pr::MeshCluster& cl : c.clusters) {
            const uint32_t n = pr::leadingTriangles(c, cl, keep);
            for (uint32_t i = 0; i < n; ++i)
                drawn.push_back(c.original[cl.first / 3 + i]);
        }
        std::sort(drawn.begin(), drawn.end());
        ASSERT_EQ(drawn.size(), keep);
        for (uint32_t i = 0; i < keep; ++i)
            EXPECT_EQ(drawn[i], i);
    }
}

TEST(MeshClusters, SmallCompactOrBrokenMeshesStayWhole) {
    pr::ClusteredMesh c;
    EXPECT_FALSE(pr::clusterMesh(boxField(20, 100.0f), c));  // too few triangles
    EXPECT_FALSE(pr::clusterMesh(boxField(300, 5.0f), c));   // within a cell or two
    pr::Mesh broken = boxField(300, 100.0f);
    broken.indices.back() = 1u << 30;
    EXPECT_FALSE(pr::clusterMesh(broken, c));
    EXPECT_TRUE(c.clusters.empty() && c.indices.empty());
}
