/*
 * Runs the game frame by frame and owns the life of its components, routines and scenes. Each
 * frame starts newly enabled components, delivers the fixed physics steps that are due, then the
 * frame callbacks, then routines, tweens and rendering, and at the end carries out the queued
 * destroys and the scene switch. Components enter through becomeLive, which creates and enables
 * them and queues their start, and leave through destroyComponentNow or destroyNow. Callbacks may
 * change nearly everything while a list is being walked, so lists are blanked and compacted later,
 * and queues are emptied in batches until nothing new arrives.
 */
#include "platform/core/runtime.h"

#include <algorithm>
#include <cmath>

#include "platform/core/assert.h"

namespace pr {

Runtime::Runtime(SceneList scenes) : sceneList_(std::move(scenes)) {
    // The persistent scene is live from the start, so objects moved into it can be active before
    // any listed scene is loaded. Its build index of -1 lies outside the range loadScene accepts.
    persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
    persistent_->live_ = true;
}

Runtime::~Runtime() {
    // Tear down without callbacks: free routines first (they may hold references into components).
    for (auto& e : routines_)
        if (e->root) e->root.destroy();
    // These lists hold plain pointers to components, so they are emptied before the scenes delete
    // what they point to.
    routines_.clear();
    live_.clear();
    stepCalls_.clear();
    frameCalls_.clear();
    active_.reset();
    persistent_.reset();
    // Systems go last, so they still exist while the destructors of scene objects run.
    systems_.clear();
}

// ---------------------------------------------------------------------------------------------------
// The frame

// Components created, enabled or disabled during a pass join or leave the list at their place: one
// placed after the pass's position is reached in this pass (once started), one before it is not. A
// component destroyed (or a scene switched) inside a callback has its entries blanked, never removed
// while a pass runs, so the pass reads its entry again, never the component, after the call.
void Runtime::deliverPhysicsStep() { deliverPass(stepCalls_, &Component::onPhysicsStep, &Component::noPhysicsStep_); }

void Runtime::deliverFrame() { deliverPass(frameCalls_, &Component::onFrame, &Component::noFrame_); }

// Walks one call list by the member passIndex_ rather than a local index, because addCall has to
// shift the position when it inserts before it. A component is skipped until its onStart has run
// and while it is disabled.
void Runtime::deliverPass(std::vector<Call>& calls, void (Component::*callback)(), bool Component::*nothingToDo) {
    passList_ = &calls;
    for (passIndex_ = 0; passIndex_ < calls.size(); ++passIndex_) {
        Component* c = calls[passIndex_].c;
        if (!c || !c->started_ || !c->enableDelivered_ || c->destroyQueued_) continue;
        (c->*callback)();
        // The entry is compared before c is read, since the callback may have deleted the
        // component and blanked its entry. If the nothingToDo flag is set after the call, the
        // entry is dropped, and addCalls will not list the component again while the flag stays
        // set.
        if (calls[passIndex_].c == c && c->*nothingToDo) {
            calls[passIndex_].c = nullptr;
            callHoles_ = true;
        }
    }
    passList_ = nullptr;
    compactCalls();
}

void Runtime::addCall(std::vector<Call>& list, Component& c) {
    // Lists are sorted by seq_, the number becomeLive gives out at creation, so callbacks run in
    // creation order however often a component is disabled and enabled. Blanked entries keep their
    // number, which keeps the binary search valid.
    auto it = std::lower_bound(list.begin(), list.end(), c.seq_, [](const Call& e, uint64_t s) { return e.seq < s; });
    if (it != list.end() && it->seq == c.seq_) {  // left and came back within one pass
        it->c = &c;
        return;
    }
    const size_t at = size_t(it - list.begin());
    list.insert(it, Call{c.seq_, &c});
    // For example, with the pass at index 3, an insertion at index 1 moves the running component
    // to 4. Without the shift, the loop would step to 4 and call it a second time.
    if (&list == passList_ && at <= passIndex_) ++passIndex_;  // the pass stays on its component
}

void Runtime::removeCall(std::vector<Call>& list, Component& c) {
    auto it = std::lower_bound(list.begin(), list.end(), c.seq_, [](const Call& e, uint64_t s) { return e.seq < s; });
    if (it != list.end() && it->seq == c.seq_ && it->c == &c) {
        // Only the pointer is cleared: erasing here would move later entries under a running pass
        // and make it skip one. compactCalls removes the hole afterwards.
        it->c = nullptr;
        callHoles_ = true;
    }
}

void Runtime::addCalls(Component& c) {
    if (!c.noPhysicsStep_) addCall(stepCalls_, c);
    if (!c.noFrame_) addCall(frameCalls_, c);
}

void Runtime::removeCalls(Component& c) {
    removeCall(stepCalls_, c);
    removeCall(frameCalls_, c);
}

void Runtime::compactCalls() {
    // During a pass the indexes must stay put, so the work is left to the compactCalls call that
    // deliverPass makes after clearing passList_.
    if (!callHoles_ || passList_) return;
    auto blank = [](const Call& e) { return e.c == nullptr; };
    std::erase_if(stepCalls_, blank);
    std::erase_if(frameCalls_, blank);
    callHoles_ = false;
}

void Runtime::frame(double dt) {
    // A negative step counts as zero, so game time never runs backwards.
    if (dt < 0.0) dt = 0.0;
    time_.frameCount_++;
    // Adds the length of the previous frame, not this one: with frames of 0.02 and then 0.03
    // seconds, the second begins 0.02 after the first.
    time_.time_ += time_.frameDelta_;  // time at the start of this frame
    time_.frameDelta_ = dt;
    time_.deltaTime_ = float(dt);
    // While this is set, loadSceneNow asserts, because switching scenes at once would delete
    // objects whose callbacks are still on the stack. It is cleared before the systems' endFrame.
    inCallbacks_ = true;

    for (auto& s : systems_) s->beginFrame();
    flushStarts();

    time_.accumulator_ += dt;
    const double step = Time::kFixedStep;
    int steps = 0;
    // The small tolerance lets a step run when rounding has left the sum of frame times a hair
    // short of it. The cap on steps keeps one slow frame from causing ever longer ones.
    while (time_.accumulator_ + 1e-9 >= step && steps < time_.maxStepsPerFrame_) {
        time_.inFixedStep_ = true;
        // Repeated before each step, so a component enabled during one step has had its onStart
        // before the next step reaches it.
        flushStarts();
        deliverPhysicsStep();
        for (auto& s : systems_) s->fixedStep(float(step));
        time_.accumulator_ -= step;
        time_.fixedTime_ += step;
        time_.stepCount_++;
        ++steps;
    }
    // When the cap was reached, at most one step of backlog is carried over. With a cap of 3 and
    // 5.5 steps due, 2.5 would remain and are cut to 1, so the game slows down instead of racing
    // to catch up.
    if (steps == time_.maxStepsPerFrame_ && time_.accumulator_ > step) time_.accumulator_ = step;  // drop backlog
    // The tolerance above can run a step slightly early and leave a tiny negative remainder.
    if (time_.accumulator_ < 0.0) time_.accumulator_ = 0.0;
    time_.inFixedStep_ = false;

    // Components enabled during the physics steps get their onStart here, in time for this frame's
    // onFrame.
    flushStarts();
    deliverFrame();
    resumeRoutines(RoutinePhase::Frame);
    tweens_.update(float(dt));
    for (auto& s : systems_) s->render();
    resumeRoutines(RoutinePhase::EndOfFrame);

    // Destroys come before the scene switch, so objects already condemned in the old scene get
    // their callbacks in the normal way and not as part of the unloading.
    processDestroys();
    processSceneSwitch();
    inCallbacks_ = false;
    for (auto& s : systems_) s->endFrame();
}

// Runs whole frames until the given game time has passed and returns how many it took: 1 second at
// 0.25 gives 4. dt must be above zero for the end time to be reached.
int Runtime::runFor(double seconds, double dt) {
    int frames = 0;
    // The last frame covers time_ to time_ + frameDelta_, so the sum is the moment up to which the
    // game has been advanced.
    double target = time_.time_ + time_.frameDelta_ + seconds;
    while (time_.time_ + time_.frameDelta_ + 1e-9 < target) {
        frame(dt);
        ++frames;
    }
    return frames;
}

// ---------------------------------------------------------------------------------------------------
// Lifecycle

void Runtime::componentAttached(Component& c) {
    // On an object that is not live nothing happens yet; refreshActivity brings the component up
    // when the object becomes live.
    if (c.owner_->liveInHierarchy_) becomeLive(c);
}

// Brings a component as far as its state allows: created once, then enabled, then queued for its
// start. The flags make repeated calls harmless, so callers need not know how far it has come.
void Runtime::becomeLive(Component& c) {
    if (c.destroyQueued_) return;
    if (!c.created_) {
        // While creation is held back the component is only queued, once, and its enabling waits
        // too. flushPendingCreates calls this method again later.
        if (holdDepth_ > 0) {
            if (!c.createQueued_) {
                c.createQueued_ = true;
                pendingCreates_.emplace_back(&c);
            }
            return;
        }
        // Set before onCreate runs, so a nested call caused by that callback cannot create the
        // component twice.
        c.created_ = true;
        c.seq_ = nextSeq_++;
        live_.push_back(&c);
        c.onCreate();
    }
    // Checked afresh because onCreate may have disabled the component or deactivated its object.
    if (c.enabled_ && c.owner_->liveInHierarchy_ && !c.enableDelivered_ && !c.destroyQueued_) {
        c.enableDelivered_ = true;
        addCalls(c);
        c.onEnable();
        // onStart is put off to flushStarts, and queued once even when the component is disabled
        // and enabled again before then.
        if (!c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStarts_.emplace_back(&c);
        }
    }
}

// Pairs each onDisable with an earlier onEnable: a component that was never enabled, or was
// already disabled, gets no callback. The flag is cleared first, so a nested disable does nothing.
void Runtime::deliverDisable(Component& c) {
    if (!c.enableDelivered_) return;
    c.enableDelivered_ = false;
    removeCalls(c);
    c.onDisable();
}

// For a component not yet created, only the wish is recorded, and becomeLive reads it later.
// Disabling a component leaves its routines running; they stop when its object goes inactive or it
// is destroyed.
void Runtime::setComponentEnabled(Component& c, bool on) {
    if (c.enabled_ == on) return;
    c.enabled_ = on;
    if (on) {
        if (c.created_ && c.owner_->liveInHierarchy_) becomeLive(c);
    } else {
        deliverDisable(c);
    }
}

// Brings an object and everything below it in line with its real activity, comparing it with the
// state last delivered so that each change is reported once.
void Runtime::refreshActivity(GameObject& o) {
    bool now = o.scene_->live_ && o.activeInHierarchy();
    if (now != o.liveInHierarchy_) {
        // Recorded before the callbacks, so components they add to this object are judged by the
        // new state.
        o.liveInHierarchy_ = now;
        // Callbacks may add components; index so the list may grow.
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (now) {
                becomeLive(c);
            } else {
                deliverDisable(c);
                stopAllRoutines(c);
            }
            if (o.liveInHierarchy_ != now) return;  // a callback flipped it again and handled the rest
        }
    }
    // The children as they are now (callbacks below may reparent), kept on a stack that is reused, by
    // index since nested calls push their own children.
    const size_t first = activityStack_.size();
    const auto& kids = o.transform_.children();
    activityStack_.insert(activityStack_.end(), kids.begin(), kids.end());
    const size_t end = activityStack_.size();
    for (size_t i = first; i < end; ++i) refreshActivity(activityStack_[i]->gameObject());
    // Each call cuts the stack back to where it began, so a nested call leaves its caller's
    // entries in place. The early return above happens before anything is pushed.
    activityStack_.resize(first);
}

namespace {
/// Hands a processed batch's storage back to its queue when nothing new has been queued meanwhile, so
/// that queueing the next component reuses it instead of allocating.
void keepRoom(std::vector<Ref<Component>>& batch, std::vector<Ref<Component>>& queue) {
    // The swap is skipped when the queue holds new entries, which would be lost, or already has as
    // much room.
    if (!queue.empty() || queue.capacity() >= batch.capacity()) return;
    batch.clear();
    queue.swap(batch);
}
}  // namespace

// Must run with holdDepth_ at zero: otherwise becomeLive would queue the same components again and
// the loop would not end.
void Runtime::flushPendingCreates() {
    while (!pendingCreates_.empty()) {
        std::vector<Ref<Component>> batch;
        // Taking the batch out lets callbacks queue more components without disturbing the walk;
        // the outer loop picks those up next.
        batch.swap(pendingCreates_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            c->createQueued_ = false;
            // A component whose object has gone inactive is dropped here, and refreshActivity
            // offers it again when the object returns.
            if (c->owner_->liveInHierarchy_) becomeLive(*c);
        }
        keepRoom(batch, pendingCreates_);
    }
}

void Runtime::flushStarts() {
    while (!pendingStarts_.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(pendingStarts_);
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            c->startQueued_ = false;
            // A component disabled before its start loses its place but keeps started_ false, so
            // the next enabling queues it again.
            if (c->started_ || !c->enableDelivered_ || c->destroyQueued_) continue;
            c->started_ = true;
            c->onStart();
        }
        keepRoom(batch, pendingStarts_);
    }
}

// ---------------------------------------------------------------------------------------------------
// Routines

void Runtime::reserveRoutines(size_t count) {
    // Requests from several callers add up. With no earlier request, 3 routines listed and 2
    // spares, asking for 10 gives a total of 13 and makes 8 new spares.
    routineRoom_ += count;
    const size_t total = routineRoom_ + routines_.size();
    while (routines_.size() + spareRoutines_.size() < total) {
        auto e = std::make_unique<RoutineEntry>();
        e->name.reserve(kRoutineNameRoom);
        spareRoutines_.push_back(std::move(e));
    }
    routines_.reserve(total);
    spareRoutines_.reserve(total);
}

RoutineId Runtime::startRoutine(Component& owner, std::string_view name, Routine routine) {
    // An empty routine yields the zero id, which tests as false.
    if (!routine.valid()) return {};
    if (!owner.owner_->liveInHierarchy_ || owner.destroyQueued_) {
        log_.write("cannot start routine \"" + std::string(name) + "\": object \"" + owner.owner_->name() +
                   "\" is inactive");
        return {};
    }
    // Entries of finished routines are reused; a new one gets room for a long name, so that names are
    // copied into storage that is already there.
    std::unique_ptr<RoutineEntry> e;
    if (!spareRoutines_.empty()) {
        e = std::move(spareRoutines_.back());
        spareRoutines_.pop_back();
        e->root = {};
        e->running = e->stopRequested = e->finished = false;
    } else {
        e = std::make_unique<RoutineEntry>();
        e->name.reserve(kRoutineNameRoom);
    }
    e->owner = &owner;
    e->id = RoutineId{nextRoutineId_++};
    e->name.assign(name);
    // From here the entry owns the coroutine frame, and finishEntry destroys it.
    e->root = routine.release();
    e->root.promise().runtime = this;
    e->root.promise().leaf = e->root;
    // Entries live on the heap, so this reference holds even if the routine starts others and
    // routines_ grows.
    RoutineEntry& ref = *e;
    routines_.push_back(std::move(e));
    // While this is set, a stop only leaves a request, since a coroutine frame must not be
    // destroyed while it is executing. The request is honoured once resume returns.
    ref.running = true;
    ref.root.resume();  // first step runs at once
    ref.running = false;
    RoutineId id = ref.id;
    // A routine that ends without waiting is finished here, yet the caller still gets its id.
    if (ref.root.done() || ref.stopRequested) finishEntry(ref);
    return id;
}

// Frees the coroutine frame but leaves the entry in routines_, so loops over the list are not
// disturbed; compactRoutines collects it later. Marking it finished first keeps destructors run by
// destroy from finishing it again.
void Runtime::finishEntry(RoutineEntry& e) {
    if (e.finished) return;
    e.finished = true;
    if (e.root) e.root.destroy();
    e.root = {};
}

// Stops every routine of this owner with the name, as several may share one.
void Runtime::stopRoutines(const Component& owner, std::string_view name) {
    for (auto& e : routines_) {
        if (e->finished || e->owner != &owner || e->name != name) continue;
        if (e->running)
            e->stopRequested = true;
        else
            finishEntry(*e);
    }
}

void Runtime::stopRoutine(const Component& owner, RoutineId id) {
    for (auto& e : routines_) {
        if (e->finished || e->owner != &owner || e->id != id) continue;
        if (e->running)
            e->stopRequested = true;
        else
            finishEntry(*e);
    }
}

void Runtime::stopAllRoutines(const Component& owner) {
    for (auto& e : routines_) {
        if (e->finished || e->owner != &owner) continue;
        if (e->running)
            e->stopRequested = true;
        else
            finishEntry(*e);
    }
}

// A routine that has been asked to stop no longer counts as running, though routineCount includes
// it until it is finished.
bool Runtime::isRoutineRunning(const Component& owner, std::string_view name) const {
    for (auto& e : routines_)
        if (!e->finished && !e->stopRequested && e->owner == &owner && e->name == name) return true;
    return false;
}

size_t Runtime::routineCount() const {
    size_t n = 0;
    for (auto& e : routines_)
        if (!e->finished) ++n;
    return n;
}

void Runtime::resumeRoutines(RoutinePhase phase) {
    const uint64_t frameNo = time_.frameCount_;
    const double now = time_.time_;
    const size_t n = routines_.size();  // routines started while resuming wait for the next phase
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.finished) continue;
        // With nested routines the innermost one is waiting, so its promise holds the wait, and it
        // is the one resumed.
        auto leaf = e.root.promise().leaf;
        RoutinePromise& p = leaf.promise();
        bool ready = false;
        switch (p.wait) {
            // The frame comparison keeps a wait begun in this frame, for example by a routine
            // started in onFrame, from ending in the same frame.
            case WaitKind::Frame: ready = phase == RoutinePhase::Frame && frameNo > p.waitFrame; break;
            case WaitKind::Seconds:
                ready = phase == RoutinePhase::Frame && frameNo > p.waitFrame && now + 1e-9 >= p.resumeAt;
                break;
            // There is no frame comparison here, so a condition can be met in the frame its wait
            // began. An empty condition counts as met.
            case WaitKind::Until: ready = phase == RoutinePhase::Frame && (!p.until || p.until()); break;
            case WaitKind::EndOfFrame: ready = phase == RoutinePhase::EndOfFrame; break;
            case WaitKind::None:
            case WaitKind::Child: ready = false; break;
        }
        if (e.finished || !ready) continue;  // a condition may have stopped it
        // Cleared before resuming, because the routine writes its next wait during resume and
        // clearing afterwards would wipe it. A child's frame may also be gone by then.
        p.wait = WaitKind::None;
        p.until = nullptr;
        e.running = true;
        leaf.resume();
        e.running = false;
        if (e.root.done() || e.stopRequested) finishEntry(e);
    }
    compactRoutines();
}

// Slides unfinished entries forward in their order and moves finished ones, with their name
// storage, to the spares for startRoutine.
void Runtime::compactRoutines() {
    auto kept = routines_.begin();
    for (auto& e : routines_) {
        if (!e->finished)
            *kept++ = std::move(e);
        else
            spareRoutines_.push_back(std::move(e));
    }
    routines_.erase(kept, routines_.end());
}

// ---------------------------------------------------------------------------------------------------
// Objects

GameObject& Runtime::createObject(std::string name, Transform* parent) {
    PR_ASSERT(active_ || parent);
    // The parent's scene wins over the active one, so a child made under a persistent object
    // persists with it.
    Scene& s = parent ? parent->gameObject().scene() : *active_;
    return s.createObject(std::move(name), parent);
}

GameObject& Runtime::instantiate(const ObjectTemplate& tmpl, Transform* parent) {
    BuildScope scope(*this);
    GameObject& root = createObject(tmpl.name + "(Clone)", parent);
    if (tmpl.build) tmpl.build(root);
    return root;
}

GameObject& Runtime::instantiate(const ObjectTemplate& tmpl, const Vec3& position, const Quat& rotation,
                                 Transform* parent) {
    BuildScope scope(*this);
    GameObject& root = createObject(tmpl.name + "(Clone)", parent);
    if (tmpl.build) tmpl.build(root);
    // Placed while the build scope is still open, so components held back by it find the object in
    // its final place when they are created.
    root.transform().setPositionAndRotation(position, rotation);
    return root;
}

// Only queues a weak link for processDestroys. A second request adds another link, which reads as
// empty once the first has deleted the object.
void Runtime::destroy(GameObject& object) {
    if (object.destroyQueued_) return;
    destroyObjects_.emplace_back(&object);
}

void Runtime::destroy(Component& component) {
    if (component.destroyQueued_) return;
    destroyComponents_.emplace_back(&component);
}

void Runtime::dontDestroyOnLoad(GameObject& object) {
    // The whole tree moves, starting from the topmost ancestor, so parent and child do not end up
    // in different scenes.
    GameObject& root = object.transform().root()->gameObject();
    Scene* from = root.scene_;
    if (from == persistent_.get()) return;
    std::vector<GameObject*> subtree;
    std::vector<Transform*> stack{&root.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        subtree.push_back(&t->gameObject());
        for (Transform* c : t->children()) stack.push_back(c);
    }
    for (GameObject* o : subtree) {
        auto it = std::find_if(from->objects_.begin(), from->objects_.end(),
                               [&](const std::unique_ptr<GameObject>& p) { return p.get() == o; });
        if (it == from->objects_.end()) continue;
        // Ownership passes from one scene's list to the other's; the object's address and its
        // parent links stay the same, so pointers to it remain valid.
        persistent_->objects_.push_back(std::move(*it));
        from->objects_.erase(it);
        o->scene_ = persistent_.get();
    }
    refreshActivity(root);  // a scene still being built becomes live for the kept objects
}

GameObject* Runtime::find(std::string_view name) const {
    // The active scene is searched first, so it wins when both hold a match. Inactive objects are
    // passed over.
    for (const Scene* s : {active_.get(), persistent_.get()}) {
        if (!s || !s->live_) continue;
        for (auto& o : s->objects_)
            if (o->name() == name && o->activeInHierarchy()) return o.get();
    }
    return nullptr;
}

GameObject* Runtime::findWithTag(std::string_view tag) const {
    for (const Scene* s : {active_.get(), persistent_.get()}) {
        if (!s || !s->live_) continue;
        for (auto& o : s->objects_)
            if (o->tag() == tag && o->activeInHierarchy()) return o.get();
    }
    return nullptr;
}

std::vector<GameObject*> Runtime::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    forEachWithTag(tag, [&out](GameObject& o) { out.push_back(&o); });
    return out;
}

void Runtime::destroyComponentNow(Component& c) {
    deliverDisable(c);
    stopAllRoutines(c);
    // A component that never got its onCreate gets no onDestroy either.
    if (c.created_) c.onDestroy();
    removeCalls(c);  // (an onDestroy that enabled it again)
    for (auto& p : live_)
        if (p == &c) {
            p = nullptr;
            liveHoles_ = true;
        }
    auto& list = c.owner_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);  // deletes it; weak links now read empty
}

void Runtime::destroyNow(GameObject& root) {
    // Everything below goes too; callbacks first, then memory, children before parents.
    std::vector<GameObject*> order;
    std::vector<Transform*> stack{&root.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        order.push_back(&t->gameObject());
        // Flagging the whole tree before any callback makes becomeLive refuse components that a
        // callback tries to bring back.
        t->gameObject().destroyQueued_ = true;
        for (Transform* c : t->children()) stack.push_back(c);
    }
    // Disabling everything first, then calling onDestroy, and deleting only afterwards means
    // callbacks can still reach any other object of the tree.
    for (GameObject* o : order)
        for (auto& c : o->components_) {
            c->destroyQueued_ = true;
            deliverDisable(*c);
            stopAllRoutines(*c);
        }
    for (GameObject* o : order)
        for (auto& c : o->components_)
            if (c->created_) c->onDestroy();
    for (GameObject* o : order)
        for (auto& c : o->components_) {
            removeCalls(*c);  // (an onDestroy that enabled one again)
            for (auto& p : live_)
                if (p == c.get()) {
                    p = nullptr;
                    liveHoles_ = true;
                }
        }
    if (Transform* parent = root.transform().parent()) {
        auto& kids = parent->children_;
        // The surviving parent must forget this child before it is deleted, or its list would keep
        // a dangling pointer.
        kids.erase(std::remove(kids.begin(), kids.end(), &root.transform()), kids.end());
        root.transform_.parent_ = nullptr;
    }
    // Parents precede their children in the order, so walking it backwards deletes children first.
    // A root A with children B and C is listed as A, C, B and deleted as B, C, A.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* o = *it;
        o->transform_.children_.clear();
        auto& objs = o->scene_->objects_;
        auto pos = std::find_if(objs.begin(), objs.end(), [&](const std::unique_ptr<GameObject>& p) { return p.get() == o; });
        if (pos != objs.end()) objs.erase(pos);
    }
}

void Runtime::processDestroys() {
    // Repeated because onDestroy may ask for further destroys, which are then carried out in the
    // same frame.
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) {
                c->destroyQueued_ = true;
                destroyComponentNow(*c);
            }
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& r : objs)
            if (GameObject* o = r.get()) destroyNow(*o);
    }
    if (liveHoles_) {
        std::erase(live_, nullptr);
        liveHoles_ = false;
    }
    compactCalls();
    compactRoutines();
}

// ---------------------------------------------------------------------------------------------------
// Scenes

int Runtime::resolve(std::string_view name) const { return sceneList_.indexOf(name); }

bool Runtime::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneList_.count()) {
        log_.error("cannot load scene " + std::to_string(buildIndex) + ": the scene list has " +
                   std::to_string(sceneList_.count()) + " scenes");
        return false;
    }
    // Only noted here; processSceneSwitch acts on it at the end of the frame. A later request
    // replaces an earlier one.
    pendingLoad_ = buildIndex;
    return true;
}

bool Runtime::loadScene(std::string_view name) {
    int i = resolve(name);
    if (i < 0) {
        log_.error("cannot load scene \"" + std::string(name) + "\": it is not in the scene list");
        return false;
    }
    return loadScene(i);
}

bool Runtime::loadSceneNow(int buildIndex) {
    PR_ASSERT(!inCallbacks_);
    if (!loadScene(buildIndex)) return false;
    // loadScene was called for its range check and has noted the request, which must be cleared or
    // the scene would load again at the end of the next frame.
    pendingLoad_ = -1;
    switchTo(buildWholeScene(buildIndex));
    return true;
}

bool Runtime::loadSceneNow(std::string_view name) {
    int i = resolve(name);
    if (i < 0) return loadScene(name);  // reports the error
    return loadSceneNow(i);
}

std::shared_ptr<AsyncLoad> Runtime::loadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneList_.count()) {
        loadScene(buildIndex);  // reports the error
        return nullptr;
    }
    auto op = std::make_shared<AsyncLoad>();
    op->buildIndex_ = buildIndex;
    op->sceneName_ = sceneList_.at(buildIndex).name;
    op->requestFrame_ = time_.frameCount_;
    // The operation is shared with the caller, who can watch its progress and allow its activation
    // while the runtime advances it.
    asyncLoads_.push_back(op);
    return op;
}

std::shared_ptr<AsyncLoad> Runtime::loadSceneAsync(std::string_view name) {
    int i = resolve(name);
    if (i < 0) {
        loadScene(name);
        return nullptr;
    }
    return loadSceneAsync(i);
}

std::unique_ptr<Scene> Runtime::buildScene(int buildIndex) {
    const SceneEntry& entry = sceneList_.at(buildIndex);
    auto scene = std::make_unique<Scene>(*this, entry.name, buildIndex);
    if (entry.build) {
        // The scene is not live yet: nothing is created until it replaces the active one.
        BuildScope scope(*this);
        entry.build(*scene);
    }
    return scene;
}

std::unique_ptr<Scene> Runtime::buildWholeScene(int buildIndex) {
    auto scene = buildScene(buildIndex);
    BuildScope scope(*this);
    while (scene->runNextLoadStep()) {
    }
    return scene;
}

// Does one piece of work per call, the builder first and then one load step each time, so a large
// scene is spread over several frames.
void Runtime::advanceLoad(AsyncLoad& op) {
    if (op.built_ || op.done_) return;
    if (!op.scene_) {
        op.scene_ = buildScene(op.buildIndex_);
        op.stepsDone_ = 1;
    } else {
        BuildScope scope(*this);
        op.scene_->runNextLoadStep();
        ++op.stepsDone_;
    }
    const size_t left = op.scene_->pendingLoadSteps();
    if (left == 0) {
        op.built_ = true;
        op.progress_ = 0.9f;
        return;
    }
    // Never below the figure already shown, never 0.9 before everything is built.
    const float p = 0.9f * float(op.stepsDone_) / float(op.stepsDone_ + left);
    // With 2 steps left after the builder, progress reads 0.3, then 0.6, then 0.9 when built. If a
    // step adds more steps the fraction would fall, so the old figure is kept.
    op.progress_ = std::min(std::max(op.progress_, p), std::nextafter(0.9f, 0.0f));
}

void Runtime::switchTo(std::unique_ptr<Scene> next) {
    if (active_) {
        // Systems are told while the old scene's objects still exist, so they can let go of them
        // in order. Objects in the persistent scene are untouched.
        for (auto& s : systems_) s->sceneUnloading(*active_);
        for (GameObject* root : active_->rootObjects()) destroyNow(*root);
        std::erase(live_, nullptr);
        liveHoles_ = false;
        compactCalls();
        compactRoutines();
        active_.reset();
    }
    active_ = std::move(next);
    // Must be set before refreshActivity, which treats every object of a scene that is not live as
    // inactive.
    active_->live_ = true;
    for (auto& s : systems_) s->sceneActivated(*active_);
    {
        BuildScope scope(*this);  // create every component of the scene, then enable them, in object order
        for (GameObject* root : active_->rootObjects()) refreshActivity(*root);
    }
}

void Runtime::processSceneSwitch() {
    // Background loads: the builder in the frame after the request, then one step per frame; then the
    // built scene waits for its activation.
    for (auto& op : asyncLoads_)
        advanceLoad(*op);
    for (auto it = asyncLoads_.begin(); it != asyncLoads_.end(); ++it) {
        // This copy keeps the operation alive after its list entry is erased, even when the caller
        // has dropped its own.
        auto op = *it;
        if (op->built_ && op->allowActivation_) {
            asyncLoads_.erase(it);
            pendingLoad_ = -1;  // the background load wins over an older plain request
            switchTo(std::move(op->scene_));
            op->progress_ = 1.0f;
            op->done_ = true;
            // Callbacks run during the switch may have asked for destroys; carrying them out now
            // keeps those objects from lasting into the next frame.
            processDestroys();
            return;
        }
    }
    if (pendingLoad_ >= 0) {
        int i = pendingLoad_;
        // Cleared before building, so a load requested while the new scene comes up is kept for
        // the next frame.
        pendingLoad_ = -1;
        switchTo(buildWholeScene(i));
        processDestroys();
    }
}

}  // namespace pr
