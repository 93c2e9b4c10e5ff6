// The OpenAL backend: through the loopback device the test hears exactly what would play (volume,
// mute, pause, pitch, the end of a clip, where a sound comes from); with the null driver and with no
// output at all the state stays the same.

#include <gtest/gtest.h>

#include <cstdlib>

#include "audio_fixture.h"
#include "platform/audio/audio_system.h"

using namespace pr;

namespace {

// OpenAL reads its driver list once, on first use: ask for the silent null driver before anything
// opens a device (unless the environment already says otherwise). The loopback device needs no driver.
const bool kNullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

/// A runtime with the loopback backend; each frame renders that frame's share of the mix.
struct Loopback : audiotest::World {
    AudioSystem* audio = nullptr;
    std::vector<float> out;  // interleaved stereo of the last frames run
    Loopback() { audio = &rt.addSystem(std::make_unique<AudioSystem>(rt, AudioOutput::Loopback)); }
    void run(int n, double dt = 0.02) {
        out.clear();
        for (int i = 0; i < n; ++i) {
            rt.frame(dt);
            std::vector<float> buf(size_t(dt * audio->loopbackRate()) * 2);
            audio->renderLoopback(buf.data(), int(buf.size() / 2));
            out.insert(out.end(), buf.begin(), buf.end());
        }
    }
    /// Root mean square of one channel (0 left, 1 right) or of both (-1) over the last frames run.
    float rms(int channel = -1) const {
        double sum = 0.0;
        size_t n = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (channel < 0 || int(i % 2) == channel) {
                sum += double(out[i]) * out[i];
                ++n;
            }
        return n ? float(std::sqrt(sum / double(n))) : 0.0f;
    }
    /// Upward zero crossings per second of the left channel.
    float crossingsPerSecond() const {
        int c = 0;
        for (size_t i = 2; i < out.size(); i += 2)
            if (out[i - 2] < 0.0f && out[i] >= 0.0f) ++c;
        return float(c) / (float(out.size() / 2) / float(audio->loopbackRate()));
    }
};

}  // namespace

TEST(OpenAl, VolumeMuteAndMasterVolumeScaleWhatIsHeard) {
    Loopback w;
    ASSERT_TRUE(w.audio->hasDevice()) << w.audio->status();
    AudioSource& s = w.source();
    s.clip = audiotest::toneClip(2.0f);
    s.loop = true;
    s.play();
    w.run(5);  // settle
    w.run(10);
    float full = w.rms();
    EXPECT_GT(full, 0.1f);
    // OpenAL ramps a gain change over a few milliseconds: settle first, then listen.
    s.volume = 0.5f;
    w.run(2);
    w.run(10);
    EXPECT_NEAR(w.rms() / full, 0.5f, 0.05f);
    s.volume = 1.0f;
    audioListener(w.rt).volume = 0.25f;
    w.run(2);
    w.run(10);
    EXPECT_NEAR(w.rms() / full, 0.25f, 0.04f);
    s.mute = true;
    w.run(2);
    w.run(10);
    EXPECT_LT(w.rms(), full * 0.01f);
    EXPECT_TRUE(s.isPlaying());  // muted is still playing
}

TEST(OpenAl, PauseSilencesAndResumeGoesOn) {
    Loopback w;
    ASSERT_TRUE(w.audio->hasDevice()) << w.audio->status();
    AudioSource& s = w.source();
    s.clip = audiotest::toneClip(5.0f);
    s.play();
    w.run(5);
    EXPECT_GT(w.rms(), 0.1f);
    s.pause();
    w.run(2);
    w.run(10);
    EXPECT_LT(w.rms(), 1e-4f);
    s.unPause();
    w.run(5);
    EXPECT_GT(w.rms(), 0.1f);
    audioListener(w.rt).paused = true;
    w.run(2);
    w.run(10);
    EXPECT_LT(w.rms(), 1e-4f);
}

TEST(OpenAl, PitchScalesTheFrequency) {
    Loopback w;
    ASSERT_TRUE(w.audio->hasDevice()) << w.audio->status();
    AudioSource& s = w.source();
    s.clip = audiotest::toneClip(4.0f, 441.0f);
    s.loop = true;
    s.play();
    for (float pitch : {1.0f, 0.5f, 1.4f}) {
        s.pitch = pitch;
        w.run(3);
        w.run(25);
        EXPECT_NEAR(w.crossingsPerSecond(), 441.0f * pitch, 441.0f * pitch * 0.03f) << "pitch " << pitch;
    }
}

TEST(OpenAl, ANonLoopingClipEndsAndFreesItsVoice) {
    Loopback w;
    ASSERT_TRUE(w.audio->hasDevice()) << w.audio->status();
    AudioSource& s = w.source();
    s.clip = audiotest::toneClip(0.3f);
    s.play();
    s.playOneShot(audiotest::toneClip(0.1f));
    w.run(1);
    EXPECT_EQ(w.audio->voiceCount(), 2);
    w.run(20);  // 0.4 s
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(w.audio->voiceCount(), 0);
    w.run(5);
    EXPECT_LT(w.rms(), 1e-4f);
    // A destroyed source's voice goes too.
    s.play();
    w.run(1);
    EXPECT_EQ(w.audio->voiceCount(), 1);
    w.rt.destroy(s.gameObject());
    w.run(2);
    EXPECT_EQ(w.audio->voiceCount(), 0);
}

TEST(OpenAl, SpatialBlendPlacesTheSoundAroundTheListener) {
    Loopback w;
    ASSERT_TRUE(w.audio->hasDevice()) << w.audio->status();
    GameObject& ear = w.rt.createObject("listener");
    ear.addComponent<AudioListener>();
    AudioSource& s = w.source();
    s.transform().setPosition({3, 0, 0});  // to the listener's right
    s.clip = audiotest::toneClip(3.0f);
    s.loop = true;
    s.minDistance = 5.0f;  // no distance fade here: only direction
    s.play();
    struct Case {
        float blend;
        float yaw;  // of the listener
        float minRightOverLeft, maxRightOverLeft;
    } cases[] = {
        {0.0f, 0.0f, 0.95f, 1.05f},  // flat: both ears alike
        {1.0f, 0.0f, 2.0f, 1e9f},    // positional: from the right
        {1.0f, 180.0f, 0.0f, 0.5f},  // turned round: now from the left
        {0.5f, 0.0f, 1.2f, 1e9f},    // half way: still to the right
    };
    for (const Case& c : cases) {
        s.spatialBlend = c.blend;
        ear.transform().setEulerAngles({0, c.yaw, 0});
        w.run(3);
        w.run(10);
        float ratio = w.rms(1) / std::max(w.rms(0), 1e-6f);
        EXPECT_GE(ratio, c.minRightOverLeft) << "blend " << c.blend << " yaw " << c.yaw;
        EXPECT_LE(ratio, c.maxRightOverLeft) << "blend " << c.blend << " yaw " << c.yaw;
    }
    // Far beyond minDistance a positional sound is quieter.
    s.spatialBlend = 1.0f;
    ear.transform().setEulerAngles({0, 0, 0});
    w.run(3);
    w.run(10);
    float near = w.rms();
    s.transform().setPosition({0, 0, 40});
    w.run(3);
    w.run(10);
    EXPECT_LT(w.rms(), near * 0.25f);
}

TEST(OpenAl, DeviceAfterTheFirstFrameOpensOnTheSecondAndHearsWhatAlreadyPlays) {
    ASSERT_TRUE(kNullDriver);
    audiotest::World w;
    auto& audio = w.rt.addSystem(std::make_unique<AudioSystem>(w.rt, AudioOutput::DeviceAfterFirstFrame));
    AudioSource& s = w.source();
    s.clip = audiotest::toneClip(1.0f);
    s.loop = true;
    s.play();
    EXPECT_FALSE(audio.hasDevice());
    w.frames(1);
    EXPECT_FALSE(audio.hasDevice()) << "the first frame is shown before the device opens";
    w.frames(1);
    ASSERT_TRUE(audio.hasDevice()) << audio.status();
    EXPECT_EQ(audio.voiceCount(), 1);  // the source that started before is heard now
    w.frames(3);
    EXPECT_TRUE(audio.hasDevice());
    EXPECT_EQ(audio.voiceCount(), 1);
}

TEST(OpenAl, WithoutSoundTheStateIsTheSame) {
    // OpenAL's null driver and no output at all: a clip still ends at its pitch, nothing fails.
    ASSERT_TRUE(kNullDriver);
    for (AudioOutput out : {AudioOutput::Device, AudioOutput::None}) {
        audiotest::World w;
        auto& audio = w.rt.addSystem(std::make_unique<AudioSystem>(w.rt, out));
        EXPECT_EQ(audio.hasDevice(), out == AudioOutput::Device) << audio.status();
        AudioSource& s = w.source();
        s.clip = audiotest::toneClip(0.4f);
        s.pitch = 2.0f;
        s.play();
        s.playOneShot(s.clip);
        w.frames(9);
        EXPECT_TRUE(s.isPlaying());
        w.frames(1);
        EXPECT_FALSE(s.isPlaying());
        EXPECT_EQ(audio.voiceCount(), 0);
    }
}
