// Bodies made of several colliders on child objects, and per-collider materials.

#include <gtest/gtest.h>

#include "fixture.h"

using phystest::body;
using phystest::World;
using pr::Vec3;

namespace {

/// The name of what a ray straight down at (x, z) hits first, or "".
std::string hitAt(World& w, float x, float z) {
    auto hit = w.physics->raycast(Vec3(x, 10, z), pr::kVecDown, 30.0f);
    return hit ? hit->gameObject->name() : "";
}

}  // namespace

TEST(Compound, ChildCollidersFollowTheirLocalTransformsAndActivation) {
    World w;
    auto& root = w.object("Car");
    root.addComponent<pr::RigidBody>().setKinematic(true);
    auto& part = w.object("Part", Vec3(2, 0, 0), &root.transform());
    auto& box = part.addComponent<pr::BoxCollider>();
    box.setSize(Vec3(0.5f));
    EXPECT_EQ(box.attachedRigidBody(), root.getComponent<pr::RigidBody>());
    EXPECT_EQ(hitAt(w, 2, 0), "Part");

    part.transform().setLocalPosition(Vec3(-2, 0, 0));  // seen from the next step on
    EXPECT_EQ(hitAt(w, 2, 0), "Part");
    w.steps(1);
    EXPECT_EQ(hitAt(w, 2, 0), "");
    EXPECT_EQ(hitAt(w, -2, 0), "Part");

    // Switching the child or its collider off and on applies at once.
    part.setActive(false);
    EXPECT_EQ(hitAt(w, -2, 0), "");
    EXPECT_EQ(box.attachedRigidBody(), nullptr);
    part.setActive(true);
    EXPECT_EQ(hitAt(w, -2, 0), "Part");
    box.setEnabled(false);
    EXPECT_EQ(hitAt(w, -2, 0), "");
    box.setEnabled(true);
    EXPECT_EQ(hitAt(w, -2, 0), "Part");

    // The body's own moves carry the child along: a quarter turn sends local −x to +z.
    root.transform().setEulerAngles(Vec3(0, 90, 0));
    w.steps(1);
    EXPECT_EQ(hitAt(w, -2, 0), "");
    EXPECT_EQ(hitAt(w, 0, 2), "Part");

    // A child moved out from under the body becomes static where it is.
    part.transform().setParent(nullptr);
    w.steps(1);
    EXPECT_EQ(box.attachedRigidBody(), nullptr);
    root.transform().setPosition(Vec3(5, 0, 0));
    w.steps(1);
    EXPECT_EQ(hitAt(w, 0, 2), "Part");
}

TEST(Compound, BodyRestsOnTheUnionOfItsChildrenAroundTheirCommonCentre) {
    World w;
    w.ground();
    // Two equal boxes a metre either side of the body's origin, nothing in between.
    auto& root = w.object("Dumbbell", Vec3(0, 2, 0));
    auto& rb = root.addComponent<pr::RigidBody>();
    for (float x : {-1.0f, 1.0f})
        w.object("End", Vec3(x, 0, 0), &root.transform()).addComponent<pr::BoxCollider>();
    w.steps(150);
    EXPECT_NEAR(root.transform().position().y, 0.5f, 0.01f);
    EXPECT_LT(glm::length(rb.velocity()), 0.05f);
    EXPECT_FALSE(w.physics->raycast(Vec3(0, 10, 0), pr::kVecDown, 9.0f));  // the gap between the ends

    // The automatic centre of mass weighs the children by volume.
    auto& lopsided = w.object("Lopsided", Vec3(10, 5, 0));
    auto& lb = lopsided.addComponent<pr::RigidBody>();
    lb.setUseGravity(false);
    w.object("Big", Vec3(1, 0, 0), &lopsided.transform()).addComponent<pr::BoxCollider>().setSize(Vec3(0.4f));
    w.object("Small", Vec3(-1, 0.5f, 0), &lopsided.transform())
        .addComponent<pr::BoxCollider>()
        .setSize(Vec3(0.2f));
    EXPECT_NEAR(lb.centerOfMass().x, (0.064f - 0.008f) / 0.072f, 1e-5f);
    EXPECT_NEAR(lb.centerOfMass().y, 0.008f * 0.5f / 0.072f, 1e-5f);
    EXPECT_GT(lb.inertiaTensor().y, lb.inertiaTensor().x);  // long along x: hardest to turn about y (and z)
}

TEST(Compound, FrictionAndBouncinessAreSetPerCollider) {
    World w;
    auto& ground = w.ground();
    auto& floor = *ground.getComponent<pr::BoxCollider>();
    floor.setFriction(0.0f);
    floor.setBounciness(1.0f);
    auto& slick = w.boxBody("Slick", Vec3(0, 0.25f, 0), Vec3(0.5f));
    slick.getComponent<pr::BoxCollider>()->setFriction(0.0f);
    auto& grippy = w.boxBody("Grippy", Vec3(0, 0.25f, 5), Vec3(0.5f));
    grippy.getComponent<pr::BoxCollider>()->setFriction(1.0f);
    auto& dead = w.sphereBody("Dead", Vec3(5, 1.0f, 0), 0.2f);
    auto& bouncy = w.sphereBody("Bouncy", Vec3(5, 1.0f, 5), 0.2f);
    bouncy.getComponent<pr::SphereCollider>()->setBounciness(1.0f);
    w.steps(5);
    body(slick).setVelocity(Vec3(3, 0, 0));
    body(grippy).setVelocity(Vec3(3, 0, 0));
    float deadPeak = 0.0f, bouncyPeak = 0.0f;
    bool deadLanded = false, bouncyLanded = false;
    for (int i = 0; i < 50; ++i) {
        w.steps(1);
        const float dy = dead.transform().position().y, by = bouncy.transform().position().y;
        deadLanded |= dy < 0.25f;
        bouncyLanded |= by < 0.25f;
        if (deadLanded) deadPeak = std::max(deadPeak, dy);
        if (bouncyLanded) bouncyPeak = std::max(bouncyPeak, by);
    }
    EXPECT_NEAR(body(slick).velocity().x, 3.0f, 0.05f);   // friction (0 + 0) / 2
    EXPECT_NEAR(body(grippy).velocity().x, 0.0f, 0.05f);  // friction (1 + 0) / 2 stops it within 0.7 s
    EXPECT_LT(deadPeak, 0.5f);                            // bounciness (0 + 1) / 2: a small hop
    EXPECT_GT(bouncyPeak, 0.8f);                          // bounciness 1: nearly back to its start
}

TEST(Compound, MeshColliderBelowABodyTakesNoPart) {
    World w;
    auto& root = w.object("Body");
    root.addComponent<pr::RigidBody>().setKinematic(true);
    auto& part = w.object("Part", Vec3(0.0f), &root.transform());
    auto tri = std::make_shared<pr::CollisionMesh>();
    tri->vertices = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}};
    tri->indices = {0, 1, 2, 2, 1, 7};  // the second triangle points past the vertices: left out
    part.addComponent<pr::MeshCollider>().setMesh(tri);
    EXPECT_EQ(hitAt(w, 0, 0), "");
    part.transform().setParent(nullptr);  // static once it is on its own
    w.steps(1);
    EXPECT_EQ(hitAt(w, 0, 0), "Part");
}

TEST(Compound, TwoBodiesOfSeveralCollidersMeetChildAgainstChild) {
    World w;
    // Two bodies of two boxes each (at z = ±0.6), flying at each other along x.
    auto make = [&](const std::string& name, float x, float vx) -> pr::GameObject& {
        auto& root = w.object(name, Vec3(x, 0, 0));
        auto& rb = root.addComponent<pr::RigidBody>();
        rb.setUseGravity(false);
        rb.setVelocity(Vec3(vx, 0, 0));
        for (int i : {1, 2}) {
            auto& part =
                w.object(name + std::to_string(i), Vec3(0, 0, i == 1 ? 0.6f : -0.6f), &root.transform());
            part.addComponent<pr::BoxCollider>().setSize(Vec3(0.5f));
            part.addComponent<phystest::EventLog>();
        }
        root.addComponent<phystest::EventLog>();
        return root;
    };
    auto& a = make("A", -2.0f, 1.5f);
    auto& b = make("B", 2.0f, -1.5f);
    w.steps(100);
    auto log = [](pr::GameObject& o) -> phystest::EventLog& { return *o.getComponent<phystest::EventLog>(); };
    auto& a1 = log(*w.rt.find("A1"));
    EXPECT_EQ(a1.lines, (std::vector<std::string>{"contact:B1"}));
    EXPECT_EQ(log(*w.rt.find("A2")).lines, (std::vector<std::string>{"contact:B2"}));
    EXPECT_EQ(log(*w.rt.find("B1")).lines, (std::vector<std::string>{"contact:A1"}));
    EXPECT_EQ(log(a).lines.size(), 2u);  // one per child pair, on the body's object too
    EXPECT_EQ(log(b).count("contact:A2"), 1);
    ASSERT_EQ(a1.contacts.size(), 1u);
    EXPECT_NEAR(a1.contacts[0].relativeVelocity.x, 3.0f, 1e-3f);
    EXPECT_EQ(a1.contacts[0].transform, &b.transform());
    // Equal and opposite: both come to a stop against each other, face to face.
    EXPECT_NEAR(body(a).velocity().x, 0.0f, 0.05f);
    EXPECT_NEAR(b.transform().position().x - a.transform().position().x, 0.5f, 0.02f);
}
