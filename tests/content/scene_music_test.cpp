// A scene's music arrives once the tunes have rendered in the background, while the scene runs; a
// runtime that nobody hears (no audio system) gets no tune and only silent stand-ins of the sounds.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "menu_test_world.h"

#include "audio/manage_audio.h"
#include "content/audio_objects.h"
#include "content/sounds.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/synth.h"

namespace {

// Runs the menu scene in two runtimes, one with an AudioSystem whose output is None and one with
// no audio system, and inspects what its "Music" object holds. Tunes are shared by the whole
// process, so both tests wait for them before running frames and judging the clip. The variable
// exists for its initialiser: setenv runs before main, and its last argument 0 keeps an
// ALSOFT_DRIVERS value already in the environment.
const bool kNullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

// Null when either the object or its AudioSource is absent, so callers assert the result before
// using it.
pr::AudioSource* musicOf(menutest::World& w) {
    pr::GameObject* o = w.object("Music");
    return o ? o->getComponent<pr::AudioSource>() : nullptr;
}

TEST(SceneMusic, TheMenuThemeReachesTheRunningMenuAndPlaysFromItsStart) {
    menutest::World w(std::make_shared<pr::MemoryPrefs>(), false);
    // Added before startMenu(), so the scene's music starts in a runtime that already has an audio
    // system.
    w.rt.addSystem(std::make_unique<pr::AudioSystem>(w.rt, pr::AudioOutput::None));
    w.startMenu();
    pr::AudioSource* music = musicOf(w);
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->started()) << "the fade-in starts at once, in silence if the tune is not there yet";
    content::waitForTunes();
    // One frame after the wait is enough for the running source to receive its clip.
    w.frame();
    ASSERT_TRUE(music->clip);
    EXPECT_EQ(music->clip->name, "menu theme");
    EXPECT_FALSE(music->clip->samples.empty());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_LT(music->time(), 0.05f) << "the tune starts from its beginning when it arrives";
    auto* manage = w.object("Music")->getComponent<ManageAudio>();
    ASSERT_TRUE(manage);
    ASSERT_EQ(manage->list_Sounds.size(), 2u);
    EXPECT_TRUE(manage->list_Sounds[0] && manage->list_Sounds[1]) << "the interface sounds came with it";
}

TEST(SceneMusic, ARuntimeNobodyHearsGetsNoTuneAndSilentSoundsOfTheRealLengths) {
    menutest::World w;  // no audio system
    content::waitForTunes();  // even with the tunes ready in the process, this runtime asks for none
    // Thirty frames, where the first test needs one, leave a tune ample chance to show up wrongly.
    w.frame(30);
    pr::AudioSource* music = musicOf(w);
    ASSERT_TRUE(music);
    EXPECT_FALSE(music->clip);

    const pr::synth::SoundSet& silent = gameSounds(w.rt);
    const pr::synth::SoundSet real = pr::synth::makeSoundSet();
    const std::shared_ptr<pr::AudioClip> pairs[][2] = {{silent.engine, real.engine},
                                                       {silent.squeal, real.squeal},
                                                       {silent.impact, real.impact},
                                                       {silent.countdownBeep, real.countdownBeep},
                                                       {silent.startTone, real.startTone},
                                                       {silent.uiClick, real.uiClick}};
    for (const auto& p : pairs) {
        ASSERT_TRUE(p[0] && p[1]);
        EXPECT_TRUE(p[0]->samples.empty()) << p[0]->name;
        EXPECT_EQ(p[0]->name, p[1]->name);
        // Length is held apart from the samples, so a clip with none still reports its duration.
        EXPECT_FLOAT_EQ(p[0]->length, p[1]->length) << p[0]->name;
    }
}

}  // namespace
