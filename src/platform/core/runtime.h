#pragma once
// The runtime: all engine state of one running game (or one test). Nothing in the platform is global;
// create a fresh Runtime per test.
//
// Frame order of Runtime::frame(dt):
//   1. systems' beginFrame (input is polled here)
//   2. pending onStart calls
//   3. as many fixed steps as the accumulated time asks for (at most maxStepsPerFrame); each:
//        pending onStart calls, onPhysicsStep of every live component, then systems' fixedStep
//        (the physics world steps and delivers contact and trigger events). Inside a step,
//        Time::deltaTime() is the fixed step.
//   4. pending onStart calls, then onFrame of every live component
//   5. routines waiting on a frame, on seconds or on a condition; then tweens
//   6. systems' render (cameras, then UI)
//   7. routines waiting for the end of the frame
//   8. deferred destroys, then a pending scene switch; systems' endFrame
// Components are called in the order they were created.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/tween.h"

namespace pr {

/// A part of the engine that takes part in the frame (physics, input, rendering, audio).
class System {
public:
    virtual ~System() = default;
    /// Start of a frame, before any component runs (input polling).
    virtual void beginFrame() {}
    /// After every component's onPhysicsStep, once per fixed step.
    virtual void fixedStep(float /*dt*/) {}
    /// After the frame's routines and tweens (drawing).
    virtual void render() {}
    /// The very end of a frame, after destroys and any scene switch.
    virtual void endFrame() {}
    /// A scene has just become the active scene (before its components are created).
    virtual void sceneActivated(Scene&) {}
    /// A scene is about to be unloaded (its objects still exist).
    virtual void sceneUnloading(Scene&) {}
};

/// A factory for objects: "create from a template" runs the builder on a new object named after the
/// template with "(Clone)" appended.
struct ObjectTemplate {
    std::string name;
    std::function<void(GameObject& root)> build;
};

class Runtime {
public:
    explicit Runtime(SceneList scenes = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Time& time() { return time_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    /// The random stream `name` (for instance "drivers", "wallet", "grid"), derived from the seed of
    /// random(): each consumer of randomness draws from its own stream, so what one draws never changes
    /// what another gets. Seeding random() restarts every stream.
    Random& random(std::string_view name) { return randomStreams_.stream(name, random_.seed()); }
    Tweens& tweens() { return tweens_; }
    SceneList& sceneList() { return sceneList_; }

    // ---- Systems and services ----
    /// Adds a system; systems are called in the order they were added.
    template <class T>
    T& addSystem(std::unique_ptr<T> s) {
        T& ref = *s;
        systems_.push_back(std::move(s));
        return ref;
    }
    /// The first system of type T, or null.
    template <class T>
    T* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    /// Registers a shared service (the preference store, the input state) under its type.
    template <class T>
    void setService(std::shared_ptr<T> s) {
        const size_t slot = serviceSlot<T>();
        if (serviceCache_.size() <= slot) serviceCache_.resize(slot + 1, nullptr);
        serviceCache_[slot] = s.get();
        services_[std::type_index(typeid(T))] = std::move(s);
    }
    /// The service registered under type T, or null. Cheap enough for every ray and every car step: an
    /// index per type into a list, no hashing of the type's name.
    template <class T>
    T* service() const {
        const size_t slot = serviceSlot<T>();
        return slot < serviceCache_.size() ? static_cast<T*>(serviceCache_[slot]) : nullptr;
    }

    // ---- The frame ----
    /// Runs one frame of dt seconds (see the frame order above).
    void frame(double dt);
    /// Runs frames of dt until `seconds` of game time have passed; returns the frames run.
    int runFor(double seconds, double dt);

    // ---- Scenes ----
    /// The scene new objects go to; null before the first load.
    Scene* activeScene() const { return active_.get(); }
    /// The scene that holds objects kept across scene loads.
    Scene& persistentScene() { return *persistent_; }
    /// Asks for a scene switch at the end of this frame. False (and logged) for an unknown scene.
    bool loadScene(int buildIndex);
    bool loadScene(std::string_view name);
    /// Loads a scene at once; for start-up and tests, never from inside a callback.
    bool loadSceneNow(int buildIndex);
    bool loadSceneNow(std::string_view name);
    /// Starts a background load (see AsyncLoad for its steps and progress). Null (and logged) for an
    /// unknown scene.
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);

    // ---- Objects ----
    /// Creates an empty object in the active scene (or under parent, in its scene).
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    /// Creates an object from a template; its components are created after the builder returns.
    GameObject& instantiate(const ObjectTemplate& tmpl, Transform* parent = nullptr);
    GameObject& instantiate(const ObjectTemplate& tmpl, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
    /// Destroys an object and everything below it at the end of the frame.
    void destroy(GameObject& object);
    /// Destroys one component at the end of the frame.
    void destroy(Component& component);
    /// Keeps an object (and its hierarchy, from its root) across scene loads.
    void dontDestroyOnLoad(GameObject& object);

    /// The first active object with this name in the live scenes; null when none.
    GameObject* find(std::string_view name) const;
    /// The first active object with this tag; null when none.
    GameObject* findWithTag(std::string_view tag) const;
    /// Every active object with this tag, in creation order.
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    /// Calls `f(GameObject&)` for every active object with this tag, in creation order, without
    /// gathering them first (nothing is allocated). `f` must not create objects.
    template <class F>
    void forEachWithTag(std::string_view tag, F&& f) const {
        for (const Scene* s : {active_.get(), persistent_.get()}) {
            if (!s || !s->isLive()) continue;
            for (const auto& o : s->objects())
                if (o->tag() == tag && o->activeInHierarchy()) f(*o);
        }
    }
    /// The first enabled component of type T on an active object.
    template <class T>
    T* findComponent() const {
        for (Component* c : live_)
            if (c && c->isActiveAndEnabled())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    /// Calls f(T&) for every component findComponents would list, in the same order, without making a list
    /// (f must not create or destroy components).
    template <class T, class F>
    void forEachComponent(F&& f) const {
        for (Component* c : live_)
            if (c && c->isActiveAndEnabled())
                if (auto* t = dynamic_cast<T*>(c)) f(*t);
    }
    /// Every enabled component of type T on active objects, in creation order.
    template <class T>
    std::vector<T*> findComponents() const {
        std::vector<T*> out;
        for (Component* c : live_)
            if (c && c->isActiveAndEnabled())
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }

    /// While one exists, components added to objects are created only when the outermost scope ends
    /// (so a builder can set their fields first).
    class BuildScope {
    public:
        explicit BuildScope(Runtime& rt) : rt_(rt) { ++rt_.holdDepth_; }
        ~BuildScope() {
            if (--rt_.holdDepth_ == 0) rt_.flushPendingCreates();
        }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Runtime& rt_;
    };

    // ---- Used by the core's own classes ----
    void componentAttached(Component& c);
    void setComponentEnabled(Component& c, bool on);
    void refreshActivity(GameObject& o);
    RoutineId startRoutine(Component& owner, std::string_view name, Routine routine);
    void stopRoutines(const Component& owner, std::string_view name);
    void stopRoutine(const Component& owner, RoutineId id);
    void stopAllRoutines(const Component& owner);
    bool isRoutineRunning(const Component& owner, std::string_view name) const;
    size_t routineCount() const;
    /// Makes room, now, for `count` more routines running at the same time: the reservations add up
    /// over the run, and the routine lists and their entries (with their names' storage) grow to the
    /// total at once, so that a field of components that each reserve what they may run together
    /// starts routines later without allocating. Frames are warmed separately (frame_pool::Growth).
    void reserveRoutines(size_t count);

private:
    static constexpr size_t kRoutineNameRoom = 64;
    struct RoutineEntry {
        std::string name;
        const Component* owner = nullptr;
        RoutineId id;
        Routine::Handle root;
        bool running = false;
        bool stopRequested = false;
        bool finished = false;
    };
    enum class RoutinePhase { Frame, EndOfFrame };

    void becomeLive(Component& c);
    void deliverDisable(Component& c);
    void flushPendingCreates();
    void flushStarts();
    void resumeRoutines(RoutinePhase phase);
    void finishEntry(RoutineEntry& e);
    void compactRoutines();
    void processDestroys();
    void destroyNow(GameObject& o);
    void destroyComponentNow(Component& c);
    void processSceneSwitch();
    std::unique_ptr<Scene> buildScene(int buildIndex);       // the builder only
    std::unique_ptr<Scene> buildWholeScene(int buildIndex);  // the builder and every load step
    void advanceLoad(AsyncLoad& op);                         // one frame of a background load
    void switchTo(std::unique_ptr<Scene> next);
    int resolve(std::string_view name) const;
    /// An entry of a call list: a component by its creation number (null once it left the list).
    struct Call {
        uint64_t seq;
        Component* c;
    };
    /// Calls onPhysicsStep / onFrame of every started component in its list, in creation order.
    void deliverPhysicsStep();
    void deliverFrame();
    /// One pass over a call list: calls `callback` on each live, started, enabled component, and drops
    /// the entry of one whose `nothingToDo` flag the call set (the base class's empty callback ran).
    void deliverPass(std::vector<Call>& calls, void (Component::*callback)(), bool Component::*nothingToDo);
    /// Puts a component whose onEnable was delivered into the call lists it belongs in, at its place.
    void addCalls(Component& c);
    /// Takes a component out of the call lists (its entries are blanked; compactCalls removes them).
    void removeCalls(Component& c);
    void addCall(std::vector<Call>& list, Component& c);
    void removeCall(std::vector<Call>& list, Component& c);
    void compactCalls();

    Time time_;
    Log log_;
    Random random_;
    RandomStreams randomStreams_;
    Tweens tweens_;
    SceneList sceneList_;
    std::vector<std::unique_ptr<System>> systems_;
    /// Each service type's index into serviceCache_, handed out on first use.
    static size_t nextServiceSlot() {
        static std::atomic<size_t> next{0};
        return next.fetch_add(1);
    }
    template <class T>
    static size_t serviceSlot() {
        static const size_t slot = nextServiceSlot();
        return slot;
    }
    std::vector<void*> serviceCache_;  // by serviceSlot; declared first, so it outlives services_
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;  // owns them

    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    int pendingLoad_ = -1;
    std::vector<std::shared_ptr<AsyncLoad>> asyncLoads_;

    std::vector<Component*> live_;  // created components in creation order; null once destroyed
    bool liveHoles_ = false;        // some entry of live_ is null
    // The enabled components on active objects (onEnable delivered, no onDisable since), by creation
    // number: those whose onPhysicsStep and those whose onFrame may do something. A component leaves a
    // list for good the first time Component's own empty callback runs for it (most components override
    // neither), and for as long as it is disabled, so a pass touches only what has work to do.
    std::vector<Call> stepCalls_, frameCalls_;
    uint64_t nextSeq_ = 0;                    // the next component's creation number
    std::vector<Call>* passList_ = nullptr;   // the list a pass is walking (entries are only blanked then)
    size_t passIndex_ = 0;                    // and where it is
    bool callHoles_ = false;                  // some entry is blank
    std::vector<Ref<Component>> pendingCreates_;
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<Transform*> activityStack_;  // refreshActivity's children, reused across calls
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<std::unique_ptr<RoutineEntry>> spareRoutines_;  // finished entries, reused with their names' storage
    size_t routineRoom_ = 0;                                    // the reservations so far
    uint64_t nextRoutineId_ = 1;
    int holdDepth_ = 0;
    bool inCallbacks_ = false;
};

}  // namespace pr
