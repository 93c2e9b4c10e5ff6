// The master volume (stored, muted, unmuted, shown on the slider and the toggle), the music's fades,
// and what the game plays heard through OpenAL's loopback device at full, half and no volume.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "audio/manage_audio.h"
#include "persistence/keys.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/synth.h"
#include "platform/prefs/prefs.h"

namespace {

// Runs during static initialization, before a test can open an audio device. The 0 leaves a driver
// already chosen in the environment in place, and the comma operator supplies the value for the
// constant.
const bool kNullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

struct AudioWorld : testing::Test {
    pr::Runtime rt{makeList()};
    std::shared_ptr<pr::MemoryPrefs> prefs = std::make_shared<pr::MemoryPrefs>();
    pr::Slider* slider = nullptr;
    pr::Toggle* toggle = nullptr;

    // The memory store is registered before the scene loads, so nothing in the runtime starts with
    // another store.
    AudioWorld() {
        rt.setService<pr::Prefs>(prefs);
        rt.loadSceneNow(0);
    }
    static pr::SceneList makeList() {
        pr::SceneList l;
        l.add("Settings", nullptr);
        return l;
    }
    /// The settings page's slider and toggle (on, as the scene has it) wired to a new AudioManager.
    AudioManager& addManager() {
        // The references and listeners are wired while the build scope is open. Callers check the
        // volume as soon as this returns, without running a frame, so the stored value must be in
        // place before the call. A second call points slider and toggle at the new pair.
        pr::Runtime::BuildScope build(rt);
        slider = &rt.createObject("Slider_Volume").addComponent<pr::Slider>();
        toggle = &rt.createObject("Mute").addComponent<pr::Toggle>();
        // Sets the starting state without telling listeners, so it cannot pass for a player's
        // click that unmutes.
        toggle->setIsOnWithoutNotify(true);
        auto& m = rt.createObject("AudioManager").addComponent<AudioManager>();
        m.tmpSliderVolume = pr::Ref<pr::Slider>(slider);
        m.tmpToggleEnebleAudio = pr::Ref<pr::Toggle>(toggle);
        // The listeners capture this Ref by value and test it on each call, so they neither hold a
        // reference to a local nor call a manager that is gone.
        pr::Ref<AudioManager> ref(&m);
        slider->onValueChanged.push_back([ref](float v) {
            if (ref.get()) ref.get()->ChangeGlobalVolume(v);
        });
        toggle->onValueChanged.push_back([ref](bool on) {
            if (ref.get()) ref.get()->MuteUnmuteAudio(on);
        });
        return m;
    }
    float stored() const { return prefs->getFloat(keys::GlobalVolume); }
    float listener() { return pr::audioListener(rt).volume; }
};

}  // namespace

TEST_F(AudioWorld, AFirstStartIsFullVolumeWithTheToggleOn) {
    AudioManager& m = addManager();
    EXPECT_EQ(m.volume, 1.0f);
    EXPECT_TRUE(prefs->hasKey(keys::GlobalVolume));
    EXPECT_EQ(stored(), 1.0f);
    EXPECT_EQ(slider->value(), 1.0f);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(listener(), 1.0f);
}

TEST_F(AudioWorld, AStoredVolumeOutsideZeroToOneIsClampedAndWrittenBackAtEitherEnd) {
    // Each pass stores a value and then builds a new manager: 1.7 must play and be stored as 1,
    // and -0.5 as 0.
    for (const auto [storedValue, played] : {std::pair{1.7f, 1.0f}, std::pair{-0.5f, 0.0f}}) {
        SCOPED_TRACE(storedValue);
        prefs->setFloat(keys::GlobalVolume, storedValue);
        AudioManager& m = addManager();
        EXPECT_EQ(m.volume, played);
        EXPECT_EQ(listener(), played);
        EXPECT_EQ(stored(), played);
    }
}

TEST_F(AudioWorld, AStoredVolumeIsRestoredAndAMutedGameShowsItsToggleOff) {
    prefs->setFloat(keys::GlobalVolume, 0.3f);
    addManager();
    EXPECT_FLOAT_EQ(slider->value(), 0.3f);
    EXPECT_FLOAT_EQ(listener(), 0.3f);
    EXPECT_TRUE(toggle->isOn());
    prefs->setFloat(keys::GlobalVolume, 0.0f);
    addManager();
    EXPECT_EQ(listener(), 0.0f);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(stored(), 0.0f);  // showing it changed nothing stored
}

TEST_F(AudioWorld, MutingThenUnmutingGivesSilenceThenHalfVolume) {
    AudioManager& m = addManager();
    // Goes through the slider's listener to ChangeGlobalVolume. Starting from 0.8 shows that the
    // 0.5 expected after unmuting is a fixed level and not the earlier volume.
    slider->setValue(0.8f);
    toggle->setIsOn(false);  // as a player's click
    EXPECT_EQ(stored(), 0.0f);
    EXPECT_EQ(listener(), 0.0f);
    EXPECT_EQ(slider->value(), 0.0f);
    toggle->setIsOn(true);
    EXPECT_EQ(stored(), 0.5f);  // whatever it was before muting
    EXPECT_EQ(m.volume, 0.5f);
    EXPECT_EQ(slider->value(), 0.5f);
}

TEST_F(AudioWorld, TheSliderAtZeroSwitchesTheToggleOffAndAnyOtherValueOn) {
    addManager();
    slider->setValue(0.0f);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(stored(), 0.0f);
    // Leaving zero must switch the toggle on without passing through MuteUnmuteAudio(true), which
    // would overwrite the 0.2 with 0.5.
    slider->setValue(0.2f);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_FLOAT_EQ(stored(), 0.2f);  // the slider's value, not the unmute's half volume
    EXPECT_FLOAT_EQ(slider->value(), 0.2f);
}

TEST_F(AudioWorld, TheGamepadButtonFlipsTheToggleAsAPlayerWould) {
    AudioManager& m = addManager();
    pr::Runtime::BuildScope build(rt);
    auto& pad = rt.createObject("ToggleSound").addComponent<ToggleSoundManager>();
    pad.audioListener = pr::Ref<AudioManager>(&m);
    pad.toggle = pr::Ref<pr::Toggle>(toggle);
    int heard = 0;
    // Counts notifications: one press must reach the toggle's listeners exactly once, which is
    // also how the manager hears of it.
    toggle->onValueChanged.push_back([&](bool) { ++heard; });
    pad.GamePadMuteUnMuteSound();
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(stored(), 0.0f);
    pad.GamePadMuteUnMuteSound();
    EXPECT_EQ(stored(), 0.5f);
    ToggleSoundManager& unwired = rt.createObject("Unwired").addComponent<ToggleSoundManager>();
    unwired.GamePadMuteUnMuteSound();  // no toggle: nothing happens
    EXPECT_EQ(stored(), 0.5f);
}

// ---- Fades ----

struct Fades : AudioWorld {
    pr::AudioSource* music = nullptr;
    ManageAudio* manage = nullptr;
    void build(float volume) {
        pr::Runtime::BuildScope build(rt);
        pr::GameObject& o = rt.createObject("Music");
        music = &o.addComponent<pr::AudioSource>();
        music->clip = pr::synth::menuTheme();
        music->loop = true;
        music->volume = volume;
        manage = &o.addComponent<ManageAudio>();
    }
};

TEST_F(Fades, AFadeInSpeedsUpAndEndsExactlyAtTheReferenceVolume) {
    build(0.8f);
    // This frame comes before the volume is changed, so the reference is the 0.8 the source was
    // built with and not the 0 set next.
    rt.frame(0.02);
    EXPECT_FLOAT_EQ(manage->AudioRefVolume, 0.8f);
    music->volume = 0.0f;
    manage->audioFadeIn();
    EXPECT_TRUE(music->isPlaying());
    std::vector<float> v;
    // The exact comparison is deliberate: a fade that stopped just short of or beyond 0.8 would
    // run out the 400 frames, eight seconds, and fail the check below.
    for (int i = 0; i < 400 && music->volume != 0.8f; ++i) {
        rt.frame(0.02);
        v.push_back(music->volume);
    }
    EXPECT_EQ(music->volume, 0.8f);
    ASSERT_GT(v.size(), 4u);
    // Compares the fourth frame's gain with the second's; the size check above keeps these indexes
    // valid.
    EXPECT_GT(v[3] - v[2], v[1] - v[0]);  // accelerating
    EXPECT_FALSE(manage->isRoutineRunning("fade"));
}

TEST_F(Fades, AFadeInOnALoudSourceSetsTheReferenceAtOnce) {
    build(0.8f);
    rt.frame(0.02);
    // Only 0.03 below the reference. No frame runs between the call and the check, so the jump to
    // 0.8 must happen inside audioFadeIn itself.
    music->volume = 0.77f;
    manage->audioFadeIn();
    EXPECT_EQ(music->volume, 0.8f);
}

TEST_F(Fades, AFadeOutStopsTheSourceAtZeroAndCancelsAFadeIn) {
    build(0.6f);
    rt.frame(0.02);
    music->volume = 0.1f;
    manage->audioFadeIn();
    rt.frame(0.02);
    manage->audioFadeOut();  // the fade-in stops here
    float last = music->volume;
    // If the fade-in were still running it would push the volume up, and the comparison with the
    // previous frame would catch it. The loop ends when the source stops, or after 2000 frames, 40
    // seconds.
    for (int i = 0; i < 2000 && music->isPlaying(); ++i) {
        rt.frame(0.02);
        EXPECT_LE(music->volume, last);
        last = music->volume;
    }
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->volume, 0.0f);
}

// ---- Heard through the loopback device ----

TEST_F(AudioWorld, WhatTheGamePlaysFollowsTheMasterVolume) {
    auto& audio = rt.addSystem(std::make_unique<pr::AudioSystem>(rt, pr::AudioOutput::Loopback));
    ASSERT_TRUE(audio.hasDevice()) << audio.status();
    AudioManager& m = addManager();
    pr::AudioSource* music;
    {
        pr::Runtime::BuildScope build(rt);
        music = &rt.createObject("Music").addComponent<pr::AudioSource>();
        music->clip = pr::synth::menuTheme();
        music->loop = true;
    }
    // Returns the root mean square of two seconds of rendered sound, a measure that scales in
    // proportion to the volume.
    auto level = [&] {
        music->stop();
        music->play();  // the same stretch of the tune each time
        double sum = 0.0;
        size_t n = 0;
        for (int f = 0; f < 100; ++f) {  // two seconds of the tune
            rt.frame(0.02);
            // Holds one frame's worth of stereo: at 44100 Hz, for example, 0.02 s is 882 sample
            // pairs, or 1764 floats. renderLoopback is given the number of pairs, hence the
            // division by two.
            std::vector<float> buf(size_t(0.02 * audio.loopbackRate()) * 2);
            audio.renderLoopback(buf.data(), int(buf.size() / 2));
            for (float s : buf) sum += double(s) * s;
            n += buf.size();
        }
        return std::sqrt(sum / double(n));
    };
    rt.frame(0.02);
    const double full = level();
    // Called on a game that is already at full volume, unmuting still sets 0.5, which gives the
    // half level without touching the slider.
    m.MuteUnmuteAudio(true);  // half
    const double half = level();
    m.MuteUnmuteAudio(false);
    const double silent = level();
    // Shows that the tune was really heard; without it the ratio below could divide by zero and
    // the silence check would prove nothing.
    ASSERT_GT(full, 0.01);
    EXPECT_NEAR(half / full, 0.5, 0.05);
    EXPECT_EQ(silent, 0.0);
}

TEST(Music, TheTunesLoopWithoutAClick) {
    for (auto clip : {pr::synth::menuTheme(), pr::synth::raceMusic()}) {
        ASSERT_GT(clip->samples.size(), 44100u);
        const auto& s = clip->samples;
        // Across the loop point the wave moves no more than it does at 99 % of the steps inside it.
        std::vector<int> steps;
        // Collects the size of each step between neighbouring samples, as a measure of how fast
        // the wave normally moves.
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        // Only the element at the 99 % position has to be in its sorted place, so a full sort is
        // not needed: with 100000 steps, index 99000 then holds a value that no earlier element
        // exceeds.
        std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 99 / 100), steps.end());
        const int typical = steps[steps.size() * 99 / 100];
        // When the clip repeats, the last sample is followed by the first, so this is the step
        // heard at the join.
        const int joinStep = std::abs(s.front() - s.back());
        EXPECT_LE(joinStep, typical) << clip->name;
        EXPECT_GT(clip->length, 5.0f) << clip->name;
    }
}
