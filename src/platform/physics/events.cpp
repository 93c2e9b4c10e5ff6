// Contact and trigger events: which collider pairs touch after a step (read from Bullet's contact
// manifolds), what changed since the step before, and delivery to the components.
//
// A pair starts touching when its closest points are at most kTouch apart, or when the step had to push
// them apart (Bullet also resolves contacts a little before they close), and keeps touching for as long
// as Bullet keeps a contact point for it (it drops points that drift apart by more than its breaking
// threshold), so resting and sliding contacts do not flicker.

#include <algorithm>

#include "platform/physics/bullet_world.h"

namespace pr::physics_detail {

namespace {

constexpr float kTouch = 1.0e-3f;

// Callers pass the collider with the smaller id first, so a pair has one key whichever way round
// Bullet lists it. Ids 2 and 7 give 0x0000000200000007.
uint64_t pairKey(const ColliderImpl* a, const ColliderImpl* b) {
    return (uint64_t(a->id) << 32) | b->id;
}

bool isDynamic(const ColliderImpl* c) {
    return c->body && !c->body->kinematic;
}

void addPoint(PairRecord& r, const btVector3& onA, const btVector3& onB, const btVector3& normalOnB, float d,
              float impulse) {
    // The extremes are updated before the limit of four stored points is checked, so a fifth point
    // still helps decide whether the pair touches, though its position is not kept.
    r.minDistance = std::min(r.minDistance, d);
    r.maxImpulse = std::max(r.maxImpulse, impulse);
    if (r.count >= 4) return;
    r.pointA[r.count] = onA;
    r.pointB[r.count] = onB;
    r.normalOnB[r.count] = normalOnB;
    r.distance[r.count] = d;
    r.impulse[r.count] = impulse;
    ++r.count;
}

void mergeInto(PairRecord& into, const PairRecord& from) {
    for (int k = 0; k < from.count; ++k)
        addPoint(into, from.pointA[k], from.pointB[k], from.normalOnB[k], from.distance[k], from.impulse[k]);
    // The record merged in may owe its extremes to points it had no room to store, so replaying
    // its stored points is not enough.
    into.minDistance = std::min(into.minDistance, from.minDistance);
    into.maxImpulse = std::max(into.maxImpulse, from.maxImpulse);
}

bool startsTouching(const PairRecord& r) {
    return r.minDistance <= kTouch || r.maxImpulse > 0.0f;
}

/// Calls f on every live component of an object (the list may grow while we go).
template <class F>
void callOn(GameObject& o, F&& f) {
    const auto& list = o.components();
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].get();
        if (c->isActiveAndEnabled() && !c->destroyRequested()) f(*c);
    }
}

Vec3 velocityOf(const ColliderImpl& c) {
    if (!c.body) return Vec3(0.0f);
    // After the step a dynamic body's own velocity already contains the bounce, so the one saved
    // beforehand is used instead.
    return c.body->kinematic ? toVec(c.body->rb->getLinearVelocity()) : c.body->preVelocity;
}

}  // namespace

// Turns the manifolds into one record per collider pair, sorted by key, then walks them alongside
// the previous step's lists to find what changed. It fills events, and begins for the contact
// events to index, so deliverEvents has to run before the next call clears both.
void WorldImpl::collectPairs() {
    scratch.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int k = m->getNumContacts();
        if (k == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // The bodies of a manifold may hold several colliders, so its points can fall into
        // different pairs. The search below covers the records of this manifold; the same pair
        // from another one is merged after the sort.
        const size_t first = scratch.size();
        for (int j = 0; j < k; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            ColliderImpl* c0 = colliderOf(o0, p.m_index0);
            ColliderImpl* c1 = colliderOf(o1, p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // With id 9 for c0 and 4 for c1, c1 becomes a, so the points change places and the
            // normal is negated below to keep pointing from b to a.
            const bool swap = c0->id > c1->id;
            ColliderImpl* a = swap ? c1 : c0;
            ColliderImpl* b = swap ? c0 : c1;
            const uint64_t key = pairKey(a, b);
            PairRecord* r = nullptr;
            for (size_t q = first; q < scratch.size() && !r; ++q)
                if (scratch[q].key == key) r = &scratch[q];
            if (!r) {
                r = &scratch.emplace_back();
                r->key = key;
                r->a = a;
                r->b = b;
                r->count = 0;
                r->minDistance = 1.0e30f;
                r->maxImpulse = 0.0f;
            }
            // Bullet's normal points from body 1 towards body 0; ours from b towards a.
            if (swap)
                addPoint(*r, p.getPositionWorldOnB(), p.getPositionWorldOnA(), -p.m_normalWorldOnB,
                         p.getDistance(), p.getAppliedImpulse());
            else
                addPoint(*r, p.getPositionWorldOnA(), p.getPositionWorldOnB(), p.m_normalWorldOnB,
                         p.getDistance(), p.getAppliedImpulse());
        }
    }
    // Equal keys end up side by side for the merge below, and the order matches triggerPairs and
    // contactPairs, which are filled from this list.
    std::sort(scratch.begin(), scratch.end(),
              [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
    // Compacts in place, w being the number of records kept. With keys 5, 5, 8 the second 5 merges
    // into slot 0, 8 moves to slot 1, and the resize leaves two.
    size_t w = 0;
    for (size_t i = 0; i < scratch.size(); ++i) {
        if (w > 0 && scratch[w - 1].key == scratch[i].key) {
            mergeInto(scratch[w - 1], scratch[i]);
        } else {
            if (w != i) scratch[w] = scratch[i];
            ++w;
        }
    }
    scratch.resize(w);

    // What changed: trigger pairs (enter and exit), contact pairs (begin only).
    events.clear();
    enters.clear();
    begins.clear();
    nextTriggers.clear();
    nextContacts.clear();
    size_t ti = 0, ci = 0;
    for (const PairRecord& r : scratch) {
        if (r.a->trigger || r.b->trigger) {
            // Previous pairs with a smaller key than the current one are missing from this step,
            // so they have ended. With old keys 3 and 5 and new keys 5 and 8, 3 exits, 5 stays and
            // 8 enters if close enough.
            while (ti < triggerPairs.size() && triggerPairs[ti].key < r.key) {
                const PairRecord& old = triggerPairs[ti++];
                events.push_back({PendingEvent::TriggerExit, old.key, old.a, old.b, -1, false});
            }
            if (ti < triggerPairs.size() && triggerPairs[ti].key == r.key) {
                ++ti;
                nextTriggers.push_back(r);
            } else if (r.minDistance <= kTouch) {
                enters.push_back({PendingEvent::TriggerEnter, r.key, r.a, r.b, -1, false});
                nextTriggers.push_back(r);
            }
        } else if (isDynamic(r.a) || isDynamic(r.b)) {
            // Contacts that ended are passed over without an event; leaving them out of
            // nextContacts lets them begin again later.
            while (ci < contactPairs.size() && contactPairs[ci].key < r.key)
                ++ci;
            if (ci < contactPairs.size() && contactPairs[ci].key == r.key) {
                ++ci;
                nextContacts.push_back(r);
            } else if (startsTouching(r)) {
                begins.push_back(r);
                nextContacts.push_back(r);
            }
        }
    }
    while (ti < triggerPairs.size()) {
        const PairRecord& old = triggerPairs[ti++];
        events.push_back({PendingEvent::TriggerExit, old.key, old.a, old.b, -1, false});
    }
    events.insert(events.end(), enters.begin(), enters.end());
    for (size_t i = 0; i < begins.size(); ++i)
        events.push_back(
            {PendingEvent::ContactBegin, begins[i].key, begins[i].a, begins[i].b, int(i), false});
    // The swap comes before delivery, so a dropPairs called from a handler already finds this
    // step's enters in triggerPairs.
    triggerPairs.swap(nextTriggers);
    contactPairs.swap(nextContacts);
}

// Hands an event to a's side first, then to b's. The position is kept in members because a handler
// can remove a collider, and dropPairs then uses inDelivery, delivering and deliveringSecond to
// tell who has heard what.
void WorldImpl::deliverEvents() {
    inDelivery = true;
    for (delivering = 0; delivering < events.size(); ++delivering) {
        const PendingEvent e = events[delivering];
        if (e.cancelled) continue;
        deliveringSecond = false;
        switch (e.type) {
            case PendingEvent::TriggerExit:
            case PendingEvent::TriggerEnter: {
                const bool enter = e.type == PendingEvent::TriggerEnter;
                deliverTrigger(*e.a, *e.b, enter);
                deliveringSecond = true;
                // The flag is read from the list again, since e is a copy taken before the first
                // side's handlers ran and dropPairs cancels the stored event.
                if (!events[delivering].cancelled) deliverTrigger(*e.b, *e.a, enter);
                break;
            }
            case PendingEvent::ContactBegin: {
                const PairRecord& r = begins[size_t(e.record)];
                deliverContact(*e.a, *e.b, r, true);
                deliveringSecond = true;
                if (!events[delivering].cancelled) deliverContact(*e.b, *e.a, r, false);
                break;
            }
        }
    }
    inDelivery = false;
    events.clear();
}

void WorldImpl::deliverTrigger(ColliderImpl& self, ColliderImpl& other, bool enter) {
    Collider& otherCollider = other.owner;
    GameObject& own = self.owner.gameObject();
    GameObject* bodyObject = self.body ? &self.body->owner.gameObject() : nullptr;
    auto call = [&](Component& c) {
        if (enter)
            c.onTriggerEnter(otherCollider);
        else
            c.onTriggerExit(otherCollider);
    };
    callOn(own, call);
    // Components on the body's object also hear events of colliders below it; the comparison
    // prevents a second call when both are the same object.
    if (bodyObject && bodyObject != &own) callOn(*bodyObject, call);
}

void WorldImpl::deliverContact(ColliderImpl& self, ColliderImpl& other, const PairRecord& r, bool selfIsA) {
    Collision col;
    col.collider = &other.owner;
    col.gameObject = &other.owner.gameObject();
    col.rigidBody = other.body ? &other.body->owner : nullptr;
    col.transform = other.body ? &other.body->owner.transform() : &other.owner.transform();
    col.relativeVelocity = velocityOf(self) - velocityOf(other);
    col.contactCount = r.count;
    // Stored normals point from b to a, which is already from other to self when self is a; for b
    // they are reversed.
    const float sign = selfIsA ? 1.0f : -1.0f;
    for (int k = 0; k < r.count; ++k) {
        ContactPoint& cp = col.contacts[size_t(k)];
        cp.point = toVec((r.pointA[k] + r.pointB[k]) * 0.5f);
        cp.normal = toVec(r.normalOnB[k]) * sign;
        cp.separation = r.distance[k];
        cp.thisCollider = &self.owner;
        cp.otherCollider = &other.owner;
        // Two stored points with an upward normal and impulses 3 and 2 give a 5 upward and b 5
        // downward.
        col.impulse += cp.normal * r.impulse[k];
    }
    GameObject& own = self.owner.gameObject();
    GameObject* bodyObject = self.body ? &self.body->owner.gameObject() : nullptr;
    auto call = [&](Component& c) { c.onContactBegin(col); };
    callOn(own, call);
    if (bodyObject && bodyObject != &own) callOn(*bodyObject, call);
}

// Forgets the pairs of c. Its contacts end without an event, while touching trigger pairs get an
// exit unless deliverExits is false. It may run from inside a handler.
void WorldImpl::dropPairs(ColliderImpl& c, bool deliverExits) {
    std::erase_if(contactPairs, [&](const PairRecord& r) { return r.a == &c || r.b == &c; });
    struct Gone {
        uint64_t key;
        ColliderImpl* a;
        ColliderImpl* b;
        bool onlyA;  // b never heard the enter
    };
    std::vector<Gone> gone;
    for (const PairRecord& r : triggerPairs)
        if (r.a == &c || r.b == &c) gone.push_back({r.key, r.a, r.b, false});
    // The pairs leave the list before any exit handler runs, so a nested dropPairs cannot send
    // their exits a second time.
    std::erase_if(triggerPairs, [&](const PairRecord& r) { return r.a == &c || r.b == &c; });

    // Events of this step not yet delivered: an enter or a begin that reached nobody is dropped (and so
    // needs no exit); an enter that reached one side so far ends with an exit to that side only.
    if (inDelivery) {
        for (size_t i = delivering; i < events.size(); ++i) {
            PendingEvent& e = events[i];
            if (e.cancelled || (e.a != &c && e.b != &c)) continue;
            if (e.type == PendingEvent::TriggerExit) {
                if (!deliverExits) e.cancelled = true;
                continue;
            }
            e.cancelled = true;
            if (e.type != PendingEvent::TriggerEnter) continue;
            // If this enter is the one being delivered and its second side has not been reached,
            // the exit goes to a alone.
            for (Gone& g : gone)
                if (g.key == e.key) g.onlyA = i == delivering && !deliveringSecond;
            if (i > delivering) std::erase_if(gone, [&](const Gone& g) { return g.key == e.key; });
        }
    }
    if (!deliverExits) return;
    for (const Gone& g : gone) {
        deliverTrigger(*g.a, *g.b, false);
        if (!g.onlyA) deliverTrigger(*g.b, *g.a, false);
    }
}

}  // namespace pr::physics_detail
