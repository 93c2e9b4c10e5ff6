// Ray casts and box overlaps.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "fixture.h"

using phystest::body;
using phystest::World;
using pr::Vec3;

// Every ray goes straight down a stack on the y axis: the trigger spans y = 3.5 to 4.5, the crate
// 1.5 to 2.5, and the ground's top is at 0. Which object answers therefore shows what the filter
// let through.
TEST(Raycast, IgnoresMaskedLayersAndTriggers) {
    World w;
    w.ground();
    w.staticBox("Crate", Vec3(0, 2, 0), Vec3(1.0f)).setLayer(5);  // top face at y = 2.5
    // From y = 10 this would be hit at distance 5.5, before the crate at 7.5, so a ray that
    // counted triggers would fail the first case.
    w.staticBox("Zone", Vec3(0, 4, 0), Vec3(1.0f)).getComponent<pr::BoxCollider>()->setTrigger(true);
    struct Case {
        const char* name;
        Vec3 origin;
        float maxDistance;
        uint32_t mask;
        const char* hit;  // null: no hit
        float distance;
    };
    // Distances run from the origin's y down to the top face, 10 - 2.5 = 7.5 for the crate, so a
    // length of 7.4 just misses. A shape that contains the ray's origin is not hit: from y = 2 the
    // ray leaves the crate and meets the ground 2 further down.
    const Case cases[] = {
        {"every layer: the crate, not the trigger above it", {0, 10, 0}, 20, pr::kAllLayers, "Crate", 7.5f},
        {"crate layer masked out", {0, 10, 0}, 20, ~pr::layerBit(5), "Ground", 10.0f},
        {"only the crate layer", {0, 10, 0}, 20, pr::layerBit(5), "Crate", 7.5f},
        {"a layer nobody is on", {0, 10, 0}, 20, pr::layerBit(7), nullptr, 0},
        {"too short", {0, 10, 0}, 7.4f, pr::kAllLayers, nullptr, 0},
        {"starting inside the crate", {0, 2, 0}, 20, pr::kAllLayers, "Ground", 2.0f},
        {"starting inside the trigger", {0, 4, 0}, 20, pr::kAllLayers, "Crate", 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The direction is deliberately not of unit length. Distances must still come out in world
        // units: the crate at 7.5, not at 2.5 multiples of the vector.
        auto hit = w.physics->raycast(c.origin, Vec3(0, -3, 0), c.maxDistance, c.mask);
        if (!c.hit) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->gameObject->name(), c.hit);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit->point.y, c.origin.y - c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
        // Nothing in this world has a rigid body, so the hit's transform is that of the collider's
        // own object.
        EXPECT_EQ(hit->rigidBody, nullptr);
        EXPECT_EQ(hit->transform, &hit->gameObject->transform());
    }
    EXPECT_FALSE(w.physics->raycast(Vec3(0, 10, 0), Vec3(0.0f), 20.0f));  // no direction
}

TEST(Raycast, ReportsDistancePointAndNormalOnASlope) {
    const pr::Quat tilt = pr::eulerToQuat(Vec3(0, 20, 30));  // 30° of slope, turned 20° about y
    // The slope's surface is the plane through the world origin with this normal, for the mesh and
    // for the box alike, so one formula gives the expected hits of both.
    const Vec3 n = tilt * pr::kVecUp;
    for (bool mesh : {false, true}) {
        SCOPED_TRACE(mesh ? "mesh" : "box");
        World w;
        auto& slope = w.object("Slope");
        slope.transform().setRotation(tilt);
        if (mesh) {
            auto quad = std::make_shared<pr::CollisionMesh>();
            quad->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
            // Both triangles are wound so that their edge cross product points along -y. The rays
            // from above still expect the normal along +n, so the reported normal must follow the
            // side that was hit, not the winding.
            quad->indices = {0, 1, 2, 0, 2, 3};
            slope.addComponent<pr::MeshCollider>().setMesh(quad);
        } else {
            auto& box = slope.addComponent<pr::BoxCollider>();
            box.setSize(Vec3(10, 1, 10));
            box.setCenter(Vec3(0, -0.5f, 0));  // top face through the object's origin
        }
        // Rays down and slanted; the plane through the origin with normal n.
        const Vec3 dirs[] = {{0, -1, 0}, glm::normalize(Vec3(0.3f, -1, -0.2f))};
        for (const Vec3& d : dirs) {
            const Vec3 o(1.0f, 5.0f, 0.3f);
            // Solves dot(n, o + d * t) = 0 for t. Since d has unit length, t is also the distance
            // along the ray.
            const float t = -glm::dot(n, o) / glm::dot(n, d);
            auto hit = w.physics->raycast(o, d, 20.0f);
            ASSERT_TRUE(hit.has_value());
            EXPECT_EQ(hit->gameObject, &slope);
            EXPECT_NEAR(hit->distance, t, 2e-3f);
            EXPECT_NEAR(glm::length(hit->point - (o + d * t)), 0.0f, 2e-3f);
            // A dot product above 0.9999 allows the normal to be off by about 0.8 degrees.
            EXPECT_GT(glm::dot(hit->normal, n), 0.9999f);
        }
        // From below the normal faces the ray (a mesh is hit from both sides, a box is solid).
        auto below = w.physics->raycast(Vec3(0, -3, 0), pr::kVecUp, 20.0f);
        // The start at y = -3 is clear of the box, whose underside lies about 1 / cos 30° = 1.15
        // below the origin. It has to be, because a ray that starts inside a solid shape does not
        // hit it.
        ASSERT_TRUE(below.has_value());
        EXPECT_LT(below->normal.y, 0.0f);
    }
}

// No step is run in this test, so the queries must see new objects, their scales and later size
// changes by themselves.
TEST(Raycast, SeesEachShapeAtItsSizeScaleAndCentre) {
    World w;
    auto& box = w.object("Box", Vec3(0, 0, 0));
    box.transform().setLocalScale(Vec3(1, 2, 1));
    box.addComponent<pr::BoxCollider>().setSize(Vec3(2, 1, 1));  // top at y = 1
    auto& ball = w.object("Ball", Vec3(10, 0, 0));
    ball.transform().setLocalScale(Vec3(2.0f));
    auto& sphere = ball.addComponent<pr::SphereCollider>();
    sphere.setCenter(Vec3(0, 0.5f, 0));  // scaled: centre at y = 1, radius 1
    auto& pill = w.object("Pill", Vec3(20, 0, 0));
    auto& capsule = pill.addComponent<pr::CapsuleCollider>();
    // Direction 0 lays the capsule along x. The height of 2 includes the caps, so their centres
    // are at x = 19.25 and 20.75 and the tips at 19 and 21.
    capsule.setDirection(0);
    capsule.setHeight(2.0f);
    capsule.setRadius(0.25f);
    struct Case {
        float x, top;  // NaN: missed
    };
    // The box ends at x = 1, hence the hit at 0.95 and the miss at 1.05. On the ball, 0.6 off
    // centre gives 1 + sqrt(1 - 0.36) = 1.8. On the capsule, 20.9 is 0.15 past the cap's centre,
    // which gives sqrt(0.0625 - 0.0225) = 0.2.
    const Case cases[] = {{0.0f, 1.0f},  {0.95f, 1.0f},  {1.05f, NAN},  {10.0f, 2.0f},
                          {10.6f, 1.8f}, {20.0f, 0.25f}, {20.9f, 0.2f}, {21.1f, NAN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto hit = w.physics->raycast(Vec3(c.x, 10, 0), pr::kVecDown, 20.0f);
        if (std::isnan(c.top)) {
            EXPECT_FALSE(hit.has_value());
        } else {
            ASSERT_TRUE(hit.has_value());
            EXPECT_NEAR(hit->point.y, c.top, 2e-3f);
        }
    }
    // Sizes apply to queries at once.
    sphere.setRadius(0.25f);
    // The new radius is scaled by 2 to 0.5 and the centre stays at y = 1, so the top is at 1.5.
    EXPECT_NEAR(w.physics->raycast(Vec3(10, 10, 0), pr::kVecDown, 20.0f)->point.y, 1.5f, 2e-3f);
}

TEST(Raycast, ReportsTheChildColliderAndItsBody) {
    World w;
    auto& root = w.object("Car");
    root.addComponent<pr::RigidBody>().setKinematic(true);
    auto& shell = w.object("Shell", Vec3(2, 0, 0), &root.transform());
    shell.addComponent<pr::BoxCollider>();
    auto& nose = w.object("Nose", Vec3(-2, 0, 0), &root.transform());
    nose.addComponent<pr::SphereCollider>();
    nose.setLayer(3);
    auto hit = w.physics->raycast(Vec3(2, 5, 0), pr::kVecDown, 20.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, shell.getComponent<pr::Collider>());
    EXPECT_EQ(hit->gameObject, &shell);
    EXPECT_EQ(hit->rigidBody, root.getComponent<pr::RigidBody>());
    // For a collider on a child, transform names the body's object while gameObject names the
    // child that was hit.
    EXPECT_EQ(hit->transform, &root.transform());
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    hit = w.physics->raycast(Vec3(-2, 5, 0), pr::kVecDown, 20.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->gameObject, &nose);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    // The body is on layers 0 and 3 through its children; the mask is applied per child.
    EXPECT_FALSE(w.physics->raycast(Vec3(-2, 5, 0), pr::kVecDown, 20.0f, ~pr::layerBit(3)));
    // The same mask that hides the nose must leave the shell of the same body visible, so a body
    // cannot be accepted or rejected as a whole.
    EXPECT_TRUE(w.physics->raycast(Vec3(2, 5, 0), pr::kVecDown, 20.0f, ~pr::layerBit(3)));
    EXPECT_FALSE(w.physics->raycast(Vec3(2, 5, 0), pr::kVecDown, 20.0f, pr::layerBit(3)));
}

TEST(OverlapBox, FindsExactlyTheCollidersInside) {
    World w;
    // A 7 × 7 grid of small spheres, and a box turned 45° over the middle.
    const pr::Quat rot = pr::eulerToQuat(Vec3(0, 45, 0));
    const Vec3 half(1.5f, 0.5f, 0.4f);
    std::set<std::string> expected;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j) {
            const std::string name = "S" + std::to_string(i) + "_" + std::to_string(j);
            const Vec3 p(float(i) * 0.65f, 0.0f, float(j) * 0.65f);
            w.sphereBody(name, p, 0.1f, false);
            // In the box's own frame the nearest point is a plain clamp to the half extents. The
            // inverse rotation alone is enough because the box is centred on the origin. For S1_0
            // the local x and z are both 0.46 in size, z is clamped to 0.4, and d = 0.06 is below
            // the radius of 0.1, so it is inside.
            const Vec3 local = glm::inverse(rot) * p;  // sphere against the turned box
            const Vec3 nearest = glm::clamp(local, -half, half);
            const float d = glm::length(local - nearest);
            // Keeps spheres within 0.02 of touching out of the layout, so rounding in the query
            // cannot decide the result.
            ASSERT_GT(std::fabs(d - 0.1f), 0.02f) << name << " sits on the edge: pick another layout";
            if (d < 0.1f) expected.insert(name);
        }
    // Just inside and just outside the box's end, along its own x axis.
    w.boxBody("JustInside", rot * Vec3(1.5f + 0.09f, 0, 0), Vec3(0.2f), 1.0f, false)
        .transform()
        .setRotation(rot);
    // The near face is at 1.61 - 0.1 = 1.51, a gap of 0.01, while JustInside reaches in to 1.49.
    // Both cubes need the box's rotation: unturned, a corner would reach 0.14 along this axis and
    // overlap.
    w.boxBody("JustOutside", rot * Vec3(-1.5f - 0.11f, 0, 0), Vec3(0.2f), 1.0f, false)
        .transform()
        .setRotation(rot);
    expected.insert("JustInside");
    // A static collider and a trigger inside count as well; a collider on a masked layer does not.
    w.staticBox("Post", Vec3(0, 0.3f, 0), Vec3(0.1f));
    expected.insert("Post");
    w.staticBox("Zone", Vec3(0, -0.3f, 0), Vec3(0.1f)).getComponent<pr::BoxCollider>()->setTrigger(true);
    w.staticBox("Hidden", Vec3(0.1f, 0, 0.1f), Vec3(0.05f)).setLayer(4);
    // A body of several children (as a car is): only the child inside counts.
    auto& pair = w.object("Pair", Vec3(0, 0.8f, 0));
    pair.addComponent<pr::RigidBody>().setKinematic(true);
    // The child's centre is at y = 0.8 - 0.35 = 0.45, within the half height of 0.5. PairOut is
    // centred at 1.3 and reaches down only to 1.1.
    w.object("PairIn", Vec3(0, -0.35f, 0), &pair.transform()).addComponent<pr::SphereCollider>().setRadius(0.1f);
    auto& out = w.object("PairOut", Vec3(0, 0.5f, 0), &pair.transform()).addComponent<pr::CapsuleCollider>();
    out.setRadius(0.1f);
    out.setHeight(0.4f);
    expected.insert("PairIn");
    w.steps(1);  // picks up the rotations set above

    std::vector<pr::Collider*> found;
    // This form fills the caller's vector and returns the count, and with no further argument it
    // reports triggers too.
    const int n = w.physics->overlapBox(Vec3(0.0f), half, rot, ~pr::layerBit(4), found);
    std::set<std::string> names;
    for (pr::Collider* c : found)
        names.insert(c->gameObject().name());
    EXPECT_EQ(size_t(n), found.size());
    EXPECT_EQ(names.size(), found.size());  // each collider once
    std::set<std::string> withTrigger = expected;
    withTrigger.insert("Zone");
    EXPECT_EQ(names, withTrigger);

    names.clear();
    // The final false leaves triggers out, so Zone must be gone and nothing else.
    for (pr::Collider* c : w.physics->overlapBox(Vec3(0.0f), half, rot, ~pr::layerBit(4), false))
        names.insert(c->gameObject().name());
    EXPECT_EQ(names, expected);
    // With the mask turned round, only Hidden is left, which proves it was in the box and was kept
    // out above by its layer alone.
    EXPECT_EQ(w.physics->overlapBox(Vec3(0.0f), half, rot, pr::layerBit(4)).size(), 1u);
}
