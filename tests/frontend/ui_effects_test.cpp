// The small UI behaviours and the graphics page's selector, on a bare scene with fixed 20 ms frames.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "frontend/quality_selector.h"
#include "frontend/ui_effects.h"
#include "persistence/keys.h"
#include "platform/core/core.h"
#include "platform/prefs/prefs.h"
#include "platform/render/quality.h"
#include "platform/ui/ui.h"

using namespace pr;

namespace {

// World::seconds divides by this, so w.seconds(kFrame) runs exactly one frame. The durations
// passed below are whole multiples of it.
constexpr double kFrame = 0.02;

// A fresh runtime with its one scene already loaded. The tests create their own objects and run
// frames by hand, so nothing moves between two calls to seconds().
struct World {
    Runtime rt{makeList()};
    World() { rt.loadSceneNow(0); }
    static SceneList makeList() {
        SceneList l;
        l.add("Menu", nullptr);
        return l;
    }
    // Rounds to the nearest frame count instead of truncating: 0.98 / 0.02 can come out just under
    // 49 in floating point, and a cast alone would then lose a frame.
    void seconds(double s) {
        for (int i = 0, n = int(std::lround(s / kFrame)); i < n; ++i) rt.frame(kFrame);
    }
};

/// 1 → 1.2 → 1 over [0, 1].
Curve bump() { return Curve({{0.0f, 1.0f, 0.0f, 0.0f}, {0.5f, 1.2f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}}); }

}  // namespace

// The selector must move to an entry that shares neither width nor height with the one it leaves,
// in the direction of step. Each case gets its own World, so no selection carries over.
TEST(QualitySelector, ResolutionStepsSkipSharedDimensionsAndWrap) {
    struct Case {
        int start, step, expected;
    } cases[] = {
        {3, +1, 0},  // last entry wraps to the first that differs in both
        {0, -1, 3},  // first entry wraps to the last
        {1, +1, 3},  // 1024x768 → skips 1280x768 (same height)
        {3, -1, 1},  // 1280x720 → skips 1280x768 (same width)
    };
    // 0: 800x480, 1: 1024x768, 2: 1280x768, 3: 1280x720
    const std::vector<Resolution> sizes = {{800, 480}, {1024, 768}, {1280, 768}, {1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.step));
        World w;
        auto screen = std::make_shared<FixedScreen>(sizes, Resolution{1280, 720});
        // Registered before the first frame, because by the end of that frame the selector must
        // have matched the screen's 1280x720 to index 3. The test keeps its own pointer to query
        // the screen afterwards.
        w.rt.setService<Screen>(std::shared_ptr<Screen>(screen));
        GameObject& o = w.rt.createObject("QualitySelector");
        auto& label = w.rt.createObject("txt").addComponent<Text>();
        auto& q = o.addComponent<QualitySelector>();
        q.txt_Resolution = &label;
        w.seconds(kFrame);
        EXPECT_EQ(q.currentResolution, 3);  // the current size
        EXPECT_EQ(label.text, "1280x720");
        // Sets the index directly to give the case its starting entry. ChooseResolution then has
        // to update both the index and the label.
        q.currentResolution = c.start;
        q.ChooseResolution(c.step);
        const int expected = c.expected;
        EXPECT_EQ(q.currentResolution, expected);
        const Resolution r = sizes[size_t(expected)];
        EXPECT_EQ(label.text, std::to_string(r.width) + "x" + std::to_string(r.height));
        // The step above changes the choice; after this confirming call the screen itself must
        // report the chosen size, in full screen.
        q.ValidateResolution();
        EXPECT_EQ(screen->current(), r);
        EXPECT_TRUE(screen->fullscreen());
    }
}

// Two Worlds share one MemoryPrefs, which plays the part of a restart: the second runtime can
// learn the chosen level only from the store.
TEST(QualitySelector, ALevelIsAppliedTickedStoredAndRestored) {
    auto prefs = std::make_shared<MemoryPrefs>();
    {
        World w;
        w.rt.setService<Prefs>(prefs);
        restoreQualityLevel(w.rt);
        EXPECT_EQ(qualityOf(w.rt).level(), QualitySettings::kDefaultLevel);  // nothing stored
        auto& q = w.rt.createObject("QualitySelector").addComponent<QualitySelector>();
        // One tick object per level, at the index equal to the level. They are added before the
        // first frame, by whose end only the default level's tick may be active.
        for (int i = 0; i < QualitySettings::levelCount(); ++i)
            q.l_QualityCheckmarks.emplace_back(&w.rt.createObject("tick" + std::to_string(i)));
        w.seconds(kFrame);
        for (int i = 0; i < QualitySettings::levelCount(); ++i)
            EXPECT_EQ(q.l_QualityCheckmarks[size_t(i)]->activeSelf(), i == QualitySettings::kDefaultLevel);
        // One call has to do three things: change the runtime's level, move the tick, and store
        // the level. The last is proved by the second World below.
        q.ChooseQualitySettings(0);
        EXPECT_EQ(qualityOf(w.rt).level(), 0);
        EXPECT_FALSE(qualityOf(w.rt).current().shadowMap);
        for (int i = 0; i < QualitySettings::levelCount(); ++i)
            EXPECT_EQ(q.l_QualityCheckmarks[size_t(i)]->activeSelf(), i == 0);
    }
    World next;  // the next start
    next.rt.setService<Prefs>(prefs);
    restoreQualityLevel(next.rt);
    EXPECT_EQ(qualityOf(next.rt).level(), 0);
    // Valid indexes run from 0 to 3, so 99 must not be used as an index. It also has to replace
    // the level 0 restored just before, not leave it in place.
    prefs->setInt(keys::QualityLevel, 99);  // not a level: the default
    restoreQualityLevel(next.rt);
    EXPECT_EQ(qualityOf(next.rt).level(), QualitySettings::kDefaultLevel);
}

TEST(QualityLevels, CheaperLevelsDrawLess) {
    const auto& levels = QualitySettings::levels();
    ASSERT_EQ(levels.size(), 4u);
    // Each level is compared with the one below it. Equal neighbours are allowed, so two levels
    // may share a value as long as none goes down.
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GE(levels[i].particleDensity, levels[i - 1].particleDensity);
        EXPECT_GE(levels[i].drawDistance, levels[i - 1].drawDistance);
        EXPECT_GE(levels[i].sceneryDensity, levels[i - 1].sceneryDensity);
    }
    // The loop alone would accept four identical levels; this demands a real difference between
    // the two ends.
    EXPECT_LT(levels.front().drawDistance, levels.back().drawDistance);
}

TEST(UiEffects, GrowPulsesOnceEveryTwoSeconds) {
    World w;
    GameObject& o = w.rt.createObject("Coin");
    // Different values per axis show that the curve multiplies the rest scale and does not replace
    // it: at the 1.2 peak, 2 becomes 2.4 and 3 becomes 3.6.
    o.transform().setLocalScale(Vec3(2.0f, 3.0f, 1.0f));
    auto& g = o.addComponent<objGrow>();
    g.curve = bump();
    g.speed = 0.5f;
    w.seconds(kFrame);  // start: the rest scale is taken
    // t after n frames is n × 0.02 × 0.5: the peak at t = 0.5 (1 s), back to 1 at t = 1 (2 s).
    w.seconds(1.0 - kFrame);
    EXPECT_NEAR(o.transform().localScale().x, 2.0f * 1.2f, 1e-3f);
    EXPECT_NEAR(o.transform().localScale().y, 3.0f * 1.2f, 1e-3f);
    // Now 100 frames in: 100 × 0.02 × 0.5 = 1, where the curve is back at 1 and x is at its rest
    // value.
    w.seconds(1.0);
    EXPECT_NEAR(o.transform().localScale().x, 2.0f, 1e-3f);
    w.seconds(1.0);
    EXPECT_NEAR(o.transform().localScale().y, 3.0f * 1.2f, 1e-3f);  // the second pulse's peak at 3 s
}

TEST(UiEffects, TranslateMovesOnlyItsFlaggedAxis) {
    World w;
    GameObject& o = w.rt.createObject("Arrow");
    // Nonzero on each axis, so a curve factor applied to x or z by mistake would show.
    o.transform().setLocalPosition(Vec3(4.0f, 10.0f, -2.0f));
    auto& t = o.addComponent<objTranslate>();
    t.curve = bump();
    t.AxisY = true;
    w.seconds(1.0);  // t = 0.5 minus a frame
    const Vec3 p = o.transform().localPosition();
    // Close to the peak the factor is nearly 1.2, and 10 × 1.2 = 12. Merely adding the curve's
    // value would give at most 11.2, so the 11.5 limit tells the two apart.
    EXPECT_GT(p.y, 11.5f);
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    EXPECT_FLOAT_EQ(p.z, -2.0f);
}

TEST(UiEffects, StampSettlesThenReportsItsEndOneSecondLater) {
    World w;
    GameObject& o = w.rt.createObject("Stamp");
    auto& img = o.addComponent<Image>();
    img.setEnabled(false);
    o.transform().setLocalScale(Vec3(1.0f));
    auto& s = o.addComponent<objStamp>();
    s.b_WaitBeforMoving = true;
    s.speed = 8.0f;
    w.seconds(kFrame);
    s.AP_LogoAnimation();
    w.seconds(0.2);
    EXPECT_FALSE(img.enabled());  // still the 0.25 s wait
    w.seconds(0.1);
    EXPECT_TRUE(img.enabled());
    // The scale has jumped from 1 to about 5 and has begun to shrink. About 0.05 s at 8 units a
    // second is 0.4 along the diagonal, or some 0.28 per axis, which leaves it near 4.7.
    EXPECT_GT(o.transform().localScale().x, 4.0f);
    // From (5, 5, 1) to (1, 1, 1) at 8 units a second: √32 / 8 ≈ 0.71 s.
    double settled = 0.0;
    // Capped at 200 frames (4 s), so a stamp that does not settle fails the assertion below
    // instead of hanging the test. The comparison is exact: the movement must land on 1, not just
    // approach it.
    for (int i = 0; i < 200 && o.transform().localScale() != Vec3(1.0f); ++i) {
        w.seconds(kFrame);
        settled += kFrame;
    }
    ASSERT_EQ(o.transform().localScale(), Vec3(1.0f));
    // Counting began 0.3 s after the call, while the movement began after the 0.25 s wait, so the
    // measured time is a little short. The 0.05 tolerance covers that and the frame rounding.
    EXPECT_NEAR(settled, std::sqrt(32.0) / 8.0, 0.05);
    // Brackets the one-second delay after settling: 0.9 s is too early, and 1.04 s is past it.
    w.seconds(0.9);
    EXPECT_FALSE(s.ZNK_CheckIfAnimationEnded());
    w.seconds(0.14);
    EXPECT_TRUE(s.ZNK_CheckIfAnimationEnded());
}

TEST(UiEffects, SimpleScaleStopsAtOneOnItsCurvesEnds) {
    World w;
    GameObject& o = w.rt.createObject("Pop");
    auto& rect = o.addComponent<RectTransform>();
    auto& s = o.addComponent<SimpleScale>();
    s.rectTransform = &rect;
    // The end values 1.5 and 0.8 are distinct, so swapped axes would be noticed. At tmpTime 0.4
    // the x curve gives 1.5 × 0.4 = 0.6.
    s.curveX = Curve::linear(0.0f, 0.0f, 1.0f, 1.5f);
    s.curveY = Curve::linear(0.0f, 0.0f, 1.0f, 0.8f);
    s.startAnimation = true;
    w.seconds(0.2);  // speed 2: tmpTime 0.4
    EXPECT_NEAR(o.transform().localScale().x, 0.6f, 1e-4f);
    // Unclamped, tmpTime would reach 0.4 + 2.0 = 2.4. It must stop at 1, clear startAnimation by
    // itself and leave the scale on the curves' last values, with z at 1.
    w.seconds(1.0);
    EXPECT_FALSE(s.startAnimation);
    EXPECT_FLOAT_EQ(s.tmpTime, 1.0f);
    EXPECT_EQ(o.transform().localScale(), Vec3(1.5f, 0.8f, 1.0f));
}

TEST(UiEffects, RotationShineSpriteAndDelayedSwitching) {
    World w;
    GameObject& car = w.rt.createObject("CarDisplay");
    car.addComponent<SimpleRotation>().speed = 45;
    GameObject& button = w.rt.createObject("Play");
    GameObject& glint = w.rt.createObject("Glint", &button.transform());
    auto& shine = button.addComponent<ShineEffect>();
    shine.ShineObj = &glint;
    shine.Offset = 100.0f;
    shine.Speed = 0.5f;
    // Equal limits make the pause between sweeps a fixed 0.5 s, so the sweep count below can be
    // predicted.
    shine.MinDelay = shine.MaxDelay = 0.5f;
    GameObject& on = w.rt.createObject("On");
    on.setActive(false);
    GameObject& off = w.rt.createObject("Off");
    auto& delay = w.rt.createObject("Delay").addComponent<DelayEnableSc>();
    delay.ObjToEnable.emplace_back(&on);
    delay.ObjToDisable.emplace_back(&off);
    // The checks at 0.9 s and 1.1 s fall on either side of this delay.
    delay.DelayToEnb = 1.0f;
    auto& pic = button.addComponent<Image>();
    pic.sprite = "Off";
    auto& sprite = button.addComponent<SelectASprite>();
    sprite.SpriteON = "On";

    w.seconds(0.9);
    EXPECT_TRUE(off.activeSelf());
    EXPECT_FALSE(on.activeSelf());
    EXPECT_NEAR(button.transform().localScale().x, 0.9f, 1e-4f);  // settled 0.3 + 0.6 s in
    w.seconds(0.2);
    EXPECT_FALSE(off.activeSelf());
    EXPECT_TRUE(on.activeSelf());
    EXPECT_NEAR(car.transform().eulerAngles().y, 45.0f * 1.1f, 0.5f);
    // The sweeps: one second after the start, then 0.5 s pause + 0.5 s travel each.
    w.seconds(3.0);
    // At 4.1 s, about 3.1 s of one-second cycles have passed since the first second, so two sweeps
    // leave room for frame rounding.
    EXPECT_GE(shine.sweeps(), 2);
    EXPECT_LE(glint.transform().localPosition().x, 100.0f);
    EXPECT_GE(glint.transform().localPosition().x, -200.0f);

    // Both calls act on the Image of the same object; only SpriteON was set on the component, and
    // the Image started on "Off".
    sprite.F_Sprite_ON();
    EXPECT_EQ(pic.sprite, "On");
    sprite.F_Sprite_OFF();
    EXPECT_EQ(pic.sprite, "Off");
}
