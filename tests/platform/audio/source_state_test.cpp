// Sound sources as state: play position, the end of a clip at its pitch, pause, loop, one-shots, the
// listener's pause. No audio backend at all, as in a headless run.

#include <gtest/gtest.h>

#include "audio_fixture.h"

using namespace pr;
using audiotest::World;

TEST(SourceState, NonLoopingClipEndsAfterItsLengthAtItsPitch) {
    struct Case {
        float pitch;
        int framesStillPlaying;  // of 0.02 s: a 1 s clip at pitch p lasts 1/p s
    } cases[] = {{1.0f, 49}, {2.0f, 24}, {0.5f, 99}, {1.25f, 39}};
    for (const Case& c : cases) {
        World w;
        AudioSource& s = w.source();
        s.clip = audiotest::toneClip(1.0f);
        s.pitch = c.pitch;
        s.play();
        w.frames(c.framesStillPlaying);
        EXPECT_TRUE(s.isPlaying()) << "pitch " << c.pitch;
        w.frames(1);
        EXPECT_FALSE(s.isPlaying()) << "pitch " << c.pitch;
        EXPECT_FALSE(s.isPaused());
        EXPECT_FLOAT_EQ(s.time(), 0.0f);
    }
}

TEST(SourceState, LoopWrapsAndUnknownLengthNeverEnds) {
    World w;
    AudioSource& looped = w.source("looped");
    looped.clip = audiotest::toneClip(0.5f);
    looped.loop = true;
    looped.play();
    AudioSource& unknown = w.source("unknown");
    unknown.clip = std::make_shared<AudioClip>();  // length 0: not known
    unknown.play();
    w.frames(60);  // 1.2 s
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_NEAR(looped.time(), 0.2f, 1e-3f);
    EXPECT_TRUE(unknown.isPlaying());
}

TEST(SourceState, PauseHoldsThePlacePlayRestarts) {
    World w;
    AudioSource& s = w.source();
    s.clip = audiotest::toneClip(1.0f);
    s.play();
    w.frames(10);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    w.frames(200);  // far longer than the clip: a paused clip does not run out
    EXPECT_NEAR(s.time(), 0.2f, 1e-4f);
    s.unPause();
    EXPECT_TRUE(s.isPlaying());
    w.frames(5);
    EXPECT_NEAR(s.time(), 0.3f, 1e-4f);
    s.play();
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    uint64_t plays = s.playCount();
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.playCount(), plays);
}

TEST(SourceState, ListenerPauseHoldsEverySource) {
    World w;
    AudioSource& s = w.source();
    s.clip = audiotest::toneClip(1.0f);
    s.play();
    s.playOneShot(audiotest::toneClip(0.1f));
    audioListener(w.rt).paused = true;
    w.frames(100);
    EXPECT_TRUE(s.isPlaying());  // held, not paused by the source itself
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    EXPECT_EQ(s.activeOneShots().size(), 1u);
    audioListener(w.rt).paused = false;
    w.frames(10);
    EXPECT_NEAR(s.time(), 0.2f, 1e-4f);
    EXPECT_TRUE(s.activeOneShots().empty());
}

TEST(SourceState, OneShotsRunOutAndStopSilencesThem) {
    World w;
    AudioSource& s = w.source();
    auto shot = audiotest::toneClip(0.1f);
    s.pitch = 0.5f;  // one-shots follow the source's pitch: 0.2 s
    s.playOneShot(shot, 0.5f);
    s.playOneShot(shot);
    EXPECT_EQ(s.oneShotCount(), 2);
    EXPECT_EQ(s.lastOneShot(), shot);
    EXPECT_FALSE(s.isPlaying());
    ASSERT_EQ(s.activeOneShots().size(), 2u);
    EXPECT_EQ(s.activeOneShots()[0].volumeScale, 0.5f);
    w.frames(9);
    EXPECT_EQ(s.activeOneShots().size(), 2u);
    w.frames(1);
    EXPECT_TRUE(s.activeOneShots().empty());
    s.playOneShot(shot);
    s.stop();
    EXPECT_TRUE(s.activeOneShots().empty());
    EXPECT_EQ(s.oneShotCount(), 3);
}

TEST(SourceState, DisablingStopsAndPlayOnAwakeStartsOnEnable) {
    World w;
    GameObject& o = w.rt.createObject("engine");
    o.setActive(false);
    AudioSource& s = o.addComponent<AudioSource>();
    s.clip = audiotest::toneClip(1.0f);
    s.playOnAwake = true;
    EXPECT_FALSE(s.isPlaying());
    o.setActive(true);
    EXPECT_TRUE(s.isPlaying());
    w.frames(5);
    o.setActive(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FALSE(s.isPaused());
}

TEST(SourceState, ClipFromSamplesKnowsItsLength) {
    auto c = AudioClip::fromSamples("x", std::vector<float>(22050, 2.0f), 44100);
    EXPECT_FLOAT_EQ(c->length, 0.5f);
    EXPECT_EQ(c->samples.size(), 22050u);
    EXPECT_EQ(c->samples[0], 32767);  // clipped to full scale
}
