/*
 * Pins the math helpers to worked values: angles in degrees, y up and z forward, interpolation
 * factors clamped to 0..1, and turns taken the short way. Vectors are compared by component within
 * a tolerance. Quaternions are compared by the absolute value of their dot product or by what they
 * do to a vector, because q and -q are the same rotation.
 */
#include <gtest/gtest.h>

#include "platform/core/math.h"

using namespace pr;

namespace {
// Checks each axis on its own, so a failure shows which one is off. Euler angles read back from a
// quaternion need a wider eps than the default.
void expectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, MoveTowardsStepsAndNeverOvershoots) {
    struct Case { float from, to, delta, expect; } cases[] = {
        {0, 10, 3, 3}, {0, 10, 30, 10}, {10, 0, 3, 7}, {0.99f, 1, 0.5f, 1}, {5, 5, 1, 5}, {-1, -3, 0.5f, -1.5f},
    };
    for (auto c : cases) EXPECT_FLOAT_EQ(moveTowards(c.from, c.to, c.delta), c.expect) << c.from << "->" << c.to;
    // The distance is 5, so a step of 2.5 goes half way along the line; it is not 2.5 on each
    // axis.
    expectVec(moveTowards(Vec3(0), Vec3(3, 4, 0), 2.5f), Vec3(1.5f, 2, 0));
    expectVec(moveTowards(Vec3(0), Vec3(3, 4, 0), 9), Vec3(3, 4, 0));
}

TEST(Math, LerpClampsItsFactor) {
    EXPECT_FLOAT_EQ(lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(lerp(2, 4, -1), 2);
    EXPECT_FLOAT_EQ(lerp(2, 4, 7), 4);
    // the 50 Hz reverse factor lerp(1, 7, 4 · 0.02)
    EXPECT_NEAR(lerp(1, 7, 4 * 0.02f), 1.48f, 1e-6f);
}

// The result is a plus the shortest difference times t, and it is not wrapped afterwards: 350 to
// 10 is +20, so half way gives 360, not 0. For 0 to 270 the difference is -90 and t = 2 is clamped
// to 1, giving -90. The tie at 180 goes the positive way.
TEST(Math, LerpAngleTakesTheShortWayRound) {
    struct Case { float a, b, t, expect; } cases[] = {
        {170, -170, 0.5f, 180}, {-170, 170, 0.5f, -180}, {10, 350, 0.5f, 0}, {350, 10, 0.5f, 360},
        {0, 90, 0.5f, 45},      {179, -179, 1.0f, 181},   {0, 180, 1.0f, 180}, {0, 270, 2.0f, -90},
    };
    for (auto c : cases) EXPECT_NEAR(lerpAngle(c.a, c.b, c.t), c.expect, 1e-4f) << c.a << "->" << c.b;
    EXPECT_NEAR(deltaAngle(350, 10), 20, 1e-4f);
    EXPECT_NEAR(deltaAngle(10, 350), -20, 1e-4f);
}

TEST(Math, UnsignedAndSignedAngles) {
    EXPECT_NEAR(angle(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90, 1e-4f);
    EXPECT_NEAR(angle(Vec3(1, 0, 0), Vec3(-1, 0, 0)), 180, 1e-3f);
    // A zero vector has no direction; the answer is exactly 0 instead of a NaN from dividing by
    // its length.
    EXPECT_EQ(angle(Vec3(0), Vec3(1, 0, 0)), 0.0f);
    // forward (z) to right (x) about up: a right turn is positive
    EXPECT_NEAR(signedAngle(Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)), 90, 1e-4f);
    EXPECT_NEAR(signedAngle(Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, 1, 0)), -90, 1e-4f);
    // counter-clockwise positive in a 2-D plane
    EXPECT_NEAR(signedAngle2D(Vec2(1, 0), Vec2(0, 1)), 90, 1e-4f);
    EXPECT_NEAR(signedAngle2D(Vec2(0, 1), Vec2(1, 0)), -90, 1e-4f);
    // a slope inclined by 15 degrees: world up projected on the ground plane is 105 degrees from down
    float t = 15 * kDegToRad;
    // Removing the part of up along n leaves (0, sin t, -cos t) once normalised. Its dot product
    // with down is -sin 15°, and the angle for that is 105.
    Vec3 n(0, std::cos(t), std::sin(t));
    Vec3 u = kVecUp - n * glm::dot(n, kVecUp);
    EXPECT_NEAR(angle(glm::normalize(u), kVecDown), 105, 1e-3f);
}

// Ties go to the even neighbour: 0.5 and 2.5 drop to 0 and 2, while 1.5 and 3.5 rise to 2 and 4.
// Rounding ties away from zero would fail on 0.5, 2.5 and -0.5.
TEST(Math, RoundsHalvesToEven) {
    struct Case { double v; int expect; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {0.49, 0}, {0.51, 1}, {12345.6, 12346},
        {0.44, 0}, {0.88, 1},  // ZNK_KMH: 0.01 units/s → 0.44 km/h, 0.02 → 0.88
    };
    for (auto c : cases) EXPECT_EQ(roundToIntHalfEven(c.v), c.expect) << c.v;
}

TEST(Math, EulerAnglesFollowOurConvention) {
    // yaw 90 turns forward to the right
    expectVec(eulerToQuat(Vec3(0, 90, 0)) * kVecForward, Vec3(1, 0, 0));
    // pitch 90 tips forward down
    expectVec(eulerToQuat(Vec3(90, 0, 0)) * kVecForward, Vec3(0, -1, 0));
    // roll applies first, then pitch, then yaw
    Quat q = eulerToQuat(Vec3(30, 40, 50));
    // In a quaternion product the rightmost factor acts first, so roll stands last.
    Quat composed = angleAxis(40, kVecUp) * angleAxis(30, kVecRight) * angleAxis(50, kVecForward);
    EXPECT_NEAR(std::fabs(glm::dot(q, composed)), 1.0f, 1e-6f);
    // round trips, read back in [0, 360)
    struct Case { Vec3 in, out; } cases[] = {
        {{30, 40, 50}, {30, 40, 50}}, {{-10, -20, -30}, {350, 340, 330}}, {{0, 270, 0}, {0, 270, 0}},
        {{0, -90, 0}, {0, 270, 0}},    {{10, 180, 5}, {10, 180, 5}},
    };
    // Negative angles come back with 360 added. The case with yaw 180 guards against reading back
    // the equal rotation (170, 0, 185).
    for (auto& c : cases) expectVec(quatToEuler(eulerToQuat(c.in)), c.out, 1e-2f);
}

TEST(Math, LookRotationAndFromTo) {
    Quat q = lookRotation(Vec3(1, 0, 0));
    expectVec(q * kVecForward, Vec3(1, 0, 0));
    expectVec(q * kVecUp, Vec3(0, 1, 0));
    expectVec(quatToEuler(q), Vec3(0, 90, 0), 1e-3f);
    // Forward lies along up here, so roll is undefined and only the forward direction is checked.
    Quat straightUp = lookRotation(Vec3(0, 1, 0));
    expectVec(straightUp * kVecForward, Vec3(0, 1, 0));
    expectVec(fromToRotation(Vec3(1, 0, 0), Vec3(0, 1, 0)) * Vec3(1, 0, 0), Vec3(0, 1, 0));
    // Opposite vectors have a zero cross product, so the turn needs some other axis; the test
    // accepts whichever is chosen.
    expectVec(fromToRotation(Vec3(1, 0, 0), Vec3(-1, 0, 0)) * Vec3(1, 0, 0), Vec3(-1, 0, 0));
}

TEST(Math, NlerpIsNormalisedAndShort) {
    Quat a = eulerToQuat(Vec3(0, 10, 0));
    Quat b = -eulerToQuat(Vec3(0, 30, 0));  // the same rotation with the other sign
    // The inputs have a negative dot product, so one must be flipped before blending. Without that
    // the normalised sum would have a yaw of 200 instead of the 20 half way between 10 and 30.
    Quat m = nlerp(a, b, 0.5f);
    EXPECT_NEAR(glm::length(m), 1.0f, 1e-6f);
    EXPECT_NEAR(quatToEuler(m).y, 20.0f, 1e-2f);
    EXPECT_NEAR(std::fabs(glm::dot(nlerp(a, b, 1.0f), b)), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(glm::dot(nlerp(a, b, 3.0f), b)), 1.0f, 1e-6f);  // clamped
}
