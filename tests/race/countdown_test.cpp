// The start countdown: one text a second, the start on the last one, the text cleared a second later,
// and a pause that freezes it where it stands.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "race_fixture.h"

using racefix::RaceWorld;

namespace {

// Frames of 1/8 s: the countdown's float timer then counts exactly.
constexpr double kDt = 0.125;

struct Seen {
    std::string text;
    bool started;
};

Seen frame(RaceWorld& w) {
    w.rt.frame(kDt);
    return {w.countdown().txt_Countdown->text, w.lapCounter().startTimer};
}

}  // namespace

TEST(Countdown, ShowsATextASecondAndStartsOnTheLast) {
    RaceWorld w;
    w.load();
    std::vector<std::pair<int, std::string>> changes;  // frame, new text
    int startFrame = -1;
    std::string last = "unset";
    for (int f = 1; f <= 40; ++f) {
        Seen s = frame(w);
        if (s.text != last) changes.emplace_back(f, s.text);
        last = s.text;
        if (s.started && startFrame < 0) {
            startFrame = f;
            for (int n = 1; n <= 8; ++n)
                EXPECT_FALSE(w.car(n)->b_CountdownActivate) << n;
        } else if (!s.started) {
            EXPECT_TRUE(w.car(1)->b_CountdownActivate) << f;
        }
        if (f == 1) {  // the first text and its sound at once
            EXPECT_EQ(w.countdown()._audio->clip, w.countdown().list_Audio[0]);
            EXPECT_TRUE(w.countdown()._audio->isPlaying());
        }
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "3"}, {9, "2"}, {17, "1"}, {25, "GO!"}, {33, ""}};
    EXPECT_EQ(changes, expected);
    EXPECT_EQ(startFrame, 25);  // exactly 3 s after the first text
    EXPECT_EQ(w.countdown()._audio->clip, w.countdown().list_Audio[3]);
    EXPECT_LT(w.countdown().Timer, 0.0f);
    // The line (and its lap counter) comes before the race manager in the scene, so the clock counts
    // from the frame after the start.
    EXPECT_NEAR(w.lapCounter().Timer, 15 * kDt, 1e-4);
}

TEST(Countdown, PauseFreezesTheTimerAndTheSoundUntilResumed) {
    RaceWorld w;
    w.load();
    for (int f = 0; f < 10; ++f)
        frame(w);  // "2" is showing
    ASSERT_EQ(w.countdown().txt_Countdown->text, "2");
    const float timer = w.countdown().Timer;
    auto* pause = w.rt.find("PauseManager")->getComponent<PauseManager>();
    pause->PauseGame();
    EXPECT_TRUE(w.countdown().b_Pause);
    EXPECT_TRUE(w.countdown()._audio->isPaused());
    for (int f = 0; f < 40; ++f) {
        Seen s = frame(w);
        EXPECT_EQ(s.text, "2");
        EXPECT_FALSE(s.started);
    }
    EXPECT_EQ(w.countdown().Timer, timer);
    pause->PauseGame();
    EXPECT_FALSE(w.countdown()._audio->isPaused());
    // It goes on from where it stopped: the start comes 15 frames later, as it would have.
    int f = 0;
    while (!frame(w).started && f < 100)
        ++f;
    EXPECT_EQ(f + 1, 15);
}
