// PhysicsWorld's own members, the physics system that steps it, and installation on a runtime.

#include "platform/physics/bullet_world.h"

namespace pr {

using namespace physics_detail;

PhysicsWorld::PhysicsWorld(Runtime& runtime) : impl_(std::make_unique<WorldImpl>(runtime)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsLayers& PhysicsWorld::layers() {
    return impl_->layers;
}

const PhysicsLayers& PhysicsWorld::layers() const {
    return impl_->layers;
}

Vec3 PhysicsWorld::gravity() const {
    return toVec(impl_->world->getGravity());
}

void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->world->setGravity(toBt(g));  // also reaches every body that uses gravity
    for (BodyImpl* b : impl_->bodies)
        b->rb->activate(true);
}

void PhysicsWorld::syncTransforms() {
    impl_->sync(true);
}

void PhysicsWorld::step(float dt) {
    impl_->step(dt);
}

void PhysicsWorld::setProbe(PhysicsProbe* probe) {
    impl_->probe = probe;
}

PhysicsProbe* PhysicsWorld::probe() const {
    return impl_->probe;
}

int PhysicsWorld::bodyCount() const {
    return int(impl_->bodies.size());
}

int PhysicsWorld::colliderCount() const {
    return int(impl_->colliders.size());
}

namespace {

/// Steps the world once per fixed step and keeps events quiet while a scene is torn down.
class PhysicsSystem final : public System {
  public:
    explicit PhysicsSystem(std::shared_ptr<PhysicsWorld> world) : world_(std::move(world)) {}
    void fixedStep(float dt) override { world_->step(dt); }
    void sceneUnloading(Scene&) override { world_->impl().unloading = true; }
    void sceneActivated(Scene&) override { world_->impl().unloading = false; }

  private:
    std::shared_ptr<PhysicsWorld> world_;
};

}  // namespace

PhysicsWorld& installPhysics(Runtime& runtime) {
    if (PhysicsWorld* w = physicsOf(runtime)) return *w;
    auto world = std::make_shared<PhysicsWorld>(runtime);
    runtime.setService<PhysicsWorld>(world);
    runtime.addSystem(std::make_unique<PhysicsSystem>(world));
    return *world;
}

PhysicsWorld* physicsOf(const Runtime& runtime) {
    return runtime.service<PhysicsWorld>();
}

}  // namespace pr
