// Synthesised sounds: each is there, within full scale, loops without a click, one-shots start and end
// quietly.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/synth.h"

using namespace pr;

namespace {
float sample(const AudioClip& c, size_t i) {
    return float(c.samples[i]) / 32767.0f;
}
float largestStep(const AudioClip& c) {
    float m = 0.0f;
    for (size_t i = 1; i < c.samples.size(); ++i)
        m = std::max(m, std::abs(sample(c, i) - sample(c, i - 1)));
    return m;
}
float peak(const AudioClip& c) {
    float m = 0.0f;
    for (size_t i = 0; i < c.samples.size(); ++i)
        m = std::max(m, std::abs(sample(c, i)));
    return m;
}
}  // namespace

TEST(Synth, StandardSoundsHaveTheirShape) {
    synth::SoundSet set = synth::makeSoundSet();
    struct Case {
        std::shared_ptr<AudioClip> clip;
        float minLength, maxLength;
        bool loops;
    } cases[] = {
        {set.engine, 1.0f, 1.0f, true},     {set.squeal, 1.0f, 1.0f, true},
        {set.impact, 0.2f, 0.6f, false},    {set.countdownBeep, 0.1f, 0.3f, false},
        {set.startTone, 0.4f, 1.0f, false}, {set.uiClick, 0.01f, 0.08f, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.clip);
        const AudioClip& a = *c.clip;
        SCOPED_TRACE(a.name);
        EXPECT_FALSE(a.name.empty());
        EXPECT_GE(a.length, c.minLength - 1e-4f);
        EXPECT_LE(a.length, c.maxLength + 1e-4f);
        EXPECT_EQ(a.sampleRate, synth::kSampleRate);
        EXPECT_GT(peak(a), 0.3f);
        EXPECT_LT(peak(a), 0.99f);  // never clipped
        float step = largestStep(a);
        if (c.loops) {
            // The seam (last sample to first) is no bigger a jump than the sound makes anyway.
            float seam = std::abs(sample(a, 0) - sample(a, a.samples.size() - 1));
            EXPECT_LE(seam, step);
        } else {
            // Starts and ends near silence: no click.
            EXPECT_LT(std::abs(sample(a, 0)), 0.02f);
            EXPECT_LT(std::abs(sample(a, a.samples.size() - 1)), 0.02f);
        }
    }
}

TEST(Synth, BuildingBlocks) {
    // A 100 Hz sine over one second crosses zero upwards 100 times.
    std::vector<float> s = synth::sine(100.0f, 1.0f, 0.5f);
    int up = 0;
    for (size_t i = 1; i < s.size(); ++i)
        up += s[i - 1] < 0.0f && s[i] >= 0.0f;
    EXPECT_NEAR(up, 100, 1);
    // Loop noise is seamless: its wrap is as smooth as any other step.
    std::vector<float> n = synth::loopNoise(0.5f, 800.0f, 42);
    float step = 0.0f;
    for (size_t i = 1; i < n.size(); ++i)
        step = std::max(step, std::abs(n[i] - n[i - 1]));
    EXPECT_LE(std::abs(n.front() - n.back()), step);
    synth::normalize(n, 0.5f);
    float m = 0.0f;
    for (float v : n)
        m = std::max(m, std::abs(v));
    EXPECT_FLOAT_EQ(m, 0.5f);
    // An envelope starts at zero and ends at zero.
    synth::envelope(s, 0.01f, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(s.front(), 0.0f);
    EXPECT_LT(std::abs(s.back()), 1e-3f);
}
