#pragma once
// The physics layer: rigid bodies, colliders, trigger volumes, contacts, ray casts, box overlaps and the
// named layer table, on Bullet 3. Game code includes only this header; Bullet stays inside the module.
//
// Sections: layers · query results and contact data · colliders · rigid bodies · the world · set-up.
//
// The world (one per runtime; the objects of an unloaded scene leave it with their scene, kept objects
// stay in it) steps once per fixed step, after every component's onPhysicsStep:
//   1. transform moves made from outside since the last step are picked up (a moved body is teleported,
//      a moved collider follows), then pending movePosition/moveRotation are applied;
//   2. one Bullet step of the fixed step time;
//   3. the transform of every awake, non-kinematic body is set from its body;
//   4. trigger exits, trigger enters and contact begins are delivered, in that order.
// Units: metres (scene units), seconds, radians per second for angular velocity, kilograms for mass.
// Queries see collider changes (added, removed, resized, enabled) at once, but transform moves only from
// the next step on, or after syncTransforms().

#include <array>
#include <functional>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

namespace pr {

namespace physics_detail {
struct WorldImpl;
struct BodyImpl;
struct ColliderImpl;
}  // namespace physics_detail

class PhysicsWorld;
class RigidBody;

// ---------------------------------------------------------------------------------------------------
// Layers

/// Every layer: a mask for queries that should see everything.
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

/// The bit of one layer (0..31) in a layer mask; 0 for a layer out of range.
constexpr uint32_t layerBit(int layer) {
    return layer >= 0 && layer < 32 ? (1u << layer) : 0u;
}

/// The 32 named layers of the world and which pairs of them collide. Layer 0 is "Default"; the others
/// are unnamed until the game's content names them. Every pair collides unless told otherwise.
class PhysicsLayers {
  public:
    static constexpr int kCount = 32;

    PhysicsLayers();
    /// The name of a layer ("" when unnamed or out of range).
    const std::string& name(int layer) const;
    /// Names a layer; out-of-range layers are ignored.
    void setName(int layer, std::string name);
    /// The layer with this name, or −1.
    int indexOf(std::string_view name) const;
    /// The mask of the named layers; unknown names add nothing.
    uint32_t mask(std::initializer_list<std::string_view> names) const;
    /// Makes two layers pass through each other (or collide again). Applies from the next step.
    void setIgnoreCollision(int a, int b, bool ignore = true);
    /// True when colliders on these two layers do not collide.
    bool ignoresCollision(int a, int b) const;
    /// The layers a collider on `layer` collides with.
    uint32_t collisionMask(int layer) const;
    /// Rises whenever the collision matrix changes.
    uint64_t revision() const { return revision_; }

  private:
    std::array<std::string, kCount> names_;
    std::array<uint32_t, kCount> matrix_;
    uint64_t revision_ = 0;
};

// ---------------------------------------------------------------------------------------------------
// Query results and contact data

class Collider;

/// The nearest hit of a ray cast. The pointers stay valid until the end of the frame.
struct RaycastHit {
    float distance = 0.0f;             ///< from the ray's origin to the hit point
    Vec3 point{0.0f};                  ///< world position of the hit
    Vec3 normal{0.0f};                 ///< surface normal at the hit, facing the ray's origin
    Collider* collider = nullptr;      ///< the collider hit
    GameObject* gameObject = nullptr;  ///< the collider's object
    RigidBody* rigidBody = nullptr;    ///< the body the collider belongs to, or null (static)
    Transform* transform = nullptr;    ///< the body's transform, or the collider's when static
};

/// One point of a contact, seen from the side that receives the event.
struct ContactPoint {
    Vec3 point{0.0f};                  ///< world position (midway between the two surfaces)
    Vec3 normal{0.0f};                 ///< points from the other collider towards this one
    float separation = 0.0f;           ///< distance between the surfaces; negative when they overlap
    Collider* thisCollider = nullptr;  ///< the receiving side's collider
    Collider* otherCollider = nullptr;
};

/// A contact that has just begun (onContactBegin). Pointers stay valid until the end of the frame.
struct Collision {
    Collider* collider = nullptr;      ///< the other collider
    GameObject* gameObject = nullptr;  ///< the other collider's object
    RigidBody* rigidBody = nullptr;    ///< the other side's body, or null when it is static
    Transform* transform = nullptr;    ///< the other body's transform, or the other collider's when static
    /// Velocity of this side relative to the other (this minus other) at the start of the step in which
    /// they met: linear velocities of the two bodies, a static side counting as still.
    Vec3 relativeVelocity{0.0f};
    /// Total impulse the step applied to this side to resolve the contact.
    Vec3 impulse{0.0f};
    int contactCount = 0;                  ///< entries used in `contacts` (1..4)
    std::array<ContactPoint, 4> contacts;  ///< the contact points
};

// ---------------------------------------------------------------------------------------------------
// Colliders

/// A triangle mesh for MeshCollider: positions and three indices per triangle. Share one between colliders.
struct CollisionMesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
};

/// The base of every collider. A collider belongs to the nearest enabled RigidBody on its object or an
/// ancestor and then moves with it as part of that body's compound shape; without one it is static. It
/// sits on its object's layer. Disabling it, deactivating its object or destroying it takes it out of
/// the world at once; while it touched trigger volumes, onTriggerExit is delivered right away to the live
/// components of both sides (none while a scene is being unloaded).
class Collider : public Component {
  public:
    enum class Kind { Box, Sphere, Capsule, Mesh };
    ~Collider() override;

    Kind kind() const { return kind_; }
    /// Trigger volumes report enter and leave instead of colliding; ray casts never hit them.
    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool on);
    /// Friction of this collider; a contact uses the average of both sides' values. Default 0.6.
    float friction() const { return friction_; }
    void setFriction(float f);
    /// Bounciness 0..1; a contact uses the average of both sides' values. Default 0.
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);
    /// Centre of the shape in the object's local space (scaled with the object).
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c);
    /// The rigid body this collider moves with, or null when static (or not in the world).
    RigidBody* attachedRigidBody() const;

    void onEnable() override;
    void onDisable() override;

  protected:
    explicit Collider(Kind kind);
    /// Called by the shape setters: the shape is built again before the next query or step.
    void shapeChanged();

  private:
    friend struct physics_detail::WorldImpl;
    friend struct physics_detail::ColliderImpl;
    Kind kind_;
    bool isTrigger_ = false;
    float friction_ = 0.6f;
    float bounciness_ = 0.0f;
    Vec3 center_{0.0f};
    std::unique_ptr<physics_detail::ColliderImpl> impl_;
};

/// A box of `size` (full edge lengths, in the object's local axes), scaled with the object.
class BoxCollider final : public Collider {
  public:
    BoxCollider() : Collider(Kind::Box) {}
    const Vec3& size() const { return size_; }
    void setSize(const Vec3& s);

  private:
    Vec3 size_{1.0f};
};

/// A sphere; the radius is scaled by the largest of the object's scale factors.
class SphereCollider final : public Collider {
  public:
    SphereCollider() : Collider(Kind::Sphere) {}
    float radius() const { return radius_; }
    void setRadius(float r);

  private:
    float radius_ = 0.5f;
};

/// A capsule along one local axis (0 = x, 1 = y, 2 = z); `height` is the full length, caps included.
class CapsuleCollider final : public Collider {
  public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    int direction() const { return direction_; }
    void setDirection(int axis);

  private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

/// Static triangle geometry (a road, a wall, terrain), in the object's local space and scale. Static only:
/// a mesh collider below a rigid body takes no part in the world (logged once).
class MeshCollider final : public Collider {
  public:
    MeshCollider() : Collider(Kind::Mesh) {}
    const std::shared_ptr<const CollisionMesh>& mesh() const { return mesh_; }
    void setMesh(std::shared_ptr<const CollisionMesh> mesh);

  private:
    std::shared_ptr<const CollisionMesh> mesh_;
};

// ---------------------------------------------------------------------------------------------------
// Rigid bodies

/// How addForce and addTorque apply their vector (all four act during the next step).
enum class ForceMode {
    Force,           ///< a continuous force (mass × distance / s²) over the step
    Acceleration,    ///< a continuous acceleration, whatever the mass
    Impulse,         ///< an instant change of momentum (mass × distance / s)
    VelocityChange,  ///< an instant change of velocity, whatever the mass
};

/// A simulated body. Its colliders are the enabled colliders on its object and below it (down to any
/// other rigid body). Velocities are those of the centre of mass, in world space; angular velocity in
/// radians per second. While not in the world (disabled, inactive, physics not installed) it keeps
/// its settings and ignores forces.
class RigidBody final : public Component {
  public:
    RigidBody();
    ~RigidBody() override;

    /// Mass in kilograms (default 1; at least 1e-6). The inertia follows from the colliders.
    float mass() const { return mass_; }
    void setMass(float m);
    /// Linear drag: each step the velocity is multiplied by 1 / (1 + drag · Δt) (default 0).
    float drag() const { return drag_; }
    void setDrag(float d);
    /// Angular drag, the same rule for the angular velocity (default 0.05).
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    /// Whether the world's gravity acts on the body (default true).
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    /// A kinematic body is not moved by the engine: only its transform, movePosition and moveRotation move
    /// it; it still pushes dynamic bodies and takes part in triggers. Becoming kinematic drops the velocity.
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool on);
    /// Angular speed limit in radians per second (default 7); applied after each step.
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void setMaxAngularVelocity(float w);
    /// Below this linear and angular speed for two seconds the body falls asleep (default 0.05; 0 never).
    float sleepThreshold() const { return sleepThreshold_; }
    void setSleepThreshold(float v);

    /// Linear velocity of the centre of mass. Setting it wakes the body; ignored while kinematic.
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    /// Angular velocity in radians per second, world axes. Ignored while kinematic.
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    /// Velocity of the body at a world point.
    Vec3 pointVelocity(const Vec3& worldPoint) const;

    /// Centre of mass in the object's local frame (unscaled). Until set, the volume-weighted centre of
    /// the solid colliders. Setting it never moves the object; the point velocities stay as they were.
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    /// Goes back to the centre computed from the colliders.
    void resetCenterOfMass();
    /// The centre of mass in world space.
    Vec3 worldCenterOfMass() const;
    /// Principal moments of inertia about the centre of mass, in the body's axes.
    Vec3 inertiaTensor() const;

    /// The object's world position as the physics sees it (a pending movePosition included).
    Vec3 position() const;
    /// The object's world rotation as the physics sees it (a pending moveRotation included).
    Quat rotation() const;
    /// Moves the object's origin to `p` at the next step. A kinematic body sweeps there (pushing what
    /// it meets); a dynamic body is placed there keeping its velocity.
    void movePosition(const Vec3& p);
    /// Turns the object to `q` about its origin at the next step; kinematic or dynamic as movePosition.
    void moveRotation(const Quat& q);

    /// Adds a force (see ForceMode) at the centre of mass; wakes the body.
    void addForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    /// addForce with the vector given in the body's own axes.
    void addRelativeForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    /// Adds a force at a world point: the force at the centre plus the torque it makes about it.
    void addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    /// Adds a torque (world axes); Acceleration and VelocityChange ignore the inertia.
    void addTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
    /// addTorque with the vector given in the body's own axes.
    void addRelativeTorque(const Vec3& t, ForceMode mode = ForceMode::Force);

    /// True while the engine has put the body to sleep.
    bool isSleeping() const;
    /// Puts the body to sleep until something touches or wakes it.
    void sleep();
    /// Wakes the body.
    void wakeUp();

    void onEnable() override;
    void onDisable() override;

  private:
    friend struct physics_detail::WorldImpl;
    friend struct physics_detail::BodyImpl;
    friend class PhysicsWorld;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool kinematic_ = false;
    float maxAngularVelocity_ = 7.0f;
    float sleepThreshold_ = 0.05f;
    Vec3 velocity_{0.0f};  // kept while not in the world
    Vec3 angularVelocity_{0.0f};
    std::optional<Vec3> explicitCom_;
    std::unique_ptr<physics_detail::BodyImpl> impl_;
};

// ---------------------------------------------------------------------------------------------------
// The world

/// What a ray cast may hit: solid colliders on a layer in `layerMask`, except those of the body `ignore`
/// (the caster's own, whose colliders the ray starts in), which is passed over before any shape test.
struct RayFilter {
    uint32_t layerMask = kAllLayers;
    const RigidBody* ignore = nullptr;
};

/// Where the world's time goes, for benchmarks: while installed (PhysicsWorld::setProbe) the world times
/// Bullet's own work in it. Off in the game.
struct PhysicsProbe {
    long steps = 0;                 ///< world steps
    double stepSeconds = 0.0;       ///< inside Bullet's stepSimulation
    long rays = 0;                  ///< ray casts that reached the world
    double raySeconds = 0.0;        ///< inside the game's ray cast (our walk, our mesh test, Bullet's shape tests)
    double rayLength = 0.0;         ///< sum of those rays' lengths
    int manifolds = 0;              ///< contact manifolds after the last step
    /// When set, every ray is cast a second time, right after the game's, through Bullet's own
    /// btCollisionWorld::rayTest with the same filter: the floor of what the game's ray does.
    bool bulletRays = true;
    double bulletRaySeconds = 0.0;  ///< inside Bullet's own rayTest of those second casts
    double detourSeconds = 0.0;     ///< all the time those second casts took: take it off the game's time
    long raysDiffering = 0;         ///< rays whose nearest hit (collider or distance) differed between the two
    /// The game's own hooks inside stepSimulation (the broadphase pair filter and the contact-point
    /// material callback): how often they ran and the time spent in them. Every 16th call is timed and
    /// counts 16 times, so that timing them costs the step little; stepSeconds includes them, and
    /// stepSeconds − hookSeconds is what Bullet itself spends.
    long hookCalls = 0;
    double hookSeconds = 0.0;
    /// Called for every ray cast that reaches the world (origin, unit direction, length, filter), when set.
    std::function<void(const Vec3&, const Vec3&, float, const RayFilter&)> onRay;
};

/// The physics world of a runtime: its layers, gravity and queries. Reach it with physicsOf(runtime).
class PhysicsWorld {
  public:
    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The named layers and collision matrix.
    PhysicsLayers& layers();
    const PhysicsLayers& layers() const;
    /// Gravity (default (0, −9.81, 0)).
    Vec3 gravity() const;
    void setGravity(const Vec3& g);

    /// The nearest solid collider along the ray from `origin` in `direction` (normalised here) within
    /// `maxDistance`, on a layer in `layerMask`. Trigger volumes are never hit, nor a convex collider the
    /// ray starts inside. Allocates nothing.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1.0e4f,
                                      uint32_t layerMask = kAllLayers);
    /// raycast with a filter that can also pass over one body.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      const RayFilter& filter);
    /// Fills `out` (cleared first) with every collider on a layer in `layerMask` that overlaps the box
    /// with centre `centre`, half extents `halfExtents` and rotation `rotation`; each collider once.
    /// Trigger volumes count unless `includeTriggers` is false. Returns the count.
    int overlapBox(const Vec3& centre, const Vec3& halfExtents, const Quat& rotation, uint32_t layerMask,
                   std::vector<Collider*>& out, bool includeTriggers = true);
    /// overlapBox returning a new list.
    std::vector<Collider*> overlapBox(const Vec3& centre, const Vec3& halfExtents,
                                      const Quat& rotation = kQuatIdentity, uint32_t layerMask = kAllLayers,
                                      bool includeTriggers = true);

    /// Picks up transform moves made since the last step now, so that queries see them.
    void syncTransforms();
    /// One fixed step (the physics system calls it; see the order at the top of this header).
    void step(float dt);

    /// Installs a probe that times Bullet's work from now on (null removes it). The probe must outlive
    /// its use.
    void setProbe(PhysicsProbe* probe);
    PhysicsProbe* probe() const;

    /// Bodies and colliders in the world.
    int bodyCount() const;
    int colliderCount() const;

    /// The Bullet side (inside the module only).
    physics_detail::WorldImpl& impl() { return *impl_; }

  private:
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

// ---------------------------------------------------------------------------------------------------
// Set-up

/// Adds the physics system to a runtime (once; later calls return the same world). The program and the
/// tests call it before loading scenes.
PhysicsWorld& installPhysics(Runtime& runtime);
/// The runtime's physics world, or null when physics is not installed.
PhysicsWorld* physicsOf(const Runtime& runtime);

}  // namespace pr
