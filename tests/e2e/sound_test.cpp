// Engine sound in a real race scene without a window: the game's scene list, physics, scripted input
// and the OpenAL backend on its loopback device, so the test hears exactly what would play. Every source
// but player 1's engine is silenced, so the mix is that engine alone. Frames are one fixed step each.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/headless_race.h"
#include "app/scenes.h"
#include "content/race_scene.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"
#include "race/pause_manager.h"
#include "vehicle/car_controller.h"

namespace {

// OpenAL reads its driver list once: the silent null driver, unless the environment says otherwise.
// The loopback device itself needs no driver.
const bool kNullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

constexpr double kDt = 0.02;  // one fixed step per frame

/// A one-player race on a track scene, heard through the loopback device.
class RaceSound : public ::testing::Test {
  protected:
    void SetUp() override {
        rt.setService<pr::Prefs>(std::make_shared<pr::MemoryPrefs>());
        pr::installPhysics(rt);
        pr::inputOf(rt);
        audio = &rt.addSystem(std::make_unique<pr::AudioSystem>(rt, pr::AudioOutput::Loopback));
        ASSERT_TRUE(audio->hasDevice()) << audio->status();
        content::RaceChoices choices;
        choices.players = 1;
        content::storeRaceChoices(rt, choices);
        ASSERT_TRUE(rt.loadSceneNow("Track_Meadow"));
        rt.frame(kDt);  // the race manager builds the grid before its first frame
        Game_Manager* gm = Game_Manager::instance(rt);
        ASSERT_TRUE(gm && !gm->list_Cars.empty() && gm->list_Cars[0]);
        car = gm->list_Cars[0].get();
        engine = car->audio_.get();
        ASSERT_TRUE(engine);
        // Everything but player 1's engine falls silent: the other cars, player 1's skid and impact
        // sounds, the countdown's beeps, the race's music.
        for (auto& c : gm->list_Cars)
            if (CarController* other = c.get())
                for (pr::AudioSource* s :
                     {other->audio_.get(), other->objSkid_Sound.get(), other->obj_CarImpact_Sound.get()})
                    if (s && s != engine) s->setEnabled(false);
        for (const char* name : {"Game_Manager", "Music"})
            if (pr::GameObject* o = rt.find(name))
                if (auto* s = o->getComponent<pr::AudioSource>()) s->setEnabled(false);
        volumes.push_back(engine->volume);
    }

    /// Runs frames for `seconds` of game time, recording the mix heard and the engine's volume.
    void run(double seconds) {
        heard.clear();
        heardPitches.clear();
        const int n = int(std::lround(seconds / kDt));
        for (int i = 0; i < n; ++i) {
            if (driver) driver->update();
            rt.frame(kDt);
            std::vector<float> buf(size_t(kDt * audio->loopbackRate()) * 2);
            audio->renderLoopback(buf.data(), int(buf.size() / 2));
            heard.insert(heard.end(), buf.begin(), buf.end());
            volumes.push_back(engine->volume);
            heardPitches.push_back(engine->pitch);
        }
    }
    /// The engine's mean pitch over the last run (what the note of that run was played at).
    float meanPitch() const {
        double sum = 0.0;
        for (float p : heardPitches) sum += p;
        return heardPitches.empty() ? 0.0f : float(sum / double(heardPitches.size()));
    }
    /// Root mean square of what was heard in the last run.
    float rms() const {
        double sum = 0.0;
        for (float v : heard)
            sum += double(v) * v;
        return heard.empty() ? 0.0f : float(std::sqrt(sum / double(heard.size())));
    }
    /// Upward zero crossings of the left channel per second of the last run: the engine's note.
    float crossingsPerSecond() const {
        int c = 0;
        for (size_t i = 2; i < heard.size(); i += 2)
            if (heard[i - 2] < 0.0f && heard[i] >= 0.0f) ++c;
        return heard.empty() ? 0.0f : float(c) / (float(heard.size() / 2) / float(audio->loopbackRate()));
    }
    float speed() const { return glm::length(car->rb->velocity()); }

    pr::Runtime rt{app::makeSceneList()};
    pr::AudioSystem* audio = nullptr;
    CarController* car = nullptr;
    pr::AudioSource* engine = nullptr;
    std::unique_ptr<app::TestDriver> driver;
    std::vector<float> heardPitches;
    std::vector<float> heard;
    std::vector<float> volumes;  // the engine's volume after every frame so far
};

}  // namespace

TEST_F(RaceSound, EngineFadesInOverFiveSecondsAndIsHeardRising) {
    run(0.5 - kDt);  // to 0.5 s
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_TRUE(engine->loop);
    EXPECT_LT(volumes.front(), 0.01f) << "the fade starts from silence";
    const float early = rms();
    EXPECT_GT(early, 0.0f) << "the engine is heard from the start";

    run(4.0);  // to 4.5 s
    const float late = rms();
    EXPECT_GT(late, 2.5f * early) << "louder as the fade goes on";
    run(1.0);  // to 5.5 s

    // Steadily up, a fifth of the full volume per second, full at five seconds and no further.
    for (size_t i = 1; i < volumes.size(); ++i)
        ASSERT_GE(volumes[i], volumes[i - 1]) << "frame " << i;
    auto at = [&](double t) { return volumes[size_t(std::lround(t / kDt)) - 1]; };
    EXPECT_NEAR(at(1.0), 0.2f, 0.02f);
    EXPECT_NEAR(at(2.5), 0.5f, 0.02f);
    EXPECT_LT(at(4.8), 1.0f);
    EXPECT_FLOAT_EQ(at(5.1), 1.0f);
    EXPECT_FLOAT_EQ(volumes.back(), 1.0f);
}

TEST_F(RaceSound, PausedRaceIsSilentAndTheFadeWaits) {
    run(2.0);
    const float before = engine->volume;
    pr::GameObject* pm = rt.find("PauseManager");
    ASSERT_TRUE(pm && pm->getComponent<PauseManager>());
    pm->getComponent<PauseManager>()->PauseGame();
    run(0.1);  // what was already queued plays out
    run(2.0);
    EXPECT_TRUE(engine->isPaused());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FLOAT_EQ(engine->volume, before) << "the fade holds while paused";
    EXPECT_EQ(rms(), 0.0f) << "nothing is heard while paused";

    pm->getComponent<PauseManager>()->PauseGame();  // resume
    run(1.0);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_GT(rms(), 0.0f);
    EXPECT_NEAR(engine->volume, before + 0.2f, 0.02f) << "the fade goes on from where it stopped";
}

TEST_F(RaceSound, EnginePitchFollowsTheCarsSpeed) {
    run(2.9);  // the countdown, no throttle: the engine idles on the grid
    const float gridPitch = engine->pitch;
    const float gridNote = crossingsPerSecond();
    EXPECT_NEAR(gridPitch, 0.5f, 0.01f);

    // From the start a tester holds player 1's keys and drives round the track.
    driver = std::make_unique<app::TestDriver>(rt);
    std::string error;
    ASSERT_TRUE(driver->bind(1, error)) << error;
    std::vector<float> speeds, pitches;
    const int n = int(std::lround(6.0 / kDt));
    for (int i = 0; i < n; ++i) {
        run(kDt);
        speeds.push_back(speed());
        pitches.push_back(engine->pitch);
    }
    run(0.5);
    const float racingNote = crossingsPerSecond();
    const float racingPitch = meanPitch();  // the pitch moves during the window the note is heard over

    // Pitch rises with speed: strongly correlated over the run, low when slow, high when fast, always in
    // the range the engine loop is made for.
    double ms = 0, mp = 0;
    for (size_t i = 0; i < speeds.size(); ++i) {
        ms += speeds[i];
        mp += pitches[i];
    }
    ms /= double(speeds.size());
    mp /= double(pitches.size());
    double cov = 0, vs = 0, vp = 0;
    for (size_t i = 0; i < speeds.size(); ++i) {
        cov += (speeds[i] - ms) * (pitches[i] - mp);
        vs += (speeds[i] - ms) * (speeds[i] - ms);
        vp += (pitches[i] - mp) * (pitches[i] - mp);
    }
    ASSERT_GT(vs, 0.0) << "the car never changed speed";
    EXPECT_GT(cov / std::sqrt(vs * vp), 0.8) << "pitch follows speed";
    for (float p : pitches) {
        EXPECT_GE(p, 0.5f);
        EXPECT_LE(p, 1.45f);  // 1.4 at the top speed; a car a touch over it revs a touch higher
    }
    EXPECT_GT(racingPitch, gridPitch + 0.2f);
    // What is heard follows: a higher note at speed, in proportion to the pitch.
    EXPECT_NEAR(racingNote / gridNote, racingPitch / gridPitch, 0.15f * racingPitch / gridPitch);
}
