// The props of each scenery theme, added to the track's one scenery mesh (one draw call whatever the
// count). Sections: placement; meadow; harbour; hilltop; the theme switch.
#include <algorithm>
#include <cmath>
#include <random>

#include "content/track.h"
#include "content/track_geometry.h"
#include "platform/render/render.h"

namespace content::trackgeo {
namespace {

using pr::Vec3;
using pr::Vec4;

// ---------------------------------------------------------------------------------------------------
// Placement

struct Placer {
    const CentreLine& line;
    const TrackDef& def;
    float groundY;
    Vec3 lo, hi;
    std::mt19937 rng;

    float unit() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); }
    float range(float a, float b) { return a + (b - a) * unit(); }
    /// A spot on the ground at least `near` and at most `far` from the road, clear of water.
    bool spot(float near, float far, Vec3& out) {
        for (int tries = 0; tries < 60; ++tries) {
            const Vec3 p(range(lo.x, hi.x), groundY, range(lo.z, hi.z));
            const float clear = line.clearance(p);
            if (clear < near || clear > far) continue;
            const bool wet = std::any_of(def.respawnZones.begin(), def.respawnZones.end(), [&](const TrackZone& z) {
                return std::fabs(p.x - z.center.x) < 0.5f * z.size.x + 1.0f &&
                       std::fabs(p.z - z.center.z) < 0.5f * z.size.z + 1.0f;
            });
            if (wet) continue;
            out = p;
            return true;
        }
        return false;
    }
};

pr::Quat yaw(float degrees) { return pr::eulerToQuat(Vec3(0.0f, degrees, 0.0f)); }

/// How far from the road props stand: beyond the banks of raised road, never in a car's run-off.
float nearLimit(const CentreLine& line, float groundY) {
    const float bankReach = (line.lowest() + 4.0f - groundY) / std::tan(kBankSlope * pr::kDegToRad);
    return 2.4f + std::min(bankReach, 3.0f);
}

// ---------------------------------------------------------------------------------------------------
// Meadow: wooden fences round the fields, hay bales, flower beds.

void meadow(pr::Mesh& m, Placer& p, int count) {
    const Vec4 wood(0.55f, 0.38f, 0.22f, 1.0f), hay(0.86f, 0.74f, 0.38f, 1.0f);
    const Vec4 flowers[3] = {{0.95f, 0.35f, 0.45f, 1.0f}, {0.98f, 0.9f, 0.3f, 1.0f}, {0.7f, 0.45f, 0.95f, 1.0f}};
    const float near = nearLimit(p.line, p.groundY);
    for (int i = 0; i < count; ++i) {
        Vec3 at;
        if (!p.spot(near, 30.0f, at)) continue;
        const float turn = p.range(0.0f, 180.0f);
        const pr::Quat q = yaw(turn);
        switch (i % 3) {
            case 0: {  // a fence: posts and two rails
                const int posts = 5 + int(p.unit() * 4.0f);
                const float step = 0.7f, half = 0.5f * step * float(posts - 1);
                for (int k = 0; k < posts; ++k)
                    pr::addBox(m, at + q * Vec3(-half + step * float(k), 0.16f, 0.0f), Vec3(0.06f, 0.32f, 0.06f), wood, q);
                for (float h : {0.12f, 0.26f})
                    pr::addBox(m, at + q * Vec3(0.0f, h, 0.0f), Vec3(2.0f * half, 0.04f, 0.03f), wood, q);
                break;
            }
            case 1:  // hay bales lying in a row
                for (int k = 0; k < 3; ++k)
                    pr::addCylinder(m, at + q * Vec3(0.45f * float(k), 0.18f, 0.0f), q * Vec3(0.0f, 0.0f, 1.0f), 0.18f,
                                    0.34f, 10, hay, hay * Vec4(0.9f, 0.85f, 0.7f, 1.0f));
                break;
            default:  // a flower bed
                for (int k = 0; k < 6; ++k)
                    pr::addBox(m, at + q * Vec3(p.range(-0.5f, 0.5f), 0.03f, p.range(-0.3f, 0.3f)),
                               Vec3(0.14f, 0.06f, 0.14f), flowers[(i + k) % 3], q);
                break;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Harbour: the quay's edge with the sea beyond, container stacks, cranes and lamp posts.

void harbour(pr::Mesh& m, Placer& p, int count) {
    const Vec4 concrete(0.72f, 0.71f, 0.68f, 1.0f), sea(0.16f, 0.38f, 0.62f, 1.0f);
    const Vec4 crane(0.96f, 0.62f, 0.1f, 1.0f), steel(0.3f, 0.32f, 0.36f, 1.0f), lamp(1.0f, 0.95f, 0.75f, 1.0f);
    const Vec4 boxes[5] = {{0.78f, 0.18f, 0.14f, 1.0f}, {0.12f, 0.36f, 0.7f, 1.0f}, {0.92f, 0.52f, 0.12f, 1.0f},
                           {0.16f, 0.55f, 0.32f, 1.0f}, {0.62f, 0.64f, 0.68f, 1.0f}};
    // The quay's edge round the ground and the sea beyond it, out to the horizon.
    const Vec3 lo = p.lo - Vec3(4.0f, 0.0f, 4.0f), hi = p.hi + Vec3(4.0f, 0.0f, 4.0f);  // the ground's edge
    const float y = p.groundY, sx = hi.x - lo.x, sz = hi.z - lo.z, far = 140.0f;
    pr::addBox(m, Vec3(0.5f * (lo.x + hi.x), y + 0.05f, lo.z), Vec3(sx, 0.1f, 0.5f), concrete);
    pr::addBox(m, Vec3(0.5f * (lo.x + hi.x), y + 0.05f, hi.z), Vec3(sx, 0.1f, 0.5f), concrete);
    pr::addBox(m, Vec3(lo.x, y + 0.05f, 0.5f * (lo.z + hi.z)), Vec3(0.5f, 0.1f, sz), concrete);
    pr::addBox(m, Vec3(hi.x, y + 0.05f, 0.5f * (lo.z + hi.z)), Vec3(0.5f, 0.1f, sz), concrete);
    const float sea_y = y - 0.35f;
    pr::addPlane(m, Vec3(0.5f * (lo.x + hi.x), sea_y, lo.z - 0.5f * far), pr::Vec2(sx + 2.0f * far, far), sea, 8);
    pr::addPlane(m, Vec3(0.5f * (lo.x + hi.x), sea_y, hi.z + 0.5f * far), pr::Vec2(sx + 2.0f * far, far), sea, 8);
    pr::addPlane(m, Vec3(lo.x - 0.5f * far, sea_y, 0.5f * (lo.z + hi.z)), pr::Vec2(far, sz), sea, 8);
    pr::addPlane(m, Vec3(hi.x + 0.5f * far, sea_y, 0.5f * (lo.z + hi.z)), pr::Vec2(far, sz), sea, 8);

    const float near = nearLimit(p.line, p.groundY);
    for (int i = 0; i < count; ++i) {
        Vec3 at;
        const int kind = i % 6;
        if (!p.spot(kind == 5 ? 1.9f : (kind == 4 ? near + 3.0f : near), kind == 4 ? 40.0f : 24.0f, at)) continue;
        const pr::Quat q = yaw(p.range(0.0f, 180.0f));
        if (kind <= 3) {  // a stack of containers
            const int high = 1 + int(p.unit() * 3.0f);
            for (int k = 0; k < high; ++k) {
                const Vec4 c = boxes[(i + k) % 5];
                pr::addBox(m, at + Vec3(0.0f, 0.26f + 0.52f * float(k), 0.0f), Vec3(0.62f, 0.5f, 1.6f), c, q);
                pr::addBox(m, at + Vec3(0.0f, 0.26f + 0.52f * float(k), 0.0f), Vec3(0.64f, 0.08f, 1.62f), c * 0.7f, q);
            }
        } else if (kind == 4) {  // a crane: four legs, a deck, a tower and a boom over the water side
            for (float x : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f})
                    pr::addBox(m, at + q * Vec3(x, 1.0f, z), Vec3(0.1f, 2.0f, 0.1f), crane, q);
            pr::addBox(m, at + q * Vec3(0.0f, 2.05f, 0.0f), Vec3(1.2f, 0.15f, 1.2f), crane, q);
            pr::addBox(m, at + q * Vec3(0.0f, 2.9f, 0.0f), Vec3(0.25f, 1.6f, 0.25f), crane, q);
            pr::addBox(m, at + q * Vec3(0.0f, 3.6f, 1.4f), Vec3(0.22f, 0.18f, 4.4f), crane, q);
            pr::addBox(m, at + q * Vec3(0.0f, 3.45f, -0.9f), Vec3(0.5f, 0.4f, 0.5f), steel, q);
            pr::addBox(m, at + q * Vec3(0.0f, 2.9f, 3.3f), Vec3(0.02f, 1.2f, 0.02f), steel, q);  // the hook's rope
        } else {  // a lamp post by the road
            pr::addBox(m, at + Vec3(0.0f, 0.55f, 0.0f), Vec3(0.05f, 1.1f, 0.05f), steel);
            pr::addBox(m, at + Vec3(0.0f, 1.12f, 0.0f), Vec3(0.2f, 0.06f, 0.12f), lamp);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Hilltop: rocks, pines and terraced hills in the distance.

void hilltop(pr::Mesh& m, Placer& p, int count) {
    const Vec4 rocks[3] = {{0.52f, 0.5f, 0.48f, 1.0f}, {0.6f, 0.55f, 0.48f, 1.0f}, {0.42f, 0.41f, 0.42f, 1.0f}};
    const Vec4 pine(0.12f, 0.38f, 0.22f, 1.0f), trunk(0.4f, 0.27f, 0.16f, 1.0f);
    const Vec4 hill = Vec4(p.def.look.grass, 1.0f) * Vec4(0.82f, 0.86f, 0.8f, 1.0f);
    const float near = nearLimit(p.line, p.groundY);
    for (int i = 0; i < count; ++i) {
        Vec3 at;
        const int kind = i % 5;
        if (!p.spot(kind == 4 ? near + 8.0f : near, kind == 4 ? 60.0f : 26.0f, at)) continue;
        if (kind <= 1) {  // a rock, or a cluster of two
            const float size = p.range(0.25f, 0.8f);
            pr::addBox(m, at + Vec3(0.0f, 0.3f * size, 0.0f), Vec3(size, 0.7f * size, 0.8f * size), rocks[i % 3],
                       pr::eulerToQuat(Vec3(p.range(-12.0f, 12.0f), p.range(0.0f, 90.0f), p.range(-12.0f, 12.0f))));
            if (kind == 1)
                pr::addBox(m, at + Vec3(0.5f * size, 0.15f * size, 0.4f * size), Vec3(0.5f * size, 0.4f * size, 0.45f * size),
                           rocks[(i + 1) % 3], yaw(p.range(0.0f, 90.0f)));
        } else if (kind <= 3) {  // a pine: a trunk and three narrowing tiers
            const float size = p.range(0.8f, 1.4f);
            pr::addCylinder(m, at + Vec3(0.0f, 0.2f * size, 0.0f), pr::kVecUp, 0.06f * size, 0.4f * size, 6, trunk, trunk);
            for (int k = 0; k < 3; ++k)
                pr::addCylinder(m, at + Vec3(0.0f, (0.5f + 0.38f * float(k)) * size, 0.0f), pr::kVecUp,
                                (0.38f - 0.1f * float(k)) * size, 0.4f * size, 8, pine, pine * 1.15f);
        } else {  // a terraced hill far from the road
            const float radius = p.range(3.0f, 6.0f);
            for (int k = 0; k < 4; ++k)
                pr::addCylinder(m, at + Vec3(0.0f, 0.3f + 0.6f * float(k), 0.0f), pr::kVecUp,
                                radius * (1.0f - 0.22f * float(k)), 0.6f, 16, hill * (1.0f - 0.04f * float(k)),
                                hill * 1.05f);
        }
    }
}

}  // namespace

void addThemeProps(Piece& piece, const CentreLine& line, const TrackDef& def, float groundY, const Vec3& lo,
                   const Vec3& hi) {
    Placer p{line, def, groundY, lo, hi, std::mt19937(uint32_t(def.scenerySeed) * 7919u + 17u)};
    if (def.sceneryTheme == "harbour")
        harbour(*piece.mesh, p, def.props);
    else if (def.sceneryTheme == "hilltop")
        hilltop(*piece.mesh, p, def.props);
    else
        meadow(*piece.mesh, p, def.props);
}

}  // namespace content::trackgeo
