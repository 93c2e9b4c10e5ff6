// The world: registration of bodies and colliders, the sync pass that turns component and transform
// changes into Bullet state, and the fixed step.
//
// Sections: Bullet callbacks · WorldImpl lifetime · registration · placing colliders · bodies · sync ·
// the step · BodyImpl.

#include <chrono>
#include <algorithm>
#include <cmath>

#include "platform/physics/bullet_world.h"

namespace pr::physics_detail {

// ---------------------------------------------------------------------------------------------------
// Bullet callbacks. Bullet's one global hook we use (new contact points) is a plain function of the
// objects it is given (everything it needs hangs off the user pointers), so any number of worlds share it.

namespace {

// What PairFilter needs to know about one collision object. The defaults describe an object with
// neither tag: its layer masks are empty, so the filter's layer test refuses every pair with it.
struct Side {
    const BodyImpl* body = nullptr;
    bool trigger = false;
    bool dynamic = false;
    uint32_t layers = 0;
    uint32_t collides = 0;
};

// Reads the object's tag to learn which type its user pointer has. A body answers with the masks
// that rebuildBody merged from all its solids, and a kinematic one counts as not dynamic.
Side sideOf(const btCollisionObject* o) {
    Side s;
    if (o->getUserIndex() == kBodyTag) {
        const auto* b = static_cast<const BodyImpl*>(o->getUserPointer());
        s.body = b;
        s.dynamic = !b->kinematic;
        s.layers = b->layers;
        s.collides = b->collides;
    } else if (o->getUserIndex() == kColliderTag) {
        // A collider with a Bullet object of its own is either free of any body or a trigger
        // riding on one, so body is set only for such triggers and dynamic stays false. The mask
        // is read live from the layer table, unlike a body's stored one.
        const auto* c = static_cast<const ColliderImpl*>(o->getUserPointer());
        s.body = c->body;
        s.trigger = c->trigger;
        s.layers = layerBit(c->layer);
        s.collides = c->world ? c->world->layers.collisionMask(c->layer) : 0;
    }
    return s;
}

/// Times one call of a hook inside a probed step: every 16th call, counted 16 times.
class HookTimer {
  public:
    // The counter rises on every call with a probe, timed or not. Of 100 calls, numbers 0, 16, 32,
    // 48, 64, 80 and 96 are timed and stand for 112, so the sum is an estimate. Without a probe
    // the clock is not read.
    explicit HookTimer(PhysicsProbe* probe) : probe_(probe), timed_(probe && probe->hookCalls++ % 16 == 0) {
        if (timed_) t0_ = std::chrono::steady_clock::now();
    }
    ~HookTimer() {
        if (timed_)
            probe_->hookSeconds += 16.0 * std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
    }
    HookTimer(const HookTimer&) = delete;
    HookTimer& operator=(const HookTimer&) = delete;

  private:
    PhysicsProbe* probe_;
    bool timed_;
    std::chrono::steady_clock::time_point t0_;
};

/// Which pairs of collision objects are worth a narrow phase.
struct PairFilter final : btOverlapFilterCallback {
    // Needed only for its stepProbe, which is null outside a probed step.
    const WorldImpl* world = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!p0->m_clientObject || !p1->m_clientObject) return true;  // WorldImpl::reservePairs's placeholders
        HookTimer timer(world ? world->stepProbe : nullptr);
        const Side a = sideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Side b = sideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        // The test for null comes first because two colliders without a body both hold null here,
        // and must go on to the tests below instead of being taken for parts of one body.
        if (a.body && a.body == b.body) return false;  // a body never meets its own colliders
        // Both sides must agree: if A's mask includes B's layer but B's mask lacks A's, the pair
        // is dropped. A body's masks are unions over its solids, so the test is for the body as a
        // whole, not for each child.
        if (!(a.layers & b.collides) || !(b.layers & a.collides)) return false;
        // A trigger needs a body on at least one side, and a kinematic one is enough. Two solids
        // need a dynamic body, so kinematic against static or kinematic against kinematic gets no
        // contacts.
        if (a.trigger || b.trigger) return a.body || b.body;
        return a.dynamic || b.dynamic;
    }
};

/// Per-collider friction and bounciness: the average of both sides.
bool combineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                      const btCollisionObjectWrapper* w1, int, int i1) {
    const ColliderImpl* a = colliderOf(w0, i0);
    HookTimer timer(a && a->world ? a->world->stepProbe : nullptr);
    const ColliderImpl* b = colliderOf(w1, i1);
    // Frictions of 0.4 and 0.8 give 0.6. If either side has no known collider, the values Bullet
    // has already combined stay as they are.
    if (a && b) {
        cp.m_combinedFriction = 0.5f * (a->owner.friction() + b->owner.friction());
        cp.m_combinedRestitution = 0.5f * (a->owner.bounciness() + b->owner.bounciness());
    }
    return true;
}

// Every world's constructor sets the same pointer again, which changes nothing for the worlds
// already running.
void hookCallbacks() {
    gContactAddedCallback = &combineMaterials;
}

// World pose of a collider's own Bullet object. For a trigger on a body it follows the simulated
// pose, not the Transform: a body at (10, 0, 0), unturned, with localPos (0, 1, 0) gives (10, 1,
// 0). Without a body, localPos and localRot already hold the world pose.
btTransform objectTransform(const ColliderImpl& c) {
    if (c.body) {
        const Vec3 p = c.body->objectPosition();
        const Quat q = c.body->objectRotation();
        return btTransform(toBt(glm::normalize(q * c.localRot)), toBt(p + q * c.localPos));
    }
    return btTransform(toBt(c.localRot), toBt(c.localPos));
}

// Mean of the solids' centres in the body's axes, weighted by volume: volumes 1 and 3 at x = 0 and
// x = 4 give x = 3. When the volumes add up to nothing, the plain average avoids a division by
// zero.
Vec3 automaticCentre(const BodyImpl& b) {
    if (b.solids.empty()) return Vec3(0.0f);
    float total = 0.0f;
    Vec3 sum(0.0f), plain(0.0f);
    for (const ColliderImpl* s : b.solids) {
        total += s->volume;
        sum += s->localPos * s->volume;
        plain += s->localPos;
    }
    return total > 0.0f ? sum / total : plain / float(b.solids.size());
}

}  // namespace

// Fingerprint of the transforms from t up to, but not including, stop. Address and version both go
// in, so a new parent shows as well as a new pose. With t equal to stop the loop does not run and
// the bare seed comes back, so a collider on its body's own object never looks moved relative to
// it.
uint64_t chainHash(const Transform* t, const Transform* stop) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    auto mix = [&h](uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    };
    for (; t && t != stop; t = t->parent()) {
        mix(uint64_t(reinterpret_cast<uintptr_t>(t)));
        mix(t->version());
    }
    return h;
}

// Finds the collider behind a hit or contact. A direct body has no compound, so the child index
// means nothing there and its single solid is the answer.
ColliderImpl* colliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kColliderTag) return static_cast<ColliderImpl*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyTag) {
        auto* b = static_cast<BodyImpl*>(o->getUserPointer());
        if (b->direct) return b->solids.empty() ? nullptr : b->solids[0];
        // Child i of the compound is solids[i], an order rebuildBody restores whenever it differs.
        // The range check also covers a body without solids, whose only child is the `empty` shape
        // and belongs to no collider.
        if (childIndex >= 0 && size_t(childIndex) < b->solids.size()) return b->solids[size_t(childIndex)];
    }
    return nullptr;
}

// A child shape that carries its own collider tag gives the answer directly. A shape without one,
// such as the triangle Bullet passes for a mesh, falls back on the object and the index.
ColliderImpl* colliderOf(const btCollisionObjectWrapper* w, int index) {
    const btCollisionShape* s = w->getCollisionShape();
    if (s->getUserIndex() == kColliderTag) return static_cast<ColliderImpl*>(s->getUserPointer());
    return colliderOf(w->getCollisionObject(), index);
}

// ---------------------------------------------------------------------------------------------------
// WorldImpl lifetime

WorldImpl::WorldImpl(Runtime& rt) : runtime(rt) {
    (void)installBulletMemory();
    hookCallbacks();
    world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0.0f, -9.81f, 0.0f));
    world->setForceUpdateAllAabbs(false);  // static objects are updated when they move
    // Bullet pushes overlaps shallower than 4 cm apart with velocity, which at our scale (cars of 0.4)
    // makes bodies spring apart after an inelastic hit; correct every overlap by position instead.
    world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0.0f;
    auto pairFilter = std::make_unique<PairFilter>();
    pairFilter->world = this;
    filter = std::move(pairFilter);
    // The pair cache keeps only this raw pointer, so `filter` has to stay alive as long as pairs
    // can be made.
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    layersRevision = layers.revision();
    // The broadphase's stacks for walking its two trees against each other start at 128 entries and
    // double when a walk goes deeper (a car among the scenery's many boxes): room for that made now.
    for (btDbvt& set : broadphase.m_sets)
        set.m_stkStack.reserve(kBroadphaseStack);
}

// Bullet's pair cache grows its array and hash tables as pairs are added, so room is made by
// adding dummy pairs and taking them out again. With 64 wanted and 10 present, 54 pairs are made
// from 55 proxies, each joining number 0 to another. The real pairs stay. PairFilter lets the
// dummies in because they have no client object.
void WorldImpl::reservePairs(int pairs) {
    btOverlappingPairCache& cache = *broadphase.getOverlappingPairCache();
    if (cache.getOverlappingPairArray().capacity() >= pairs) return;
    const int n = pairs - cache.getNumOverlappingPairs();
    if (n <= 0) return;
    std::vector<btBroadphaseProxy> placeholders(size_t(n) + 1);
    for (size_t i = 0; i < placeholders.size(); ++i)
        placeholders[i].m_uniqueId = 0x40000000 + int(i);  // far beyond the broadphase's own ids
    for (int i = 1; i <= n; ++i)
        cache.addOverlappingPair(&placeholders[0], &placeholders[size_t(i)]);
    // All of them must be out before the function returns, since the cache holds pointers into
    // `placeholders`.
    for (int i = 1; i <= n; ++i)
        cache.removeOverlappingPair(&placeholders[0], &placeholders[size_t(i)], &dispatcher);
}

WorldImpl::~WorldImpl() {
    // Components may outlive the world (they are torn down with their scene): detach them quietly.
    for (ColliderImpl* c : colliders) {
        if (c->inObject) world->removeCollisionObject(c->object.get());
        c->inObject = c->inCompound = c->placed = c->queued = false;
        c->world = nullptr;
        c->body = nullptr;
    }
    for (BodyImpl* b : bodies) {
        if (b->inWorld) world->removeRigidBody(b->rb.get());
        b->inWorld = b->queued = false;
        b->solids.clear();
        b->triggers.clear();
        b->world = nullptr;
    }
    // Destroyed here, while the dispatcher, broadphase, solver and config it was built on still
    // exist, whatever order the members are declared in.
    world.reset();
}

// ---------------------------------------------------------------------------------------------------
// Registration

void WorldImpl::queue(ColliderImpl& c) {
    // The flag keeps an entry from being listed twice, so whoever takes one out must clear it.
    // Nothing is built here: sync does the work later, which lets several changes to one collider
    // cost a single pass.
    structureDirty = true;
    if (c.queued) return;
    c.queued = true;
    colliderQueue.push_back(&c);
}

void WorldImpl::queue(BodyImpl& b) {
    structureDirty = true;
    if (b.queued) return;
    b.queued = true;
    bodyQueue.push_back(&b);
}

// Only registers the collider; its shape and Bullet object come with the next sync. `slot` is its
// index in `colliders`, which removeCollider relies on to take it out without a search.
void WorldImpl::addCollider(ColliderImpl& c) {
    if (c.world) return;
    c.world = this;
    c.id = nextId++;
    c.slot = colliders.size();
    colliders.push_back(&c);
    // overlapBox's candidates: at most every body and collider
    if (overlapScratch.capacity() < bodies.size() + colliders.size())
        overlapScratch.reserve(2 * (bodies.size() + colliders.size()));
    c.needResolve = c.needPose = true;
    queue(c);
}

void WorldImpl::removeCollider(ColliderImpl& c, bool deliverExits) {
    if (c.world != this) return;
    // Pairs are dropped while the collider is still placed and still knows its world and body. No
    // exits are delivered while the world is unloading, whatever the caller asks.
    dropPairs(c, deliverExits && !unloading);
    unplace(c);
    if (c.queued) std::erase(colliderQueue, &c);
    // The last collider fills the hole, so removal does not shift the rest: of five, taking out
    // slot 1 moves slot 4 there. Its slot must be updated with it. If the collider is itself the
    // last, the two assignments change nothing.
    ColliderImpl* last = colliders.back();
    colliders[c.slot] = last;
    last->slot = c.slot;
    colliders.pop_back();
    c.queued = false;
    c.world = nullptr;
    c.body = nullptr;
}

void WorldImpl::addBody(BodyImpl& b) {
    if (b.world) return;
    b.world = this;
    b.slot = bodies.size();
    bodies.push_back(&b);
    // Room in the step's pair lists for what this many bodies touch at once, made now rather than as
    // packs of cars first form in a race.
    const size_t pairs = kPairsPerBody * bodies.size();
    for (auto* list : {&triggerPairs, &contactPairs, &scratch, &nextTriggers, &nextContacts, &begins})
        if (list->capacity() < pairs) list->reserve(pairs);
    for (auto* list : {&events, &enters})
        if (list->capacity() < pairs) list->reserve(pairs);
    solver.reserveFor(int(bodies.size()));
    reservePairs(int(pairs));
    dispatcher.reserveManifolds(int(pairs));
    if (overlapScratch.capacity() < bodies.size() + colliders.size())
        overlapScratch.reserve(2 * (bodies.size() + colliders.size()));
    RigidBody& o = b.owner;
    const Transform& t = o.transform();
    // The centre of mass is not known until rebuildBody has seen the colliders, so the first pose
    // is set as if it lay at the object's origin. rebuildBody then shifts it without moving the
    // object.
    b.com = Vec3(0.0f);
    b.movePos = b.moveRot = false;
    b.setObjectPose(t.position(), t.rotation(), true);
    // Recorded so that the next sync does not take the starting pose for a move made from outside.
    b.chain = chainHash(&t, nullptr);
    placeBody(b);
    if (!o.kinematic_) {
        b.rb->setLinearVelocity(toBt(o.velocity_));
        b.rb->setAngularVelocity(toBt(o.angularVelocity_));
    }
    resolveAll = true;  // colliders below may belong to this body now
    queue(b);
}

void WorldImpl::removeBody(BodyImpl& b) {
    if (b.world != this) return;
    RigidBody& o = b.owner;
    // Kept in the component, so that addBody can give a dynamic body its motion back if it is
    // registered again.
    o.velocity_ = toVec(b.rb->getLinearVelocity());
    o.angularVelocity_ = toVec(b.rb->getAngularVelocity());
    // Its colliders go static or to a body further up; found again at the next sync.
    std::vector<ColliderImpl*> mine = b.solids;
    // `mine` is a copy because unplace erases from solids and triggers while the loop runs.
    mine.insert(mine.end(), b.triggers.begin(), b.triggers.end());
    for (ColliderImpl* c : mine) {
        // Must come before the body pointer is cleared, since unplace uses it to find the lists
        // and the compound to leave.
        unplace(*c);
        c->body = nullptr;
        c->needResolve = c->needPose = true;
        queue(*c);
    }
    // Only after the loop: unplacing the collider of a direct body takes that body out and puts it
    // back into the world.
    unplaceBody(b);
    // unplace has queued this body for a rebuild; left there, the queue would keep a pointer to a
    // body that is no longer registered.
    if (b.queued) std::erase(bodyQueue, &b);
    BodyImpl* last = bodies.back();
    bodies[b.slot] = last;
    last->slot = b.slot;
    bodies.pop_back();
    b.queued = false;
    b.world = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Placing colliders

BodyImpl* WorldImpl::resolveBody(const ColliderImpl& c) const {
    // Starts at the collider's own object, so the nearest body wins. A RigidBody that is not
    // registered in this world is passed over and the search goes on upwards.
    for (const Transform* t = &c.owner.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()))
                if (rb->impl_ && rb->impl_->world == this) return rb->impl_.get();
    return nullptr;
}

// Works from the Transforms, not from Bullet's poses. The centre is taken to world space with all
// scales applied, then into the body's axes by rotation and position only, so localPos is in world
// lengths. With the body at (5, 0, 0) turned 180° about y, a centre at (6, 0, 0) gives (-1, 0, 0).
void WorldImpl::computePose(ColliderImpl& c) {
    const Transform& t = c.owner.transform();
    const Vec3 centre = t.transformPoint(c.owner.center());
    const Quat rot = t.rotation();
    if (c.body) {
        const Transform& bt = c.body->owner.transform();
        const Quat inv = glm::inverse(bt.rotation());
        c.localPos = inv * (centre - bt.position());
        c.localRot = glm::normalize(inv * rot);
    } else {
        c.localPos = centre;
        c.localRot = rot;
    }
}

void WorldImpl::addObject(ColliderImpl& c) {
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c.object;
    o.setCollisionShape(c.shape.get());
    o.setUserIndex(kColliderTag);
    o.setUserPointer(&c);
    // The material flag is what makes Bullet call combineMaterials for this object. A trigger's
    // contacts are found but push nothing.
    int flags = btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setFriction(c.owner.friction());
    o.setRestitution(c.owner.bounciness());
    o.setWorldTransform(objectTransform(c));
    // Group 1 with a full mask leaves Bullet's own filtering open; PairFilter decides by layer.
    world->addCollisionObject(&o, 1, -1);
    // Triggers riding on a body stay awake so that they see sleeping static geometry.
    o.forceActivationState(c.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    c.inObject = true;
    // A solid goes into exactly one of the two ray structures: static meshes into our own trees,
    // the rest into the ray solids. Triggers go into neither.
    if (c.rayTree && !c.body && !c.trigger) {
        c.ownRays = true;
        meshObjects.push_back(&c);
        rayMeshesStale = true;
    } else if (!c.trigger) {
        addRaySolid(o, c.rayLeaf, c.body == nullptr);
    }
}

// Keeps the btCollisionObject itself, which addObject reuses when the collider is placed again.
void WorldImpl::removeObject(ColliderImpl& c) {
    if (!c.inObject) return;
    world->removeCollisionObject(c.object.get());
    c.inObject = false;
    if (c.ownRays) {
        c.ownRays = false;
        std::erase(meshObjects, &c);
        rayMeshesStale = true;
    }
    removeRaySolid(c.rayLeaf);
}



void WorldImpl::place(ColliderImpl& c) {
    // Layer and trigger state are copied so that sync can compare them with the component's and
    // notice a change.
    c.layer = c.owner.gameObject().layer();
    c.trigger = c.owner.isTrigger();
    // Set even when nothing enters the world below (no shape, or a mesh under a body): it means
    // the collider has been dealt with, and unplace then finds neither inCompound nor inObject to
    // undo.
    c.placed = true;
    if (!c.shape) return;  // a mesh collider without a mesh: nothing to simulate
    if (c.owner.kind() == Collider::Kind::Mesh && c.body) {
        if (!meshWarned) {
            meshWarned = true;
            runtime.log().write("mesh collider on \"" + c.owner.gameObject().name() +
                                "\" is below a rigid body: mesh colliders are static only, it is ignored");
        }
        return;
    }
    // A solid joins its body's list, and the queued rebuild puts its shape into Bullet. A trigger
    // gets an object of its own even on a body, because the no-response flag applies to a whole
    // object; updateTriggers makes it follow.
    if (!c.trigger && c.body) {
        c.body->solids.push_back(&c);
        c.inCompound = true;
        queue(*c.body);
    } else {
        addObject(c);
        if (c.body) c.body->triggers.push_back(&c);
    }
}

void WorldImpl::unplace(ColliderImpl& c) {
    if (!c.placed) return;
    if (c.inCompound) {
        BodyImpl& b = *c.body;
        // Bullet's body points straight at this collider's shape, which may be about to go. The
        // body leaves the world for the swap, so that no pair keeps an algorithm made for the old
        // shape, and returns only if it was in.
        if (b.rb->getCollisionShape() == c.shape.get()) {  // a direct body: back to its (empty) compound
            const bool was = b.inWorld;
            unplaceBody(b);
            b.rb->setCollisionShape(b.compound.get());
            b.direct = false;
            if (was) placeBody(b);
        }
        std::erase(b.solids, &c);
        b.compound->removeChildShape(c.shape.get());  // the shape may be freed before the next sync
        c.inCompound = false;
        queue(b);
    }
    if (c.inObject) {
        removeObject(c);
        if (c.body) std::erase(c.body->triggers, &c);
    }
    c.placed = false;
}

// Bullet does not carry these objects along with the body, so this has to run after each change of
// the body's pose. The box needs its own update, because the world refreshes only active objects
// by itself.
void WorldImpl::updateTriggers(BodyImpl& b) {
    for (ColliderImpl* c : b.triggers) {
        c->object->setWorldTransform(objectTransform(*c));
        world->updateSingleAabb(c->object.get());
    }
}

// ---------------------------------------------------------------------------------------------------
// Bodies

void WorldImpl::placeBody(BodyImpl& b) {
    RigidBody& o = b.owner;
    btRigidBody& rb = *b.rb;
    // Both kinds are cleared first, so a body that turns from kinematic to dynamic does not keep
    // the old flag.
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (o.kinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    // Records what Bullet has been told. It must be settled before bodySettingsChanged below,
    // which would otherwise see a difference from the component and call placeBody again without
    // end.
    b.kinematic = o.kinematic_;
    if (b.kinematic)
        rb.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    else
        rb.setMassProps(o.mass_, toBt(b.inertia));
    rb.updateInertiaTensor();
    world->addRigidBody(&rb, 1, -1);
    b.inWorld = true;
    addRaySolid(rb, b.rayLeaf, false);
    // After addRigidBody, because Bullet gives a dynamic body the world's gravity as it is added,
    // unless the body's flag forbids it.
    bodySettingsChanged(b);
    if (b.kinematic) {
        // The forced form is needed in both branches: Bullet's plain setter will not leave
        // DISABLE_DEACTIVATION, so a body once kinematic could never sleep again. The zeroed timer
        // gives a dynamic body its full time before it may fall asleep.
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0.0f);
    }
}

// The btRigidBody keeps its pose and velocity, so taking a moving body out and placing it again
// does not stop it.
void WorldImpl::unplaceBody(BodyImpl& b) {
    if (!b.inWorld) return;
    world->removeRigidBody(b.rb.get());
    b.inWorld = false;
    removeRaySolid(b.rayLeaf);
}

void WorldImpl::bodySettingsChanged(BodyImpl& b) {
    RigidBody& o = b.owner;
    btRigidBody& rb = *b.rb;
    // A change of kind needs different mass and flags, so the body is placed anew. It starts at
    // rest, and the interpolation pose is set level with the real one because Bullet derives a
    // kinematic body's velocity from the gap between them.
    if (b.kinematic != o.kinematic_) {
        unplaceBody(b);
        rb.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        rb.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        rb.setInterpolationWorldTransform(rb.getWorldTransform());
        placeBody(b);  // comes back here with the flag settled
        return;
    }
    // Drag as Bullet damping: Bullet scales velocity by (1 − d)^Δt, we want 1 / (1 + drag · Δt) per step.
    const double dt = b.fixedStep();
    // Solves (1 − d)^Δt = 1 / (1 + drag · Δt) for d. With drag 1 and a step of 0.02 the factor per
    // step is 1 / 1.02 ≈ 0.980, and d = 1 − 0.980^50 ≈ 0.63. The result holds for this step length
    // only.
    auto damping = [dt](float drag) {
        if (drag <= 0.0f) return 0.0f;
        return float(1.0 - std::pow(1.0 / (1.0 + double(drag) * dt), 1.0 / dt));
    };
    rb.setDamping(damping(o.drag_), damping(o.angularDrag_));
    rb.setSleepingThresholds(o.sleepThreshold_, o.sleepThreshold_);
    // The flag goes with the vector: without it, Bullet would hand the world's gravity back to the
    // body the next time it is added.
    if (o.useGravity_ && !b.kinematic) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(world->getGravity());
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
}

void WorldImpl::comChanged(BodyImpl& b) {
    const Vec3 next = b.owner.explicitCom_ ? *b.owner.explicitCom_ : automaticCentre(b);
    // Setting the same centre again costs no rebuild. The comparison is exact, so the smallest
    // real change does.
    if (next == b.com) return;
    queue(b);
    ensureSynced();
}

// Derives centre of mass, shape, inertia and layer masks afresh from b.solids, keeping the
// object's pose and spin. sync calls it once the collider queue is done, so shapes and local poses
// are up to date.
void WorldImpl::rebuildBody(BodyImpl& b) {
    if (!b.world) return;
    RigidBody& o = b.owner;
    btRigidBody& rb = *b.rb;
    // Pose and old centre are read before b.com changes, because objectPosition works the pose out
    // from it.
    const Vec3 p = b.objectPosition();
    const Quat q = b.objectRotation();
    const Vec3 oldCom = b.com;
    // Kept apart from b.com because the inertia below is taken about this point even when the
    // centre of mass is set by hand.
    const Vec3 centroid = automaticCentre(b);
    b.com = o.explicitCom_ ? *o.explicitCom_ : centroid;

    // One collider, unturned and centred on the centre of mass: the body uses its shape directly. That
    // spares Bullet's compound machinery, which also allocates whenever a new pair of bodies meets.
    const bool direct = b.solids.size() == 1 && std::fabs(b.solids[0]->localRot.w) > 1.0f - 1e-7f &&
                        glm::length(b.com - b.solids[0]->localPos) < 1e-6f;
    btCompoundShape& cs = *b.compound;
    // Otherwise the compound: with the same children as before (a moved child, a new centre of mass)
    // they are updated in place, which keeps Bullet's contact caches; else it starts afresh.
    const int wanted = direct || b.solids.empty() ? 1 : int(b.solids.size());
    // The compound is compared child by child, in the order of solids, which colliderOf depends
    // on. A direct body or one without solids expects the single `empty` shape, so the compound is
    // not left without a child.
    bool same = cs.getNumChildShapes() == wanted;
    for (int i = 0; same && i < wanted; ++i)
        same = cs.getChildShape(i) == (direct || b.solids.empty() ? static_cast<btCollisionShape*>(&b.empty)
                                                                  : b.solids[size_t(i)]->shape.get());
    if (!same) {
        while (cs.getNumChildShapes() > 0)
            cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
        if (direct || b.solids.empty()) cs.addChildShape(btTransform::getIdentity(), &b.empty);
    }

    uint32_t layerUnion = 0, collideUnion = 0;
    float totalVolume = 0.0f;
    for (const ColliderImpl* s : b.solids)
        totalVolume += s->volume;
    // Inertia about the colliders' own centre (so moving the centre of mass does not change it), from
    // each child's inertia turned into the body's axes plus its offset (diagonal terms only).
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < b.solids.size(); ++i) {
        ColliderImpl* s = b.solids[i];
        if (!direct) {
            // Bullet puts a body's origin at its centre of mass, so children are placed relative
            // to it. In the update call, the last argument has the compound's bounds recomputed
            // only once, at the last child.
            const btTransform child(toBt(s->localRot), toBt(s->localPos - b.com));
            if (same)
                cs.updateChildTransform(int(i), child, i + 1 == b.solids.size());
            else
                cs.addChildShape(child, s->shape.get());
        }
        layerUnion |= layerBit(s->layer);
        collideUnion |= layers.collisionMask(s->layer);
        // Mass is shared by volume: 10 over volumes 1 and 3 gives 2.5 and 7.5. Without any volume
        // the shares are equal.
        const float m =
            o.mass_ * (totalVolume > 0.0f ? s->volume / totalVolume : 1.0f / float(b.solids.size()));
        btVector3 local;
        s->shape->calculateLocalInertia(m, local);
        const btMatrix3x3 r(toBt(s->localRot));
        // The diagonal of R · diag(local) · Rᵀ. A child turned 90° about z, for example, swaps its
        // x and y moments.
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                inertia[k] += r[k][j] * r[k][j] * local[j];
        // The parallel axis rule: a mass of 3 at offset (0, 0, 2) adds (12, 12, 0).
        const Vec3 d = s->localPos - centroid;
        inertia += btVector3(d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y) * m;
    }
    if (b.solids.empty()) inertia = btVector3(1.0f, 1.0f, 1.0f) * (0.1f * o.mass_);
    // Bullet reads a moment of zero as one that cannot be turned at all, so each axis gets at
    // least a small value.
    const float floor = 1e-6f * o.mass_;
    for (int k = 0; k < 3; ++k)
        inertia[k] = std::max(inertia[k], floor);
    // Stored for placeBody, which sets the mass again each time the body enters the world. A
    // kinematic body keeps mass 0 until then.
    b.inertia = toVec(inertia);
    if (!b.kinematic) {
        rb.setMassProps(o.mass_, inertia);
        rb.updateInertiaTensor();
    }

    // Same object pose under the new centre of mass; the centre's velocity follows the spin.
    b.setObjectPose(p, q, true);
    // The velocity belongs to the centre of mass, so at a new centre it becomes v + ω × shift. A
    // spin of (0, 2, 0) and a shift of (1, 0, 0) add (0, 0, -2).
    if (b.com != oldCom && !b.kinematic) {
        const btVector3 shift = toBt(q * (b.com - oldCom));
        rb.setLinearVelocity(rb.getLinearVelocity() + rb.getAngularVelocity().cross(shift));
    }
    btCollisionShape* shape = direct ? b.solids[0]->shape.get() : static_cast<btCollisionShape*>(&cs);
    const bool swap = rb.getCollisionShape() != shape;
    const bool refilter = swap || layerUnion != b.layers || collideUnion != b.collides;
    // These three are stored before the body is put back, because adding it makes the broadphase
    // ask PairFilter, which reads the masks through sideOf.
    b.direct = direct;
    b.layers = layerUnion;
    b.collides = collideUnion;
    if (refilter && b.inWorld) {
        unplaceBody(b);  // new pairs (and algorithms for the new shape) are looked for from scratch
        rb.setCollisionShape(shape);
        placeBody(b);
    } else {
        rb.setCollisionShape(shape);
        if (b.inWorld) world->updateSingleAabb(&rb);
    }
    updateTriggers(b);
}

// Bullet asks the filter only when a pair first forms, so everything is taken out and put back to
// have it asked again. Bodies are queued as well, since their stored collision masks come from the
// old table and rebuildBody renews them.
void WorldImpl::refilterAll() {
    for (BodyImpl* b : bodies) {
        if (b->inWorld) {
            unplaceBody(*b);
            placeBody(*b);
        }
        queue(*b);
    }
    for (ColliderImpl* c : colliders)
        if (c->inObject) {
            removeObject(*c);
            addObject(*c);
        }
}

// ---------------------------------------------------------------------------------------------------
// Sync

void WorldImpl::sync(bool transforms) {
    // The stages run in a fixed order: layer table, moves from outside, ownership by bodies,
    // colliders, bodies. The earlier ones queue work for the later ones, so a change gets through
    // in one pass.
    if (layers.revision() != layersRevision) {
        layersRevision = layers.revision();
        refilterAll();
    }
    if (transforms) {
        // Moves made from outside: a body's transform (or an ancestor's) changed since we wrote it.
        for (BodyImpl* b : bodies) {
            const Transform& t = b->owner.transform();
            const uint64_t h = chainHash(&t, nullptr);
            // The body stands where step or an earlier sync left it, so Bullet's pose counts and
            // is not overwritten.
            if (h == b->chain) continue;
            b->chain = h;
            // A teleport: the interpolation pose moves too, so the jump is not read as speed. A
            // sleeping dynamic body is woken, since it may now hang in the air.
            b->setObjectPose(t.position(), t.rotation(), true);
            if (!b->kinematic) b->rb->activate(true);
            if (b->inWorld) world->updateSingleAabb(b->rb.get());
            // The object's scale may have changed too: its colliders are measured again.
            for (ColliderImpl* c : b->solids) {
                c->needPose = true;
                queue(*c);
            }
            for (ColliderImpl* c : b->triggers) {
                c->needPose = true;
                queue(*c);
            }
        }
        for (ColliderImpl* c : colliders) {
            // Hashing stops below the body, so a moving body does not make its colliders look
            // moved. Only changes between collider and body count.
            const Transform* stop = c->body ? &c->body->owner.transform() : nullptr;
            const uint64_t h = chainHash(&c->owner.transform(), stop);
            // The hash cannot tell a move from a new parent, so the owning body is looked up again
            // in both cases.
            if (h != c->chain || c->layer != c->owner.gameObject().layer()) {
                c->needResolve = c->needPose = true;
                queue(*c);
            }
        }
    }
    if (resolveAll) {
        resolveAll = false;
        for (ColliderImpl* c : colliders)
            if (resolveBody(*c) != c->body) {
                c->needResolve = true;
                queue(*c);
            }
    }
    // Colliders come before bodies because placing, unplacing or moving one queues its body. A
    // body with ten changed colliders is then rebuilt once.
    for (size_t i = 0; i < colliderQueue.size(); ++i) {
        ColliderImpl& c = *colliderQueue[i];
        c.queued = false;
        BodyImpl* body = c.needResolve ? resolveBody(c) : c.body;
        // Sizes only: a mirrored scale of -2 gives the same shape as 2 and causes no rebuild.
        const Vec3 scale = glm::abs(c.owner.transform().lossyScale());
        const bool shapeNeeded = c.needShape || !c.shape || scale != c.shapeScale;
        const bool replace = shapeNeeded || !c.placed || body != c.body || c.trigger != c.owner.isTrigger() ||
                             c.layer != c.owner.gameObject().layer();
        if (replace) {
            // First of the four, while c.body and c.shape are still the ones Bullet's objects
            // refer to. The pose then needs the new body, and place needs both shape and pose.
            unplace(c);
            c.body = body;
            if (shapeNeeded) buildShape(c);
            computePose(c);
            place(c);
        } else if (c.needPose) {
            computePose(c);
            if (c.inCompound) {
                // A child of a compound moves when its body is rebuilt; a collider with its own
                // object is moved here at once, along with its bounds and ray structures.
                queue(*c.body);
            } else if (c.inObject) {
                c.object->setWorldTransform(objectTransform(c));
                world->updateSingleAabb(c.object.get());
                if (c.ownRays) rayMeshesStale = true;
                if (c.rayLeaf.fixed) moveFixedRaySolid(*c.object, c.rayLeaf);
            }
        }
        c.needShape = c.needResolve = c.needPose = false;
        // Taken last, with the body just settled, so that it stops at the same transform as the
        // scan above will next time.
        c.chain = chainHash(&c.owner.transform(), c.body ? &c.body->owner.transform() : nullptr);
    }
    colliderQueue.clear();
    for (size_t i = 0; i < bodyQueue.size(); ++i) {
        BodyImpl& b = *bodyQueue[i];
        b.queued = false;
        rebuildBody(b);
    }
    bodyQueue.clear();
    // Cleared at the end because queue sets it again during the work above.
    structureDirty = false;
    ++aabbRevision;
}

// ---------------------------------------------------------------------------------------------------
// The step

void WorldImpl::step(float dt) {
    // Outside changes go in first, so that the targets below apply to up-to-date bodies.
    sync(true);
    for (BodyImpl* b : bodies) {
        if (b->movePos || b->moveRot) {
            // A target for only one of position and rotation leaves the other at its simulated
            // value. The flags are cleared, so a target lasts for one step.
            const Vec3 p = b->movePos ? b->targetPos : b->objectPosition();
            const Quat q = b->moveRot ? b->targetRot : b->objectRotation();
            b->movePos = b->moveRot = false;
            b->setObjectPose(p, q, !b->kinematic);  // a kinematic body sweeps and pushes what it meets
            b->rb->activate(true);
            world->updateSingleAabb(b->rb.get());
            // Marks the body for the write-back below; a kinematic body that was not moved is left
            // out by the other branch.
            b->wasAwake = true;
        } else {
            b->wasAwake = b->rb->isActive() && !b->kinematic;
        }
        // The velocity going into the step, kept because solving contacts overwrites it.
        b->preVelocity = toVec(b->rb->getLinearVelocity());
    }

    if (probe) {
        const auto t0 = std::chrono::steady_clock::now();
        // Set only around the simulation, so hook calls caused by sync or by later queries are not
        // counted in the step's time.
        stepProbe = probe;
        world->stepSimulation(dt, 0, dt);
        stepProbe = nullptr;
        probe->stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++probe->steps;
        probe->manifolds = dispatcher.getNumManifolds();
    } else {
        // With zero substeps allowed, Bullet advances by exactly one step of dt and carries no
        // remainder over.
        world->stepSimulation(dt, 0, dt);
    }

    for (BodyImpl* b : bodies) {
        btRigidBody& rb = *b->rb;
        // Skips bodies that were at rest both before and after. One that fell asleep during the
        // step still gets its last pose written, and so does one that was woken.
        if (!b->wasAwake && !(rb.isActive() && !b->kinematic)) continue;
        if (!b->kinematic) {
            const float maxW = b->owner.maxAngularVelocity_;
            const btVector3 w = rb.getAngularVelocity();
            const float w2 = w.length2();
            // Scales the spin down and keeps its axis: a limit of 7 and a spin of 14 give a factor
            // of 0.5. It acts after the step, so it bounds what the next one starts with.
            if (w2 > maxW * maxW && w2 > 0.0f) rb.setAngularVelocity(w * (maxW / std::sqrt(w2)));
        }
        Transform& t = b->owner.transform();
        t.setPositionAndRotation(b->objectPosition(), b->objectRotation());
        // Must follow the write directly. Otherwise the next sync would see our own change as a
        // move from outside, teleport the body and queue its colliders.
        b->chain = chainHash(&t, nullptr);
        updateTriggers(*b);
    }

    ++aabbRevision;
    // Pairs are collected once poses and triggers are up to date, and events go out last, when the
    // world has settled.
    collectPairs();
    deliverEvents();
}

// ---------------------------------------------------------------------------------------------------
// BodyImpl

Vec3 BodyImpl::objectPosition() const {
    // Bullet's origin is the centre of mass, so the turned offset is taken off: origin (0, 2, 0)
    // and com (0, 0.5, 0), unturned, give (0, 1.5, 0). setObjectPose does the reverse.
    const btTransform& t = rb->getWorldTransform();
    return toVec(t.getOrigin()) - toQuat(t.getRotation()) * com;
}

Quat BodyImpl::objectRotation() const {
    return glm::normalize(toQuat(rb->getWorldTransform().getRotation()));
}

// Sets the pose of the object, not of its centre of mass. Without teleport the interpolation pose
// stays behind, and Bullet turns the gap into a kinematic body's velocity.
void BodyImpl::setObjectPose(const Vec3& p, const Quat& q, bool teleport) {
    const Quat n = glm::normalize(q);
    const btTransform t(toBt(n), toBt(p + n * com));
    rb->setWorldTransform(t);
    if (teleport) rb->setInterpolationWorldTransform(t);
    // The world-space inertia depends on the rotation, so it has to be renewed with it.
    rb->updateInertiaTensor();
}

float BodyImpl::fixedStep() const {
    return owner.runtime().time().fixedDeltaTime();
}

}  // namespace pr::physics_detail
