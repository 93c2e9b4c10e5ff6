#pragma once
// Particle effects: simple CPU-simulated billboards (flames, exhaust smoke, puffs of cloud). The effect
// simulates itself in onFrame, so its state (playing, paused, live particles) is the same with or
// without a renderer; the renderer only draws the particles.

#include <cstdint>
#include <vector>

#include "platform/core/core.h"

namespace pr {

/// How an effect emits and how its particles move, grow and fade.
struct ParticleSettings {
    /// Particles per second while emitting, and particles emitted at once when the effect starts.
    float rate = 30.0f;
    int burst = 0;
    /// Seconds of emission of one cycle; a looping effect starts the next cycle, a one-shot stops
    /// emitting and ends once its last particle has died.
    float duration = 1.0f;
    /// Seconds a particle lives, varied by ± lifetimeVariation (a fraction).
    float lifetime = 0.6f;
    float lifetimeVariation = 0.25f;
    /// Start speed along `direction` (in the effect's local axes), varied by ± speedVariation (fraction),
    /// within a cone of `spread` degrees around it.
    float speed = 1.0f;
    float speedVariation = 0.25f;
    Vec3 direction{0.0f, 0.0f, -1.0f};
    float spread = 15.0f;
    /// Particles start anywhere within this radius of the effect's position.
    float emitRadius = 0.0f;
    /// World acceleration and velocity damping per second.
    Vec3 gravity{0.0f, 0.0f, 0.0f};
    float drag = 0.0f;
    /// Size (world units, billboard side) and colour over a particle's life, lerped from start to end.
    float startSize = 0.1f;
    float endSize = 0.25f;
    Vec4 startColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    /// Adds light (flames) instead of covering what is behind (smoke).
    bool additive = false;
    /// At most this many particles live at once (memory is reserved for them).
    int maxParticles = 128;

    /// A short bright cone of fire backwards (-z): nitro flames.
    static ParticleSettings flame();
    /// Grey puffs that rise and spread: exhaust smoke.
    static ParticleSettings smoke();
    /// A one-shot ball of white cloud that swells and fades: respawns and pops.
    static ParticleSettings cloud();
    /// A one-shot spray of short-lived yellow-white sparks: metal against metal.
    static ParticleSettings sparks();
    /// A one-shot low puff of dust that spreads and settles: a knock off the road.
    static ParticleSettings dust();
};

/// One live particle (world space).
struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
};

/// A particle effect on a scene object (nitro flame, exhaust, respawn cloud).
class ParticleEffect : public Component {
  public:
    bool playOnAwake = false;
    bool looping = true;
    /// A one-shot destroys its object once its last particle has died (impact bursts).
    bool destroyWhenDone = false;
    /// A one-shot switches its object off once its last particle has died, so that its owner can move
    /// it and play it again (pooled bursts).
    bool deactivateWhenDone = false;
    ParticleSettings settings;
    /// Seed of the effect's own random numbers (0: derived from the object). The effect never draws
    /// from the runtime's random source, so the game's random sequence does not depend on effects.
    uint32_t seed = 0;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

    /// Starts emitting (a new cycle), or goes on after a pause.
    void play();
    /// Freezes the effect where it is; play() goes on from there.
    void pause();
    /// Stops emitting; live particles fade out. isPlaying is false at once.
    void stop();
    /// Stops and removes every particle.
    void clear();
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }

    /// Advances the effect by dt seconds (onFrame calls it with the frame time).
    void simulate(float dt);
    /// The live particles.
    const std::vector<Particle>& particles() const { return particles_; }

  private:
    float random01();
    void emit(int count, const Vec3& from, const Vec3& to);

    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0.0f;
    float emitDebt_ = 0.0f;
    bool havePrevPosition_ = false;
    Vec3 prevPosition_{0.0f};
    uint32_t rng_ = 0;
    std::vector<Particle> particles_;
};

}  // namespace pr
