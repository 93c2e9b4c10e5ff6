#include "platform/physics/ray_shapes.h"

#include "platform/physics/mesh_rays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pr::physics_detail {

namespace {

/// A hit of a ray p + t·d (t in [0, 1]) in a shape's own frame.
struct LocalHit {
    btScalar t;
    btVector3 normal;
};

bool hitBox(const btVector3& p, const btVector3& d, const btVector3& h, LocalHit& out) {
    btScalar enter = -1.0f, exit = 1.0f;  // enter < 0 until some slab is entered
    int axis = -1;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(p[i]) > h[i]) inside = false;
        if (d[i] == 0.0f) {
            if (std::fabs(p[i]) > h[i]) return false;
            continue;
        }
        btScalar t0 = (-h[i] - p[i]) / d[i], t1 = (h[i] - p[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        if (t1 < exit) exit = t1;
        if (enter > exit) return false;
    }
    if (inside || axis < 0 || enter < 0.0f || enter > 1.0f) return false;
    out.t = enter;
    out.normal = btVector3(0, 0, 0);
    out.normal[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    return true;
}

/// The first crossing into a sphere of radius r at c, for a ray starting outside it.
bool hitSphere(const btVector3& p, const btVector3& d, const btVector3& c, btScalar r, btScalar& t) {
    const btVector3 m = p - c;
    const btScalar a = d.dot(d), b = m.dot(d), cc = m.dot(m) - r * r;
    if (a <= 0.0f || b > 0.0f) return false;  // pointing away
    const btScalar disc = b * b - a * cc;
    if (disc < 0.0f) return false;
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0.0f && t <= 1.0f;
}

bool hitCapsule(const btVector3& p, const btVector3& d, int up, btScalar r, btScalar hh, LocalHit& out) {
    // Starting inside: nearer than r to the core segment.
    btVector3 core(0, 0, 0);
    core[up] = btClamped(p[up], -hh, hh);
    if ((p - core).length2() <= r * r) return false;
    bool found = false;
    btScalar best = 2.0f;
    btVector3 normal(0, 0, 0);
    // The side: the infinite cylinder, kept where the hit lies between the caps.
    btVector3 pr = p, dr = d;
    pr[up] = 0.0f;
    dr[up] = 0.0f;
    const btScalar a = dr.dot(dr);
    if (a > 1e-12f) {
        const btScalar b = pr.dot(dr), c = pr.dot(pr) - r * r;
        const btScalar disc = b * b - a * c;
        if (disc >= 0.0f) {
            const btScalar t = (-b - std::sqrt(disc)) / a;
            const btScalar y = p[up] + t * d[up];
            if (t >= 0.0f && t <= 1.0f && y >= -hh && y <= hh) {
                best = t;
                normal = (pr + dr * t) / r;
                found = true;
            }
        }
    }
    for (btScalar s : {-hh, hh}) {  // the caps
        btVector3 c(0, 0, 0);
        c[up] = s;
        btScalar t;
        if (hitSphere(p, d, c, r, t) && t < best) {
            best = t;
            normal = (p + d * t - c) / r;
            found = true;
        }
    }
    if (!found) return false;
    out.t = best;
    out.normal = normal;
    return true;
}

bool isSimple(const btCollisionShape* s) {
    const int type = s->getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE;
}

/// Where the ray p + t·d (in the shape's own frame) first meets the simple shape, from outside it; the
/// normal in the shape's frame. A ray that starts inside the shape does not meet it.
bool hitSimple(const btVector3& p, const btVector3& d, const btCollisionShape* shape, LocalHit& out) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            return hitBox(p, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), out);
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            return hitCapsule(p, d, c->getUpAxis(), c->getRadius(), c->getHalfHeight(), out);
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
            if (p.length2() <= r * r || !hitSphere(p, d, btVector3(0, 0, 0), r, out.t)) return false;
            out.normal = (p + d * out.t) / r;
            return true;
        }
        default: return false;
    }
}

/// True when the object's shape is simple, or a compound of simple shapes (and empty placeholders).
bool exactlyTestable(const btCollisionShape* shape) {
    if (isSimple(shape)) return true;
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        if (!isSimple(child) && child->getShapeType() != EMPTY_SHAPE_PROXYTYPE) return false;
    }
    return true;
}

void bulletCast(const btVector3& from, const btVector3& to, const btCollisionObject* object,
                btCollisionWorld::RayResultCallback& cb) {
    btTransform a, b;
    a.setIdentity();
    b.setIdentity();
    a.setOrigin(from);
    b.setOrigin(to);
    btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(object), object->getCollisionShape(),
                                    object->getWorldTransform(), cb);
}

/// Reports the exact hit of the ray on a simple shape placed at `at`, when it is nearer than the nearest
/// so far, as Bullet's rayTestSingle reports one (the child's index for a compound's child, the normal
/// in the world).
void exactShapeCast(const btVector3& from, const btVector3& to, const btCollisionObject* object,
                    const btTransform& at, const btCollisionShape* shape, int child,
                    btCollisionWorld::RayResultCallback& cb) {
    const btTransform inv = at.inverse();
    const btVector3 p = inv(from);
    LocalHit hit{};
    if (!hitSimple(p, inv(to) - p, shape, hit) || !(hit.t < cb.m_closestHitFraction)) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btVector3 normal = at.getBasis() * hit.normal;
    normal.normalize();
    btCollisionWorld::LocalRayResult r(object, child >= 0 ? &info : nullptr, normal, hit.t);
    cb.addSingleResult(r, true);
}

/// The exact test of an object made of simple shapes: each child the ray meets, nearest reported.
void exactCast(const btVector3& from, const btVector3& to, const btCollisionObject* object,
               btCollisionWorld::RayResultCallback& cb) {
    const btCollisionShape* shape = object->getCollisionShape();
    const btTransform& at = object->getWorldTransform();
    if (isSimple(shape)) {
        exactShapeCast(from, to, object, at, shape, -1, cb);
        return;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes() && cb.m_closestHitFraction > 0.0f; ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        if (child->getShapeType() == EMPTY_SHAPE_PROXYTYPE) continue;
        exactShapeCast(from, to, object, at * compound->getChildTransform(i), child, i, cb);
    }
}

/// The test of each solid the tree walk comes to: exact for boxes, capsules, spheres and bodies made of
/// them, Bullet's own for any other shape.
struct Walk final : btDbvt::ICollide {
    Walk(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c) : from(f), to(t), cb(c) {}
    void Process(const btDbvtNode* leaf) override { test(static_cast<btCollisionObject*>(leaf->data)); }
    void test(btCollisionObject* object) {
        if (cb.m_closestHitFraction == 0.0f) return;
        if (!cb.needsCollision(object->getBroadphaseHandle())) return;
        if (exactlyTestable(object->getCollisionShape()))
            exactCast(from, to, object, cb);
        else
            bulletCast(from, to, object, cb);
    }
    btVector3 from, to;
    btCollisionWorld::RayResultCallback& cb;
};

/// The static meshes, through our own trees, as Bullet's rayTestSingle tests a triangle mesh: the ray is
/// taken into the mesh's frame and every hit reported with its normal turned back into the world.
void castMeshes(WorldImpl& w, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) {
    if (w.rayMeshesStale) w.refreshRayMeshes();
    const RaySegment ray(from, to);
    for (const WorldImpl::RayMesh& m : w.rayMeshes) {
        if (ray.enter(m.lo, m.hi, cb.m_closestHitFraction) > cb.m_closestHitFraction) continue;
        const btCollisionObject* object = m.collider->object.get();
        if (!cb.needsCollision(const_cast<btCollisionObject*>(object)->getBroadphaseHandle())) continue;
        const btTransform& at = object->getWorldTransform();
        auto report = [&](const btVector3& normalLocal, btScalar fraction, int triangle) {
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = 0;
            info.m_triangleIndex = triangle;
            const btVector3 normalWorld = at.getBasis() * normalLocal;
            btCollisionWorld::LocalRayResult r(object, &info, normalWorld, fraction);
            return cb.addSingleResult(r, true);
        };
        if (m.identity) {
            m.collider->rayTree->cast(from, to, cb.m_closestHitFraction, report);
        } else {
            const btTransform toLocal = at.inverse();
            m.collider->rayTree->cast(toLocal * from, toLocal * to, cb.m_closestHitFraction, report);
        }
        if (cb.m_closestHitFraction == 0.0f) return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// What the walk walks: the world's static meshes and its tree of the other solids, kept up to date

void WorldImpl::refreshRayMeshes() {
    rayMeshes.clear();
    for (ColliderImpl* c : meshObjects) {
        const btCollisionObject& o = *c->object;
        const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
        RayMesh m{c, {}, {}, false};
        for (int i = 0; i < 3; ++i) {
            m.lo[i] = proxy->m_aabbMin[i];
            m.hi[i] = proxy->m_aabbMax[i];
        }
        const btTransform& t = o.getWorldTransform();
        m.identity = t.getOrigin() == btVector3(0, 0, 0) && t.getBasis() == btMatrix3x3::getIdentity();
        rayMeshes.push_back(m);
    }
    rayMeshesStale = false;
}

namespace {

/// How far outside its shape Bullet's iterative cast may place a hit (it stops within about a millimetre,
/// a few at grazing angles).
constexpr btScalar kGuard = 0.01f;

btDbvtVolume broadphaseBox(const btCollisionObject& o) {
    const btBroadphaseProxy* p = o.getBroadphaseHandle();
    return btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
}

// The bodies' grid: square cells over the ground plane (x, z), hashed into a power-of-two number of
// buckets; a box is listed in every cell it overlaps, or, over more than kGridMostCells cells, with the
// large boxes every ray meets.
constexpr int kGridMostCells = 16;

/// Buckets for n bodies: about eight per body, so that the few cells a box covers rarely share one.
uint32_t gridBuckets(size_t n) {
    uint32_t b = 64;
    while (b < 8 * n && b < (1u << 24)) b <<= 1;
    return b;
}

uint32_t cellHash(int x, int z) {
    return (uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(z) * 0x85EBCA77u);
}

/// The cell index along one axis; coordinates beyond ±2^30 cells (or not finite) give false.
bool cellOf(float v, float inverseCell, int& out) {
    const float c = std::floor(v * inverseCell);
    if (!(c > -1073741824.0f && c < 1073741824.0f)) return false;
    out = int(c);
    return true;
}

/// The cells a box covers, or false when it covers more than kGridMostCells (or is not finite).
bool cellRange(const WorldImpl::RayGrid::Box& b, float inverseCell, int& x0, int& x1, int& z0, int& z1) {
    if (!cellOf(b.lo[0], inverseCell, x0) || !cellOf(b.hi[0], inverseCell, x1) || !cellOf(b.lo[2], inverseCell, z0) ||
        !cellOf(b.hi[2], inverseCell, z1))
        return false;
    return int64_t(x1 - x0 + 1) * int64_t(z1 - z0 + 1) <= kGridMostCells;
}

/// Whether the ray from `from` along the unit direction `dir` (its inverse in `inverse`) meets the box
/// within `length`.
bool rayMeetsBox(const btVector3& from, const btVector3& dir, const btVector3& inverse, btScalar length,
                 const WorldImpl::RayGrid::Box& b) {
    btScalar t0 = 0.0f, t1 = length;
    for (int k = 0; k < 3; ++k) {
        if (dir[k] == 0.0f) {
            if (from[k] < b.lo[k] || from[k] > b.hi[k]) return false;
            continue;
        }
        btScalar a = (b.lo[k] - from[k]) * inverse[k], c = (b.hi[k] - from[k]) * inverse[k];
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) return false;
    }
    return true;
}

/// The bodies the ray meets before the nearest hit so far, tested as `walk` tests them: the large boxes,
/// then the grid's cells along the ray's shadow on the ground, nearest first, until the next cell begins
/// beyond the nearest hit. Every box is listed in each cell it overlaps, widened by the guard, so a hit
/// lies in a cell the walk reaches before it stops; a box listed in several cells is tested once.
void castBodies(WorldImpl::RayGrid& g, const btVector3& from, const btVector3& dir, const btVector3& inverse,
                btScalar length, Walk& walk) {
    if (g.boxes.empty()) return;
    btCollisionWorld::RayResultCallback& cb = walk.cb;
    if (++g.rayStamp == 0) {  // wrapped: no box may look tested
        std::fill(g.stamp.begin(), g.stamp.end(), 0u);
        g.rayStamp = 1;
    }
    const uint32_t stamp = g.rayStamp;
    auto tryBox = [&](uint32_t i) {
        if (g.stamp[i] == stamp) return;
        g.stamp[i] = stamp;
        if (rayMeetsBox(from, dir, inverse, length * cb.m_closestHitFraction, g.boxes[i])) walk.test(g.boxes[i].object);
    };
    for (uint32_t i : g.large)
        tryBox(i);
    int x, z;
    const btScalar reach = length * cb.m_closestHitFraction;
    const double cellsAlong = double(reach) * double(std::fabs(dir[0]) + std::fabs(dir[2])) * double(g.inverseCell);
    if (!cellOf(from[0], g.inverseCell, x) || !cellOf(from[2], g.inverseCell, z) ||
        cellsAlong + 2.0 > double(g.boxes.size())) {
        // A ray over more cells than there are bodies (or from far outside): every box, in order.
        for (uint32_t i = 0; i < g.boxes.size() && cb.m_closestHitFraction > 0.0f; ++i)
            tryBox(i);
        return;
    }
    // Amanatides and Woo's walk through the cells.
    const int stepX = dir[0] > 0.0f ? 1 : -1, stepZ = dir[2] > 0.0f ? 1 : -1;
    const btScalar big = BT_LARGE_FLOAT;
    btScalar nextX = dir[0] == 0.0f ? big : ((btScalar(x) + (dir[0] > 0.0f ? 1.0f : 0.0f)) * g.cell - from[0]) * inverse[0];
    btScalar nextZ = dir[2] == 0.0f ? big : ((btScalar(z) + (dir[2] > 0.0f ? 1.0f : 0.0f)) * g.cell - from[2]) * inverse[2];
    const btScalar deltaX = dir[0] == 0.0f ? big : g.cell * std::fabs(inverse[0]);
    const btScalar deltaZ = dir[2] == 0.0f ? big : g.cell * std::fabs(inverse[2]);
    for (;;) {
        const uint32_t bucket = cellHash(x, z) & g.mask;
        for (uint32_t k = g.start[bucket], end = g.start[bucket + 1]; k < end; ++k)
            tryBox(g.items[k]);
        if (cb.m_closestHitFraction == 0.0f) return;
        const btScalar limit = length * cb.m_closestHitFraction;
        if (nextX < nextZ) {
            if (nextX > limit) return;
            x += stepX;
            nextX += deltaX;
        } else {
            if (nextZ > limit) return;
            z += stepZ;
            nextZ += deltaZ;
        }
    }
}

}  // namespace

void WorldImpl::addRaySolid(btCollisionObject& o, RayLeaf& leaf, bool fixed) {
    if (leaf.node || leaf.listed) return;
    leaf.fixed = fixed;
    if (fixed) {
        leaf.node = rayFixedTree.insert(broadphaseBox(o), &o);
        rayFixedStale = true;
        return;
    }
    leaf.listed = true;
    leaf.slot = raySolids.size();
    raySolids.push_back({&o, &leaf});
    raySolidsRevision = 0;  // the grid is built again before the next ray
    // The grid's room for this many bodies, made as they come in rather than as they move about.
    const size_t n = raySolids.size();
    rayGrid.boxes.reserve(n);
    rayGrid.stamp.reserve(n);
    rayGrid.large.reserve(n);
    rayGrid.items.reserve(kGridMostCells * n);
    rayGrid.start.reserve(gridBuckets(n) + 1);
}

void WorldImpl::removeRaySolid(RayLeaf& leaf) {
    if (leaf.fixed) {
        if (!leaf.node) return;
        rayFixedTree.remove(leaf.node);
        leaf.node = nullptr;
        rayFixedStale = true;
        return;
    }
    if (!leaf.listed) return;
    leaf.listed = false;
    raySolids[leaf.slot] = raySolids.back();
    raySolids[leaf.slot].leaf->slot = leaf.slot;
    raySolids.pop_back();
    raySolidsRevision = 0;
}

void WorldImpl::moveFixedRaySolid(btCollisionObject& o, RayLeaf& leaf) {
    if (!leaf.node || !leaf.fixed) return;
    btDbvtVolume box = broadphaseBox(o);
    rayFixedTree.update(leaf.node, box);
}

void WorldImpl::refreshRaySolids() {
    RayGrid& g = rayGrid;
    const size_t n = raySolids.size();
    g.boxes.resize(n);
    double across = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const btBroadphaseProxy* p = raySolids[i].object->getBroadphaseHandle();
        RayGrid::Box& b = g.boxes[i];
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = p->m_aabbMin[k] - kGuard;
            b.hi[k] = p->m_aabbMax[k] + kGuard;
        }
        b.object = raySolids[i].object;
        const double w = std::max(b.hi[0] - b.lo[0], b.hi[2] - b.lo[2]);
        if (std::isfinite(w)) across += w;
    }
    // Cells about twice a typical body across: a body sits in one to four, a wheel's ray crosses one or
    // two.
    g.cell = n ? std::clamp(float(2.0 * across / double(n)), 0.25f, 64.0f) : 1.0f;
    g.inverseCell = 1.0f / g.cell;
    const uint32_t buckets = gridBuckets(n);
    g.mask = buckets - 1;
    g.start.assign(buckets + 1, 0u);
    g.large.clear();
    size_t entries = 0;
    int x0, x1, z0, z1;
    for (size_t i = 0; i < n; ++i) {
        if (!cellRange(g.boxes[i], g.inverseCell, x0, x1, z0, z1)) {
            g.large.push_back(uint32_t(i));
            continue;
        }
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                ++g.start[cellHash(x, z) & g.mask];
                ++entries;
            }
    }
    // Bucket ends, then filled from the back so that each bucket lists its boxes in order.
    for (uint32_t b = 1; b < buckets; ++b)
        g.start[b] += g.start[b - 1];
    g.start[buckets] = uint32_t(entries);
    g.items.resize(entries);
    for (size_t i = n; i-- > 0;) {
        if (!cellRange(g.boxes[i], g.inverseCell, x0, x1, z0, z1)) continue;
        for (int x = x1; x >= x0; --x)
            for (int z = z1; z >= z0; --z)
                g.items[--g.start[cellHash(x, z) & g.mask]] = uint32_t(i);
    }
    g.stamp.assign(n, 0u);
    g.rayStamp = 0;
    raySolidsRevision = aabbRevision;
}

void castRay(WorldImpl& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb) {
    castMeshes(world, from, to, cb);
    if (cb.m_closestHitFraction == 0.0f || (world.raySolids.empty() && !world.rayFixedTree.m_root)) return;
    if (world.raySolidsRevision != world.aabbRevision) world.refreshRaySolids();
    if (world.rayFixedStale) {
        world.rayFixedTree.optimizeTopDown();
        world.rayFixedStale = false;
    }
    // The other solids, no further than the nearest hit so far. Bullet's cast of a convex shape that is
    // not tested exactly (a hull) may stop a little short of it, outside its box: the boxes are widened
    // by the guard, so that every solid that might still report a nearer hit is walked to.
    btVector3 dir = to - from;
    const btScalar length = dir.length();
    dir /= length;
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
        signs[i] = inverse[i] < 0.0f;
    }
    const btVector3 guard(kGuard, kGuard, kGuard);
    Walk walk(from, to, cb);
    if (world.rayFixedTree.m_root)
        world.rayFixedTree.rayTestInternal(world.rayFixedTree.m_root, from, to, inverse, signs,
                                           length * cb.m_closestHitFraction, -guard, guard, world.rayStack, walk);
    if (cb.m_closestHitFraction > 0.0f) castBodies(world.rayGrid, from, dir, inverse, length, walk);
}

}  // namespace pr::physics_detail
