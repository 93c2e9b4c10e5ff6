// The props of each scenery theme, added to the track's one scenery mesh (one draw call whatever the
// count), the designer's placed props beside the road, and the water (a mesh of its own: its material
// moves). Sections: placement; meadow; harbour; hilltop; placed props; water; the theme switch.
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
    // Reference members: the centre line and the track definition must outlive the placer. Both
    // callers build it as a local in this field order, since it is filled by position.
    const CentreLine& line;
    const TrackDef& def;
    float groundY;
    // Opposite corners of the rectangle in which spot() draws x and z; clearFootprint() also tests
    // placed props against it.
    Vec3 lo, hi;
    // Seeded from the track's scenery seed, so a track gets the same props at each load. Adding,
    // dropping or reordering a draw shifts whatever is drawn after it.
    std::mt19937 rng;

    float unit() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); }
    float range(float a, float b) { return a + (b - a) * unit(); }
    /// A spot on the ground at least `near` and at most `far` from the road, clear of water.
    bool spot(float near, float far, Vec3& out) {
        // Rejection sampling: draw a point in the rectangle and keep it if it passes both tests.
        // After sixty misses the search gives up, so a ground with no room costs a prop, not an
        // endless loop.
        for (int tries = 0; tries < 60; ++tries) {
            const Vec3 p(range(lo.x, hi.x), groundY, range(lo.z, hi.z));
            const float clear = line.clearance(p);
            if (clear < near || clear > far) continue;
            const bool wet = std::any_of(def.respawnZones.begin(), def.respawnZones.end(), [&](const TrackZone& z) {
                // The zone's box seen from above, grown by 1 on each side. A zone of width 4
                // centred on x = 10 rules out x between 7 and 13, provided z lies inside as well.
                return std::fabs(p.x - z.center.x) < 0.5f * z.size.x + 1.0f &&
                       std::fabs(p.z - z.center.z) < 0.5f * z.size.z + 1.0f;
            });
            if (wet) continue;
            // Written on success alone; after a false result the caller's point is unchanged and
            // must not be used.
            out = p;
            return true;
        }
        return false;
    }
};

pr::Quat yaw(float degrees) { return pr::eulerToQuat(Vec3(0.0f, degrees, 0.0f)); }

/// How far from the road props stand: beyond the banks of raised road, never in a car's run-off.
float nearLimit(const CentreLine& line, float groundY) {
    // Horizontal run of a bank: the height from the ground to 4 above the road's lowest point,
    // divided by the tangent of the bank's slope.
    const float bankReach = (line.lowest() + 4.0f - groundY) / std::tan(kBankSlope * pr::kDegToRad);
    // The cap of 3 keeps props from drifting off on high roads: a reach of 1.5 gives 3.9, a reach
    // of 8 gives 5.4.
    return 2.4f + std::min(bankReach, 3.0f);
}

// ---------------------------------------------------------------------------------------------------
// Meadow: wooden fences round the fields, hay bales, flower beds.

void meadow(pr::Mesh& m, Placer& p, int count) {
    const Vec4 wood(0.55f, 0.38f, 0.22f, 1.0f), hay(0.86f, 0.74f, 0.38f, 1.0f);
    const Vec4 flowers[3] = {{0.95f, 0.35f, 0.45f, 1.0f}, {0.98f, 0.9f, 0.3f, 1.0f}, {0.7f, 0.45f, 0.95f, 1.0f}};
    const float near = nearLimit(p.line, p.groundY);
    // The index picks the kind, so kinds alternate: a count of 10 asks for 4 fences, 3 rows of
    // bales and 3 flower beds. An index that finds no spot is skipped, not retried, which makes
    // `count` an upper limit.
    for (int i = 0; i < count; ++i) {
        Vec3 at;
        if (!p.spot(near, 30.0f, at)) continue;
        const float turn = p.range(0.0f, 180.0f);
        const pr::Quat q = yaw(turn);
        switch (i % 3) {
            case 0: {  // a fence: posts and two rails
                // Truncation turns the draw into 5 to 8 posts.
                const int posts = 5 + int(p.unit() * 4.0f);
                // Half the fence's length, so that the posts spread evenly about the spot: 5 posts
                // give 1.4, and they stand from -1.4 to 1.4.
                const float step = 0.7f, half = 0.5f * step * float(posts - 1);
                for (int k = 0; k < posts; ++k)
                    pr::addBox(m, at + q * Vec3(-half + step * float(k), 0.16f, 0.0f), Vec3(0.06f, 0.32f, 0.06f), wood, q);
                // The rails are as long as the distance between the outer posts' middles, so they
                // end inside those posts.
                for (float h : {0.12f, 0.26f})
                    pr::addBox(m, at + q * Vec3(0.0f, h, 0.0f), Vec3(2.0f * half, 0.04f, 0.03f), wood, q);
                break;
            }
            case 1:  // hay bales lying in a row
                // Bales of radius 0.18 lie with their middles 0.18 up, touching the ground. A
                // spacing of 0.45 against a diameter of 0.36 leaves gaps of 0.09.
                for (int k = 0; k < 3; ++k)
                    pr::addCylinder(m, at + q * Vec3(0.45f * float(k), 0.18f, 0.0f), q * Vec3(0.0f, 0.0f, 1.0f), 0.18f,
                                    0.34f, 10, hay, hay * Vec4(0.9f, 0.85f, 0.7f, 1.0f));
                break;
            default:  // a flower bed
                // Six blossoms scattered over 1.0 by 0.6; stepping the colour with k gives two of
                // each of the three colours.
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
    // Four strips 0.1 thick with their middles 0.05 up, so they rest on the ground. They follow
    // the rectangle grown by 4, and addWater() starts its sea at the same 4: change both together
    // or a gap opens between quay and water.
    pr::addBox(m, Vec3(0.5f * (lo.x + hi.x), y + 0.05f, lo.z), Vec3(sx, 0.1f, 0.5f), concrete);
    pr::addBox(m, Vec3(0.5f * (lo.x + hi.x), y + 0.05f, hi.z), Vec3(sx, 0.1f, 0.5f), concrete);
    pr::addBox(m, Vec3(lo.x, y + 0.05f, 0.5f * (lo.z + hi.z)), Vec3(0.5f, 0.1f, sz), concrete);
    pr::addBox(m, Vec3(hi.x, y + 0.05f, 0.5f * (lo.z + hi.z)), Vec3(0.5f, 0.1f, sz), concrete);
    (void)sea;
    (void)far;  // the sea itself is water (addWater)

    const float near = nearLimit(p.line, p.groundY);
    for (int i = 0; i < count; ++i) {
        Vec3 at;
        // Out of six, indices 0 to 3 are container stacks, 4 is a crane and 5 a lamp post.
        const int kind = i % 6;
        // spot() tests the prop's middle alone, so wide props need a larger distance. A crane's
        // boom reaches 3.6 from its middle in a random direction, hence the extra 3. Lamp posts
        // use a fixed 1.9 in place of the bank's limit, to stand close to the road.
        if (!p.spot(kind == 5 ? 1.9f : (kind == 4 ? near + 3.0f : near), kind == 4 ? 40.0f : 24.0f, at)) continue;
        const pr::Quat q = yaw(p.range(0.0f, 180.0f));
        if (kind <= 3) {  // a stack of containers
            // One to three containers high.
            const int high = 1 + int(p.unit() * 3.0f);
            for (int k = 0; k < high; ++k) {
                // Neighbours in a stack take successive colours, so two touching containers
                // differ.
                const Vec4 c = boxes[(i + k) % 5];
                // Boxes 0.5 high at a pitch of 0.52 leave a thin dark seam between containers.
                pr::addBox(m, at + Vec3(0.0f, 0.26f + 0.52f * float(k), 0.0f), Vec3(0.62f, 0.5f, 1.6f), c, q);
                // A darker band round the middle, 0.02 larger than the container both ways, so it
                // stands out from the walls instead of sharing their plane and flickering.
                pr::addBox(m, at + Vec3(0.0f, 0.26f + 0.52f * float(k), 0.0f), Vec3(0.64f, 0.08f, 1.62f), c * 0.7f, q);
            }
        } else if (kind == 4) {  // a crane: four legs, a deck, a tower and a boom over the water side
            // Legs 2.0 high with their middles at 1.0, so they stand on the ground and end just
            // inside the deck, whose underside is at 1.975.
            for (float x : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f})
                    pr::addBox(m, at + q * Vec3(x, 1.0f, z), Vec3(0.1f, 2.0f, 0.1f), crane, q);
            pr::addBox(m, at + q * Vec3(0.0f, 2.05f, 0.0f), Vec3(1.2f, 0.15f, 1.2f), crane, q);
            pr::addBox(m, at + q * Vec3(0.0f, 2.9f, 0.0f), Vec3(0.25f, 1.6f, 0.25f), crane, q);
            // Runs from z = -0.8 to 3.6, far longer in front of the tower than behind it; the
            // steel block at -0.9 is the counterweight at the short end, and the rope hangs near
            // the long end.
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
    // Hills take the track's own grass colour, slightly darkened, so they match the ground of
    // whichever track is drawn.
    const Vec4 hill = Vec4(p.def.look.grass, 1.0f) * Vec4(0.82f, 0.86f, 0.8f, 1.0f);
    const float near = nearLimit(p.line, p.groundY);
    for (int i = 0; i < count; ++i) {
        Vec3 at;
        const int kind = i % 5;
        // A hill's base can be 6 in radius while spot() tests its middle. The extra 8 therefore
        // keeps its foot at least 2 further out than the usual limit.
        if (!p.spot(kind == 4 ? near + 8.0f : near, kind == 4 ? 60.0f : 26.0f, at)) continue;
        if (kind <= 1) {  // a rock, or a cluster of two
            const float size = p.range(0.25f, 0.8f);
            // The box is 0.7 of the size high but its middle is 0.3 up, which sinks it by 0.05 of
            // the size. That helps hide the underside when the rock is tilted by up to 12 degrees.
            pr::addBox(m, at + Vec3(0.0f, 0.3f * size, 0.0f), Vec3(size, 0.7f * size, 0.8f * size), rocks[i % 3],
                       pr::eulerToQuat(Vec3(p.range(-12.0f, 12.0f), p.range(0.0f, 90.0f), p.range(-12.0f, 12.0f))));
            // The second rock is about half as large, overlaps the first at one corner and takes
            // the next colour so the two can be told apart.
            if (kind == 1)
                pr::addBox(m, at + Vec3(0.5f * size, 0.15f * size, 0.4f * size), Vec3(0.5f * size, 0.4f * size, 0.45f * size),
                           rocks[(i + 1) % 3], yaw(p.range(0.0f, 90.0f)));
        } else if (kind <= 3) {  // a pine: a trunk and three narrowing tiers
            const float size = p.range(0.8f, 1.4f);
            pr::addCylinder(m, at + Vec3(0.0f, 0.2f * size, 0.0f), pr::kVecUp, 0.06f * size, 0.4f * size, 6, trunk, trunk);
            // Tiers are 0.4 high at a pitch of 0.38, both times the size, so they overlap slightly
            // and show no gap. Radii shrink from 0.38 through 0.28 to 0.18, and the lowest tier
            // starts at 0.3, below the trunk's top at 0.4.
            for (int k = 0; k < 3; ++k)
                pr::addCylinder(m, at + Vec3(0.0f, (0.5f + 0.38f * float(k)) * size, 0.0f), pr::kVecUp,
                                (0.38f - 0.1f * float(k)) * size, 0.4f * size, 8, pine, pine * 1.15f);
        } else {  // a terraced hill far from the road
            const float radius = p.range(3.0f, 6.0f);
            // Four discs, each 0.6 high, stacked without gaps to 2.4. For a radius of 5 they
            // measure 5, 3.9, 2.8 and 1.7, which gives the terraces.
            for (int k = 0; k < 4; ++k)
                pr::addCylinder(m, at + Vec3(0.0f, 0.3f + 0.6f * float(k), 0.0f), pr::kVecUp,
                                radius * (1.0f - 0.22f * float(k)), 0.6f, 16, hill * (1.0f - 0.04f * float(k)),
                                hill * 1.05f);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Placed props: the designer's grandstands, tyre walls, banners, buildings, bridges and ponds

/// Where a placed prop stands: its middle, its axes (x along the road, z towards it) and the ground.
struct Spot {
    // Middle of the footprint at ground height, not at the height of the road.
    Vec3 at;
    // Turns local coordinates into world ones; the builders put a prop's front at positive local
    // z.
    pr::Quat turn;
    Vec3 along, towards;
};

/// True when every point of a footprint (half sizes along and across, at `spot`) keeps `near` from the
/// road and stays `margin` inside the ground.
bool clearFootprint(const Placer& p, const Spot& spot, float halfAlong, float halfAcross, float near) {
    // Nine points stand for the footprint: its corners, the middles of its edges and its centre.
    // The inner points matter on bends, where road can come close to an edge while the corners are
    // clear.
    for (float a : {-1.0f, 0.0f, 1.0f})
        for (float c : {-1.0f, 0.0f, 1.0f}) {
            const Vec3 q = spot.at + spot.along * (a * halfAlong) + spot.towards * (c * halfAcross);
            // The 0.01 absorbs rounding: a prop with distance 0 has its front exactly `near` from
            // the road and would otherwise be refused at random.
            if (p.line.clearance(q) < near - 0.01f) return false;
            if (q.x < p.lo.x || q.x > p.hi.x || q.z < p.lo.z || q.z > p.hi.z) return false;
        }
    return true;
}

// Turns the designer's place along the track, side and distance into a position and axes. `depth`
// must be the depth the prop is built with, because it decides how far back the middle lies.
Spot spotBeside(const Placer& p, const PlacedProp& prop, float depth) {
    const Sample s = p.line.at(p.line.distanceOf(prop.at));
    const float near = nearLimit(p.line, p.groundY);
    // The sign of prop.side picks the side: positive is the sample's right, negative its left.
    const Vec3 side = s.right * float(prop.side);
    Spot spot;
    // The front face, not the middle, ends up `near` plus the wished distance from the road's
    // edge. With a road 6 wide, near 3, distance 1 and depth 2, the middle lies 3 + 3 + 1 + 1 = 8
    // from the centre line and the front 7.
    spot.at = Vec3(s.p.x, p.groundY, s.p.z) + side * (0.5f * s.width + near + prop.distance + 0.5f * depth);
    spot.towards = -side;
    spot.along = glm::normalize(Vec3(s.forward.x, 0.0f, s.forward.z));
    // Local +z towards the road, +x along it.
    spot.turn = pr::lookRotation(spot.towards);
    // Read back from the turn so that it is exactly the local x the builders use; on one side of
    // the road it points against the direction of travel.
    spot.along = spot.turn * Vec3(1.0f, 0.0f, 0.0f);
    return spot;
}

void grandstand(pr::Mesh& m, Placer& p, const PlacedProp& prop, const Spot& s) {
    // addPlacedProps() uses the same 2.2 times the size for the footprint test; the two must
    // change together or the stand is tested at the wrong depth.
    const float k = prop.size, L = prop.length, depth = 2.2f * k;
    const Vec4 concrete(0.7f, 0.7f, 0.72f, 1.0f), seat(0.2f, 0.36f, 0.72f, 1.0f), roof(0.9f, 0.9f, 0.92f, 1.0f);
    const Vec4 crowd[5] = {{0.95f, 0.85f, 0.2f, 1}, {0.9f, 0.25f, 0.2f, 1}, {0.95f, 0.95f, 0.95f, 1},
                           {0.2f, 0.6f, 0.3f, 1}, {0.25f, 0.3f, 0.5f, 1}};
    const Vec4 flags[3] = {{0.92f, 0.15f, 0.15f, 1}, {1.0f, 0.85f, 0.1f, 1}, {0.15f, 0.4f, 0.9f, 1}};
    auto local = [&](float x, float y, float z) { return s.at + s.turn * Vec3(x, y, z); };
    for (int t = 0; t < 4; ++t) {
        // Steps rise away from the road: from the first to the fourth, z goes from 0.35 to -0.31
        // of the depth and the top from 0.2 to 1.1 times the size. Each is a solid box from the
        // ground up.
        const float z = (0.35f - 0.22f * float(t)) * depth, y = (0.2f + 0.3f * float(t)) * k;
        pr::addBox(m, local(0.0f, 0.5f * y, z), Vec3(L, y, 0.24f * depth), concrete, s.turn);
        pr::addBox(m, local(0.0f, y + 0.04f * k, z + 0.02f * depth), Vec3(L * 0.98f, 0.08f * k, 0.12f * depth), seat, s.turn);
        // About four seats in five are filled, each spectator nudged sideways so the rows look
        // less regular. Scaling by 4.99 keeps the colour index at 4 or less even if the draw comes
        // out as 1. The seat spacing grows with the size, which must be above zero for the loop to
        // advance.
        for (float x = -0.5f * L + 0.2f; x < 0.5f * L - 0.1f; x += 0.28f * k)
            if (p.unit() < 0.8f)
                pr::addBox(m, local(x + p.range(-0.05f, 0.05f), y + 0.15f * k, z + 0.02f * depth),
                           Vec3(0.12f, 0.18f, 0.1f) * k, crowd[int(p.unit() * 4.99f)], s.turn);
    }
    // Roof on posts, and flags along its front edge.
    const float top = 1.75f * k;
    for (float x : {-0.5f * L + 0.1f, 0.0f, 0.5f * L - 0.1f})
        pr::addBox(m, local(x, 0.5f * top, -0.45f * depth), Vec3(0.08f, top, 0.08f), concrete, s.turn);
    // Covers the depth from -0.55 to 0.45, so the flags at 0.42 stand just inside its front edge.
    pr::addBox(m, local(0.0f, top, -0.05f * depth), Vec3(L + 0.2f, 0.06f, 1.0f * depth), roof, s.turn);
    int n = 0;
    // Flags stand 1.0 apart whatever the size: a stand 6 long has six, from -2.8 to 2.2. The
    // counter cycles their three colours.
    for (float x = -0.5f * L + 0.2f; x <= 0.5f * L - 0.2f; x += 1.0f, ++n) {
        pr::addBox(m, local(x, top + 0.35f * k, 0.42f * depth), Vec3(0.03f, 0.7f * k, 0.03f), concrete, s.turn);
        pr::addBox(m, local(x + 0.14f * k, top + 0.58f * k, 0.42f * depth), Vec3(0.26f * k, 0.16f * k, 0.01f),
                   flags[n % 3], s.turn);
    }
}

void tyreWall(pr::Mesh& m, const PlacedProp& prop, const Spot& s) {
    const Vec4 black(0.1f, 0.1f, 0.11f, 1.0f), white(0.92f, 0.92f, 0.92f, 1.0f), red(0.85f, 0.15f, 0.12f, 1.0f);
    const float r = 0.11f * prop.size, h = 0.08f * prop.size;
    int i = 0;
    // Stacks are 2.1 radii apart, a touch more than a tyre's width, so they don't cut into each
    // other. At size 1 a wall 2 long gets nine stacks at a pitch of 0.231.
    for (float x = -0.5f * prop.length; x <= 0.5f * prop.length; x += 2.1f * r, ++i)
        for (int k = 0; k < 3; ++k) {
            // The middle tyre of three carries the colour, white and red in turn along the wall;
            // the ones above and below stay black.
            const Vec4 c = k == 1 ? (i % 2 ? red : white) : black;
            pr::addCylinder(m, s.at + s.turn * Vec3(x, h * (0.5f + float(k)), 0.0f), pr::kVecUp, r, h, 10, c, black);
        }
}

// `seed` shifts the order of the colours, so banners differ without taking a draw from the
// placer's generator.
void banner(pr::Mesh& m, const PlacedProp& prop, const Spot& s, uint32_t seed) {
    const Vec4 post(0.3f, 0.32f, 0.36f, 1.0f);
    const Vec4 colours[4] = {{0.95f, 0.8f, 0.1f, 1}, {0.12f, 0.3f, 0.75f, 1}, {0.9f, 0.2f, 0.2f, 1}, {0.96f, 0.96f, 0.96f, 1}};
    const float L = prop.length, k = prop.size;
    for (float x : {-0.5f * L, 0.5f * L})
        pr::addBox(m, s.at + s.turn * Vec3(x, 0.5f * k, 0.0f), Vec3(0.05f, 1.0f * k, 0.05f), post, s.turn);
    // A panel of blocks: a sponsor's colours and a stripe.
    const int blocks = std::max(2, int(L / 0.8f));
    for (int b = 0; b < blocks; ++b) {
        const float w = L / float(blocks);
        const Vec4 c = colours[(uint32_t(b) + seed) % 4u];
        pr::addBox(m, s.at + s.turn * Vec3(-0.5f * L + w * (float(b) + 0.5f), 0.75f * k, 0.0f), Vec3(w, 0.4f * k, 0.03f),
                   c, s.turn);
    }
    // The stripe's front lies 0.02 nearer the road than the panel's, so it shows over the blocks.
    pr::addBox(m, s.at + s.turn * Vec3(0.0f, 0.56f * k, 0.02f), Vec3(L, 0.05f * k, 0.03f), colours[3], s.turn);
}

void building(pr::Mesh& m, const Placer& p, const PlacedProp& prop, const Spot& s) {
    // The depth of 2.0 times the size is repeated in addPlacedProps() for the footprint test; keep
    // both equal.
    const float k = prop.size, L = prop.length, depth = 2.0f * k;
    auto local = [&](float x, float y, float z) { return s.at + s.turn * Vec3(x, y, z); };
    // The colours for the meadow, also kept for a theme name matched by neither branch below.
    Vec4 wall(0.72f, 0.2f, 0.16f, 1.0f), roof(0.35f, 0.33f, 0.33f, 1.0f), trim(0.95f, 0.95f, 0.92f, 1.0f);
    float height = 1.3f * k;
    if (p.def.sceneryTheme == "harbour") {
        wall = Vec4(0.6f, 0.64f, 0.68f, 1.0f), roof = Vec4(0.32f, 0.42f, 0.5f, 1.0f), trim = Vec4(0.95f, 0.6f, 0.15f, 1.0f);
        height = 1.7f * k;
    } else if (p.def.sceneryTheme == "hilltop") {
        wall = Vec4(0.62f, 0.45f, 0.3f, 1.0f), roof = Vec4(0.3f, 0.22f, 0.18f, 1.0f), trim = Vec4(0.9f, 0.86f, 0.78f, 1.0f);
    }
    pr::addBox(m, local(0.0f, 0.5f * height, 0.0f), Vec3(L, height, depth), wall, s.turn);
    // A pitched roof of two slopes (harbour sheds: a flat roof with a rim).
    if (p.def.sceneryTheme == "harbour") {
        pr::addBox(m, local(0.0f, height + 0.04f, 0.0f), Vec3(L + 0.1f, 0.08f, depth + 0.1f), roof, s.turn);
        // Thin ribs on the front wall give it a corrugated look.
        for (float x = -0.5f * L + 0.3f; x < 0.5f * L; x += 0.3f)
            pr::addBox(m, local(x, 0.5f * height, 0.5f * depth + 0.01f), Vec3(0.04f, height * 0.98f, 0.02f), wall * 0.85f, s.turn);
        // The gate lies 0.01 in front of the ribs, so it covers those behind it and needs no gap
        // in their row.
        pr::addBox(m, local(0.0f, 0.45f * height, 0.5f * depth + 0.02f), Vec3(0.4f * L, 0.9f * height, 0.02f), trim, s.turn);
    } else {
        const float rise = 0.45f * depth;
        for (float sign : {-1.0f, 1.0f}) {
            // The angle from eaves to ridge: a rise of 0.45 over a run of 0.5 of the depth, about
            // 42 degrees at each size.
            const float tilt = std::atan2(rise, 0.5f * depth) / pr::kDegToRad;
            // The tilt is applied in the building's own axes and the turn towards the road after
            // it; swapped, the roof would lean along the wrong axis for most directions.
            const pr::Quat q = s.turn * pr::eulerToQuat(Vec3(sign * tilt, 0.0f, 0.0f));
            pr::addBox(m, local(0.0f, height + 0.5f * rise, sign * 0.25f * depth), Vec3(L + 0.2f, 0.06f, 0.62f * depth),
                       roof, q);
        }
        // Windows stand at -0.3, 0 and 0.3 of the length; the extra 0.01 saves the last one from
        // rounding in x. The door, slightly further out, covers the lower half of the middle one.
        for (float x = -0.3f * L; x <= 0.3f * L + 0.01f; x += 0.3f * L)  // windows and a door
            pr::addBox(m, local(x, 0.6f * height, 0.5f * depth + 0.01f), Vec3(0.28f * k, 0.3f * k, 0.02f),
                       Vec4(0.2f, 0.28f, 0.38f, 1.0f), s.turn);
        pr::addBox(m, local(0.0f, 0.3f * height, 0.5f * depth + 0.015f), Vec3(0.32f * k, 0.6f * height, 0.02f), trim, s.turn);
    }
}

void bridge(pr::Mesh& m, const Placer& p, const PlacedProp& prop) {
    const Sample s = p.line.at(p.line.distanceOf(prop.at));
    const float near = nearLimit(p.line, p.groundY), k = prop.size;
    // Distance of each pillar from the centre line: half the road, the usual prop limit and 0.3 to
    // spare.
    const float reach = 0.5f * s.width + near + 0.3f;
    const Vec4 stone(0.66f, 0.64f, 0.6f, 1.0f), deck(0.45f, 0.42f, 0.4f, 1.0f), rail(0.9f, 0.2f, 0.15f, 1.0f);
    // Both feet are tested before anything is drawn, so a refused bridge leaves no single pillar
    // behind.
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 foot = Vec3(s.p.x, p.groundY, s.p.z) + s.right * (side * reach);
        if (p.line.clearance(foot) < near - 0.3f) return;  // another stretch of road below: no bridge here
    }
    // The height is measured from the road at this place while the pillars start at the ground, so
    // on raised road they grow longer and the clearance stays 1.7 times the size.
    const float topY = s.p.y + 1.7f * k, base = p.groundY;
    // Local z runs across the road here, so the long side of the deck and rails is their z size.
    const pr::Quat across = pr::lookRotation(s.right);
    for (float side : {-1.0f, 1.0f}) {
        const Vec3 foot = Vec3(s.p.x, base, s.p.z) + s.right * (side * reach);
        pr::addBox(m, foot + Vec3(0.0f, 0.5f * (topY - base), 0.0f), Vec3(0.5f, topY - base, 0.5f), stone, across);
    }
    const Vec3 mid = Vec3(s.p.x, topY + 0.08f, s.p.z);
    // The extra 0.5 is the width of a pillar, so the deck ends flush with both outer faces; its
    // middle is half its thickness above the pillar tops.
    pr::addBox(m, mid, Vec3(0.7f, 0.16f, 2.0f * reach + 0.5f), deck, across);
    for (float side : {-0.32f, 0.32f})
        pr::addBox(m, mid + (across * Vec3(side, 0.0f, 0.0f)) + Vec3(0.0f, 0.2f, 0.0f), Vec3(0.04f, 0.24f, 2.0f * reach + 0.5f),
                   rail, across);
}

}  // namespace

void addPlacedProps(Piece& piece, Piece& water, const CentreLine& line, const TrackDef& def, float groundY,
                    const Vec3& lo, const Vec3& hi) {
    // A generator apart from the one in addThemeProps(), so editing the placed props leaves the
    // theme's random props where they were.
    Placer p{line, def, groundY, lo, hi, std::mt19937(uint32_t(def.scenerySeed) * 104729u + 5u)};
    const float near = nearLimit(line, groundY);
    uint32_t n = 0;
    for (const PlacedProp& prop : def.placed.props) {
        // Counted before the tests, so a banner's colours follow its place in the list and don't
        // change when an earlier prop no longer fits.
        ++n;
        // A bridge spans the road, so it bypasses the roadside footprint test and checks its own
        // feet.
        if (prop.kind == "bridge") {
            bridge(*piece.mesh, p, prop);
            continue;
        }
        // Must cover what the builders draw. Tyre walls and banners share the last case: a tyre is
        // 0.22 of the size across and fits within 0.3.
        const float depth = prop.kind == "grandstand" ? 2.2f * prop.size
                            : prop.kind == "building"  ? 2.0f * prop.size
                            : prop.kind == "pond"      ? 0.7f * prop.length
                                                       : 0.3f * prop.size;
        const Spot spot = spotBeside(p, prop, depth);
        // A prop that doesn't fit is dropped silently; the rest of the list goes on.
        if (!clearFootprint(p, spot, 0.5f * prop.length, 0.5f * depth, near)) continue;
        if (prop.kind == "grandstand")
            grandstand(*piece.mesh, p, prop, spot);
        else if (prop.kind == "tyreWall")
            tyreWall(*piece.mesh, prop, spot);
        else if (prop.kind == "banner")
            banner(*piece.mesh, prop, spot, n);
        else if (prop.kind == "building")
            building(*piece.mesh, p, prop, spot);
        else if (prop.kind == "pond") {
            // Water, a sandy rim and a few stones.
            const Vec4 sand(0.78f, 0.72f, 0.55f, 1.0f), rocks(0.5f, 0.49f, 0.47f, 1.0f);
            pr::Mesh plane;
            // Built flat round the origin, then turned and moved into place as it joins the water
            // mesh, so the pond shares the water's moving material.
            pr::addPlane(plane, Vec3(0.0f), pr::Vec2(prop.length, depth), Vec4(0.18f, 0.45f, 0.7f, 1.0f), 4);
            water.mesh->append(plane, glm::translate(pr::Mat4(1.0f), spot.at + Vec3(0.0f, 0.012f, 0.0f)) *
                                          glm::mat4_cast(spot.turn));
            // The sand's top is at 0.006 and the water at 0.012, so the water hides the sand
            // except for a rim of 0.2 on each side.
            pr::addBox(*piece.mesh, spot.at + Vec3(0.0f, 0.003f, 0.0f), Vec3(prop.length + 0.4f, 0.006f, depth + 0.4f), sand,
                       spot.turn);
            for (int k = 0; k < 5; ++k) {
                // Stones lie at random angles on an ellipse 0.15 outside the pond's half sizes,
                // which places them on the sandy rim.
                const float a = p.range(0.0f, 2.0f * pr::kPi);
                const Vec3 q = spot.at + spot.turn * Vec3(std::cos(a) * (0.5f * prop.length + 0.15f), 0.06f,
                                                            std::sin(a) * (0.5f * depth + 0.15f));
                pr::addBox(*piece.mesh, q, Vec3(p.range(0.1f, 0.25f)), rocks, yaw(p.range(0.0f, 90.0f)));
            }
        }
    }
}

void addWater(Piece& water, const TrackDef& def, float groundY, const Vec3& lo, const Vec3& hi) {
    // Ponds don't depend on this: addPlacedProps() adds them to the same mesh in each theme.
    if (def.sceneryTheme != "harbour") return;
    // The sea round the harbour's quay, out to the horizon.
    const Vec4 sea(0.16f, 0.38f, 0.62f, 1.0f);
    // The same margin of 4 as the quay's edge in harbour(), so the sea begins where the concrete
    // stands.
    const Vec3 a = lo - Vec3(4.0f, 0.0f, 4.0f), b = hi + Vec3(4.0f, 0.0f, 4.0f);
    const float y = groundY - 0.35f, sx = b.x - a.x, sz = b.z - a.z, far = 140.0f;
    // Four planes frame the ground. The two along x also cover the corners, so the two along z
    // need no more than the ground's length and nothing overlaps. Ground 108 wide with its margin
    // gives strips of 388 by 140.
    pr::addPlane(*water.mesh, Vec3(0.5f * (a.x + b.x), y, a.z - 0.5f * far), pr::Vec2(sx + 2.0f * far, far), sea, 8);
    pr::addPlane(*water.mesh, Vec3(0.5f * (a.x + b.x), y, b.z + 0.5f * far), pr::Vec2(sx + 2.0f * far, far), sea, 8);
    pr::addPlane(*water.mesh, Vec3(a.x - 0.5f * far, y, 0.5f * (a.z + b.z)), pr::Vec2(far, sz), sea, 8);
    pr::addPlane(*water.mesh, Vec3(b.x + 0.5f * far, y, 0.5f * (a.z + b.z)), pr::Vec2(far, sz), sea, 8);
}

void addThemeProps(Piece& piece, const CentreLine& line, const TrackDef& def, float groundY, const Vec3& lo,
                   const Vec3& hi) {
    // Multiplier and offset differ from those in addPlacedProps(), so the two generators start
    // from different seeds for the same track. The product wraps as an unsigned number, so large
    // scenery seeds are fine.
    Placer p{line, def, groundY, lo, hi, std::mt19937(uint32_t(def.scenerySeed) * 7919u + 17u)};
    if (def.sceneryTheme == "harbour")
        harbour(*piece.mesh, p, def.props);
    else if (def.sceneryTheme == "hilltop")
        hilltop(*piece.mesh, p, def.props);
    else
        meadow(*piece.mesh, p, def.props);
}

}  // namespace content::trackgeo
