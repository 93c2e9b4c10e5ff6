// Quantised transforms and the receiver's interpolation buffer.

#include "platform/net/transform_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace pr;
using namespace pr::net;

TEST(TransformCodec, RoundTripErrorsStayWithinTheSteps) {
    // The fixed seed repeats the same sequence on each run, so a failing index can be reproduced.
    std::mt19937 rng(7);
    // Positions and velocities stay inside the clamping limits of 8192 and 128, so only rounding
    // error is measured.
    std::uniform_real_distribution<float> pos(-8000.0f, 8000.0f), vel(-120.0f, 120.0f), unit(-1.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        NetTransform t;
        t.position = {pos(rng), pos(rng), pos(rng)};
        t.velocity = {vel(rng), vel(rng), vel(rng)};
        t.rotation = glm::normalize(Quat{unit(rng), unit(rng), unit(rng), unit(rng)});
        TransformRecord r = quantise(9, t);
        EXPECT_EQ(r.identity, 9);
        NetTransform back = dequantise(r);
        for (int k = 0; k < 3; ++k) {
            // Rounding to the nearest step is off by at most half a step. The extra 1e-3 covers
            // float precision, whose spacing near 8000 is about 0.0005.
            ASSERT_LE(std::fabs(back.position[k] - t.position[k]), kPositionStep * 0.5f + 1e-3f);
            ASSERT_LE(std::fabs(back.velocity[k] - t.velocity[k]), kVelocityStep * 0.5f + 1e-4f);
        }
        // A quaternion and its negative are the same rotation, hence the absolute value.
        float dot = std::fabs(glm::dot(back.rotation, t.rotation));
        float angleDeg = 2.0f * std::acos(std::min(1.0f, dot)) * kRadToDeg;
        ASSERT_LT(angleDeg, 0.5f) << i;
    }
}

TEST(TransformCodec, OutOfRangeAndNonFiniteValuesAreClampedNotWrapped) {
    NetTransform t;
    t.position = {1e9f, -1e9f, std::nanf("")};
    // Infinity comes back as 0, like NaN, while a finite 1e6 is clamped to 128.
    t.velocity = {1e6f, -1e6f, INFINITY};
    // A zero quaternion has no direction to normalise; it must come back as the identity.
    t.rotation = Quat{0.0f, 0.0f, 0.0f, 0.0f};
    NetTransform back = dequantise(quantise(1, t));
    EXPECT_NEAR(back.position.x, 8192.0f, 0.01f);
    EXPECT_NEAR(back.position.y, -8192.0f, 0.01f);
    EXPECT_EQ(back.position.z, 0.0f);
    EXPECT_NEAR(back.velocity.x, 128.0f, 0.01f);
    EXPECT_NEAR(back.velocity.y, -128.0f, 0.01f);
    EXPECT_EQ(back.velocity.z, 0.0f);
    EXPECT_NEAR(back.rotation.w, 1.0f, 1e-6f);
}

TEST(TransformBuffer, InterpolatesBehindAndExtrapolatesBriefly) {
    TransformBuffer buf;  // 0.1 s behind, 0.25 s of extrapolation at most
    EXPECT_FALSE(buf.sample(0.0));
    auto at = [](float x) {
        NetTransform t;
        t.position.x = x;
        t.velocity.x = 20.0f;  // 1 unit per 0.05 s snapshot
        return t;
    };
    // Snapshots 0.05 s apart arrive with a steady 0.03 s delay.
    for (int i = 0; i <= 4; ++i)
        buf.push(i * 0.05, at(float(i)), 10.0 + i * 0.05 + 0.03);
    double newestArrival = 10.0 + 0.2 + 0.03;
    EXPECT_NEAR(buf.sample(newestArrival)->position.x, 2.0f, 1e-3f);          // 0.1 s behind the newest
    EXPECT_NEAR(buf.sample(newestArrival + 0.025)->position.x, 2.5f, 1e-3f);  // halfway between two
    EXPECT_NEAR(buf.sample(newestArrival + 0.15)->position.x, 5.0f,
                1e-3f);  // past the newest: on its velocity
    EXPECT_NEAR(buf.sample(newestArrival + 5.0)->position.x, 4.0f + 20.0f * 0.25f,
                1e-3f);                               // held after 0.25 s
    buf.push(0.1, at(-50.0f), newestArrival + 0.01);  // an old snapshot arriving late is ignored
    EXPECT_NEAR(buf.sample(newestArrival)->position.x, 2.0f, 1e-3f);
    // With a lead the newest pose is carried ahead along its velocity by its age: 0.03 s on the way
    // when it arrived puts the object where it is at the moment of looking.
    buf.lead = 0.03;
    EXPECT_NEAR(buf.sample(newestArrival)->position.x, 2.0f + 20.0f * 0.13f, 1e-3f);
    EXPECT_NEAR(buf.sample(newestArrival)->position.x, 4.0f + 20.0f * 0.03f, 1e-3f);
}

namespace {

/// A car going round a circle of `radius` at `speed` (heading +z at angle 0, turning towards +x).
NetTransform onCircle(double time, float radius, float speed) {
    const double a = speed / radius * time;
    NetTransform t;
    t.position = {static_cast<float>(radius * (1.0 - std::cos(a))), 0.0f, static_cast<float>(radius * std::sin(a))};
    t.velocity = {static_cast<float>(speed * std::sin(a)), 0.0f, static_cast<float>(speed * std::cos(a))};
    t.rotation = glm::angleAxis(static_cast<float>(a), pr::Vec3(0.0f, 1.0f, 0.0f));
    return t;
}

}  // namespace

TEST(TransformBuffer, ALedCarOnACurveIsDrawnOnTheCurveWhereItIsNow) {
    // The online ring's radius and the test driver's speed; snapshots at 20 Hz that arrive 0.15 to
    // 0.55 s after their poses were taken, each 20 ms early or late in turn.
    const float radius = 3.0f, speed = 2.2f;
    for (double latency : {0.15, 0.3, 0.55}) {
        TransformBuffer buf;
        buf.lead = latency;
        float worst = 0.0f, worstTurn = 0.0f;
        for (int i = 0; i < 80; ++i) {
            const double taken = i * 0.05;
            // As the wire carries it.
            const double jitter = i % 2 ? 0.02 : -0.02;
            buf.push(taken, dequantise(quantise(1, onCircle(taken, radius, speed))), 100.0 + taken + latency + jitter);
            if (i < 40) continue;  // the usual delivery learnt
            // Looked at between snapshots, as frames fall: where the car is at that very moment.
            for (double between : {0.0, 0.017, 0.033}) {
                const double local = 100.0 + taken + latency + jitter + between;
                const NetTransform truth = onCircle(local - 100.0, radius, speed);
                const NetTransform shown = *buf.sample(local);
                worst = std::max(worst, glm::length(shown.position - truth.position));
                const float cosHalf = std::min(1.0f, std::fabs(glm::dot(shown.rotation, truth.rotation)));
                worstTurn = std::max(worstTurn, 2.0f * std::acos(cosHalf));
            }
        }
        // Carried straight ahead along its velocity it would stand 0.05 to 0.35 units off the ring.
        EXPECT_LT(worst, 0.03f) << "latency " << latency;
        EXPECT_LT(worstTurn, 0.02f) << "latency " << latency;  // and it faces the way it goes
        EXPECT_NEAR(buf.turnRate(), speed / radius, 0.02) << "latency " << latency;
    }
}

TEST(TransformBuffer, ANewSnapshotsStepIsBlendedInNotJumped) {
    TransformBuffer buf, estimate;  // the same snapshots, shown blended and as estimated
    buf.lead = estimate.lead = 0.3;
    estimate.blendSeconds = 0.0;
    auto at = [](float x, float vx) {
        NetTransform t;
        t.position.x = x;
        t.velocity.x = vx;
        return t;
    };
    for (int i = 0; i <= 5; ++i)
        for (auto* b : {&buf, &estimate}) b->push(i * 0.05, at(i * 0.1f, 2.0f), 10.0 + i * 0.05 + 0.1);
    const double now = 10.0 + 0.3 + 0.1;
    const float before = buf.sample(now)->position.x;
    EXPECT_NEAR(before, estimate.sample(now)->position.x, 1e-4f);  // a steady car owes nothing
    // The car braked hard: the next snapshot puts the estimate well back.
    for (auto* b : {&buf, &estimate}) b->push(0.3, at(0.5f, 0.5f), now);
    const float step = before - estimate.sample(now)->position.x;
    EXPECT_GT(step, 0.3f);
    EXPECT_NEAR(buf.sample(now)->position.x, before, 1e-4f);  // no jump at the snapshot
    // A tenth of a second later most of the step is paid off, half a second later all of it.
    EXPECT_LT(buf.sample(now + 0.1)->position.x - estimate.sample(now + 0.1)->position.x, 0.4f * step);
    EXPECT_NEAR(buf.sample(now + 0.5)->position.x, estimate.sample(now + 0.5)->position.x, 0.01f * step);
    // A step longer than the snap distance (a car put back on the road) is shown at once.
    for (auto* b : {&buf, &estimate}) b->push(0.35, at(50.0f, 0.0f), now + 0.5);
    EXPECT_NEAR(buf.sample(now + 0.5)->position.x, 50.0f, 1e-3f);
}
