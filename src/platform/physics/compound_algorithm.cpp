// Contacts of a body's compound shape against anything: each child of the compound that overlaps the
// other side (by bounding box, and by layers) gets its own child algorithm, found through the
// dispatcher and kept while the overlap lasts; a compound against a compound nests one level (the
// child of one against the whole other, which then iterates its own children).
//
// Bullet's own compound algorithms do the same but allocate caches from the heap each time a new pair
// of bodies meets; ours keep up to kInline children in place, and the child algorithms and their
// contact manifolds come from the dispatcher's pools, so meeting allocates nothing.

#include "platform/physics/bullet_world.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <new>

namespace pr::physics_detail {

namespace {

const ColliderImpl* shapeCollider(const btCollisionShape* s) {
    return s->getUserIndex() == kColliderTag ? static_cast<const ColliderImpl*>(s->getUserPointer())
                                             : nullptr;
}

/// Layers of a child against the other side (when the other side is a collider, not a compound).
bool childAllowed(const btCollisionShape* child, const btCollisionShape* other) {
    if (child->getUserIndex() == kEmptyTag || other->getUserIndex() == kEmptyTag) return false;
    const ColliderImpl* a = shapeCollider(child);
    const ColliderImpl* b = shapeCollider(other);
    if (!a || !b || !a->world) return true;
    return !a->world->layers.ignoresCollision(a->layer, b->layer);
}

class CompoundAlgorithm final : public btActivatingCollisionAlgorithm {
  public:
    static constexpr int kInline = 8;

    CompoundAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                      const btCollisionObjectWrapper* w1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, w0, w1), swapped_(swapped) {
        const btCollisionObjectWrapper* cw = swapped ? w1 : w0;
        revision_ = static_cast<const btCompoundShape*>(cw->getCollisionShape())->getUpdateRevision();
    }

    ~CompoundAlgorithm() override { clear(); }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo& info, btManifoldResult* out) override {
        const btCollisionObjectWrapper* cw = swapped_ ? w1 : w0;
        const btCollisionObjectWrapper* ow = swapped_ ? w0 : w1;
        const auto* cs = static_cast<const btCompoundShape*>(cw->getCollisionShape());
        if (cs->getUpdateRevision() != revision_) {  // the children changed: start over
            clear();
            revision_ = cs->getUpdateRevision();
        }
        const int n = cs->getNumChildShapes();
        if (n > kInline && more_.size() < n - kInline)
            more_.resize(n - kInline, nullptr);  // rare: big bodies
        btVector3 otherMin, otherMax;
        ow->getCollisionShape()->getAabb(ow->getWorldTransform(), otherMin, otherMax);
        const btTransform& ct = cw->getWorldTransform();
        for (int i = 0; i < n; ++i) {
            btCollisionAlgorithm*& algo = slot(i);
            const btCollisionShape* child = cs->getChildShape(i);
            if (!childAllowed(child, ow->getCollisionShape())) {
                release(algo);
                continue;
            }
            const btTransform wt = ct * cs->getChildTransform(i);
            btVector3 mn, mx;
            child->getAabb(wt, mn, mx);
            if (!TestAabbAgainstAabb2(mn, mx, otherMin, otherMax)) {
                release(algo);
                continue;
            }
            const btCollisionObjectWrapper childWrap(cw, child, cw->getCollisionObject(), wt, -1, i);
            if (!algo)
                algo = m_dispatcher->findAlgorithm(&childWrap, ow, nullptr, BT_CONTACT_POINT_ALGORITHMS);
            if (!algo) continue;
            // The result must see the child (for the contact points' shape and index) in the compound's
            // place.
            if (out->getBody0Internal() == cw->getCollisionObject()) {
                const btCollisionObjectWrapper* saved = out->getBody0Wrap();
                out->setBody0Wrap(&childWrap);
                out->setShapeIdentifiersA(-1, i);
                algo->processCollision(&childWrap, ow, info, out);
                out->setBody0Wrap(saved);
            } else {
                const btCollisionObjectWrapper* saved = out->getBody1Wrap();
                out->setBody1Wrap(&childWrap);
                out->setShapeIdentifiersB(-1, i);
                algo->processCollision(&childWrap, ow, info, out);
                out->setBody1Wrap(saved);
            }
        }
        for (int i = n; i < kInline + more_.size(); ++i)
            release(slot(i));  // children that went away
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.0f;  // no continuous collision detection
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        for (int i = 0; i < kInline + more_.size(); ++i)
            if (btCollisionAlgorithm* a = slot(i)) a->getAllContactManifolds(manifolds);
    }

  private:
    btCollisionAlgorithm*& slot(int i) { return i < kInline ? inline_[i] : more_[i - kInline]; }

    void release(btCollisionAlgorithm*& a) {
        if (!a) return;
        a->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(a);
        a = nullptr;
    }

    void clear() {
        for (int i = 0; i < kInline + more_.size(); ++i)
            release(slot(i));
    }

    btCollisionAlgorithm* inline_[kInline] = {};
    btAlignedObjectArray<btCollisionAlgorithm*> more_;
    bool swapped_;
    int revision_ = 0;
};

}  // namespace

btCollisionAlgorithm* CompoundCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                   const btCollisionObjectWrapper* w0,
                                                                   const btCollisionObjectWrapper* w1) {
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(int(sizeof(CompoundAlgorithm)));
    return new (mem) CompoundAlgorithm(ci, w0, w1, m_swapped);
}

static btDefaultCollisionConstructionInfo configurationInfo() {
    btDefaultCollisionConstructionInfo info;
    info.m_customCollisionAlgorithmMaxElementSize = int(sizeof(CompoundAlgorithm));  // fits the pool
    return info;
}

CollisionConfiguration::CollisionConfiguration() : btDefaultCollisionConfiguration(configurationInfo()) {
    swapped_.m_swapped = true;
}

btCollisionAlgorithmCreateFunc* CollisionConfiguration::getCollisionAlgorithmCreateFunc(int a, int b) {
    if (a == COMPOUND_SHAPE_PROXYTYPE) return &compound_;
    if (b == COMPOUND_SHAPE_PROXYTYPE) return &swapped_;
    return btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(a, b);
}

btCollisionAlgorithmCreateFunc* CollisionConfiguration::getClosestPointsAlgorithmCreateFunc(int a, int b) {
    if (a == COMPOUND_SHAPE_PROXYTYPE) return &compound_;
    if (b == COMPOUND_SHAPE_PROXYTYPE) return &swapped_;
    return btDefaultCollisionConfiguration::getClosestPointsAlgorithmCreateFunc(a, b);
}

}  // namespace pr::physics_detail
