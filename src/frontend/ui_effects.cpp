/*
 * Moves, scales and switches interface elements in three ways: per-frame updates scaled by frame
 * time, routines that wait between steps, and a chain of tweens that restarts itself. Rest values
 * such as startScale and startPosition are captured before the motion begins and serve as the base
 * of the motion, so later frames don't build on already altered values.
 */
#include "frontend/ui_effects.h"

#include <cmath>

#include "platform/core/math.h"

namespace {

/// t mod 1 in [0, 1).
float wrap01(float t) { return t - std::floor(t); }

}  // namespace

// ---- SelectASprite ----

void SelectASprite::onStart() {
    if (!sr) sr = gameObject().getComponent<pr::Image>();
    // Saves the picture in place at the start, so F_Sprite_OFF can return to it after F_Sprite_ON
    // has replaced it.
    if (SpriteOFF.empty() && sr) SpriteOFF = sr->sprite;
}

void SelectASprite::F_Sprite_OFF() {
    if (sr) sr->sprite = SpriteOFF;
}

void SelectASprite::F_Sprite_ON() {
    if (sr && !SpriteON.empty()) sr->sprite = SpriteON;
}

// ---- objStamp ----

void objStamp::AP_LogoAnimation() {
    // Call this with the element at its resting size, as that is the size the stamp shrinks back
    // to.
    startScale = transform().localScale();
    b_AnimationEnded = false;
    // A run still in progress is stopped first, so two routines never drive the same scale.
    stopRoutine("AP_LogoAnimation");
    startRoutine("AP_LogoAnimation", run());
}

pr::Routine objStamp::run() {
    if (b_WaitBeforMoving) co_await pr::waitSeconds(0.25);
    transform().setLocalScale(pr::Vec3(startScaleMovement.x, startScaleMovement.y, 1.0f));
    if (auto* image = gameObject().getComponent<pr::Image>()) image->setEnabled(true);
    t = 0.0f;
    if (_Source && a_Boom) _Source->playOneShot(a_Boom);
    // Exact comparison works because moveTowards lands on the target without overshooting. The
    // loop needs a positive speed to end.
    while (transform().localScale() != startScale) {
        co_await pr::nextFrame();
        transform().setLocalScale(
            pr::moveTowards(transform().localScale(), startScale, speed * runtime().time().deltaTime()));
    }
    if (b_WaitBeforMoving) co_await pr::waitSeconds(1.0);
    // Set after the optional closing wait, so anyone polling for the end also waits out that
    // second.
    b_AnimationEnded = true;
}

// ---- ShineEffect ----

void ShineEffect::onStart() { startRoutine("ShineEffect", run()); }

pr::Routine ShineEffect::run() {
    co_await pr::waitSeconds(0.3);
    runtime().tweens().scale(transform(), 0.9f, 0.6f);
    // The tween isn't awaited, so this wait runs alongside it and the first sweep is set up about
    // 1 s after the start.
    co_await pr::waitSeconds(0.7);
    sweep();
}

void ShineEffect::sweep() {
    if (!ShineObj) return;
    // Ordering the bounds lets MinDelay and MaxDelay be given either way round.
    const float delay = runtime().random().range(std::min(MinDelay, MaxDelay), std::max(MinDelay, MaxDelay));
    pr::Ref<ShineEffect> self(this);
    pr::TweenOptions o;
    o.delay = delay;
    o.onComplete = [self] {
        // The tween may complete after the component or the glint is gone, so both are checked
        // before use.
        if (!self || !self->ShineObj) return;
        pr::Transform& shine = self->ShineObj->transform();
        pr::Vec3 p = shine.localPosition();
        // With Offset 100 the glint restarts at -200 and slides to 100. The first sweep starts
        // wherever the scene placed it.
        p.x = -2.0f * self->Offset;
        shine.setLocalPosition(p);
        ++self->sweeps_;
        self->sweep();
    };
    runtime().tweens().moveLocalX(ShineObj->transform(), Offset, std::max(Speed, 0.0f), std::move(o));
}

// ---- objGrow, objTranslate ----

void objGrow::onStart() { startScale = transform().localScale(); }

void objGrow::onFrame() {
    t += runtime().time().deltaTime() * speed;
    const float k = curve(wrap01(t));
    transform().setLocalScale(pr::Vec3(startScale.x * k, startScale.y * k, 1.0f));
}

void objTranslate::onStart() { startPosition = transform().localPosition(); }

void objTranslate::onFrame() {
    t += runtime().time().deltaTime() * speed;
    const float k = curve(wrap01(t));
    pr::Vec3 p = transform().localPosition();
    // The curve multiplies the start position, so 40 with a curve value of 0.5 gives 20, and an
    // axis that starts at 0 stays at 0.
    if (AxisX) p.x = startPosition.x * k;
    if (AxisY) p.y = startPosition.y * k;
    if (AxisZ) p.z = startPosition.z * k;
    transform().setLocalPosition(p);
}

// ---- SimpleRotation, SimpleScale ----

void SimpleRotation::onFrame() {
    transform().rotate(dir * (float(speed) * runtime().time().deltaTime()), true);
}

void SimpleScale::onFrame() {
    if (!startAnimation) return;
    tmpTime = pr::moveTowards(tmpTime, 1.0f, runtime().time().deltaTime() * float(speed));
    pr::Transform& target = rectTransform ? rectTransform->transform() : transform();
    target.setLocalScale(pr::Vec3(curveX(tmpTime), curveY(tmpTime), 1.0f));
    // Tested after the scale is set, so the curves' values at 1 are applied before the animation
    // stops.
    if (tmpTime >= 1.0f) startAnimation = false;
}

// ---- DelayEnableSc ----

void DelayEnableSc::onStart() { startRoutine("DelayEnableSc", run()); }

pr::Routine DelayEnableSc::run() {
    co_await pr::waitSeconds(DelayToEnb);
    // Disabling comes first, so an object in both lists ends up active.
    for (auto& o : ObjToDisable)
        if (o) o->setActive(false);
    for (auto& o : ObjToEnable)
        if (o) o->setActive(true);
}
