// Collider components and the Bullet shapes built for them.

#include <algorithm>
#include <cmath>

#include "platform/physics/bullet_world.h"
#include "platform/physics/mesh_rays.h"

namespace pr {

using namespace physics_detail;

// ---------------------------------------------------------------------------------------------------
// Collider

Collider::Collider(Kind kind) : kind_(kind), impl_(std::make_unique<ColliderImpl>(*this)) {}

Collider::~Collider() {
    // Still registered only if it was not disabled first. No exit events are delivered, because
    // the derived collider is already destroyed when this base destructor runs.
    if (impl_->world) impl_->world->removeCollider(*impl_, false);
}

void Collider::onEnable() {
    PhysicsWorld* w = physicsOf(runtime());
    // Without physics the collider stays unregistered: its impl's world remains null, so the
    // setters below only store their values.
    if (!w) {
        runtime().log().write("collider on \"" + gameObject().name() +
                              "\" ignored: physics is not installed");
        return;
    }
    w->impl().addCollider(*impl_);
}

void Collider::onDisable() {
    if (impl_->world) impl_->world->removeCollider(*impl_, true);
}

void Collider::shapeChanged() {
    if (!impl_->world) return;
    // Only marked here. The rebuild waits for sync(), so setting a capsule's radius and then its
    // height before a step builds one shape.
    impl_->needShape = true;
    impl_->world->queue(*impl_);
}

void Collider::setTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    // buildShape() never reads the trigger flag, so needShape is left alone.
    if (impl_->world) impl_->world->queue(*impl_);
}

void Collider::setFriction(float f) {
    friction_ = std::max(0.0f, f);
}

void Collider::setBounciness(float b) {
    bounciness_ = clamp01(b);
}

void Collider::setCenter(const Vec3& c) {
    center_ = c;
    if (!impl_->world) return;
    // The centre plays no part in buildShape(), so the existing shape is kept and only its pose is
    // worked out again.
    impl_->needPose = true;
    impl_->world->queue(*impl_);
}

RigidBody* Collider::attachedRigidBody() const {
    if (!impl_->world) return nullptr;
    // A queued change may still alter the owning body, so pending work is done before the pointer
    // is read.
    impl_->world->ensureSynced();
    return impl_->body ? &impl_->body->owner : nullptr;
}

void BoxCollider::setSize(const Vec3& s) {
    size_ = s;
    shapeChanged();
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    // buildShape() indexes the scale with this axis, so it must stay within 0 to 2: -1 becomes 0
    // and 5 becomes 2.
    direction_ = axis < 0 ? 0 : (axis > 2 ? 2 : axis);
    shapeChanged();
}

void MeshCollider::setMesh(std::shared_ptr<const CollisionMesh> mesh) {
    mesh_ = std::move(mesh);
    shapeChanged();
}

// ---------------------------------------------------------------------------------------------------
// Shapes

namespace physics_detail {

// Runs while the Collider base is being constructed, so it may only bind the reference: the
// derived size, radius or mesh does not exist yet.
ColliderImpl::ColliderImpl(Collider& c) : owner(c) {}

ColliderImpl::~ColliderImpl() {
    // The object points to the shape, so it goes first. Default member destruction would free the
    // mesh data ahead of the shape.
    object.reset();
    shape.reset();  // before the mesh data it reads
    meshArray.reset();
}

// Destroys the old shape before making the new one, so nothing in Bullet may still point to it on
// entry. A mesh collider without usable triangles ends with a null shape, and any mesh leaves the
// volume at zero.
void WorldImpl::buildShape(ColliderImpl& c) {
    constexpr float kMin = 1e-4f;
    const Vec3 s = glm::abs(c.owner.transform().lossyScale());
    c.shapeScale = s;
    c.shape.reset();
    c.meshArray.reset();
    c.rayTree.reset();
    c.volume = 0.0f;
    switch (c.owner.kind()) {
        case Collider::Kind::Box: {
            const Vec3 size = glm::abs(static_cast<const BoxCollider&>(c.owner).size());
            const Vec3 he = glm::max(0.5f * size * s, Vec3(kMin));
            auto box = std::make_unique<btBoxShape>(toBt(he));
            // Bullet rounds box edges by the margin: keep it small next to the box (cars are tiny).
            box->setMargin(std::min(0.04f, 0.1f * std::min({he.x, he.y, he.z})));
            c.volume = 8.0f * he.x * he.y * he.z;
            c.shape = std::move(box);
            break;
        }
        case Collider::Kind::Sphere: {
            const float radius = std::fabs(static_cast<const SphereCollider&>(c.owner).radius());
            // A sphere cannot stretch, so the largest scale wins: radius 0.5 at scale (1, 2, 1)
            // gives 1.
            const float r = std::max(radius * std::max({s.x, s.y, s.z}), kMin);
            c.shape = std::make_unique<btSphereShape>(r);
            c.volume = 4.0f / 3.0f * kPi * r * r * r;
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c.owner);
            const int axis = cap.direction();
            const float across =
                axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
            const float r = std::max(std::fabs(cap.radius()) * across, kMin);
            // The height runs from tip to tip, while Bullet wants only the part between the cap
            // centres: height 2 with radius 0.5 gives 1. A height below the diameter gives 0, a
            // plain ball.
            const float cylinder = std::max(0.0f, std::fabs(cap.height()) * s[axis] - 2.0f * r);
            if (axis == 0)
                c.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (axis == 2)
                c.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            else
                c.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            c.volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
            break;
        }
        case Collider::Kind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c.owner).mesh();
            c.meshVertices.clear();
            c.meshIndices.clear();
            if (!mesh) break;
            const Vec3 full = c.owner.transform().lossyScale();  // keeps mirroring
            for (const Vec3& v : mesh->vertices) {
                c.meshVertices.push_back(v.x * full.x);
                c.meshVertices.push_back(v.y * full.y);
                c.meshVertices.push_back(v.z * full.z);
            }
            const size_t nv = mesh->vertices.size();
            size_t dropped = 0;
            // An incomplete last triangle is skipped: five indices yield one triangle. Vertices
            // are all kept, so the surviving indices need no renumbering.
            for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
                const uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], d = mesh->indices[i + 2];
                if (a >= nv || b >= nv || d >= nv) {
                    ++dropped;
                    continue;
                }
                c.meshIndices.push_back(int(a));
                c.meshIndices.push_back(int(b));
                c.meshIndices.push_back(int(d));
            }
            if (dropped > 0)
                runtime.log().error("mesh collider on \"" + c.owner.gameObject().name() +
                                    "\": " + std::to_string(dropped) +
                                    " triangles refer to missing vertices and are left out");
            if (c.meshIndices.empty()) break;
            // The array keeps pointers into both vectors, so they must not change until the shape
            // and array are gone.
            c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                int(c.meshIndices.size() / 3), c.meshIndices.data(), int(3 * sizeof(int)), int(nv),
                c.meshVertices.data(), int(3 * sizeof(float)));
            c.shape = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true, true);
            c.rayTree = std::make_unique<MeshRayTree>(c.meshVertices, c.meshIndices);
            break;
        }
    }
    // Without this tag the compound algorithm finds no layer for the child and lets it touch
    // everything.
    if (c.shape) {
        c.shape->setUserIndex(kColliderTag);
        c.shape->setUserPointer(&c);
    }
}

}  // namespace physics_detail

}  // namespace pr
