// The RigidBody component: settings, velocities, moves and forces.

#include <algorithm>

#include "platform/physics/bullet_world.h"

namespace pr {

using namespace physics_detail;

namespace physics_detail {

BodyImpl::BodyImpl(RigidBody& b) : owner(b) {
    // Until colliders are placed, the compound holds just the tagged empty shape. rebuildBody()
    // goes back to the same single child when a body has no solids.
    compound = std::make_unique<btCompoundShape>(false);  // few children: a plain list beats a tree
    empty.setUserIndex(kEmptyTag);
    compound->addChildShape(btTransform::getIdentity(), &empty);
    // No motion state is given: step() reads poses from the rigid body itself and writes them to
    // the transform. Mass and inertia here are placeholders that placeBody() and rebuildBody()
    // overwrite.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, compound.get(), btVector3(1.0f, 1.0f, 1.0f));
    rb = std::make_unique<btRigidBody>(info);
    rb->setUserIndex(kBodyTag);
    rb->setUserPointer(this);
}

BodyImpl::~BodyImpl() {
    // The rigid body holds a raw pointer to the compound, so it goes first.
    rb.reset();
    compound.reset();
}

}  // namespace physics_detail

namespace {

/// The body while it is in a world, else null.
BodyImpl* live(const std::unique_ptr<BodyImpl>& impl) {
    return impl->world ? impl.get() : nullptr;
}

}  // namespace

RigidBody::RigidBody() : impl_(std::make_unique<BodyImpl>(*this)) {}

RigidBody::~RigidBody() {
    // After onDisable() the world pointer is already null, so a body is not removed twice.
    if (impl_->world) impl_->world->removeBody(*impl_);
}

// addBody() takes over the transform's pose and the stored velocities. Without physics the body
// stays out of a world: setters keep their values and moves go straight to the transform.
void RigidBody::onEnable() {
    PhysicsWorld* w = physicsOf(runtime());
    if (!w) {
        runtime().log().write("rigid body on \"" + gameObject().name() +
                              "\" ignored: physics is not installed");
        return;
    }
    w->impl().addBody(*impl_);
}

// removeBody() copies Bullet's velocities into the component, so a dynamic body enabled again
// carries on with them.
void RigidBody::onDisable() {
    if (impl_->world) impl_->world->removeBody(*impl_);
}

// ---- Settings ----

void RigidBody::setMass(float m) {
    // The floor keeps the mass above zero, which Bullet would read as an immovable body.
    m = std::max(m, 1e-6f);
    if (m == mass_) return;
    mass_ = m;
    // Inertia depends on mass, so the body is queued for rebuildBody() instead of having its
    // settings refreshed. step() syncs before simulating, so forces already scaled by the new mass
    // meet that mass in Bullet.
    if (BodyImpl* b = live(impl_)) b->world->queue(*b);
}

void RigidBody::setDrag(float d) {
    drag_ = std::max(0.0f, d);
    if (BodyImpl* b = live(impl_)) b->world->bodySettingsChanged(*b);
}

void RigidBody::setAngularDrag(float d) {
    angularDrag_ = std::max(0.0f, d);
    if (BodyImpl* b = live(impl_)) b->world->bodySettingsChanged(*b);
}

void RigidBody::setUseGravity(bool on) {
    useGravity_ = on;
    if (BodyImpl* b = live(impl_)) b->world->bodySettingsChanged(*b);
}

void RigidBody::setKinematic(bool on) {
    if (kinematic_ == on) return;
    kinematic_ = on;
    // Zeroing the stored velocities makes a body that is out of a world start at rest. For a live
    // one, bodySettingsChanged() sees that the flag differs from BodyImpl's copy and adds the body
    // to Bullet again.
    if (on) velocity_ = angularVelocity_ = Vec3(0.0f);
    if (BodyImpl* b = live(impl_)) b->world->bodySettingsChanged(*b);
}

void RigidBody::setMaxAngularVelocity(float w) {
    // Nothing is passed to Bullet: step() clamps the spin after simulating.
    maxAngularVelocity_ = std::max(0.0f, w);
}

void RigidBody::setSleepThreshold(float v) {
    sleepThreshold_ = std::max(0.0f, v);
    if (BodyImpl* b = live(impl_)) b->world->bodySettingsChanged(*b);
}

// ---- Velocities ----

Vec3 RigidBody::velocity() const {
    const BodyImpl* b = live(impl_);
    return b ? toVec(b->rb->getLinearVelocity()) : velocity_;
}

void RigidBody::setVelocity(const Vec3& v) {
    if (kinematic_) return;
    if (BodyImpl* b = live(impl_)) {
        b->rb->setLinearVelocity(toBt(v));
        // A sleeping body is not integrated, so the new velocity would have no effect without
        // waking it.
        b->rb->activate(true);
    } else {
        velocity_ = v;
    }
}

Vec3 RigidBody::angularVelocity() const {
    const BodyImpl* b = live(impl_);
    return b ? toVec(b->rb->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    if (kinematic_) return;
    if (BodyImpl* b = live(impl_)) {
        b->rb->setAngularVelocity(toBt(w));
        b->rb->activate(true);
    } else {
        angularVelocity_ = w;
    }
}

Vec3 RigidBody::pointVelocity(const Vec3& worldPoint) const {
    const BodyImpl* b = live(impl_);
    if (!b) return velocity_ + glm::cross(angularVelocity_, worldPoint - worldCenterOfMass());
    return toVec(b->rb->getVelocityInLocalPoint(toBt(worldPoint) - b->rb->getCenterOfMassPosition()));
}

// ---- Centre of mass ----

Vec3 RigidBody::centerOfMass() const {
    if (explicitCom_) return *explicitCom_;
    if (BodyImpl* b = live(impl_)) {
        b->world->ensureSynced();
        return b->com;
    }
    return Vec3(0.0f);
}

void RigidBody::setCenterOfMass(const Vec3& local) {
    if (explicitCom_ && *explicitCom_ == local) return;
    explicitCom_ = local;
    // comChanged() syncs at once if the centre really differs, so later reads and forces use the
    // new one.
    if (BodyImpl* b = live(impl_)) b->world->comChanged(*b);
}

void RigidBody::resetCenterOfMass() {
    if (!explicitCom_) return;
    explicitCom_.reset();
    if (BodyImpl* b = live(impl_)) b->world->comChanged(*b);
}

Vec3 RigidBody::worldCenterOfMass() const {
    if (BodyImpl* b = live(impl_)) {
        b->world->ensureSynced();
        return toVec(b->rb->getCenterOfMassPosition());
    }
    // The offset is turned but not scaled, matching BodyImpl::setObjectPose().
    return transform().position() + transform().rotation() * centerOfMass();
}

// Diagonal terms in the body's axes, computed in rebuildBody(); zero for a kinematic body and
// outside a world.
Vec3 RigidBody::inertiaTensor() const {
    if (BodyImpl* b = live(impl_)) {
        b->world->ensureSynced();
        return b->kinematic ? Vec3(0.0f) : b->inertia;
    }
    return Vec3(0.0f);
}

// ---- Pose and moves ----

Vec3 RigidBody::position() const {
    const BodyImpl* b = live(impl_);
    if (!b) return transform().position();
    // A move requested but not yet carried out is already reported as the pose.
    return b->movePos ? b->targetPos : b->objectPosition();
}

Quat RigidBody::rotation() const {
    const BodyImpl* b = live(impl_);
    if (!b) return transform().rotation();
    return b->moveRot ? b->targetRot : b->objectRotation();
}

// In a world the target is just recorded, and step() applies it before simulating; a second call
// before then replaces the first. Outside a world the transform moves immediately.
void RigidBody::movePosition(const Vec3& p) {
    if (BodyImpl* b = live(impl_)) {
        b->movePos = true;
        b->targetPos = p;
    } else {
        transform().setPosition(p);
    }
}

void RigidBody::moveRotation(const Quat& q) {
    if (BodyImpl* b = live(impl_)) {
        b->moveRot = true;
        b->targetRot = glm::normalize(q);
    } else {
        transform().setRotation(q);
    }
}

// ---- Forces ----
// Everything becomes a force over the coming step (Bullet integrates forces once per step), so an
// impulse J is the force J / Δt and a velocity change Δv is the force m · Δv / Δt.

namespace {

// Example for a velocity change of 3 with mass 2 and a step of 0.02: the force is 3 · 2 / 0.02 =
// 300, and Bullet's 300 / 2 · 0.02 gives back 3.
Vec3 linearForce(const BodyImpl& b, const Vec3& f, ForceMode mode) {
    const float dt = b.fixedStep();
    const float m = b.owner.mass();
    switch (mode) {
        case ForceMode::Force:
            return f;
        case ForceMode::Acceleration:
            return f * m;
        case ForceMode::Impulse:
            return f / dt;
        case ForceMode::VelocityChange:
            return f * (m / dt);
    }
    return f;
}

Vec3 torqueOf(const BodyImpl& b, const Vec3& t, ForceMode mode) {
    const float dt = b.fixedStep();
    auto inertiaTimes = [&](const Vec3& a) {  // I · a with I = R · diag(inertia) · Rᵀ
        const Quat r = b.objectRotation();
        // The vector goes into the body's axes, is multiplied term by term by the diagonal, and is
        // turned back to world axes.
        return r * (b.inertia * (glm::inverse(r) * a));
    };
    switch (mode) {
        case ForceMode::Force:
            return t;
        case ForceMode::Acceleration:
            return inertiaTimes(t);
        case ForceMode::Impulse:
            return t / dt;
        case ForceMode::VelocityChange:
            return inertiaTimes(t) / dt;
    }
    return t;
}

}  // namespace

void RigidBody::addForce(const Vec3& f, ForceMode mode) {
    BodyImpl* b = live(impl_);
    if (!b || kinematic_) return;
    b->rb->applyCentralForce(toBt(linearForce(*b, f, mode)));
    // Unlike activate(true), this leaves static and kinematic objects alone.
    b->rb->activate();
}

void RigidBody::addRelativeForce(const Vec3& f, ForceMode mode) {
    BodyImpl* b = live(impl_);
    if (!b || kinematic_) return;
    // The vector is turned from the object's axes to world axes, without its scale.
    addForce(b->objectRotation() * f, mode);
}

void RigidBody::addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
    BodyImpl* b = live(impl_);
    if (!b || kinematic_) return;
    b->world->ensureSynced();  // the centre of mass must be current
    // Bullet wants the lever arm from the centre of mass, in world axes, not a world point.
    const btVector3 rel = toBt(worldPoint) - b->rb->getCenterOfMassPosition();
    b->rb->applyForce(toBt(linearForce(*b, f, mode)), rel);
    b->rb->activate();
}

void RigidBody::addTorque(const Vec3& t, ForceMode mode) {
    BodyImpl* b = live(impl_);
    if (!b || kinematic_) return;
    // These two modes multiply by the inertia, which a pending rebuild could still change; the
    // other modes don't read it.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) b->world->ensureSynced();
    b->rb->applyTorque(toBt(torqueOf(*b, t, mode)));
    b->rb->activate();
}

void RigidBody::addRelativeTorque(const Vec3& t, ForceMode mode) {
    BodyImpl* b = live(impl_);
    if (!b || kinematic_) return;
    addTorque(b->objectRotation() * t, mode);
}

// ---- Sleep ----

bool RigidBody::isSleeping() const {
    const BodyImpl* b = live(impl_);
    // Kinematic bodies and bodies outside a world report false.
    return b && !b->kinematic && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::sleep() {
    BodyImpl* b = live(impl_);
    if (!b || b->kinematic) return;
    // The velocities are cleared first so that the body does not resume its old motion when
    // something wakes it.
    b->rb->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    b->rb->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    b->rb->forceActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
    if (BodyImpl* b = live(impl_)) b->rb->activate(true);
}

}  // namespace pr
