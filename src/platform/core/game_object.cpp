/*
 * Keeps the flags and component list of scene objects, and forwards whatever has wider
 * consequences, such as activation, attaching, enabling and routines, to the Runtime. An object
 * reaches the Runtime through its scene, a component through its owner, which attach sets. The
 * component calls here therefore need an attached component; its constructor is too early for
 * them.
 */
#include "platform/core/game_object.h"

#include "platform/core/runtime.h"
#include "platform/core/scene.h"

namespace pr {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

Runtime& GameObject::runtime() const { return scene_->runtime(); }

void GameObject::setLayer(int layer) { layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer); }

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    // Stored before the refresh, which is handed only the object and has to find the new value
    // there.
    activeSelf_ = on;
    runtime().refreshActivity(*this);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    // Taken now because c is null after the move below.
    Component& ref = *c;
    components_.push_back(std::move(c));
    runtime().componentAttached(ref);
}

void GameObject::hierarchyChanged() { runtime().refreshActivity(*this); }

Transform& Component::transform() const { return owner_->transform(); }

Runtime& Component::runtime() const { return owner_->runtime(); }

void Component::setEnabled(bool on) { runtime().setComponentEnabled(*this, on); }

// Reads the last delivered hierarchy state instead of walking up the parents as activeInHierarchy
// does.
bool Component::isActiveAndEnabled() const { return enabled_ && created_ && owner_->liveInHierarchy_; }

RoutineId Component::startRoutine(Routine routine) { return runtime().startRoutine(*this, {}, std::move(routine)); }

RoutineId Component::startRoutine(std::string_view name, Routine routine) {
    return runtime().startRoutine(*this, name, std::move(routine));
}

RoutineId Component::startRoutine(std::string_view name) {
    auto it = routineFactories_.find(std::string(name));
    if (it == routineFactories_.end()) {
        runtime().log().write("no routine named \"" + std::string(name) + "\" on " + owner_->name());
        return {};
    }
    // The factory is called on each start, since a Routine is moved into the runtime and cannot be
    // handed over twice.
    return runtime().startRoutine(*this, name, it->second());
}

void Component::registerRoutine(std::string name, std::function<Routine()> factory) {
    routineFactories_[std::move(name)] = std::move(factory);
}

void Component::stopRoutine(std::string_view name) { runtime().stopRoutines(*this, name); }

void Component::stopRoutine(RoutineId id) { runtime().stopRoutine(*this, id); }

void Component::stopAllRoutines() { runtime().stopAllRoutines(*this); }

bool Component::isRoutineRunning(std::string_view name) const { return runtime().isRoutineRunning(*this, name); }

}  // namespace pr
