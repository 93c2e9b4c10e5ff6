// Pause: the broadcast flips every race component, twice resumes, the finish page waits for the pause,
// and the on-screen pause button pauses and resumes the whole race through real pointer input.
#include <gtest/gtest.h>

#include "platform/render/particles.h"
#include "race_fixture.h"
#include "vehicle/cam_follow.h"

using racefix::RaceWorld;

namespace {

/// Every paused flag of the race, as one list (manager, countdown, lap counter, cars, AIs, cameras).
std::vector<bool> flags(RaceWorld& w) {
    std::vector<bool> f = {w.gm().b_Pause, w.countdown().b_Pause, w.lapCounter().b_Pause};
    for (int n = 1; n <= 8; ++n) {
        f.push_back(w.car(n)->b_Pause);
        f.push_back(w.car(n)->getComponent<CarAI>()->b_Pause);
    }
    for (pr::GameObject* o : w.rt.findAllWithTag("CarCamera"))
        f.push_back(o->getComponent<Cam_Follow>()->b_Pause);
    return f;
}

PauseManager& pauser(RaceWorld& w) {
    return *w.rt.find("PauseManager")->getComponent<PauseManager>();
}

/// Runs until the countdown has started the race, then `extra` more frames.
void startRace(RaceWorld& w, int extra) {
    for (int i = 0; i < 400 && !w.lapCounter().startTimer; ++i)
        w.frames(1);
    ASSERT_TRUE(w.lapCounter().startTimer);
    w.frames(extra);
}

/// A pointer press and release in the middle of a UI element, one frame each.
void tap(RaceWorld& w, const char* name) {
    const pr::Vec2 at = w.object(name).getComponent<pr::RectTransform>()->screenRect().center();
    w.keys->pointerDown(pr::kMousePointer, at);
    w.frames(1);
    w.keys->pointerUp(pr::kMousePointer, at);
    w.frames(1);
}

}  // namespace

TEST(Pause, TheBroadcastFlipsEveryRaceComponentAndTwiceResumes) {
    RaceWorld w;
    w.load();
    pr::GameObject& smoke = w.rt.createObject("Smoke");
    smoke.setTag("ParticleSystem");
    auto& effect = smoke.addComponent<pr::ParticleEffect>();
    w.keys->press(pr::KeyCode::UpArrow);  // player 1 accelerates
    startRace(w, 60);
    ASSERT_FALSE(effect.isPlaying());

    CarController& car = *w.car(1);
    const pr::Vec3 velocity = car.rb->velocity();
    ASSERT_GT(glm::length(velocity), 0.5f);  // under way
    const float clock = w.lapCounter().Timer;
    const std::vector<bool> running = flags(w);
    for (bool f : running)
        ASSERT_FALSE(f);

    pauser(w).PauseGame();
    for (bool f : flags(w))
        EXPECT_TRUE(f);
    EXPECT_TRUE(effect.isPlaying());  // a stopped effect plays during the pause
    const pr::Vec3 at = car.transform().position();
    w.frames(120);
    EXPECT_EQ(w.lapCounter().Timer, clock);
    EXPECT_LT(glm::length(car.transform().position() - at), 1e-4f);

    pauser(w).PauseGame();
    EXPECT_EQ(flags(w), running);
    EXPECT_FALSE(effect.isPlaying());
    EXPECT_LT(glm::length(car.rb->velocity() - velocity), 1e-4f);  // goes on as it was
    w.frames(30);
    EXPECT_GT(w.lapCounter().Timer, clock);
}

TEST(Pause, TheFinishPageWaitsForTheResume) {
    struct Case {
        const char* mode;
        float hold;
        int results;
    } cases[] = {{"Arcade", 2.0f, 6}, {"TimeTrial", 2.0f, 9}, {"Arcade", 0.0f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.hold));
        content::RaceChoices choices;
        choices.mode = c.mode;
        RaceWorld w(choices);
        w.load();
        // No adverts here: the results board's interstitial (with a reward) would cover the page and take
        // the selection while it shows, whenever the network happens to have one loaded.
        w.rt.destroy(*w.rt.find("AdsController"));
        w.gm().TimeBetweenCongratulationAndResultBoard = c.hold;
        startRace(w, 10);
        w.lapCounter().Timer = 83.456f;
        w.car(1)->getComponent<CarPathFollow>()->iLapCounter = 2;
        w.lapCounter().onTriggerEnter(*w.car(1)->BodyCollider->getComponent<pr::Collider>());
        ASSERT_TRUE(w.gm().b_RaceIsOver);
        if (c.hold == 0.0f) {  // no wait: the results page on the same frame
            EXPECT_EQ(w.pages().CurrentPage, c.results);
            continue;
        }
        EXPECT_EQ(w.pages().CurrentPage, 10);
        EXPECT_FALSE(w.object("Canvas_MobileButtons").activeSelf());
        w.frames(60);
        pauser(w).PauseGame();
        w.frames(600);  // ten seconds of pause
        EXPECT_EQ(w.pages().CurrentPage, 10);
        pauser(w).PauseGame();
        w.frames(55);
        EXPECT_EQ(w.pages().CurrentPage, 10);
        w.frames(10);
        EXPECT_EQ(w.pages().CurrentPage, c.results);
        pr::EventSystem* es = pr::eventSystemOf(w.rt);
        ASSERT_NE(es, nullptr);
        if (c.results == 6) {
            EXPECT_EQ(es->currentSelectedGameObject(), &w.object("btn_Restart"));
        } else {
            EXPECT_EQ(es->currentSelectedGameObject(), &w.object("btn_ValidateLetter"));
            EXPECT_EQ(w.text("txt_Leaderboard_Score"), "01:23:456");
        }
    }
}

TEST(Pause, TheOnScreenButtonPausesAndResumesTheWholeRace) {
    RaceWorld w;
    w.load();
    startRace(w, 30);

    tap(w, "btn_Pause");
    const float clock = w.lapCounter().Timer;
    EXPECT_EQ(w.pages().CurrentPage, 0);
    for (bool f : flags(w))
        EXPECT_TRUE(f);
    EXPECT_FALSE(w.object("Canvas_MobileButtons").activeSelf());
    w.frames(60);
    EXPECT_EQ(w.lapCounter().Timer, clock);

    tap(w, "btn_Resume");
    EXPECT_EQ(w.pages().CurrentPage, 5);
    for (bool f : flags(w))
        EXPECT_FALSE(f);
    EXPECT_TRUE(w.object("Canvas_MobileButtons").activeSelf());
    w.frames(30);
    EXPECT_GT(w.lapCounter().Timer, clock);
}

TEST(Pause, QuickKeyTapsWorkThePausePage) {
    RaceWorld w;
    w.load();
    startRace(w, 30);
    w.keys->tap(pr::KeyCode::P);
    w.frames(1);
    ASSERT_EQ(w.pages().CurrentPage, 0);
    pr::EventSystem& events = *pr::eventSystemOf(w.rt);
    auto selected = [&] {
        pr::GameObject* o = events.currentSelectedGameObject();
        return o ? o->name() : std::string();
    };
    // Where a held Down leads from Resume, a tap (down and up between two frames) leads as well.
    events.setSelectedGameObject(&w.object("btn_Resume"));
    w.keys->press(pr::KeyCode::DownArrow);
    w.frames(1);
    w.keys->release(pr::KeyCode::DownArrow);
    w.frames(1);
    const std::string below = selected();
    ASSERT_NE(below, "btn_Resume");
    events.setSelectedGameObject(&w.object("btn_Resume"));
    w.frames(1);
    w.keys->tap(pr::KeyCode::DownArrow);
    w.frames(1);
    EXPECT_EQ(selected(), below);
    w.keys->tap(pr::KeyCode::UpArrow);
    w.frames(1);
    EXPECT_EQ(selected(), "btn_Resume");
    w.keys->tap(pr::KeyCode::Return);
    w.frames(1);
    EXPECT_EQ(w.pages().CurrentPage, 5);
    EXPECT_FALSE(w.gm().b_Pause);
}
