// The ray cast's own walk through the world against Bullet's btCollisionWorld::rayTest on the same
// world: over a fan of rays from all round (hits, misses, grazes, rays that start inside a shape) both
// report the same hits, to the bit — the walk only skips Bullet's tests that could not report a nearer
// hit. Then known distances and normals, and the ignored body.

#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "platform/physics/bullet_world.h"

using phystest::World;
using pr::Vec3;

namespace {

/// A ray cast with Bullet's own btCollisionWorld::rayTest on the same world (no layer filter).
std::optional<pr::RaycastHit> bulletRay(pr::PhysicsWorld& physics, const Vec3& from, const Vec3& dir, float length) {
    physics.syncTransforms();
    const Vec3 to = from + dir / glm::length(dir) * length;  // as the ray cast works out its end
    const btVector3 a(from.x, from.y, from.z), b(to.x, to.y, to.z);
    btCollisionWorld::ClosestRayResultCallback cb(a, b);
    physics.impl().world->rayTest(a, b, cb);
    if (!cb.hasHit()) return std::nullopt;
    pr::RaycastHit h;
    h.distance = cb.m_closestHitFraction * length;
    h.normal = Vec3(cb.m_hitNormalWorld.x(), cb.m_hitNormalWorld.y(), cb.m_hitNormalWorld.z());
    return h;
}

}  // namespace

TEST(RayShapes, AgreeWithBulletsOwnRayTestFromAllRound) {
    World w;
    auto& box = w.object("Box", Vec3(0, 0, 0));
    box.transform().setEulerAngles(Vec3(20, 35, 10));
    box.addComponent<pr::BoxCollider>().setSize(Vec3(2, 1, 3));
    for (int axis = 0; axis < 3; ++axis) {
        auto& pill = w.object("Pill", Vec3(6.0f * float(axis + 1), 0, 0));
        pill.transform().setEulerAngles(Vec3(0, 30, 15));
        auto& c = pill.addComponent<pr::CapsuleCollider>();
        c.setDirection(axis);
        c.setRadius(0.4f);
        c.setHeight(2.0f);
    }
    w.object("Ball", Vec3(0, 0, 6)).addComponent<pr::SphereCollider>().setRadius(0.7f);
    // A body of several children, tested through its compound.
    auto& car = w.object("Car", Vec3(0, 0, -6));
    car.transform().setEulerAngles(Vec3(0, 40, 0));
    car.addComponent<pr::RigidBody>().setKinematic(true);
    w.object("Front", Vec3(0, 0, 0.6f), &car.transform()).addComponent<pr::SphereCollider>().setRadius(0.3f);
    w.object("Back", Vec3(0, 0.1f, -0.6f), &car.transform()).addComponent<pr::BoxCollider>().setSize(Vec3(0.8f));
    w.steps(1);

    const Vec3 targets[] = {Vec3(0, 0, 0), Vec3(6, 0, 0), Vec3(12, 0, 0), Vec3(18, 0, 0), Vec3(0, 0, 6),
                            Vec3(0, 0, -6)};
    int hits = 0, rays = 0;
    for (const Vec3& target : targets)
        for (int i = 0; i < 60; ++i) {
            // Origins round the target (some inside its shape), aimed near it.
            const float a = 0.7f * float(i), b = 0.37f * float(i);
            const float r = i % 7 == 0 ? 0.1f : 2.5f;
            const Vec3 from = target + r * Vec3(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
            const Vec3 aim = target + 0.9f * Vec3(std::sin(1.3f * float(i)), std::cos(0.9f * float(i)), std::sin(0.5f * float(i)));
            const Vec3 dir = aim - from;
            SCOPED_TRACE(testing::Message() << "target " << target.x << "," << target.z << " ray " << i);
            auto ours = w.physics->raycast(from, dir, 6.0f);
            auto theirs = bulletRay(*w.physics, from, dir, 6.0f);
            ++rays;
            ASSERT_EQ(ours.has_value(), theirs.has_value());
            if (!ours) continue;
            ++hits;
            EXPECT_EQ(ours->distance, theirs->distance);
            EXPECT_GT(glm::dot(ours->normal, glm::normalize(theirs->normal)), 0.99999f);
        }
    EXPECT_GT(hits, rays / 3);  // the fan meets the shapes often enough to mean something
}

TEST(RayShapes, DistancesAndNormalsOnKnownShapes) {
    World w;
    auto& box = w.object("Box", Vec3(0, 0, 0));
    box.transform().setEulerAngles(Vec3(0, 45, 0));
    box.addComponent<pr::BoxCollider>().setSize(Vec3(2, 1, 2));
    auto& pill = w.object("Pill", Vec3(10, 0, 0));
    auto& c = pill.addComponent<pr::CapsuleCollider>();
    c.setDirection(0);  // along x: caps centred at x = 9.5 and 10.5
    c.setRadius(0.5f);
    c.setHeight(2.0f);
    const float s2 = std::sqrt(2.0f);
    struct Case {
        Vec3 from, dir;
        float distance;  // NaN: no hit
        Vec3 normal;
    };
    const Case cases[] = {
        {Vec3(0, 5, 0.3f), Vec3(0, -1, 0), 4.5f, Vec3(0, 1, 0)},                // top face of the turned box
        {Vec3(-5, 0, -5), Vec3(1, 0, 1), 5.0f * s2 - 1.0f, Vec3(-1, 0, -1) / s2},  // a side face, head on
        {Vec3(0, 0.2f, 0), Vec3(0, -1, 0), NAN, Vec3(0)},                       // starts inside the box
        {Vec3(0, 3, 0), Vec3(0, 1, 0), NAN, Vec3(0)},                           // points away
        {Vec3(10, 5, 0), Vec3(0, -1, 0), 4.5f, Vec3(0, 1, 0)},                 // the capsule's side
        {Vec3(14, 0, 0), Vec3(-1, 0, 0), 3.0f, Vec3(1, 0, 0)},                 // its end cap, on the axis
        {Vec3(10.5f + 0.3f, 5, 0), Vec3(0, -1, 0), 5.0f - 0.4f, Vec3(0.6f, 0.8f, 0)},  // on the cap's slope
        {Vec3(11.2f, 5, 0), Vec3(0, -1, 0), NAN, Vec3(0)},                     // just past the cap
        {Vec3(10, 0.1f, 0), Vec3(0, 1, 0), NAN, Vec3(0)},                      // starts inside the capsule
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.from.x << "," << k.from.y << "," << k.from.z);
        auto hit = w.physics->raycast(k.from, k.dir, 20.0f);
        if (std::isnan(k.distance)) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_NEAR(hit->distance, k.distance, 2e-3f);  // Bullet's cast stops within about a millimetre
        EXPECT_NEAR(glm::dot(hit->normal, k.normal), 1.0f, 1e-3f);
    }
}

TEST(RayShapes, ARayPassesOverTheBodyItIgnores) {
    World w;
    w.ground();
    auto& car = w.boxBody("Car", Vec3(0, 0.5f, 0), Vec3(1.0f), 1.0f, false);
    auto* body = car.getComponent<pr::RigidBody>();
    // From above the car: it is hit unless ignored; then the ground below it is.
    auto hit = w.physics->raycast(Vec3(0, 3, 0), pr::kVecDown, 10.0f, pr::RayFilter{pr::kAllLayers, nullptr});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidBody, body);
    hit = w.physics->raycast(Vec3(0, 3, 0), pr::kVecDown, 10.0f, pr::RayFilter{pr::kAllLayers, body});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name(), "Ground");
    EXPECT_NEAR(hit->distance, 3.0f, 1e-3f);
}
