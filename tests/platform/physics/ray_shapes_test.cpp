// The ray cast's own walk through the world against Bullet's btCollisionWorld::rayTest on the same
// world: over a fan of rays from all round (hits, misses, grazes, rays that start inside a shape) both
// hit the same shapes; on meshes to the bit, on boxes, capsules and spheres where the shape truly is,
// up to the millimetre or so Bullet's iterative cast stops short of it. Then known distances and
// normals, and the ignored body.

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
    const btCollisionObject* o = cb.m_collisionObject;
    if (o->getUserIndex() == pr::physics_detail::kColliderTag)
        h.gameObject = &static_cast<pr::physics_detail::ColliderImpl*>(o->getUserPointer())->owner.gameObject();
    else
        h.gameObject = &static_cast<pr::physics_detail::BodyImpl*>(o->getUserPointer())->owner.gameObject();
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
    int hits = 0, rays = 0, withinMillimetre = 0, disagreements = 0;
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
            if (ours.has_value() != theirs.has_value()) {
                // A graze along a side or past an edge, which Bullet's iterative cast may find and the
                // exact test just miss, or the other way round.
                ++disagreements;
                continue;
            }
            if (!ours) continue;
            ++hits;
            // (Bullet's names the body; ours the child collider.)
            EXPECT_EQ(ours->rigidBody ? &ours->rigidBody->gameObject() : ours->gameObject, theirs->gameObject);
            // Bullet's cast stops short of the surface, never beyond it: ours is as far or a little
            // further, mostly within a millimetre, up to a few centimetres for grazes (a capsule's
            // side, an edge).
            const float further = ours->distance - theirs->distance;
            EXPECT_GE(further, -1e-5f);
            EXPECT_LE(further, 3e-2f);
            if (further <= 1e-3f) {
                ++withinMillimetre;
                EXPECT_GT(glm::dot(ours->normal, glm::normalize(theirs->normal)), 0.99f);
            }
        }
    EXPECT_GT(hits, rays / 3);  // the fan meets the shapes often enough to mean something
    EXPECT_GE(withinMillimetre, hits * 2 / 3);
    EXPECT_LE(disagreements, rays / 100);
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
        EXPECT_NEAR(hit->distance, k.distance, 2e-5f);  // exact, to float rounding
        EXPECT_NEAR(glm::dot(hit->normal, k.normal), 1.0f, 1e-5f);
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

namespace {

/// A bumpy sheet of n × n cells (two triangles each), with a fold, in its own frame.
std::shared_ptr<pr::CollisionMesh> bumpySheet(int n, float cell) {
    auto m = std::make_shared<pr::CollisionMesh>();
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const float x = cell * float(i - n / 2), z = cell * float(j - n / 2);
            const float y = 0.4f * std::sin(0.7f * x) * std::cos(0.5f * z) + (i > n / 2 ? 0.3f * x : 0.0f);
            m->vertices.push_back(Vec3(x, y, z));
        }
    auto at = [n](int i, int j) { return uint32_t(i * (n + 1) + j); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            m->indices.insert(m->indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m->indices.insert(m->indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return m;
}

}  // namespace

TEST(RayShapes, MeshesAgreeWithBulletsOwnRayTestToTheBit) {
    // A sheet in the world frame, one moved, turned and scaled, and an upright wall: rays short and long,
    // down onto them, grazing along them, up from below, through the wall's back face.
    World w;
    auto mesh = bumpySheet(24, 0.5f);
    w.object("Sheet", Vec3(0, 0, 0)).addComponent<pr::MeshCollider>().setMesh(mesh);
    auto& turned = w.object("Turned", Vec3(20.5f, 1.25f, -3.0f));
    turned.transform().setEulerAngles(Vec3(10, 37, -5));
    turned.transform().setLocalScale(Vec3(1.5f, 0.8f, 1.2f));
    turned.addComponent<pr::MeshCollider>().setMesh(mesh);
    auto& wall = w.object("Wall", Vec3(10, 0, 9));
    wall.transform().setEulerAngles(Vec3(90, 0, 0));
    wall.addComponent<pr::MeshCollider>().setMesh(bumpySheet(8, 1.0f));
    // A film a fraction of a millimetre over a box: Bullet's cast of the box stops short of it, so it
    // may report the box nearer than the film although the film is above it; the exact test of the box
    // finds the film first.
    auto film = std::make_shared<pr::CollisionMesh>();
    film->vertices = {Vec3(-2, 0, -2), Vec3(2, 0, -2), Vec3(2, 0, 2), Vec3(-2, 0, 2)};
    film->indices = {0, 1, 2, 0, 2, 3};
    w.object("Film", Vec3(0, -2.9996f, 0)).addComponent<pr::MeshCollider>().setMesh(film);
    w.object("Block", Vec3(0, -3.5f, 0)).addComponent<pr::BoxCollider>().setSize(Vec3(4, 1, 4));
    w.steps(1);

    int hits = 0, rays = 0, filmOverBlock = 0;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 6000; ++i) {
        Vec3 from(-8.0f + 38.0f * next(), -1.5f + 4.0f * next(), -8.0f + 18.0f * next());
        // Most rays aim at a point of the sheets, the rest anywhere.
        const Vec3 aim(-8.0f + 38.0f * next(), -0.6f + 1.2f * next(), -8.0f + 18.0f * next());
        Vec3 dir = i % 4 == 0 ? Vec3(next() - 0.5f, next() - 0.5f, next() - 0.5f) : aim - from;
        if (i % 3 == 0) dir = Vec3(0.01f * dir.x, -1.0f, 0.01f * dir.z);  // a suspension ray
        if (i % 7 == 0) dir.y *= 0.02f;                                    // grazing
        if (i % 5 == 0) {                                                  // onto the film over the box
            from = Vec3(-1.9f + 3.8f * next(), -2.7f, -1.9f + 3.8f * next());
            dir = Vec3(0.2f * (next() - 0.5f), -1.0f, 0.2f * (next() - 0.5f));
        }
        if (glm::length(dir) < 1e-3f) continue;
        const float length = i % 2 == 0 ? 0.2f + 0.5f * next() : 2.0f + 10.0f * next();
        SCOPED_TRACE(testing::Message() << "ray " << i);
        auto ours = w.physics->raycast(from, dir, length);
        auto theirs = bulletRay(*w.physics, from, dir, length);
        ++rays;
        ASSERT_EQ(ours.has_value(), theirs.has_value());
        if (!ours) continue;
        ++hits;
        if (theirs->gameObject->name() == "Block") {  // Bullet stopped short of the box, above the film
            ++filmOverBlock;
            EXPECT_EQ(ours->gameObject->name(), "Film");
            EXPECT_GE(ours->distance, theirs->distance);
            EXPECT_LE(ours->distance, theirs->distance + 1e-2f);
            continue;
        }
        ASSERT_EQ(ours->distance, theirs->distance);
        const Vec3 n = glm::normalize(theirs->normal);
        EXPECT_EQ(ours->normal, n);
    }
    EXPECT_GT(hits, rays / 5);
    EXPECT_GT(filmOverBlock, 0);  // the near tie between film and box came up
}

TEST(RayShapes, RaysFollowBodiesAndCollidersAsTheyMoveLeaveAndComeBack) {
    World w;
    w.ground();
    auto& car = w.boxBody("Car", Vec3(0, 0.5f, 0), Vec3(1.0f), 1.0f, false);
    auto* body = car.getComponent<pr::RigidBody>();
    auto& post = w.staticBox("Post", Vec3(6, 1, 0), Vec3(0.5f, 2, 0.5f));
    w.steps(1);
    auto nameAbove = [&](float x, float z) {
        auto hit = w.physics->raycast(Vec3(x, 5, z), pr::kVecDown, 10.0f);
        return hit ? hit->gameObject->name() : std::string("-");
    };
    EXPECT_EQ(nameAbove(0, 0), "Car");
    // Moved by its velocity over steps: found where it went, no longer where it was.
    body->setVelocity(Vec3(0, 0, 10));
    w.steps(25);
    EXPECT_EQ(nameAbove(0, 0), "Ground");
    EXPECT_EQ(nameAbove(0, body->position().z), "Car");
    // Teleported through its transform, seen once the world has picked the move up.
    car.transform().setPosition(Vec3(-4, 0.5f, -4));
    w.physics->syncTransforms();
    EXPECT_EQ(nameAbove(-4, -4), "Car");
    // Switched off and on again; a static collider moved.
    car.setActive(false);
    EXPECT_EQ(nameAbove(-4, -4), "Ground");
    car.setActive(true);
    EXPECT_EQ(nameAbove(-4, -4), "Car");
    post.transform().setPosition(Vec3(6, 1, 6));
    w.steps(1);
    EXPECT_EQ(nameAbove(6, 0), "Ground");
    EXPECT_EQ(nameAbove(6, 6), "Post");
}

TEST(RayShapes, CrowdsOfBodiesAreMetAsBulletMeetsThemWhateverTheRaysLengthAndHeading) {
    World w;
    // A pack of small bodies shoulder to shoulder, others strewn far apart, and one body so wide that it
    // spans more of the grid's cells than a body is listed in.
    std::vector<Vec3> places;
    for (int i = 0; i < 144; ++i)
        places.push_back(Vec3(0.7f * float(i % 12), 0.4f * float(i % 3), 0.7f * float(i / 12)));
    for (int i = 0; i < 40; ++i)
        places.push_back(Vec3(60.0f * std::sin(1.7f * float(i)), 0.0f, 60.0f * std::cos(2.3f * float(i))));
    for (size_t i = 0; i < places.size(); ++i) {
        auto& o = w.object("Body" + std::to_string(i), places[i]);
        o.transform().setEulerAngles(Vec3(0, 17.0f * float(i), 0));
        o.addComponent<pr::RigidBody>().setKinematic(true);
        if (i % 3 == 0) {  // a car's shape: a box with a capsule beside it
            w.object("Shell", Vec3(0, 0, 0.1f), &o.transform()).addComponent<pr::BoxCollider>().setSize(Vec3(0.3f, 0.15f, 0.45f));
            auto& c = w.object("Bumper", Vec3(0, 0, -0.2f), &o.transform()).addComponent<pr::CapsuleCollider>();
            c.setDirection(0);
            c.setRadius(0.08f);
            c.setHeight(0.4f);
        } else {
            o.addComponent<pr::BoxCollider>().setSize(Vec3(0.2f + 0.1f * float(i % 5)));
        }
    }
    auto& roof = w.object("Roof", Vec3(4, 6, 4));
    roof.addComponent<pr::RigidBody>().setKinematic(true);
    roof.addComponent<pr::BoxCollider>().setSize(Vec3(30, 0.5f, 30));
    w.steps(1);

    const Vec3 headings[] = {Vec3(0, -1, 0), Vec3(0, 1, 0),  Vec3(1, 0, 0),     Vec3(0, 0, -1),
                             Vec3(1, -0.2f, 1), Vec3(-0.6f, 0.1f, 0.3f), Vec3(0.05f, -1, 0.02f)};
    const float lengths[] = {0.6f, 3.0f, 40.0f, 400.0f};
    int rays = 0, hits = 0, disagreements = 0;
    for (int i = 0; i < 120; ++i) {
        const Vec3 from(8.0f * std::sin(0.9f * float(i)) + 4.0f, 0.5f + std::sin(1.3f * float(i)),
                        8.0f * std::cos(0.7f * float(i)) + 4.0f);
        for (const Vec3& dir : headings)
            for (float length : lengths) {
                SCOPED_TRACE(testing::Message() << "ray " << i << " heading " << dir.x << "," << dir.y << "," << dir.z
                                                << " length " << length);
                auto ours = w.physics->raycast(from, dir, length);
                auto theirs = bulletRay(*w.physics, from, dir, length);
                ++rays;
                // A graze along a face or past an edge, which one test finds and the other just misses,
                // here also where the ray goes on to meet another body.
                if (ours.has_value() != theirs.has_value() ||
                    (ours && (ours->rigidBody ? &ours->rigidBody->gameObject() : ours->gameObject) != theirs->gameObject)) {
                    ++disagreements;
                    continue;
                }
                if (!ours) continue;
                ++hits;
                EXPECT_NEAR(ours->distance, theirs->distance, 3e-2f);
            }
    }
    EXPECT_GT(hits, rays / 10);  // most short rays end in the air
    EXPECT_LE(disagreements, rays / 100);
}
