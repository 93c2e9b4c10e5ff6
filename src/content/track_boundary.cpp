// The world's edge: a barrier round the ground, in the track's scenery theme, that no car gets past.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "content/track.h"
#include "content/track_geometry.h"
#include "platform/render/render.h"

namespace content::trackgeo {
namespace {

using pr::Vec3;
using pr::Vec4;

/// One side of the boundary, from a to b on the ground.
struct Side {
    Vec3 a, b;
};

pr::Quat yawAlong(const Vec3& dir) {
    return pr::lookRotation(Vec3(dir.x, 0.0f, dir.z));
}

/// The renderer cuts a large mesh into cells of the ground and draws less of a far cell's scenery: a
/// rail or wall as long as a side would make its cell as large as the side, always near and always
/// drawn whole. So the long parts go in pieces of at most this length.
constexpr float kPieceLength = 7.0f;

/// Calls add(middle, length) for each of the equal pieces, at most kPieceLength long, that make up s.
template <class Add>
void inLengths(const Side& s, Add&& add) {
    const Vec3 d = s.b - s.a;
    const float len = glm::length(d);
    const int count = std::max(1, int(std::ceil(len / kPieceLength)));
    for (int i = 0; i < count; ++i)
        add(s.a + d * ((float(i) + 0.5f) / float(count)), len / float(count));
}

/// A post or bollard of the boundary, added after the rails and walls (see addBoundary).
struct Post {
    Vec3 at;
    pr::Quat turn;
};

/// Meadow: a post-and-rail fence of weathered wood (the posts go to `posts`).
void fence(pr::Mesh& m, const Side& s, float y, std::vector<Post>& posts) {
    const Vec4 rail(0.62f, 0.45f, 0.27f, 1.0f);
    const Vec3 d = s.b - s.a;
    const float len = glm::length(d);
    const Vec3 dir = d / len;
    const int count = std::max(2, int(std::ceil(len / 0.8f)) + 1);
    for (int i = 0; i < count; ++i)
        posts.push_back({s.a + d * (float(i) / float(count - 1)) + Vec3(0.0f, y + 0.08f, 0.0f), yawAlong(dir)});
    for (float h : {0.065f, 0.125f})
        inLengths(s, [&](const Vec3& mid, float piece) {
            pr::addBox(m, mid + Vec3(0.0f, y + h, 0.0f), Vec3(0.02f, 0.025f, piece), rail, yawAlong(dir));
        });
}

/// Harbour: a concrete parapet along the quay's edge, with bollards (the bollards go to `posts`).
void parapet(pr::Mesh& m, const Side& s, float y, std::vector<Post>& posts) {
    const Vec4 concrete(0.66f, 0.65f, 0.62f, 1.0f);
    const Vec3 d = s.b - s.a;
    const float len = glm::length(d);
    const Vec3 dir = d / len;
    inLengths(s, [&](const Vec3& mid, float piece) {
        pr::addBox(m, mid + Vec3(0.0f, y + 0.06f, 0.0f), Vec3(0.2f, 0.12f, piece), concrete, yawAlong(dir));
    });
    const int count = std::max(1, int(len / 2.0f));
    for (int i = 0; i < count; ++i)
        posts.push_back({s.a + d * ((float(i) + 0.5f) / float(count)) + Vec3(0.0f, y + 0.15f, 0.0f), pr::Quat(1, 0, 0, 0)});
}

/// A stone of the hilltop's wall, added after the wall's core (see addBoundary).
struct Stone {
    Vec3 at, size;
    pr::Quat turn;
    Vec4 color;
};

/// Hilltop: a dry-stone wall of rough rocks (the rocks go to `stones`) round a low core that the rocks
/// hide: where only some of the rocks are drawn (far off, at the lower levels) the wall stays whole.
void stoneWall(pr::Mesh& m, const Side& s, float y, std::mt19937& rng, std::vector<Stone>& stones) {
    const Vec4 rocks[3] = {{0.52f, 0.5f, 0.48f, 1.0f}, {0.6f, 0.55f, 0.48f, 1.0f}, {0.44f, 0.43f, 0.44f, 1.0f}};
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Vec3 d = s.b - s.a;
    const float len = glm::length(d);
    const Vec3 dir = d / len;
    // Narrower and lower than any rock, turned as they are by up to 6 degrees, so none of it shows
    // where the rocks stand.
    inLengths(s, [&](const Vec3& mid, float piece) {
        pr::addBox(m, mid + Vec3(0.0f, y + 0.045f, 0.0f), Vec3(0.14f, 0.09f, piece), rocks[0], yawAlong(dir));
    });
    for (float x = 0.0f; x < len;) {
        const float piece = std::min(len - x, 0.3f + 0.3f * unit(rng));
        const float h = 0.1f + 0.08f * unit(rng);
        const pr::Quat turn = yawAlong(dir) * pr::eulerToQuat(Vec3(0.0f, -6.0f + 12.0f * unit(rng), 0.0f));
        stones.push_back({s.a + dir * (x + 0.5f * piece) + Vec3(0.0f, y + 0.5f * h, 0.0f), Vec3(0.22f, h, piece + 0.03f),
                          turn, rocks[int(3.0f * unit(rng)) % 3]});
        x += piece;
    }
}

}  // namespace

void addBoundary(Piece& piece, const TrackDef& def, float groundY, const Vec3& lo, const Vec3& hi) {
    const Side sides[4] = {{Vec3(lo.x, groundY, lo.z), Vec3(hi.x, groundY, lo.z)},
                           {Vec3(hi.x, groundY, lo.z), Vec3(hi.x, groundY, hi.z)},
                           {Vec3(hi.x, groundY, hi.z), Vec3(lo.x, groundY, hi.z)},
                           {Vec3(lo.x, groundY, hi.z), Vec3(lo.x, groundY, lo.z)}};
    std::mt19937 rng(uint32_t(def.scenerySeed) * 104729u + 3u);
    const bool harbour = def.sceneryTheme == "harbour", hilltop = def.sceneryTheme == "hilltop";
    std::vector<Post> posts;
    std::vector<Stone> stones;
    for (const Side& s : sides) {
        if (harbour)
            parapet(*piece.mesh, s, groundY, posts);
        else if (hilltop)
            stoneWall(*piece.mesh, s, groundY, rng, stones);
        else
            fence(*piece.mesh, s, groundY, posts);
    }
    // The wall's rocks after its core, spread evenly as the posts are.
    for (size_t start : {size_t(0), size_t(2), size_t(1), size_t(3)})
        for (size_t i = start; i < stones.size(); i += 4)
            pr::addBox(*piece.mesh, stones[i].at, stones[i].size, stones[i].color, stones[i].turn);
    // The posts after the rails and walls, every fourth one first, then those between: a quality level
    // that draws a leading share of the mesh keeps the rails whole and evenly spaced posts.
    const Vec4 wood(0.55f, 0.38f, 0.22f, 1.0f), bollard(0.2f, 0.2f, 0.22f, 1.0f);
    for (size_t start : {size_t(0), size_t(2), size_t(1), size_t(3)})
        for (size_t i = start; i < posts.size(); i += 4) {
            if (harbour)
                pr::addCylinder(*piece.mesh, posts[i].at, pr::kVecUp, 0.04f, 0.06f, 8, bollard, bollard);
            else
                pr::addBox(*piece.mesh, posts[i].at, Vec3(0.04f, 0.16f, 0.04f), wood, posts[i].turn);
        }
}

}  // namespace content::trackgeo
