// Quantised transforms and the receiver's interpolation buffer.

#include "platform/net/transform_codec.h"

#include <gtest/gtest.h>

#include <random>

using namespace pr;
using namespace pr::net;

TEST(TransformCodec, RoundTripErrorsStayWithinTheSteps) {
    std::mt19937 rng(7);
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
            ASSERT_LE(std::fabs(back.position[k] - t.position[k]), kPositionStep * 0.5f + 1e-3f);
            ASSERT_LE(std::fabs(back.velocity[k] - t.velocity[k]), kVelocityStep * 0.5f + 1e-4f);
        }
        float dot = std::fabs(glm::dot(back.rotation, t.rotation));
        float angleDeg = 2.0f * std::acos(std::min(1.0f, dot)) * kRadToDeg;
        ASSERT_LT(angleDeg, 0.5f) << i;
    }
}

TEST(TransformCodec, OutOfRangeAndNonFiniteValuesAreClampedNotWrapped) {
    NetTransform t;
    t.position = {1e9f, -1e9f, std::nanf("")};
    t.velocity = {1e6f, -1e6f, INFINITY};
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
    // With a lead the shown pose is carried ahead along its velocity by that much: 0.13 s of age
    // (0.1 s behind, 0.03 s on the way) puts the object where it is at the moment of looking.
    buf.lead = 0.13;
    EXPECT_NEAR(buf.sample(newestArrival)->position.x, 2.0f + 20.0f * 0.13f, 1e-3f);
    EXPECT_NEAR(buf.sample(newestArrival)->position.x, 4.0f + 20.0f * 0.03f, 1e-3f);
}
