/*
 * Animates a uniform scale or a local x position over time. The two starting methods share one
 * path that appends a tween with a fresh id. The update advances the list, writes eased values to
 * the transforms, removes what has finished and runs the completion callbacks last. If two tweens
 * drive the same value, both write it and the one added later wins for that frame.
 */
#include "platform/core/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace pr {

float ease(Ease e, float t) {
    t = clamp01(t);
    // c1 sets how far the Back curves overshoot: with this value InBack dips to about -0.1 before
    // it rises.
    constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        // Four parabolas joined end to end. The first reaches 1 at t = 1/2.75; the others are
        // shifted so that their low points lie at 0.75, 0.9375 and 0.984375.
        case Ease::OutBounce: {
            constexpr float n = 7.5625f, d = 2.75f;
            if (t < 1 / d) return n * t * t;
            if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
            if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
        case Ease::OutElastic: {
            // The formula gives about 1.0005 at t = 1, so the ends are returned directly.
            if (t == 0.0f || t == 1.0f) return t;
            constexpr float c4 = 2 * kPi / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        }
    }
    return t;
}

Tweens::Id Tweens::add(Transform& t, Kind kind, float to, float duration, TweenOptions options) {
    Tween tw;
    tw.id = nextId_++;
    tw.kind = kind;
    tw.target = &t.gameObject();
    tw.to = to;
    // A negative duration becomes 0, which update treats as finished in the tween's first moving
    // frame.
    tw.duration = std::max(0.0f, duration);
    tw.options = std::move(options);
    tweens_.push_back(std::move(tw));
    return tweens_.back().id;
}

Tweens::Id Tweens::scale(Transform& t, float to, float duration, TweenOptions options) {
    return add(t, Kind::Scale, to, duration, std::move(options));
}

Tweens::Id Tweens::moveLocalX(Transform& t, float to, float duration, TweenOptions options) {
    return add(t, Kind::LocalX, to, duration, std::move(options));
}

void Tweens::cancel(Id id) {
    std::erase_if(tweens_, [&](const Tween& t) { return t.id == id; });
}

void Tweens::cancelAll(const GameObject& object) {
    std::erase_if(tweens_, [&](const Tween& t) { return t.target.get() == &object; });
}

bool Tweens::isActive(Id id) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == id; });
}

bool Tweens::isTweening(const GameObject& object) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.target.get() == &object; });
}

void Tweens::update(float dt) {
    // Callbacks may start or cancel tweens, so work on the list as it stood and collect finished ones.
    std::vector<std::function<void()>> done;
    std::vector<Id> finished;
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        Tween& tw = tweens_[i];
        GameObject* go = tw.target.get();
        if (!go) {
            finished.push_back(tw.id);
            continue;
        }
        Transform& tr = go->transform();
        float step = dt;
        if (!tw.started) {
            // The part of the frame left after the delay counts as motion. With a delay of 0.05
            // and dt of 0.02, two frames wait and the third moves by 0.01.
            if (tw.options.delay > step) {
                tw.options.delay -= step;
                continue;
            }
            step -= tw.options.delay;
            tw.options.delay = 0.0f;
            tw.started = true;
            // Scale starts from x alone, since the first write makes all three axes equal.
            tw.from = tw.kind == Kind::Scale ? tr.localScale().x : tr.localPosition().x;
        }
        tw.elapsed += step;
        float p = tw.duration > 0.0f ? clamp01(tw.elapsed / tw.duration) : 1.0f;
        // The last value is assigned, not interpolated, so rounding or the easing curve cannot
        // leave it beside the target.
        float v = p >= 1.0f ? tw.to : tw.from + (tw.to - tw.from) * ease(tw.options.ease, p);
        if (tw.kind == Kind::Scale) {
            tr.setLocalScale(Vec3(v));
        } else {
            // Read afresh so that changes made elsewhere to y and z survive.
            Vec3 lp = tr.localPosition();
            lp.x = v;
            tr.setLocalPosition(lp);
        }
        if (p >= 1.0f) {
            finished.push_back(tw.id);
            if (tw.options.onComplete) done.push_back(std::move(tw.options.onComplete));
        }
    }
    // Removal comes before the callbacks, so a callback sees its own tween as inactive and can add
    // new ones without disturbing the loop above.
    std::erase_if(tweens_, [&](const Tween& t) {
        return std::find(finished.begin(), finished.end(), t.id) != finished.end();
    });
    for (auto& f : done) f();
}

}  // namespace pr
