#pragma once
// Components: the behaviour attached to scene objects.
//
// Lifecycle (the one place it is written down; docs/platform-core.md repeats it):
//   onCreate      once, when the component exists on an object that is active in the hierarchy. A component
//                 added while an object template or a scene is being built is created when the build
//                 ends, after every field the builder set; on an inactive object, at its first activation.
//   onEnable      after onCreate and whenever the component becomes enabled on an active object, or its
//                 object becomes active.
//   onDisable     when it stops being enabled-and-active, and before onDestroy.
//   onStart       once, before its first onFrame or onPhysicsStep, the first time it is enabled on an
//                 active object. A component created during another's onStart gets its own onStart before
//                 its first frame too.
//   onPhysicsStep every fixed step (0.02 s), then the physics world steps and delivers
//   onContactBegin / onTriggerEnter / onTriggerExit.
//   onFrame       every frame.
//   onDestroy     when the object or component is destroyed (deferred to the end of the frame).
// Disabled components and components of inactive objects get no calls. The frame order is in runtime.h.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace pr {

class GameObject;
class Transform;
class Runtime;
class Collider;   // platform/physics
struct Collision;  // platform/physics

/// Base class of every component.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Runtime& runtime() const;

    bool enabled() const { return enabled_; }
    /// Enables or disables; delivers onEnable/onDisable when the object is active.
    void setEnabled(bool on);
    /// Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// True once the object or component has been asked to be destroyed.
    bool destroyRequested() const { return destroyQueued_; }

    /// The first component of type T on this component's object, or null.
    template <class T>
    T* getComponent() const;

    // ---- Engine callbacks (called by the runtime and the physics layer; override what you need) ----
    // The empty onFrame and onPhysicsStep below tell the runtime, the first time they run, that this
    // component has nothing to do there, and it stops calling them (most components of a scene never
    // override either). So an override never calls Component::onFrame() or Component::onPhysicsStep().
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    virtual void onFrame() { noFrame_ = true; }
    virtual void onPhysicsStep() { noPhysicsStep_ = true; }
    virtual void onContactBegin(const Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onDestroy() {}

    // ---- Timed sequences ----
    /// Starts a routine: it runs at once up to its first wait. Refused (and logged) on an inactive object.
    RoutineId startRoutine(Routine routine);
    /// Starts a routine under a name, so it can be stopped by that name.
    RoutineId startRoutine(std::string_view name, Routine routine);
    /// Starts the routine registered under `name` (see registerRoutine); unknown names are logged.
    RoutineId startRoutine(std::string_view name);
    /// Makes a routine startable by name.
    void registerRoutine(std::string name, std::function<Routine()> factory);
    /// Stops every routine of this component started under `name`.
    void stopRoutine(std::string_view name);
    /// Stops one routine.
    void stopRoutine(RoutineId id);
    /// Stops every routine of this component.
    void stopAllRoutines();
    /// True while a routine of this component started under `name` has not ended.
    bool isRoutineRunning(std::string_view name) const;

private:
    friend class GameObject;
    friend class Runtime;

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool enableDelivered_ = false;  // onEnable delivered without a matching onDisable
    bool started_ = false;
    bool startQueued_ = false;
    bool createQueued_ = false;
    bool destroyQueued_ = false;
    bool noFrame_ = false;        // the empty onFrame ran: the runtime leaves it out from then on
    bool noPhysicsStep_ = false;  // the same for onPhysicsStep
    uint64_t seq_ = 0;            // creation number: the order of the runtime's calls
    std::unordered_map<std::string, std::function<Routine()>> routineFactories_;
};

}  // namespace pr
