#pragma once
// Tweens: a uniform scale or a local x position animated over a duration, with easing, a start delay
// and a completion callback. Updated once per frame after the components' onFrame, on game time.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/object.h"

namespace pr {

class GameObject;
class Transform;

/// Easing of a tween's progress.
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine,
                  InBack, OutBack, OutBounce, OutElastic };

/// The eased value of progress t in 0..1 (ends at exactly 0 and 1).
float ease(Ease e, float t);

/// Options of one tween.
struct TweenOptions {
    Ease ease = Ease::Linear;
    float delay = 0.0f;                 // seconds before it starts moving; the start value is read then
    std::function<void()> onComplete;   // called once, after the last value has been set
};

/// The runtime's running tweens.
class Tweens {
public:
    using Id = uint64_t;

    /// Animates the local scale to (to, to, to).
    Id scale(Transform& t, float to, float duration, TweenOptions options = {});
    /// Animates the local x position to `to`.
    Id moveLocalX(Transform& t, float to, float duration, TweenOptions options = {});
    /// Stops a tween where it is (no callback).
    void cancel(Id id);
    /// Stops every tween of an object.
    void cancelAll(const GameObject& object);
    bool isActive(Id id) const;
    bool isTweening(const GameObject& object) const;
    size_t count() const { return tweens_.size(); }

    /// Advances every tween by dt seconds; tweens of destroyed objects are dropped.
    void update(float dt);

private:
    enum class Kind { Scale, LocalX };
    struct Tween {
        Id id;
        Kind kind;
        Ref<GameObject> target;
        float from = 0.0f, to = 0.0f, duration = 0.0f, elapsed = 0.0f;
        bool started = false;
        TweenOptions options;
    };
    Id add(Transform& t, Kind kind, float to, float duration, TweenOptions options);

    std::vector<Tween> tweens_;
    Id nextId_ = 1;
};

}  // namespace pr
