// Rigid bodies: resting, forces and torques, kinematic bodies, centre of mass, drag, moves, sleep,
// teleports and bodies kept across scene loads.

#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

using phystest::body;
using phystest::World;
using pr::Vec3;

namespace {

// The absolute value treats q and -q as one rotation, and the cap at 1 keeps rounding from pushing
// acos into NaN.
float angleBetweenDeg(const pr::Quat& a, const pr::Quat& b) {
    const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return 2.0f * std::acos(std::min(1.0f, d)) * pr::kRadToDeg;
}

void expectNear(const Vec3& got, const Vec3& want, float tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace

TEST(RigidBody, BoxDroppedOnGroundComesToRestAndSleeps) {
    World w;
    w.ground();
    auto& box = w.boxBody("Box", Vec3(0.3f, 1.0f, -0.2f), Vec3(0.4f));
    // Sixty steps of 0.02 s are 1.2 s. The 0.8 unit fall takes about 0.4 s, which leaves the rest
    // for settling.
    w.steps(60);
    EXPECT_NEAR(box.transform().position().y, 0.2f, 0.01f);  // half its height above the ground's top
    EXPECT_LT(glm::length(body(box).velocity()), 0.05f);
    // Sleep needs a longer quiet time than coming to rest. The checks after it also catch a box
    // that creeps or tilts while it settles.
    w.steps(200);
    EXPECT_TRUE(body(box).isSleeping());
    EXPECT_NEAR(box.transform().position().x, 0.3f, 0.01f);
    EXPECT_NEAR(box.transform().position().y, 0.2f, 0.01f);
    EXPECT_NEAR(box.transform().position().z, -0.2f, 0.01f);
    EXPECT_LT(angleBetweenDeg(box.transform().rotation(), pr::kQuatIdentity), 1.0f);
    expectNear(body(box).position(), box.transform().position(), 1e-5f);
}

TEST(RigidBody, ForceAtOffCentrePointSpinsTheRightWay) {
    // Pushing a point of a cube sideways turns the cube so that this point moves with the push.
    struct Case {
        // The cube starts unrotated at the origin, so the local point and the force share the same
        // axes in the cross product below.
        Vec3 force, localPoint;
    };
    const Case cases[] = {
        {{0, 0, 5}, {0.5f, 0, 0}},
        {{0, 5, 0}, {0, 0, 0.5f}},
        {{-5, 0, 0}, {0, 0.5f, 0}},
        {{0, 0, -5}, {0, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "force " << c.force.x << "," << c.force.y << "," << c.force.z);
        World w;
        auto& cube = w.boxBody("Cube", Vec3(0.0f), Vec3(1.0f), 1.0f, false);
        body(cube).addForceAtPosition(c.force, cube.transform().transformPoint(c.localPoint));
        w.steps(1);
        // A cube resists turning equally about every axis, so its spin follows the torque, point
        // cross force. For the first case, (0.5, 0, 0) x (0, 0, 5) = (0, -2.5, 0): it turns about
        // negative y.
        const Vec3 torqueDir = glm::normalize(glm::cross(c.localPoint, c.force));
        EXPECT_GT(glm::dot(glm::normalize(body(cube).angularVelocity()), torqueDir), 0.999f);
        expectNear(body(cube).velocity(), c.force * 0.02f,
                   1e-4f);  // the centre moves as under a central force
        // The force acted in the first step only; these steps let the spin carry the point far
        // enough to measure.
        w.steps(5);
        // The pushed point has moved along the force, relative to the centre.
        const Vec3 moved = cube.transform().transformPoint(c.localPoint) - cube.transform().position();
        EXPECT_GT(glm::dot(moved - c.localPoint, c.force), 0.0f);
    }
}

TEST(RigidBody, RelativeForceAndTorqueActAlongTheBodysOwnAxes) {
    // A single yaw, a single pitch and a mixed rotation: a wrong order of axes would show only in
    // the last.
    const Vec3 eulers[] = {{0, 90, 0}, {30, 0, 0}, {10, -45, 60}};
    for (const Vec3& e : eulers) {
        SCOPED_TRACE(testing::Message() << "euler " << e.x << "," << e.y << "," << e.z);
        World w;
        auto& o = w.boxBody("Body", Vec3(0.0f), Vec3(1.0f), 2.0f, false);
        o.transform().setEulerAngles(e);
        w.steps(1);  // picks up the rotation
        body(o).addRelativeForce(Vec3(0, 0, 10));
        // As a velocity change, the torque gives 1 radian per second whatever the inertia, so the
        // expected spin needs no tensor.
        body(o).addRelativeTorque(Vec3(1, 0, 0), pr::ForceMode::VelocityChange);
        w.steps(1);
        const pr::Quat q = pr::eulerToQuat(e);
        // A force of 10 on mass 2 for 0.02 s gives 0.1 along the body's own z, which the rotation
        // then turns into world space.
        expectNear(body(o).velocity(), q * Vec3(0, 0, 10.0f * 0.02f / 2.0f), 1e-4f);
        expectNear(body(o).angularVelocity(), q * Vec3(1, 0, 0), 2e-3f);
    }
}

TEST(RigidBody, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        pr::ForceMode mode;
        float dv;  // velocity change from a vector of length 2 on a body of mass 2 over one 0.02 s step
    };
    // Force and Acceleration are multiplied by the step time; Force and Impulse are divided by the
    // mass. The expected changes are 0.02, 0.04, 1 and 2.
    const Case cases[] = {
        {pr::ForceMode::Force, 2.0f / 2.0f * 0.02f},
        {pr::ForceMode::Acceleration, 2.0f * 0.02f},
        {pr::ForceMode::Impulse, 2.0f / 2.0f},
        {pr::ForceMode::VelocityChange, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        World w;
        auto& o = w.boxBody("Body", Vec3(0.0f), Vec3(1.0f), 2.0f, false);
        body(o).addForce(Vec3(2, 0, 0), c.mode);
        EXPECT_EQ(body(o).velocity().x, 0.0f);  // every mode acts during the step
        w.steps(1);
        EXPECT_NEAR(body(o).velocity().x, c.dv, 1e-5f);
        w.steps(1);
        EXPECT_NEAR(body(o).velocity().x, c.dv, 1e-5f);  // and only once
    }
}

TEST(RigidBody, DragScalesVelocityOncePerStep) {
    World w;
    auto& o = w.boxBody("Body", Vec3(0.0f), Vec3(1.0f), 1.0f, false);
    body(o).setDrag(5.0f);
    body(o).setAngularDrag(5.0f);
    body(o).setVelocity(Vec3(1, 0, 0));
    body(o).setAngularVelocity(Vec3(0, 1, 0));
    w.steps(10);
    // Each step divides the velocity by 1 + 5 * 0.02 = 1.1, so ten steps leave about 0.386.
    // Continuous decay would leave about 0.368, which is well outside the tolerance.
    const float factor = std::pow(1.0f / (1.0f + 5.0f * 0.02f), 10.0f);
    EXPECT_NEAR(body(o).velocity().x, factor, 1e-4f);
    EXPECT_NEAR(body(o).angularVelocity().y, factor, 1e-4f);
}

TEST(RigidBody, KinematicBodyIgnoresGravityAndMovesWithVelocityOnceDynamic) {
    World w;
    auto& o = w.boxBody("Body", Vec3(0, 5, 0));
    w.steps(5);
    EXPECT_LT(body(o).velocity().y, 0.0f);
    const float y = o.transform().position().y;
    // Turning kinematic drops the falling speed at once, without waiting for a step.
    body(o).setKinematic(true);
    EXPECT_EQ(body(o).velocity(), Vec3(0.0f));
    w.steps(50);
    // Compared exactly: a kinematic body must not drift at all, even by rounding.
    EXPECT_EQ(o.transform().position().y, y);
    body(o).addForce(Vec3(0, 100, 0));   // ignored while kinematic
    body(o).setVelocity(Vec3(1, 0, 0));  // ignored too
    w.steps(1);
    EXPECT_EQ(o.transform().position(), Vec3(0, y, 0));

    // The switch has to come before the new velocity, because a velocity set while kinematic is
    // ignored.
    body(o).setKinematic(false);
    body(o).setVelocity(Vec3(3, 0, 0));
    w.steps(10);
    EXPECT_NEAR(o.transform().position().x, 3.0f * 0.2f, 1e-3f);
    // Ten steps of gravity drop it by about 0.22. An upward force of 100 kept from the kinematic
    // phase would work against that.
    EXPECT_LT(o.transform().position().y, y - 0.1f);  // falling again
}

TEST(RigidBody, KinematicBodyMovedByMovePositionPushesDynamicBodies) {
    World w;
    w.ground();
    auto& pusher = w.boxBody("Pusher", Vec3(-2, 0.5f, 0));
    body(pusher).setKinematic(true);
    auto& box = w.boxBody("Box", Vec3(0, 0.5f, 0));
    w.steps(5);
    for (int i = 0; i < 100; ++i) {
        // Reading the body's position returns the pending target, which the next check confirms
        // before the step has run.
        body(pusher).movePosition(body(pusher).position() + Vec3(0.02f, 0, 0));  // 1 unit per second
        EXPECT_NEAR(body(pusher).position().x, -2.0f + 0.02f * float(i + 1), 1e-4f);
        w.steps(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-5f);
    // With the pusher's centre at 0, touching faces put the box near x = 1; the bound leaves a
    // little slack for penetration.
    EXPECT_GT(box.transform().position().x, 0.9f);  // pushed ahead of it
}

TEST(RigidBody, ChangingTheCentreOfMassDoesNotMoveTheObject) {
    World w;
    auto& o = w.boxBody("Body", Vec3(1, 2, 3), Vec3(1.0f), 1.0f, false);
    o.transform().setEulerAngles(Vec3(0, 30, 0));
    w.steps(1);
    const Vec3 p = o.transform().position();
    const pr::Quat q = o.transform().rotation();
    // The centre is given in the body's local space, so its world position is the object's
    // position plus the rotated offset.
    body(o).setCenterOfMass(Vec3(0.3f, -0.2f, 0.1f));
    expectNear(body(o).position(), p, 1e-5f);
    expectNear(body(o).worldCenterOfMass(), p + q * Vec3(0.3f, -0.2f, 0.1f), 1e-5f);
    // Lets the body run on, since a mismatch between the object's origin and its centre of mass
    // could first show when a step writes the transform back.
    w.steps(20);
    expectNear(o.transform().position(), p, 1e-5f);
    EXPECT_LT(angleBetweenDeg(o.transform().rotation(), q), 1e-3f);

    // While spinning, the points of the body keep their velocities across the change.
    body(o).setAngularVelocity(Vec3(0, 2, 0));
    w.steps(3);
    const Vec3 probe = o.transform().transformPoint(Vec3(0.5f, 0, 0));
    // Taken just before the change, with no step in between, so any difference comes from moving
    // the centre.
    const Vec3 before = body(o).pointVelocity(probe);
    const Vec3 where = o.transform().position();
    // A point's velocity is the centre's velocity plus spin cross offset. This change shifts the
    // centre by about 0.71 across the spin axis, so at 2 radians per second the linear velocity
    // has to be adjusted by about 1.4 to keep the probe's velocity the same.
    body(o).setCenterOfMass(Vec3(-0.4f, 0, 0));
    expectNear(body(o).position(), where, 1e-5f);
    expectNear(body(o).pointVelocity(probe), before, 1e-4f);
    // Returns to the centre worked out from the collider, which for a centred box is the origin.
    body(o).resetCenterOfMass();
    EXPECT_EQ(body(o).centerOfMass(), Vec3(0.0f));
}

TEST(RigidBody, SettingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
    World w;
    auto& o = w.boxBody("Body", Vec3(0, 5, 0));
    w.steps(10);
    const Vec3 v = body(o).velocity();
    o.transform().setPosition(Vec3(3, 8, 0));
    o.transform().setEulerAngles(Vec3(0, 90, 0));
    // The step first takes over the new transform, then simulates from there with the old
    // velocity.
    w.steps(1);
    EXPECT_NEAR(o.transform().position().x, 3.0f, 1e-4f);
    // Gravity changes the velocity before the velocity moves the body. After ten steps v.y is
    // about -1.96, so this step adds -0.196 and the body ends near 8 - 2.16 * 0.02 = 7.957.
    EXPECT_NEAR(o.transform().position().y, 8.0f + (v.y - 9.81f * 0.02f) * 0.02f, 1e-3f);
    EXPECT_NEAR(body(o).velocity().y, v.y - 9.81f * 0.02f, 1e-3f);
    EXPECT_LT(angleBetweenDeg(body(o).rotation(), pr::eulerToQuat(Vec3(0, 90, 0))), 1e-2f);

    // Moving a parent moves the body too.
    auto& parent = w.object("Parent");
    auto& child = w.boxBody("Child", Vec3(0, 0, 0), Vec3(1.0f), 1.0f, false);
    child.transform().setParent(&parent.transform());
    w.steps(1);
    // Only the parent's transform is written; the child's body has to notice that its world
    // position changed with it.
    parent.transform().setPosition(Vec3(0, 0, 7));
    w.steps(1);
    expectNear(body(child).position(), Vec3(0, 0, 7), 1e-4f);
}

TEST(RigidBody, MoveRotationTurnsADynamicBodyAboutItsOriginAtTheNextStep) {
    World w;
    auto& o = w.boxBody("Body", Vec3(0.0f), Vec3(1.0f), 1.0f, false);
    // Puts the centre of mass away from the origin so the two pivots can be told apart: 20 degrees
    // about the centre would shift the origin sideways by about 0.17.
    body(o).setCenterOfMass(Vec3(0, 0, 0.5f));
    body(o).setVelocity(Vec3(0, 0, 1));
    w.steps(1);
    const Vec3 p = o.transform().position();
    const pr::Quat turn = pr::eulerToQuat(Vec3(0, 10, 0));
    body(o).moveRotation(body(o).rotation() * turn);
    body(o).moveRotation(body(o).rotation() * turn);  // reads the pending move: both turns add up
    // The turn is only pending, so the transform still shows the old rotation.
    EXPECT_LT(angleBetweenDeg(o.transform().rotation(), pr::kQuatIdentity), 1e-3f);
    w.steps(1);
    EXPECT_LT(angleBetweenDeg(o.transform().rotation(), pr::eulerToQuat(Vec3(0, 20, 0))), 1e-2f);
    EXPECT_NEAR(o.transform().position().x, p.x, 1e-4f);
    // The origin advances by the ordinary 1 * 0.02 of its velocity, and the turn itself adds
    // nothing.
    EXPECT_NEAR(o.transform().position().z, p.z + 0.02f, 1e-4f);
    // The turn moves the centre of mass, but that displacement must not remain as linear velocity.
    EXPECT_NEAR(body(o).velocity().z, 1.0f, 1e-4f);
}

TEST(RigidBody, SleepsWakesAndIsWokenByForces) {
    World w;
    w.ground();
    auto& o = w.boxBody("Body", Vec3(0, 0.5f, 0));
    w.steps(200);
    ASSERT_TRUE(body(o).isSleeping());
    body(o).addForce(Vec3(0, 0, 50));
    // Adding a force wakes the body immediately, before the step that applies it.
    EXPECT_FALSE(body(o).isSleeping());
    w.steps(5);
    EXPECT_GT(o.transform().position().z, 0.0f);
    // The body was still moving, so this also shows that an explicit sleep holds it in place,
    // without waiting for it to slow down.
    body(o).sleep();
    EXPECT_TRUE(body(o).isSleeping());
    const Vec3 p = o.transform().position();
    w.steps(5);
    EXPECT_EQ(o.transform().position(), p);
    body(o).wakeUp();
    EXPECT_FALSE(body(o).isSleeping());

    body(o).setSleepThreshold(0.0f);  // never sleeps
    // Six seconds, longer than the 200 steps that put the same body to sleep above.
    w.steps(300);
    EXPECT_FALSE(body(o).isSleeping());
}

TEST(RigidBody, KeptObjectsKeepTheirBodiesAcrossSceneLoads) {
    World w;
    w.ground();
    auto& kept = w.boxBody("Kept", Vec3(0, 5, 0), Vec3(1.0f), 1.0f, false);
    body(kept).setVelocity(Vec3(1, 0, 0));
    // Marks the object to survive the load; "Gone" and the ground are left to be destroyed with
    // their scene.
    w.rt.dontDestroyOnLoad(kept);
    w.boxBody("Gone", Vec3(3, 5, 0));
    w.steps(10);
    // The ground has a collider but no rigid body, so it is not counted here.
    EXPECT_EQ(w.physics->bodyCount(), 2);
    const float x = kept.transform().position().x;
    ASSERT_TRUE(w.rt.loadScene("Other"));
    w.steps(1);  // the switch happens at the end of this frame
    EXPECT_EQ(w.physics->bodyCount(), 1);
    // The one collider left belongs to the kept box.
    EXPECT_EQ(w.physics->colliderCount(), 1);
    w.steps(10);
    // Eleven steps count: the one that ends with the scene switch and the ten after it, 0.22 units
    // at speed 1. A body rebuilt or stopped by the load would fall short.
    EXPECT_NEAR(kept.transform().position().x, x + 11 * 0.02f, 1e-4f);
    EXPECT_NEAR(body(kept).velocity().x, 1.0f, 1e-5f);
    EXPECT_FALSE(w.physics->raycast(Vec3(-5, 10, 0), pr::kVecDown, 20.0f));  // the ground went with its scene
}

TEST(RigidBody, TheSameSceneRunsTheSameBitForBit) {
    // Each run builds its own world, so nothing carries over from the first to the second.
    auto run = [] {
        World w;
        w.ground();
        std::vector<pr::GameObject*> boxes;
        // Tilted, spinning boxes dropped in a loose pile touch each other in many places, which
        // would expose a result that depends on the order of contacts or on memory addresses.
        for (int i = 0; i < 12; ++i) {
            auto& b = w.boxBody("B" + std::to_string(i),
                                Vec3(0.3f * float(i % 3), 0.6f + 0.45f * float(i), 0.1f * float(i % 2)),
                                Vec3(0.4f, 0.3f, 0.5f));
            b.transform().setEulerAngles(Vec3(7.0f * float(i), 13.0f * float(i), 0.0f));
            body(b).setAngularVelocity(Vec3(0.1f * float(i), 0.0f, -0.2f));
            boxes.push_back(&b);
        }
        w.steps(150);
        std::vector<float> state;
        for (auto* b : boxes) {
            const Vec3 p = b->transform().position();
            const pr::Quat q = b->transform().rotation();
            state.insert(state.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
        return state;
    };
    const std::vector<float> first = run();
    // Compares every float without a tolerance; one differing value fails the test, and so would a
    // NaN, which never equals itself.
    EXPECT_EQ(run(), first);
}

TEST(RigidBody, KinematicBodyFollowsItsTransform) {
    World w;
    auto& o = w.boxBody("Lift", Vec3(0.0f));
    body(o).setKinematic(true);
    w.steps(1);
    o.transform().setPosition(Vec3(1, 2, 3));
    EXPECT_EQ(body(o).position(), Vec3(0.0f));  // the physics sees outside moves from the next step
    w.physics->syncTransforms();                // or at once when asked
    expectNear(body(o).position(), Vec3(1, 2, 3), 1e-5f);
    // Queries must see the synchronised position too, before any further step has run.
    EXPECT_TRUE(w.physics->raycast(Vec3(1, 10, 3), pr::kVecDown, 20.0f).has_value());
    w.steps(10);
    expectNear(o.transform().position(), Vec3(1, 2, 3), 1e-5f);
    EXPECT_EQ(body(o).velocity(), Vec3(0.0f));  // a transform move is a teleport, not a sweep
}
