/*
 * Pins down the order in which the runtime calls components and when objects appear to and vanish
 * from lookups. Each test builds its own World, whose constructor empties the shared journal, then
 * changes objects and drives frames by hand. Recorder components append their callbacks to the
 * journal, and comparing it with a full list catches missing, extra and misplaced calls alike.
 * Tests that care only about a later phase clear the journal first or switch off the per-frame
 * entries.
 */
#include <gtest/gtest.h>

#include "fixture.h"

using namespace pr;
using coretest::journal;
using coretest::Recorder;
using coretest::World;
using Strings = std::vector<std::string>;

TEST(Lifecycle, CreateEnableThenStartBeforeFirstStepAndFrame) {
    World w;
    // Create and enable run inside addComponent on an active object; start waits for the next
    // frame.
    auto& r = w.rt.createObject("a").addComponent<Recorder>();
    EXPECT_EQ(journal(), (Strings{"r:create", "r:enable"}));
    // A frame of 0.02 s brings exactly one physics step, so the journal holds one step entry ahead
    // of the frame entry.
    w.frames(1, 0.02);
    EXPECT_EQ(journal(), (Strings{"r:create", "r:enable", "r:start", "r:step", "r:frame"}));
    r.recordFrames = false;
}

// Spawner writes nothing to the journal, so every entry belongs to the child. The child is added
// while starts are being handed out, and its own start must still come before the step of that
// same frame.
TEST(Lifecycle, ComponentCreatedDuringStartGetsItsStartBeforeItsFirstFrame) {
    World w;
    struct Spawner : Component {
        void onStart() override {
            gameObject().addComponent<Recorder>("child");
        }
    };
    w.rt.createObject("a").addComponent<Spawner>();
    w.frames(1, 0.02);
    EXPECT_EQ(journal(), (Strings{"child:create", "child:enable", "child:start", "child:step", "child:frame"}));
}

TEST(Lifecycle, DisabledAtStartGetsStartWhenFirstEnabled) {
    World w;
    auto& r = w.rt.createObject("a").addComponent<Recorder>();
    // Disabled before any frame has run, so the pending start is held back rather than dropped.
    r.setEnabled(false);
    w.frames(2);
    EXPECT_EQ(journal(), (Strings{"r:create", "r:enable", "r:disable"}));
    journal().clear();
    r.setEnabled(true);
    w.frames(1);
    // Create is not repeated: it ran once, when the component was added.
    EXPECT_EQ(journal(), (Strings{"r:enable", "r:start", "r:step", "r:frame"}));
}

TEST(Lifecycle, TemplateBuilderSetsFieldsBeforeCreate) {
    World w;
    struct Probe : Component {
        int value = 0;
        // Tells the failures apart: -1 means onCreate never ran, 0 that it ran before the builder
        // set value.
        int seenAtCreate = -1;
        void onCreate() override { seenAtCreate = value; }
    };
    // The builder assigns value only after addComponent has returned, so onCreate must be held
    // back until the builder is done, for the root and for its child. Outside a template,
    // addComponent on an active object calls it at once.
    ObjectTemplate car{"Car", [](GameObject& root) {
                           GameObject& wheel = root.scene().createObject("Wheel", &root.transform());
                           wheel.addComponent<Probe>().value = 7;
                           root.addComponent<Probe>().value = 42;
                       }};
    GameObject& a = w.rt.instantiate(car, Vec3(1, 2, 3), kQuatIdentity);
    EXPECT_EQ(a.name(), "Car(Clone)");
    EXPECT_EQ(a.getComponent<Probe>()->seenAtCreate, 42);
    EXPECT_EQ(a.transform().find("Wheel")->gameObject().getComponent<Probe>()->seenAtCreate, 7);
    EXPECT_EQ(a.transform().position(), Vec3(1, 2, 3));
}

TEST(Lifecycle, InactiveObjectDefersCreateAndGetsNoCalls) {
    World w;
    GameObject& o = w.rt.createObject("a");
    // Must come before addComponent, which would otherwise run create and enable immediately.
    o.setActive(false);
    o.addComponent<Recorder>();
    w.frames(2);
    EXPECT_TRUE(journal().empty());
    o.setActive(true);
    w.frames(1);
    EXPECT_EQ(journal(), (Strings{"r:create", "r:enable", "r:start", "r:step", "r:frame"}));
}

TEST(Lifecycle, DeactivatingAParentDisablesChildrenAndActivatingReenables) {
    World w;
    GameObject& parent = w.rt.createObject("p");
    GameObject& child = w.rt.createObject("c", &parent.transform());
    auto& r = child.addComponent<Recorder>();
    // Keeps step and frame entries out, so that only switching shows in the journal.
    r.recordFrames = false;
    w.frames(1);
    journal().clear();
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag is untouched by its parent; only the combined state changes. That is
    // how it comes back when the parent does.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(r.isActiveAndEnabled());
    parent.setActive(true);
    // One disable and one enable, with no second create or start.
    EXPECT_EQ(journal(), (Strings{"r:disable", "r:enable"}));
}

TEST(Lifecycle, DestroyIsDeferredAndWeakLinksReadEmptyAfter) {
    World w;
    GameObject& o = w.rt.createObject("victim");
    GameObject& child = w.rt.createObject("kid", &o.transform());
    auto& r = child.addComponent<Recorder>();
    r.recordFrames = false;
    Ref<GameObject> link(&o);
    // Points to a component on the child, to show that destroying the parent also empties links
    // further down the tree.
    Ref<Recorder> compLink(&r);
    w.frames(1);
    journal().clear();

    struct Killer : Component {
        Ref<GameObject> target;
        bool sawItThisFrame = false;
        void onFrame() override {
            // A link to a destroyed object reads as null, so the target is destroyed only once
            // even if more frames run.
            if (GameObject* t = target.get()) {
                runtime().destroy(*t);
                sawItThisFrame = runtime().find("victim") != nullptr;  // still there until the frame ends
            }
        }
    };
    auto& k = w.rt.createObject("killer").addComponent<Killer>();
    k.target = link;
    w.frames(1);
    EXPECT_TRUE(k.sawItThisFrame);
    EXPECT_FALSE(link);
    EXPECT_FALSE(compLink);
    EXPECT_EQ(w.rt.find("victim"), nullptr);
    EXPECT_EQ(w.rt.find("kid"), nullptr);
    // The only recorder sits on the child, so both entries come from the parent's destruction
    // reaching it, disable before destroy.
    EXPECT_EQ(journal(), (Strings{"r:disable", "r:destroy"}));
}

TEST(Lifecycle, DestroyingOneComponentKeepsTheObject) {
    World w;
    GameObject& o = w.rt.createObject("a");
    auto& r = o.addComponent<Recorder>();
    r.recordFrames = false;
    Ref<Recorder> link(&r);
    w.rt.destroy(r);
    // Called between frames, destroy still waits: the component lives until the next frame has
    // run.
    EXPECT_TRUE(link);
    w.frames(1);
    EXPECT_FALSE(link);
    EXPECT_EQ(o.getComponent<Recorder>(), nullptr);
    EXPECT_EQ(w.rt.find("a"), &o);
}

TEST(Lifecycle, FindSeesActiveObjectsOnlyAndTagsInCreationOrder) {
    World w;
    GameObject& a = w.rt.createObject("Checkpoint0");
    GameObject& b = w.rt.createObject("Checkpoint1");
    GameObject& c = w.rt.createObject("Checkpoint2");
    for (GameObject* o : {&a, &b, &c}) o->setTag("Checkpoint");
    b.setActive(false);
    // The inactive middle object is left out and the others keep their creation order.
    EXPECT_EQ(w.rt.findAllWithTag("Checkpoint"), (std::vector<GameObject*>{&a, &c}));
    EXPECT_EQ(w.rt.find("Checkpoint1"), nullptr);
    EXPECT_EQ(w.rt.find("Checkpoint2"), &c);
    EXPECT_EQ(w.rt.findWithTag("Nothing"), nullptr);
}

TEST(Lifecycle, ComponentsAreFoundByType) {
    World w;
    struct Base : Component {};
    struct Derived : Base {};
    GameObject& p = w.rt.createObject("p");
    GameObject& c = w.rt.createObject("c", &p.transform());
    auto& d = c.addComponent<Derived>();
    EXPECT_EQ(p.getComponentInChildren<Base>(), &d);
    // The search upwards begins at the object itself: d sits on c, not on its parent.
    EXPECT_EQ(c.getComponentInParent<Derived>(), &d);
    // getComponent looks at this object alone, and p has no component of its own.
    EXPECT_EQ(p.getComponent<Base>(), nullptr);
    EXPECT_EQ(w.rt.findComponents<Base>(), (std::vector<Base*>{&d}));
    c.setActive(false);
    EXPECT_EQ(p.getComponentInChildren<Base>(), nullptr);
    // Passing true includes components on inactive objects, which the plain call above skips.
    EXPECT_EQ(p.getComponentInChildren<Base>(true), &d);
}

// The frame's callbacks reach components in creation order whatever is switched on or off during a pass:
// a component switched on during a pass is called in it when it comes later in that order, not when it
// came earlier; one switched off and on again keeps its place; a destroyed one has its last frame.
TEST(Lifecycle, CallsKeepCreationOrderWhileComponentsAreSwitchedDuringAPass) {
    enum Act { SwitchOn, OffAndOn, Destroy };
    struct Case {
        const char* name;
        int actor, target;  // the component whose onFrame acts, and the one it acts on
        Act act;
        // Enable and disable happen at once, inside the actor's onFrame. In "on, later" 0 records
        // its frame and then enables 2, so 2:enable stands before 1:frame, and 2 is still reached
        // in the same pass. In "on, earlier" the place of 0 has gone by, so it is enabled now and
        // first called in the next frame.
        Strings frame, next;  // the frame in which it acts, and the one after
    };
    const Strings all{"0:frame", "1:frame", "2:frame"};
    const Case cases[] = {
        {"on, later", 0, 2, SwitchOn, {"0:frame", "2:enable", "1:frame", "2:frame"}, all},
        {"on, earlier", 2, 0, SwitchOn, {"1:frame", "2:frame", "0:enable"}, all},
        {"off and on, earlier", 1, 0, OffAndOn, {"0:frame", "1:frame", "0:disable", "0:enable", "2:frame"}, all},
        {"off and on, later", 0, 2, OffAndOn, {"0:frame", "2:disable", "2:enable", "1:frame", "2:frame"}, all},
        {"destroyed", 0, 1, Destroy, {"0:frame", "1:frame", "2:frame", "1:disable", "1:destroy"}, {"0:frame", "2:frame"}},
    };
    struct Actor : Recorder {
        using Recorder::Recorder;
        Recorder* target = nullptr;
        Act act = SwitchOn;
        void onFrame() override {
            // Records its own frame first, so the effects of the action follow it in the journal.
            Recorder::onFrame();
            if (!target) return;
            if (act == Destroy) runtime().destroy(target->gameObject());
            if (act == OffAndOn) target->setEnabled(false);
            // Shared by SwitchOn and OffAndOn; for the latter it undoes the line above.
            if (act != Destroy) target->setEnabled(true);
            // Acts once only. Otherwise the following frame would repeat the action, and after
            // Destroy the plain pointer would refer to a component that is gone.
            target = nullptr;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        std::vector<Actor*> rs;
        // One object per component, so destroying the target's object takes no other recorder with
        // it.
        for (int i = 0; i < 3; ++i) rs.push_back(&w.rt.createObject("o").addComponent<Actor>(std::to_string(i)));
        // Gets the starts out of the way before the journal is cleared. A frame of zero length
        // brings no physics step, so only frame entries appear.
        w.frames(1, 0.0);
        // Switched off after its start has run, so turning it on again adds an enable entry but no
        // start.
        if (c.act == SwitchOn) rs[size_t(c.target)]->setEnabled(false);
        rs[size_t(c.actor)]->target = rs[size_t(c.target)];
        rs[size_t(c.actor)]->act = c.act;
        journal().clear();
        w.frames(1, 0.0);
        EXPECT_EQ(journal(), c.frame);
        journal().clear();
        w.frames(1, 0.0);
        EXPECT_EQ(journal(), c.next);
    }
}

// A component that overrides neither callback costs the passes nothing, and one that overrides only
// onFrame still gets every frame after its empty onPhysicsStep ran, also after being switched off and on.
TEST(Lifecycle, AComponentWithoutCallbacksLeavesThePassesAndOthersKeepTheirs) {
    World w;
    struct Quiet : Component {};
    struct FrameOnly : Component {
        int frames = 0;
        void onFrame() override { ++frames; }
    };
    w.rt.createObject("q").addComponent<Quiet>();
    auto& f = w.rt.createObject("f").addComponent<FrameOnly>();
    w.frames(3, 0.02);
    f.setEnabled(false);
    w.frames(1, 0.02);
    f.setEnabled(true);
    w.frames(2, 0.02);
    // 3 frames, then 1 while disabled that does not count, then 2 more: 3 + 0 + 2 = 5.
    EXPECT_EQ(f.frames, 5);
}
