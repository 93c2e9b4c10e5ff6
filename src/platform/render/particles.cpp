// Particle effects: emission, motion and the presets.

#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render_world.h"

namespace pr {

// Builds ready-made particle settings and runs the effect that uses them. play() starts a cycle
// and may emit a burst; after that simulate(), called from onFrame with the frame time, ages and
// moves the live particles first and then emits new ones, so a newborn is not moved until the next
// step. Both routes create particles through emit(), which draws from the effect's own generator
// and stops at maxParticles. Three flags steer it: playing, paused and emitting, the last going
// false while a one-shot's remaining particles die out.
ParticleSettings ParticleSettings::flame() {
    ParticleSettings s;
    s.rate = 90.0f;
    s.lifetime = 0.16f;
    s.lifetimeVariation = 0.3f;
    s.speed = 1.6f;
    s.spread = 8.0f;
    s.direction = {0.0f, 0.0f, -1.0f};
    s.startSize = 0.09f;
    s.endSize = 0.03f;
    s.startColor = {0.55f, 0.75f, 1.0f, 1.0f};
    s.endColor = {1.0f, 0.45f, 0.1f, 0.0f};
    s.additive = true;
    s.maxParticles = 48;
    return s;
}

ParticleSettings ParticleSettings::smoke() {
    ParticleSettings s;
    s.rate = 14.0f;
    s.lifetime = 0.9f;
    s.speed = 0.25f;
    s.spread = 25.0f;
    s.direction = {0.0f, 0.3f, -1.0f};
    s.gravity = {0.0f, 0.25f, 0.0f};
    s.drag = 1.0f;
    s.startSize = 0.05f;
    s.endSize = 0.22f;
    s.startColor = {0.55f, 0.55f, 0.58f, 0.45f};
    s.endColor = {0.8f, 0.8f, 0.82f, 0.0f};
    // The longest life is 0.9 × 1.25 = 1.125 s, so 14 per second keeps about 16 alive, well under
    // this cap.
    s.maxParticles = 32;
    return s;
}

// The burst is one-shot only if the effect's own looping flag is false; otherwise it repeats every
// duration. A spread of 180 degrees covers the whole sphere, so direction has no visible
// influence.
ParticleSettings ParticleSettings::cloud() {
    ParticleSettings s;
    s.rate = 0.0f;
    s.burst = 24;
    s.duration = 0.1f;
    s.lifetime = 0.8f;
    s.speed = 0.6f;
    s.spread = 180.0f;
    s.direction = {0.0f, 1.0f, 0.0f};
    s.emitRadius = 0.1f;
    s.drag = 2.5f;
    s.startSize = 0.15f;
    s.endSize = 0.45f;
    s.startColor = {1.0f, 1.0f, 1.0f, 0.9f};
    s.endColor = {1.0f, 1.0f, 1.0f, 0.0f};
    s.maxParticles = 32;
    return s;
}

ParticleSettings ParticleSettings::sparks() {
    ParticleSettings s;
    s.rate = 0.0f;
    s.burst = 14;
    s.duration = 0.05f;
    s.lifetime = 0.28f;
    s.lifetimeVariation = 0.4f;
    s.speed = 1.4f;
    s.speedVariation = 0.5f;
    s.spread = 70.0f;
    s.direction = {0.0f, 1.0f, 0.0f};
    s.gravity = {0.0f, -6.0f, 0.0f};
    s.startSize = 0.035f;
    s.endSize = 0.01f;
    s.startColor = {1.0f, 0.95f, 0.6f, 1.0f};
    s.endColor = {1.0f, 0.45f, 0.1f, 0.0f};
    s.additive = true;
    s.maxParticles = 16;
    return s;
}

ParticleSettings ParticleSettings::dust() {
    ParticleSettings s;
    s.rate = 0.0f;
    s.burst = 10;
    s.duration = 0.05f;
    s.lifetime = 0.9f;
    s.speed = 0.4f;
    s.spread = 80.0f;
    s.direction = {0.0f, 1.0f, 0.0f};
    s.emitRadius = 0.05f;
    s.gravity = {0.0f, -0.2f, 0.0f};
    s.drag = 2.0f;
    s.startSize = 0.08f;
    s.endSize = 0.3f;
    s.startColor = {0.72f, 0.62f, 0.46f, 0.7f};
    s.endColor = {0.8f, 0.72f, 0.58f, 0.0f};
    s.maxParticles = 12;
    return s;
}

void ParticleEffect::onCreate() {
    if (playOnAwake) play();
}

void ParticleEffect::onEnable() {
    // The list holds a plain pointer to this effect, so onDisable must take it out again before
    // the object goes away.
    renderWorld(runtime()).effects.push_back(this);
}

void ParticleEffect::onDisable() {
    RenderWorld::removeUnordered(renderWorld(runtime()).effects, this);
}

void ParticleEffect::onFrame() {
    simulate(runtime().time().deltaTime());
}

void ParticleEffect::play() {
    if (playing_ && paused_) {
        paused_ = false;
        return;
    }
    if (playing_) return;
    playing_ = true;
    paused_ = false;
    emitting_ = true;
    cycleTime_ = 0.0f;
    emitDebt_ = 0.0f;
    // Forgets where the last run ended; otherwise the first step would draw a trail from there to
    // the new place.
    havePrevPosition_ = false;
    // emit() never grows the vector beyond maxParticles, so reserving here avoids reallocation
    // during play. The clamp keeps a negative limit from turning into a huge size_t.
    if (particles_.capacity() < size_t(std::max(settings.maxParticles, 0)))
        particles_.reserve(size_t(std::max(settings.maxParticles, 0)));
    // An inactive object gets no starting burst, so activate a pooled effect before calling
    // play().
    if (settings.burst > 0 && isActiveAndEnabled()) {
        Vec3 p = transform().position();
        emit(settings.burst, p, p);
    }
}

void ParticleEffect::pause() {
    if (playing_) paused_ = true;
}

void ParticleEffect::stop() {
    // Live particles are kept: simulate() still ages and moves them, but returns before emission.
    playing_ = false;
    paused_ = false;
    emitting_ = false;
}

void ParticleEffect::clear() {
    stop();
    particles_.clear();
}

float ParticleEffect::random01() {
    if (rng_ == 0) {
        // A small hash of the object's address unless a seed was given; never zero (xorshift's fixed point).
        uint64_t h = seed ? seed : uint64_t(reinterpret_cast<uintptr_t>(this)) * 0x9E3779B97F4A7C15ull;
        // Setting the lowest bit keeps the state non-zero, so seeding happens once and a later
        // change of seed has no effect.
        rng_ = uint32_t(h ^ (h >> 32)) | 1u;
    }
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result lies in 0..1 and never reaches 1.
    return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleEffect::emit(int count, const Vec3& from, const Vec3& to) {
    if (count <= 0) return;
    const ParticleSettings& s = settings;
    Quat rot = transform().rotation();
    Vec3 axis = safeNormalize(rot * s.direction);
    if (axis == kVecZero) axis = transform().forward();
    // A nearly vertical axis would make the cross product with up almost zero and its
    // normalisation unstable, so forward takes over.
    Vec3 helper = std::abs(axis.y) < 0.9f ? kVecUp : kVecForward;
    Vec3 u = glm::normalize(glm::cross(helper, axis));
    Vec3 v = glm::cross(axis, u);
    float cosMax = std::cos(clamp(s.spread, 0.0f, 180.0f) * kDegToRad);
    for (int i = 0; i < count; ++i) {
        if (int(particles_.size()) >= s.maxParticles) return;
        Particle p;
        // Spread along the path the effect moved this frame, so a fast car leaves an even trail.
        float t = count > 1 ? (float(i) + 0.5f) / float(count) : 1.0f;
        // Four particles sit at 0.125, 0.375, 0.625 and 0.875 of the way; a single one starts at
        // the end point.
        p.position = from + (to - from) * t;
        if (s.emitRadius > 0.0f) {
            Vec3 off{random01() * 2.0f - 1.0f, random01() * 2.0f - 1.0f, random01() * 2.0f - 1.0f};
            p.position += off * s.emitRadius;
        }
        // A direction uniformly inside the cone around the axis.
        float cz = 1.0f - random01() * (1.0f - cosMax);
        // Drawing the cosine evenly, not the angle, avoids crowding at the axis. The max guards
        // the root against rounding below zero.
        float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
        float phi = random01() * 2.0f * kPi;
        Vec3 dir = axis * cz + (u * std::cos(phi) + v * std::sin(phi)) * sz;
        float speed = s.speed * (1.0f + (random01() * 2.0f - 1.0f) * s.speedVariation);
        p.velocity = dir * speed;
        p.lifetime = std::max(0.01f, s.lifetime * (1.0f + (random01() * 2.0f - 1.0f) * s.lifetimeVariation));
        p.age = 0.0f;
        particles_.push_back(p);
    }
}

void ParticleEffect::simulate(float dt) {
    if (paused_ || dt <= 0.0f) return;
    const ParticleSettings& s = settings;
    // Age and move; dead particles are swapped out (their order does not matter).
    float damp = s.drag > 0.0f ? std::exp(-s.drag * dt) : 1.0f;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The index stays put, so the particle moved into this slot is aged in the same pass.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = p.velocity * damp + s.gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!playing_) return;
    Vec3 now = transform().position();
    Vec3 from = havePrevPosition_ ? prevPosition_ : now;
    prevPosition_ = now;
    havePrevPosition_ = true;
    if (emitting_) {
        // The lower limit keeps fmod from dividing by zero when duration is 0.
        float cycle = std::max(s.duration, 1e-3f);
        float active = dt;
        cycleTime_ += dt;
        if (cycleTime_ >= cycle) {
            if (looping) {
                // Keeps the overshoot: 0.95 s plus a 0.1 s step in a 1 s cycle leaves 0.05 s. A
                // step spanning several cycles still gives one burst.
                cycleTime_ = std::fmod(cycleTime_, cycle);
                if (s.burst > 0) emit(s.burst, now, now);
            } else {
                // Only the part of the step inside the cycle emits: with a 0.1 s duration, going
                // from 0.09 to 0.12 s counts 0.01 s.
                active = std::max(0.0f, dt - (cycleTime_ - cycle));
                emitting_ = false;
            }
        }
        // Carries the fraction over to later steps: 90 per second at 60 frames per second is 1.5 a
        // step, so it emits 1, then 2. Particles refused by the cap are not owed.
        emitDebt_ += std::max(s.rate, 0.0f) * active;
        int n = int(emitDebt_);
        emitDebt_ -= float(n);
        emit(n, from, now);
    }
    if (!emitting_ && particles_.empty()) {
        // Cleared before the object is switched off, so that a later play() starts a new cycle.
        playing_ = false;
        if (destroyWhenDone && !looping)
            runtime().destroy(gameObject());
        else if (deactivateWhenDone && !looping)
            gameObject().setActive(false);
    }
}

}  // namespace pr
