#pragma once
// Inside the physics module only: the Bullet objects behind the components and the world.
//
// How the pieces map onto Bullet:
//   - A RigidBody is one btRigidBody whose shape is a btCompoundShape holding the body's solid colliders
//     (child index = position in BodyImpl::solids). Bullet places a body at its centre of mass, so the
//     children are offset by −centre of mass. A body of one unturned collider centred on its centre of
//     mass uses that collider's shape directly ("direct").
//   - A static collider, and every trigger (also one riding on a body), is its own btCollisionObject.
//     Triggers on a body are moved to follow it after each step.
//   - Who collides with whom is decided by our own broadphase filter (layers, one-body pairs, static
//     pairs) and, child by child, by our compound algorithm (layers); Bullet's group masks are not used.
//   - Every btCollisionObject's user pointer leads back here: user index kBodyTag → BodyImpl,
//     kColliderTag → ColliderImpl. Every collider shape has user index kColliderTag and points to its
//     ColliderImpl, which lets the compound callbacks, ray casts and overlaps tell children apart.
//   - Pending work (a new collider, a changed size, a moved child) is queued and done by sync(), at the
//     start of each step and before any query.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/physics.h"

namespace pr::physics_detail {

inline constexpr int kBodyTag = 1;
inline constexpr int kColliderTag = 2;
inline constexpr int kQueryTag = 3;  // the shape of an overlap query: matches every child
inline constexpr int kEmptyTag = 4;  // the placeholder child of a body without solid colliders

inline btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat toQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

/// Bullet's small blocks come from reused per-thread lists (bullet_memory.cpp, installed before main);
/// the world calls this so that the installer is linked in.
bool installBulletMemory();

/// A hash of the transforms from `t` up to (not including) `stop`, with their versions: changes
/// whenever one of them is changed or the chain itself changes.
uint64_t chainHash(const Transform* t, const Transform* stop);

struct BodyImpl;
struct WorldImpl;
class MeshRayTree;

/// Creates our compound contact algorithm (compound_algorithm.cpp).
struct CompoundCreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* w0,
                                                   const btCollisionObjectWrapper* w1) override;
};

/// Bullet's default collision configuration, with our compound algorithm for contacts and for the
/// closest-point queries of contactTest (overlapBox). With no distance threshold, as overlapBox asks,
/// Bullet's own compound algorithm tests each child with the contact algorithms too, so the answers are
/// the same; ours makes no heap blocks for the query's child list.
class CollisionConfiguration final : public btDefaultCollisionConfiguration {
  public:
    CollisionConfiguration();
    btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int a, int b) override;
    btCollisionAlgorithmCreateFunc* getClosestPointsAlgorithmCreateFunc(int a, int b) override;

  private:
    CompoundCreateFunc compound_, swapped_;
};

/// Where a solid object sits among the world's ray solids: a body in WorldImpl::raySolids (and so in
/// the ray grid), a collider without one in WorldImpl::rayFixedTree.
struct RayLeaf {
    btDbvtNode* node = nullptr;  // rayFixedTree's leaf (colliders without a body)
    size_t slot = 0;             // index in WorldImpl::raySolids (bodies)
    bool listed = false;         // in raySolids
    bool fixed = false;          // in rayFixedTree
};

/// The Bullet side of one collider.
struct ColliderImpl {
    explicit ColliderImpl(Collider& c);
    ~ColliderImpl();

    Collider& owner;
    uint32_t id = 0;             // unique per world and registration, for pair keys
    WorldImpl* world = nullptr;  // set while registered
    size_t slot = 0;             // index in WorldImpl::colliders
    bool placed = false;         // placed (as a compound child, as its own object, or ignored)
    bool inCompound = false;     // listed in its body's solids
    bool inObject = false;       // its own collision object is in the Bullet world
    bool trigger = false;        // as placed
    int layer = 0;               // as placed
    BodyImpl* body = nullptr;    // the body it moves with, or null (static)
    uint64_t chain = 0;          // chainHash from the collider's object up to its body's object (or root)

    // Pending work, done by WorldImpl::sync.
    bool queued = false;
    bool needShape = true;
    bool needResolve = true;  // find the owning body again
    bool needPose = true;

    // The shape and where it sits.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<float> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<MeshRayTree> rayTree;  // a mesh's triangles for our own ray test (mesh_rays.h)
    bool ownRays = false;                  // a static mesh in the world: rays test it through rayTree
    RayLeaf rayLeaf;                       // a static solid that is not a mesh: in the ray solids' tree
    Vec3 shapeScale{1.0f};
    float volume = 0.0f;  // for the automatic centre of mass
    Vec3 localPos{0.0f};  // relative to the body object's frame (unscaled), or world when static
    Quat localRot{kQuatIdentity};
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
};

/// The Bullet side of one rigid body.
struct BodyImpl {
    explicit BodyImpl(RigidBody& b);
    ~BodyImpl();

    RigidBody& owner;
    WorldImpl* world = nullptr;
    size_t slot = 0;
    bool inWorld = false;    // the btRigidBody is in the dynamics world
    bool kinematic = false;  // as placed
    bool direct = false;     // uses its one collider's shape instead of the compound
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::unique_ptr<btRigidBody> rb;
    RayLeaf rayLeaf;                      // in the ray solids' tree while in the world
    std::vector<ColliderImpl*> solids;    // compound children, in child order
    std::vector<ColliderImpl*> triggers;  // trigger colliders riding on this body
    bool queued = false;
    uint64_t chain = 0;  // chainHash of the body's object up to the root
    Vec3 com{0.0f};      // centre of mass in the object frame
    Vec3 inertia{1.0f};
    uint32_t layers = 0;    // union of the solid children's layers
    uint32_t collides = 0;  // union of the layers those children collide with
    bool movePos = false, moveRot = false;
    Vec3 targetPos{0.0f};
    Quat targetRot{kQuatIdentity};
    Vec3 preVelocity{0.0f};  // linear velocity at the start of the step
    bool wasAwake = false;

    /// The object's world pose from the body.
    Vec3 objectPosition() const;
    Quat objectRotation() const;
    /// Places the body so that the object's origin is at p with rotation q; a teleport leaves no
    /// velocity behind for a kinematic body, otherwise it sweeps from where it was.
    void setObjectPose(const Vec3& p, const Quat& q, bool teleport);
    float fixedStep() const;
};

/// Per-step record of one touching pair of colliders (a < b by id).
struct PairRecord {
    uint64_t key = 0;
    ColliderImpl* a = nullptr;
    ColliderImpl* b = nullptr;
    float minDistance = 0.0f;
    float maxImpulse = 0.0f;
    int count = 0;
    btVector3 pointA[4];  // on a's surface
    btVector3 pointB[4];
    btVector3 normalOnB[4];  // points from b towards a
    float distance[4];
    float impulse[4];
};

/// A pending event of the current step.
struct PendingEvent {
    enum Type { TriggerExit, TriggerEnter, ContactBegin } type;
    uint64_t key;
    ColliderImpl* a;
    ColliderImpl* b;
    int record;  // index into begins for ContactBegin
    bool cancelled;
};

/// The world behind PhysicsWorld.
struct WorldImpl {
    explicit WorldImpl(Runtime& rt);
    ~WorldImpl();

    Runtime& runtime;
    PhysicsLayers layers;
    uint64_t layersRevision = 0;
    std::vector<const btCollisionObject*> overlapScratch;  // overlapBox's candidates (kept: no allocation)
    CollisionConfiguration config;
    /// Bullet's dispatcher, with room made ahead in its list of contact manifolds.
    struct Dispatcher final : btCollisionDispatcher {
        using btCollisionDispatcher::btCollisionDispatcher;
        void reserveManifolds(int n) {
            if (m_manifoldsPtr.capacity() < n) m_manifoldsPtr.reserve(n);
        }
    };
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    /// Room in the broadphase's pair cache for `pairs` overlapping pairs. Bullet's hashed pair cache
    /// grows its pair list and hash table only as pairs come in (as packs of cars form in a race) and has
    /// no call to make room ahead: placeholder pairs (of proxies with no object, which the pair filter
    /// lets through) are added and removed again, which leaves that room behind.
    void reservePairs(int pairs);
    /// Bullet's solver, with room made ahead for what a number of bodies touching at once needs.
    struct Solver final : btSequentialImpulseConstraintSolver {
        /// Grows the solver's working lists (kept between steps) for `bodies` bodies, so that packs of
        /// cars forming in a race do not make them grow (each contact point is a contact row and two
        /// friction rows).
        void reserveFor(int bodies) {
            const int contacts = kContactRowsPerBody * bodies;
            if (m_tmpSolverBodyPool.capacity() < bodies + 1) m_tmpSolverBodyPool.reserve(bodies + 1);
            if (m_tmpSolverContactConstraintPool.capacity() < contacts) {
                m_tmpSolverContactConstraintPool.reserve(contacts);
                m_orderTmpConstraintPool.reserve(contacts);
            }
            if (m_tmpSolverContactFrictionConstraintPool.capacity() < 2 * contacts) {
                m_tmpSolverContactFrictionConstraintPool.reserve(2 * contacts);
                m_orderFrictionConstraintPool.reserve(2 * contacts);
            }
        }
        static constexpr int kContactRowsPerBody = 24;
    };
    Solver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<BodyImpl*> bodies;
    std::vector<ColliderImpl*> colliders;
    std::vector<ColliderImpl*> colliderQueue;
    std::vector<BodyImpl*> bodyQueue;
    bool structureDirty = false;
    bool resolveAll = false;
    bool unloading = false;
    bool meshWarned = false;
    uint32_t nextId = 1;

    // Pair state: the touching trigger and contact pairs after the last step (sorted by key).
    std::vector<PairRecord> triggerPairs, contactPairs;
    std::vector<PairRecord> scratch, nextTriggers, nextContacts;
    std::vector<PendingEvent> events, enters;
    static constexpr size_t kPairsPerBody = 12;  // the pair lists' room, reserved as bodies come in
    static constexpr int kBroadphaseStack = 4096;  // entries in each broadphase tree's walking stack
    std::vector<PairRecord> begins;  // the pairs of this step's contact begins
    size_t delivering = 0;           // index of the event being delivered
    bool deliveringSecond = false;   // its second side is being delivered
    bool inDelivery = false;
    PhysicsProbe* probe = nullptr;  // benchmarks only
    PhysicsProbe* stepProbe = nullptr;  // the probe, while stepSimulation runs (times the hooks inside it)

    /// The static meshes in the world, which rays test with our own tree (ray_shapes.cpp), in the order
    /// they came in, and their world boxes as the broadphase has them, refreshed when one is added,
    /// removed or moved.
    struct RayMesh {
        ColliderImpl* collider;
        float lo[3], hi[3];
        bool identity;  // placed unmoved and unturned: the world frame is the mesh's own
    };
    std::vector<ColliderImpl*> meshObjects;
    std::vector<RayMesh> rayMeshes;
    bool rayMeshesStale = false;
    void refreshRayMeshes();

    /// The other solid objects rays can meet (bodies, and static colliders that are not meshes), without
    /// the triggers and meshes of the broadphase's trees, kept as the broadphase keeps them apart:
    ///  - the bodies, which move every step, in a flat grid over the ground plane (ray_shapes.cpp) built
    ///    afresh from the broadphase's boxes before the first ray after a step or a sync (aabbRevision)
    ///    or after a body came or went. Building it is linear in the bodies, and a ray visits only the
    ///    cells along it, front to back, stopping at the nearest hit so far: the cost of a ray does not
    ///    grow with the number of cars, as a tree's depth (and its re-insertions) would make it;
    ///  - the colliders without a body, which stay put (one that is moved is updated where it moves), in
    ///    a tree rebuilt top-down after colliders come or go.
    struct RaySolid {
        btCollisionObject* object;
        RayLeaf* leaf;
    };
    std::vector<RaySolid> raySolids;
    struct RayGrid {
        struct Box {
            float lo[3], hi[3];
            btCollisionObject* object;
        };
        std::vector<Box> boxes;        // raySolids' boxes (widened by the guard), in the same order
        std::vector<uint32_t> start;   // bucket b's entries are items[start[b] .. start[b + 1])
        std::vector<uint32_t> items;   // indices into boxes, bucket by bucket
        std::vector<uint32_t> large;   // boxes over too many cells to list: met by every ray
        std::vector<uint32_t> stamp;   // per box: the ray that last tested it
        uint32_t rayStamp = 0;
        uint32_t mask = 0;             // buckets - 1 (a power of two minus one)
        float cell = 1.0f, inverseCell = 1.0f;
    };
    RayGrid rayGrid;
    btDbvt rayFixedTree;
    bool rayFixedStale = false;  // colliders came or went since the last rebuild
    btAlignedObjectArray<const btDbvtNode*> rayStack;
    uint64_t aabbRevision = 1, raySolidsRevision = 0;
    void addRaySolid(btCollisionObject& o, RayLeaf& leaf, bool fixed);
    void removeRaySolid(RayLeaf& leaf);
    /// A collider without a body was moved: its leaf in rayFixedTree follows.
    void moveFixedRaySolid(btCollisionObject& o, RayLeaf& leaf);
    void refreshRaySolids();

    // ---- registration (components) ----
    void addBody(BodyImpl& b);
    void removeBody(BodyImpl& b);
    void addCollider(ColliderImpl& c);
    void removeCollider(ColliderImpl& c, bool deliverExits);
    void queue(ColliderImpl& c);
    void queue(BodyImpl& b);
    /// Kinematic flag, gravity, drag, sleep threshold.
    void bodySettingsChanged(BodyImpl& b);
    void comChanged(BodyImpl& b);

    // ---- stepping (world.cpp) ----
    void step(float dt);
    /// Applies pending structural work; with `transforms`, also picks up transform moves.
    void sync(bool transforms);
    void ensureSynced() {
        if (structureDirty) sync(false);
    }

    // ---- helpers (world.cpp, colliders.cpp) ----
    BodyImpl* resolveBody(const ColliderImpl& c) const;
    void unplace(ColliderImpl& c);
    void place(ColliderImpl& c);
    void buildShape(ColliderImpl& c);
    void computePose(ColliderImpl& c);
    void rebuildBody(BodyImpl& b);
    void placeBody(BodyImpl& b);
    void unplaceBody(BodyImpl& b);
    void updateTriggers(BodyImpl& b);
    void addObject(ColliderImpl& c);
    void removeObject(ColliderImpl& c);
    void refilterAll();

    // ---- events (events.cpp) ----
    void collectPairs();
    void deliverEvents();
    void dropPairs(ColliderImpl& c, bool deliverExits);
    void deliverTrigger(ColliderImpl& self, ColliderImpl& other, bool enter);
    void deliverContact(ColliderImpl& self, ColliderImpl& other, const PairRecord& r, bool selfIsA);
};

/// The collider of a collision object, or of one child of a body's compound.
ColliderImpl* colliderOf(const btCollisionObject* o, int childIndex);
/// The collider behind a collision object wrapper in a narrow-phase callback.
ColliderImpl* colliderOf(const btCollisionObjectWrapper* w, int index);

}  // namespace pr::physics_detail
