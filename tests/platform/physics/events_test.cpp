// Trigger and contact events, their delivery, and the layer table.

#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

using phystest::body;
using phystest::EventLog;
using phystest::World;
using pr::Vec3;

TEST(Trigger, EnterAndExitFireOnceEachAsABodyPassesThrough) {
    enum class Setup { StaticTriggerMovingSolid, TriggerChildOfMovingBody, TriggerMeetsTrigger };
    for (Setup setup :
         {Setup::StaticTriggerMovingSolid, Setup::TriggerChildOfMovingBody, Setup::TriggerMeetsTrigger}) {
        SCOPED_TRACE(int(setup));
        World w;
        auto& zone = w.staticBox("Zone", Vec3(0.0f), Vec3(1.0f));
        zone.getComponent<pr::BoxCollider>()->setTrigger(setup != Setup::TriggerChildOfMovingBody);
        auto& zoneLog = zone.addComponent<EventLog>();

        // A body moving along +x at 2 units/s from x = −3 to x = +3, its one collider on a child.
        auto& root = w.object("Mover", Vec3(-3, 0, 0));
        auto& rootLog = root.addComponent<EventLog>();
        auto& rb = root.addComponent<pr::RigidBody>();
        rb.setUseGravity(false);
        rb.setVelocity(Vec3(2, 0, 0));
        auto& part = w.object("Part", Vec3(0, 0.2f, 0), &root.transform());
        part.addComponent<pr::SphereCollider>().setRadius(0.25f);
        part.getComponent<pr::SphereCollider>()->setTrigger(setup != Setup::StaticTriggerMovingSolid);
        auto& partLog = part.addComponent<EventLog>();

        w.steps(150);
        ASSERT_GT(root.transform().position().x, 2.5f);
        EXPECT_EQ(zoneLog.lines, (std::vector<std::string>{"enter:Part", "exit:Part"}));
        EXPECT_EQ(partLog.lines, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
        EXPECT_EQ(rootLog.lines,
                  (std::vector<std::string>{"enter:Zone", "exit:Zone"}));  // the body's object too
    }
}

TEST(Trigger, StaticPairsAndOwnBodyPairsReportNothing) {
    World w;
    auto& zone = w.staticBox("Zone", Vec3(0.0f), Vec3(2.0f));
    zone.getComponent<pr::BoxCollider>()->setTrigger(true);
    auto& zoneLog = zone.addComponent<EventLog>();
    w.staticBox("Wall", Vec3(0.5f, 0, 0), Vec3(1.0f));  // static inside a static trigger
    auto& car = w.boxBody("Car", Vec3(5, 0, 0), Vec3(1.0f), 1.0f, false);
    auto& roof = w.object("Roof", Vec3(0, 0.4f, 0), &car.transform());
    roof.addComponent<pr::BoxCollider>().setTrigger(true);  // overlaps its own body's box
    auto& roofLog = roof.addComponent<EventLog>();
    w.steps(10);
    EXPECT_TRUE(zoneLog.lines.empty());
    EXPECT_TRUE(roofLog.lines.empty());
}

TEST(Trigger, ColliderLeavingTheWorldInsideATriggerReportsAnExitAtOnce) {
    enum class Leave { Disable, Deactivate, Destroy, DestroyTrigger };
    for (Leave how : {Leave::Disable, Leave::Deactivate, Leave::Destroy, Leave::DestroyTrigger}) {
        SCOPED_TRACE(int(how));
        World w;
        auto& zone = w.staticBox("Zone", Vec3(0.0f), Vec3(2.0f));
        zone.getComponent<pr::BoxCollider>()->setTrigger(true);
        auto& zoneLog = zone.addComponent<EventLog>();
        auto& car = w.boxBody("Car", Vec3(0.0f), Vec3(0.5f), 1.0f, false);
        auto& carLog = car.addComponent<EventLog>();
        auto& part = w.object("Part", Vec3(0.0f), &car.transform());
        auto& partCollider = part.addComponent<pr::SphereCollider>();
        partCollider.setRadius(0.2f);
        w.steps(2);
        ASSERT_EQ(zoneLog.count("enter:Part"), 1);
        ASSERT_EQ(carLog.count("enter:Zone"), 2);  // its own box and the part's sphere
        switch (how) {
            case Leave::Disable:
                partCollider.setEnabled(false);
                break;
            case Leave::Deactivate:
                part.setActive(false);
                break;
            case Leave::Destroy:
                w.rt.destroy(part);
                break;
            case Leave::DestroyTrigger:
                w.rt.destroy(zone);
                break;
        }
        if (how == Leave::Destroy || how == Leave::DestroyTrigger) {
            EXPECT_EQ(carLog.count("exit:Zone"), 0);
            w.steps(1);  // destroyed at the end of the frame
        }
        if (how == Leave::DestroyTrigger) {
            EXPECT_EQ(carLog.count("exit:Zone"), 2);  // the zone's own components went with it
            continue;
        }
        EXPECT_EQ(zoneLog.count("exit:Part"), 1);
        EXPECT_EQ(carLog.count("exit:Zone"), 1);
        EXPECT_EQ(zoneLog.count("exit:Car"), 0);
        w.steps(3);
        EXPECT_EQ(zoneLog.count("exit:Part"), 1);  // once only
        if (how == Leave::Disable) {
            partCollider.setEnabled(true);
            w.steps(1);
            EXPECT_EQ(zoneLog.count("enter:Part"), 2);  // back inside at the next step
        }
    }
}

TEST(Trigger, ATriggerSwitchedOffByItsOwnEnterEndsCleanly) {
    // A component that switches its own trigger off when something enters.
    struct SwitchOff : pr::Component {
        int enters = 0, exits = 0;
        void onTriggerEnter(pr::Collider&) override {
            ++enters;
            getComponent<pr::BoxCollider>()->setEnabled(false);
        }
        void onTriggerExit(pr::Collider&) override { ++exits; }
    };
    World w;
    auto& zone = w.staticBox("Zone", Vec3(0.0f), Vec3(2.0f));
    zone.getComponent<pr::BoxCollider>()->setTrigger(true);
    auto& sw = zone.addComponent<SwitchOff>();
    auto& logA = w.boxBody("A", Vec3(0.3f, 0, 0), Vec3(0.2f), 1.0f, false).addComponent<EventLog>();
    auto& logB = w.boxBody("B", Vec3(-0.3f, 0, 0), Vec3(0.2f), 1.0f, false).addComponent<EventLog>();
    w.steps(3);
    EXPECT_EQ(sw.enters, 1);  // B's enter of the same step was dropped with the trigger
    EXPECT_EQ(sw.exits, 1);   // A's stay ended by the switch-off
    // A's half of the enter had not been delivered yet, so A hears neither enter nor exit; B nothing.
    EXPECT_TRUE(logA.lines.empty());
    EXPECT_TRUE(logB.lines.empty());
}

TEST(Contact, BeginReportsTheRelativeVelocityOfAKnownCollision) {
    struct Case {
        const char* name;
        float speedA, speedB;  // along x; B is static when its speed is NaN
    };
    const Case cases[] = {{"box into a static wall", 3.0f, NAN}, {"two boxes head on", 2.0f, -1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto& a = w.boxBody("A", Vec3(-2, 0, 0), Vec3(1.0f), 1.0f, false);
        body(a).setVelocity(Vec3(c.speedA, 0, 0));
        auto& logA = a.addComponent<EventLog>();
        const bool staticB = std::isnan(c.speedB);
        pr::GameObject& b = staticB ? w.staticBox("B", Vec3(1, 0, 0), Vec3(1.0f))
                                    : w.boxBody("B", Vec3(1, 0, 0), Vec3(1.0f), 1.0f, false);
        if (!staticB) body(b).setVelocity(Vec3(c.speedB, 0, 0));
        auto& logB = b.addComponent<EventLog>();
        w.steps(120);
        ASSERT_EQ(logA.count("contact:B"), 1);
        ASSERT_EQ(logB.count("contact:A"), 1);
        const float rel = c.speedA - (staticB ? 0.0f : c.speedB);
        const pr::Collision& ca = logA.contacts[0];
        EXPECT_NEAR(ca.relativeVelocity.x, rel, 1e-3f);
        EXPECT_NEAR(glm::length(ca.relativeVelocity), rel, 1e-3f);
        EXPECT_NEAR(logB.contacts[0].relativeVelocity.x, -rel, 1e-3f);
        ASSERT_GE(ca.contactCount, 1);
        for (int i = 0; i < ca.contactCount; ++i) {
            const pr::ContactPoint& p = ca.contacts[size_t(i)];
            EXPECT_NEAR(p.normal.x, -1.0f, 1e-3f);  // from B towards A
            EXPECT_EQ(p.thisCollider, a.getComponent<pr::Collider>());
            EXPECT_EQ(p.otherCollider, b.getComponent<pr::Collider>());
            EXPECT_LT(p.separation, 0.02f);
            // Where the faces met: the wall's face, or where the two boxes closed their gap of 2.
            const float meet = staticB ? 0.5f : -1.5f + c.speedA * 2.0f / rel;
            EXPECT_NEAR(p.point.x, meet, 0.08f);
        }
        EXPECT_LT(ca.impulse.x, 0.0f);  // A was pushed back
        EXPECT_EQ(ca.rigidBody, b.getComponent<pr::RigidBody>());
    }
}

TEST(Contact, DeliveredToTheCollidersObjectAndItsBodysObject) {
    World w;
    w.ground();
    auto& car = w.object("Car", Vec3(0, 1, 0));
    car.addComponent<pr::RigidBody>();
    auto& carLog = car.addComponent<EventLog>();
    auto& shell = w.object("Shell", Vec3(0.0f), &car.transform());
    shell.addComponent<pr::BoxCollider>().setSize(Vec3(0.4f, 0.2f, 0.6f));
    auto& shellLog = shell.addComponent<EventLog>();
    auto& groundLog = w.rt.find("Ground")->addComponent<EventLog>();
    w.steps(100);
    EXPECT_EQ(carLog.lines, (std::vector<std::string>{"contact:Ground"}));
    EXPECT_EQ(shellLog.lines, (std::vector<std::string>{"contact:Ground"}));
    ASSERT_EQ(groundLog.lines, (std::vector<std::string>{"contact:Shell"}));
    const pr::Collision& g = groundLog.contacts[0];
    EXPECT_EQ(g.gameObject, &shell);
    EXPECT_EQ(g.transform, &car.transform());
    EXPECT_EQ(g.rigidBody, car.getComponent<pr::RigidBody>());
    EXPECT_GT(g.relativeVelocity.y, 2.0f);  // the ground saw the car come down
    EXPECT_NEAR(glm::length(carLog.contacts[0].relativeVelocity), std::sqrt(2.0f * 9.81f * 0.9f), 0.25f);
}

TEST(Layers, NamesMasksAndTheCollisionMatrix) {
    pr::PhysicsLayers layers;
    EXPECT_EQ(layers.name(0), "Default");
    EXPECT_EQ(layers.indexOf("Default"), 0);
    EXPECT_EQ(layers.indexOf("Road"), -1);
    layers.setName(8, "Road");
    layers.setName(16, "Wall");
    layers.setName(40, "Nowhere");
    EXPECT_EQ(layers.indexOf("Road"), 8);
    EXPECT_EQ(layers.name(40), "");
    EXPECT_EQ(layers.mask({"Road", "Wall", "Unknown"}), pr::layerBit(8) | pr::layerBit(16));
    EXPECT_FALSE(layers.ignoresCollision(8, 16));
    layers.setIgnoreCollision(16, 8);
    EXPECT_TRUE(layers.ignoresCollision(8, 16));
    EXPECT_EQ(layers.collisionMask(8), pr::kAllLayers & ~pr::layerBit(16));
    layers.setIgnoreCollision(8, 16, false);
    EXPECT_FALSE(layers.ignoresCollision(16, 8));
}

TEST(Layers, IgnoredLayerPairsPassThroughEvenWithinOneBody) {
    World w;
    w.physics->layers().setIgnoreCollision(8, 9);
    w.ground().setLayer(9);
    // A body with a lower child on layer 8 (ignores the ground) and an upper child on layer 0.
    auto& root = w.object("Body", Vec3(0, 3, 0));
    root.addComponent<pr::RigidBody>();
    auto& low = w.object("Low", Vec3(0.0f), &root.transform());
    low.setLayer(8);
    low.addComponent<pr::BoxCollider>();
    auto& high = w.object("High", Vec3(0, 1, 0), &root.transform());
    high.addComponent<pr::BoxCollider>();
    w.steps(150);
    EXPECT_NEAR(root.transform().position().y, -0.5f, 0.02f);  // resting on the upper child

    // The matrix can change at run time: now the upper child falls through as well.
    w.physics->layers().setIgnoreCollision(0, 9);
    w.steps(30);
    EXPECT_LT(root.transform().position().y, -1.0f);

    // And so can an object's layer: a box resting on the ground (9 against 9) falls once it moves to 0.
    auto& box = w.boxBody("Box", Vec3(5, 0.5f, 0));
    box.setLayer(9);
    w.steps(30);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
    box.setLayer(0);
    w.steps(30);
    EXPECT_LT(box.transform().position().y, 0.0f);
}

TEST(Trigger, NothingIsReportedWhileASceneIsTornDown) {
    World w;
    auto& zone = w.staticBox("Zone", Vec3(0.0f), Vec3(2.0f));
    zone.getComponent<pr::BoxCollider>()->setTrigger(true);
    auto& kept = w.boxBody("Kept", Vec3(0.0f), Vec3(0.5f), 1.0f, false);
    auto& keptLog = kept.addComponent<EventLog>();
    w.rt.dontDestroyOnLoad(kept);
    auto& other = w.boxBody("Other", Vec3(0.7f, 0, 0), Vec3(0.3f), 1.0f, false);
    other.addComponent<EventLog>();
    w.steps(2);
    ASSERT_EQ(keptLog.lines, (std::vector<std::string>{"enter:Zone"}));
    w.rt.loadSceneNow("Other");
    EXPECT_EQ(keptLog.lines,
              (std::vector<std::string>{"enter:Zone"}));  // the zone left with its scene, quietly
    w.steps(3);
    EXPECT_EQ(keptLog.lines.size(), 1u);
}
