/*
 * Builds a scene's objects and runs its queued load steps. Objects are appended to the list of the
 * scene that owns them, so searches and root listings follow creation order. Steps are consumed
 * through an index, and the queue is emptied once that index has passed its end.
 */
#include "platform/core/scene.h"

#include "platform/core/runtime.h"

namespace pr {

Scene::Scene(Runtime& runtime, std::string name, int buildIndex)
    : runtime_(runtime), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    // Objects are normally destroyed by the runtime with their callbacks; this only frees memory.
    for (auto& o : objects_) o->transform_.children_.clear();
}

GameObject& Scene::createObject(std::string name, Transform* parent) {
    // The parent's scene wins over the scene this was called on, so that parent and child have the
    // same owner.
    Scene& home = parent ? parent->gameObject().scene() : *this;
    home.objects_.push_back(std::make_unique<GameObject>(home, std::move(name)));
    GameObject& o = *home.objects_.back();
    if (parent) {
        o.transform_.parent_ = parent;
        parent->children_.push_back(&o.transform_);
    }
    o.liveInHierarchy_ = home.live_ && o.activeInHierarchy();
    return o;
}

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->transform().parent()) out.push_back(o.get());
    return out;
}

GameObject* Scene::findAnyObject(std::string_view name) const {
    for (auto& o : objects_)
        if (o->name() == name) return o.get();
    return nullptr;
}

void Scene::addLoadStep(std::function<void(Scene&)> step) {
    if (step) steps_.push_back(std::move(step));
}

bool Scene::runNextLoadStep() {
    // With three steps queued, the fourth call lands here, empties the list and returns false.
    if (nextStep_ >= steps_.size()) {
        steps_.clear();
        nextStep_ = 0;
        return false;
    }
    // The step may add steps (the list can grow): move it out before running it.
    auto step = std::move(steps_[nextStep_++]);
    // The index has already moved on, so pendingLoadSteps no longer counts the running step.
    step(*this);
    return true;
}

int SceneList::add(std::string name, std::function<void(Scene&)> build) {
    entries_.push_back({std::move(name), std::move(build)});
    return int(entries_.size()) - 1;
}

int SceneList::indexOf(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return int(i);
    return -1;
}

}  // namespace pr
