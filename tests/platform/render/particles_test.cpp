// Particle effects simulate themselves: emission rate and bursts, one-shot effects that end, pause and
// stop as the game's pause uses them, and their own random numbers.

#include <gtest/gtest.h>

#include "platform/render/render.h"

using namespace pr;

namespace {

struct World {
    Runtime rt;
    World() : rt(list()) { rt.loadSceneNow(0); }
    static SceneList list() {
        SceneList l;
        l.add("Test", nullptr);
        return l;
    }
    ParticleEffect& effect(const ParticleSettings& s, bool looping = true) {
        auto& fx = rt.createObject("fx").addComponent<ParticleEffect>();
        fx.settings = s;
        fx.looping = looping;
        fx.seed = 5;
        return fx;
    }
    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i)
            rt.frame(dt);
    }
};

ParticleSettings steady(float rate, float lifetime) {
    ParticleSettings s;
    s.rate = rate;
    s.lifetime = lifetime;
    s.lifetimeVariation = 0.0f;
    s.maxParticles = 1000;
    return s;
}

}  // namespace

TEST(Particles, EmitAtTheirRateAndDieAtTheirLifetime) {
    World w;
    ParticleEffect& fx = w.effect(steady(50.0f, 1.0f));
    fx.play();
    w.frames(25);  // 0.5 s at 50 per second
    EXPECT_NEAR(double(fx.particles().size()), 25.0, 1.0);
    w.frames(75);  // 2 s in: a steady second's worth are alive
    EXPECT_NEAR(double(fx.particles().size()), 50.0, 1.0);
    for (const Particle& p : fx.particles())
        EXPECT_LT(p.age, 1.0f);
    // The cap holds.
    fx.settings.maxParticles = 10;
    fx.clear();
    fx.play();
    w.frames(50);
    EXPECT_EQ(fx.particles().size(), 10u);
}

TEST(Particles, AOneShotEffectEndsByItself) {
    World w;
    ParticleSettings s = steady(0.0f, 0.5f);
    s.burst = 12;
    s.duration = 0.1f;
    ParticleEffect& fx = w.effect(s, false);
    fx.play();
    EXPECT_EQ(fx.particles().size(), 12u);  // the burst comes at once
    EXPECT_TRUE(fx.isPlaying());
    w.frames(24);  // 0.48 s: still alive
    EXPECT_TRUE(fx.isPlaying());
    w.frames(2);
    EXPECT_TRUE(fx.particles().empty());
    EXPECT_FALSE(fx.isPlaying());
    fx.play();  // and can be played again
    EXPECT_EQ(fx.particles().size(), 12u);
}

TEST(Particles, PauseFreezesPlayResumesStopFades) {
    World w;
    ParticleEffect& fx = w.effect(steady(50.0f, 1.0f));
    fx.play();
    w.frames(10);
    fx.pause();
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_TRUE(fx.isPaused());
    auto before = fx.particles();
    w.frames(30);
    ASSERT_EQ(fx.particles().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(fx.particles()[i].age, before[i].age);
        EXPECT_EQ(fx.particles()[i].position, before[i].position);
    }
    // The pause manager's toggle: not playing → play, which resumes.
    fx.play();
    EXPECT_TRUE(fx.isPlaying());
    w.frames(1);
    EXPECT_GT(fx.particles().size(), before.size());
    fx.stop();
    EXPECT_FALSE(fx.isPlaying());
    size_t alive = fx.particles().size();
    w.frames(5);
    EXPECT_GT(fx.particles().size(), 0u);  // fading out, none new
    EXPECT_LE(fx.particles().size(), alive);
    w.frames(60);
    EXPECT_TRUE(fx.particles().empty());
}

TEST(Particles, FollowTheirObjectAndKeepTheGameRandomSequence) {
    World w;
    ParticleSettings s = steady(100.0f, 2.0f);
    s.direction = {0, 0, 1};
    s.spread = 0.0f;
    s.speed = 1.0f;
    s.speedVariation = 0.0f;
    ParticleEffect& fx = w.effect(s);
    fx.transform().setEulerAngles({0, 90, 0});  // local +z is world +x
    uint32_t expected = Random(w.rt.random()).next();
    fx.play();
    w.frames(10);
    for (const Particle& p : fx.particles()) {
        EXPECT_NEAR(p.velocity.x, 1.0f, 1e-4f);
        EXPECT_NEAR(p.velocity.z, 0.0f, 1e-4f);
    }
    // Moving the effect leaves particles spread along the way, not in a clump at the new place.
    fx.clear();
    fx.settings.rate = 500.0f;  // ten a frame
    fx.play();
    w.frames(1);
    fx.transform().setPosition({0, 0, 10});
    w.frames(1);
    int between = 0;
    for (const Particle& p : fx.particles())
        between += p.position.z > 1.0f && p.position.z < 9.0f;
    EXPECT_GE(between, 7);
    EXPECT_EQ(w.rt.random().next(), expected);  // the effect drew none of the game's random numbers
}
