// Ray casts and box overlaps. Both filter by layer at the broadphase (a body by the union of its
// colliders' layers) and again per collider, so a body whose children sit on several layers is seen
// only through the children the mask allows; a ray also passes over the body it ignores there, before
// any shape test. Neither allocates (overlapBox fills the caller's list).

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/physics/bullet_world.h"
#include "platform/physics/ray_shapes.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

namespace pr {

using namespace physics_detail;

namespace {

// First of the two filters: decides from the proxy alone whether an object is worth a shape test.
// Objects tagged neither as a body nor as a collider are refused.
bool proxyInMask(const btBroadphaseProxy* p, uint32_t mask, bool triggers) {
    const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    // The triggers argument plays no part for a body: one whose only matching child is a trigger
    // still passes here, and the callbacks' own check of the collider turns it away later.
    if (o->getUserIndex() == kBodyTag)
        return (static_cast<const BodyImpl*>(o->getUserPointer())->layers & mask) != 0;
    if (o->getUserIndex() == kColliderTag) {
        const auto* c = static_cast<const ColliderImpl*>(o->getUserPointer());
        return (triggers || !c->trigger) && (layerBit(c->layer) & mask) != 0;
    }
    return false;
}

// Keeps the nearest accepted hit of one cast. The same type serves castRay and Bullet's rayTest,
// so the probe can compare their results field by field.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    RayCallback(uint32_t m, const btCollisionObject* skip) : mask(m), ignore(skip) {}
    uint32_t mask;
    const btCollisionObject* ignore;  // the caster's own body
    // Stays null until a hit is accepted; raycast reads null as a miss.
    ColliderImpl* hit = nullptr;
    btVector3 normal{0.0f, 0.0f, 0.0f};

    bool needsCollision(btBroadphaseProxy* p) const override {
        // With no body to ignore, the pointer is null and matches no object in the world, so only
        // the mask decides.
        return p->m_clientObject != ignore && proxyInMask(p, mask, false);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound the shape info carries the child index; for a mesh, the triangle (ignored).
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderImpl* c = colliderOf(r.m_collisionObject, child);
        // Returning the unchanged fraction refuses the hit without shortening the ray, so a solid
        // behind a trigger or a masked-out child can still be found.
        if (!c || c->trigger || !(layerBit(c->layer) & mask)) return m_closestHitFraction;
        // The fraction is taken without a comparison, so whoever casts must report only hits
        // nearer than m_closestHitFraction, as exactShapeCast checks before it calls.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = c;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Collects colliders from Bullet's contact test, which overlapBox uses for meshes and for
// compounds holding a non-convex child. Its needsCollision also serves the broadphase gathering
// for all shapes.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject& q, uint32_t m, bool t, std::vector<Collider*>& o)
        : query(q), mask(m), triggers(t), out(o) {}
    const btCollisionObject& query;
    uint32_t mask;
    bool triggers;
    std::vector<Collider*>& out;

    bool needsCollision(btBroadphaseProxy* p) const override { return proxyInMask(p, mask, triggers); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // A positive distance is a gap: Bullet can report points that are near but not touching.
        if (cp.getDistance() > 0.0f) return 0.0f;
        // Bullet may hand over the pair in either order, so the side that is not the query has to
        // be worked out for each point.
        const bool firstIsQuery = w0->getCollisionObject() == &query;
        ColliderImpl* c = firstIsQuery ? colliderOf(w1, i1) : colliderOf(w0, i0);
        if (!c || (c->trigger && !triggers) || !(layerBit(c->layer) & mask)) return 0.0f;
        // One collider can give several contact points, hence the search before adding.
        if (std::find(out.begin(), out.end(), &c->owner) == out.end()) out.push_back(&c->owner);
        return 0.0f;
    }
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask) {
    return raycast(origin, direction, maxDistance, RayFilter{layerMask, nullptr});
}

// Casts through castRay and turns the callback's nearest hit into world terms. With a probe set it
// also times the cast and, if asked, runs Bullet's cast of the same ray for comparison; the
// returned hit comes from castRay either way.
std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                const RayFilter& filter) {
    WorldImpl& w = *impl_;
    w.ensureSynced();
    const float len = glm::length(direction);
    // Written as negated comparisons so that NaN is refused along with a zero direction and a zero
    // or negative distance.
    if (!(len > 1e-12f) || !(maxDistance > 0.0f)) return std::nullopt;
    // Only positive infinity gets this far. The end point needs a finite range: infinity times a
    // zero component of the direction would be NaN.
    if (!std::isfinite(maxDistance)) maxDistance = 1.0e4f;
    const Vec3 dir = direction / len;
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + dir * maxDistance);
    const BodyImpl* skip = filter.ignore ? filter.ignore->impl_.get() : nullptr;
    // A body that is not in the world is dropped from the filter, leaving nothing to ignore.
    RayCallback cb(filter.layerMask, skip && skip->inWorld ? skip->rb.get() : nullptr);
    if (PhysicsProbe* probe = w.probe) {
        using Clock = std::chrono::steady_clock;
        auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
        // Called before any clock is read, so its cost enters none of the timings. It receives the
        // unit direction and the range after the limit above.
        if (probe->onRay) probe->onRay(origin, dir, maxDistance, filter);
        // The floor's cast of the same ray finds the caches warmed by the game's, and the other way
        // round: every other ray, Bullet's goes first. Everything the floor's cast costs, its clock
        // readings included, is counted as the detour.
        if (!probe->bulletRays) {
            const auto t0 = Clock::now();
            castRay(w, from, to, cb);
            probe->raySeconds += seconds(t0, Clock::now());
        } else {
            const auto d0 = Clock::now();
            // A callback of its own, so neither cast starts with its ray already shortened by the
            // other's hit.
            RayCallback floor(cb.mask, cb.ignore);
            const bool floorFirst = probe->rays % 2 == 1;
            if (floorFirst) {
                w.world->rayTest(from, to, floor);
                probe->bulletRaySeconds += seconds(d0, Clock::now());
            }
            const auto t0 = Clock::now();
            castRay(w, from, to, cb);
            const auto t1 = Clock::now();
            probe->raySeconds += seconds(t0, t1);
            if (!floorFirst) {
                w.world->rayTest(from, to, floor);
                probe->bulletRaySeconds += seconds(t1, Clock::now());
            }
            // Compares the fractions exactly, so the smallest rounding difference counts. Normals
            // are not compared.
            if (floor.hit != cb.hit || floor.m_closestHitFraction != cb.m_closestHitFraction) ++probe->raysDiffering;
            // If the whole branch took 12 microseconds and castRay 5 of them, the detour grows by
            // 7, Bullet's cast included.
            probe->detourSeconds += seconds(d0, Clock::now()) - seconds(t0, t1);
        }
        // Raised only after the cast, since its parity chose which cast went first.
        ++probe->rays;
        probe->rayLength += double(maxDistance);
    } else {
        castRay(w, from, to, cb);
    }
    if (!cb.hit) return std::nullopt;
    ColliderImpl& c = *cb.hit;
    RaycastHit hit;
    // The fraction runs along the full range: 0.25 of a 40 unit ray is a distance of 10.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.point = origin + dir * hit.distance;
    const float nl = cb.normal.length();
    // A zero normal cannot be scaled to unit length, so the hit is then taken to face the caster.
    hit.normal = nl > 0.0f ? toVec(cb.normal / nl) : -dir;
    hit.collider = &c.owner;
    hit.gameObject = &c.owner.gameObject();
    hit.rigidBody = c.body ? &c.body->owner : nullptr;
    // For a collider on a body this is the body's transform, while gameObject above remains the
    // collider's own.
    hit.transform = c.body ? &c.body->owner.transform() : &c.owner.transform();
    return hit;
}

// Gathers candidates by bounding box, then tests each by its kind of shape. Clears the caller's
// list first, lists a collider once however many of its parts are met, and returns the count.
int PhysicsWorld::overlapBox(const Vec3& centre, const Vec3& halfExtents, const Quat& rotation,
                             uint32_t layerMask, std::vector<Collider*>& out, bool includeTriggers) {
    WorldImpl& w = *impl_;
    w.ensureSynced();
    out.clear();
    // Negative extents count as their size, and a flat box keeps a sliver of thickness on each
    // axis.
    const Vec3 h = glm::max(glm::abs(halfExtents), Vec3(1e-6f));
    btBoxShape box(toBt(h));
    // With no margin, the core that GJK measures is the full box, so the distance test below need
    // add only the other shape's margin.
    box.setMargin(0.0f);
    box.setUserIndex(kQueryTag);
    btCollisionObject query;
    query.setCollisionShape(&box);
    const btTransform at(toBt(glm::normalize(rotation)), toBt(centre));
    query.setWorldTransform(at);
    OverlapCallback cb(query, layerMask, includeTriggers, out);
    // The objects whose boxes the query's box meets, in the broadphase's order.
    struct Gather final : btBroadphaseAabbCallback {
        OverlapCallback& cb;
        std::vector<const btCollisionObject*>& found;
        Gather(OverlapCallback& c, std::vector<const btCollisionObject*>& f) : cb(c), found(f) {}
        bool process(const btBroadphaseProxy* p) override {
            if (cb.needsCollision(const_cast<btBroadphaseProxy*>(p)))
                found.push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
            return true;
        }
    };
    // The list belongs to the world and keeps its capacity between queries, so its contents last
    // only until the next one.
    std::vector<const btCollisionObject*>& found = w.overlapScratch;
    found.clear();
    Gather gather(cb, found);
    btVector3 lo, hi;
    // These are the upright bounds of the turned box, so a gathered object may still miss the box
    // itself.
    box.getAabb(at, lo, hi);
    w.world->getBroadphase()->aabbTest(lo, hi, gather);
    // Convex shapes (a box, a capsule, a sphere: a car's children) are met when their distance, margins
    // included, is not above 0, by Bullet's GJK without the penetration depth that a contact test works
    // out and the query does not need; anything else (a mesh) goes through Bullet's contact test.
    auto meets = [&](const btCollisionShape* shape, const btTransform& t) {
        const auto* convex = static_cast<const btConvexShape*>(shape);
        btGjkEpaSolver2::sResults r;
        // False means that GJK found no separating distance, as when the cores overlap; that
        // counts as meeting.
        if (!btGjkEpaSolver2::Distance(&box, at, convex, t, t.getOrigin() - at.getOrigin(), r)) return true;
        // The distance is between cores without margins. A sphere's core is its centre and its
        // margin the radius: radius 0.5 with the centre 0.4 from the box gives 0.4 <= 0.5, a
        // meeting.
        return r.distance <= convex->getMargin();
    };
    auto report = [&](ColliderImpl* c) {
        if (!c || (c->trigger && !includeTriggers) || !(layerBit(c->layer) & layerMask)) return;
        if (std::find(out.begin(), out.end(), &c->owner) == out.end()) out.push_back(&c->owner);
    };
    for (const btCollisionObject* o : found) {
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->isConvex()) {
            if (meets(shape, o->getWorldTransform())) report(colliderOf(o, -1));
            continue;
        }
        bool simple = shape->isCompound();
        if (simple) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes() && simple; ++i) {
                const btCollisionShape* child = compound->getChildShape(i);
                // Bullet does not class the empty shape as convex, so it is allowed by name;
                // otherwise one placeholder would send the whole compound to the contact test.
                simple = child->isConvex() || child->getShapeType() == EMPTY_SHAPE_PROXYTYPE;
            }
        }
        if (!simple) {
            w.world->contactPairTest(&query, const_cast<btCollisionObject*>(o), cb);
            continue;
        }
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const btCollisionShape* child = compound->getChildShape(i);
            if (child->getShapeType() == EMPTY_SHAPE_PROXYTYPE || child->getUserIndex() == kEmptyTag) continue;
            // A tagged child names its collider directly; otherwise the object and child index are
            // used to look it up.
            ColliderImpl* c = child->getUserIndex() == kColliderTag ? static_cast<ColliderImpl*>(child->getUserPointer())
                                                                    : colliderOf(o, i);
            // The cheap refusals come before the GJK test, as does the check for a collider
            // already listed.
            if (!c || (c->trigger && !includeTriggers) || !(layerBit(c->layer) & layerMask)) continue;
            if (std::find(out.begin(), out.end(), &c->owner) != out.end()) continue;
            // Child transforms are relative to the compound, so the object's own comes first in
            // the product.
            if (meets(child, o->getWorldTransform() * compound->getChildTransform(i))) report(c);
        }
    }
    return int(out.size());
}

// Convenience form that makes a new list on each call; frequent callers can reuse one through the
// other overload.
std::vector<Collider*> PhysicsWorld::overlapBox(const Vec3& centre, const Vec3& halfExtents,
                                                const Quat& rotation, uint32_t layerMask,
                                                bool includeTriggers) {
    std::vector<Collider*> out;
    overlapBox(centre, halfExtents, rotation, layerMask, out, includeTriggers);
    return out;
}

}  // namespace pr
