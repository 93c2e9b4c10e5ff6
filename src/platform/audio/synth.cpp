// Sound synthesis: building blocks, then the standard sounds.

#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace pr::synth {

namespace {
// Builds sound effects by arithmetic on float sample buffers and wraps the results as clips. Each
// sound starts from sine tones and noise, blends its layers, and has its peak scaled last, just
// before the samples go into a clip. Noise layers are normalised before they are blended, because
// filtering changes their level and the blend gains assume a known peak. No state is kept between
// calls and the noise seeds are fixed, so a repeated call renders the same samples. The silent set
// skips this chain and shares only the length constants.
constexpr double kTwoPi = 6.283185307179586;
// Rounds instead of truncating: 0.45f lies just under 0.45, so truncation would give 19844
// samples, not 19845. A negative length gives 0.
size_t samplesFor(float seconds) {
    return size_t(std::max(0.0, std::round(double(seconds) * kSampleRate)));
}
// The standard sounds' lengths in seconds (their silent stand-ins share them).
constexpr float kEngineSeconds = 1.0f, kSquealSeconds = 1.0f, kImpactSeconds = 0.45f, kBeepSeconds = 0.18f,
                kStartToneSeconds = 0.6f, kClickSeconds = 0.035f;
}  // namespace

// ---- Building blocks ----

std::vector<float> sine(float frequency, float seconds, float amplitude, float phase) {
    std::vector<float> s(samplesFor(seconds));
    // The phase is worked out afresh from i in double precision, so no rounding error builds up
    // along the buffer.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * float(std::sin(kTwoPi * (double(frequency) * double(i) / kSampleRate + phase)));
    return s;
}

std::vector<float> loopNoise(float seconds, float cutoff, uint32_t seed) {
    std::vector<float> s(samplesFor(seconds));
    // A zero state would stay zero through the xor-shifts and give no noise, so seed 0 becomes 1.
    uint32_t x = seed ? seed : 1u;
    for (float& v : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The top 24 bits fit a float exactly and map to -1 up to just under 1.
        v = float(x >> 8) / 8388608.0f - 1.0f;
    }
    // Two passes cut the highs more steeply than one; both are circular, so the noise still joins
    // at the loop point.
    lowPass(s, cutoff, true);
    lowPass(s, cutoff, true);
    return s;
}

void envelope(std::vector<float>& s, float attack, float decay, float release) {
    size_t a = samplesFor(attack), r = samplesFor(release);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kSampleRate;
        double g = 1.0;
        if (i < a) g *= double(i) / double(a);
        if (decay > 0.0f) g *= std::exp(-t / decay);
        // Adding r to i, instead of subtracting it from the size, avoids unsigned wrap-around when
        // the release is longer than the buffer. The last sample keeps a gain of 1/r, so a 0.05 s
        // release (2205 samples) ends at 1/2205.
        if (r > 0 && i + r >= s.size()) g *= double(s.size() - i) / double(r);
        s[i] = float(s[i] * g);
    }
}

void lowPass(std::vector<float>& s, float cutoff, bool circular) {
    if (s.empty() || cutoff <= 0.0f) return;
    // The share of the gap to the input closed per sample: about 0.39 for a 3500 Hz cutoff.
    double k = 1.0 - std::exp(-kTwoPi * double(cutoff) / kSampleRate);
    double y = 0.0;
    // Round the loop once first, so the filter's state at the start is what the end leaves behind.
    if (circular)
        for (float v : s)
            y += k * (v - y);
    for (float& v : s) {
        y += k * (v - y);
        v = float(y);
    }
}

void normalize(std::vector<float>& s, float peak) {
    float m = 0.0f;
    for (float v : s)
        m = std::max(m, std::abs(v));
    // A silent or empty buffer is left alone, which avoids dividing by zero.
    if (m <= 0.0f) return;
    for (float& v : s)
        v *= peak / m;
}

void mix(std::vector<float>& a, const std::vector<float>& b, float gain) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        a[i] += b[i] * gain;
}

// ---- Standard sounds ----

std::shared_ptr<AudioClip> engineLoop() {
    // Everything here has a whole number of cycles per second, so the one-second loop is seamless.
    const float f0 = 80.0f;
    std::vector<float> s(samplesFor(kEngineSeconds), 0.0f);
    // The firing note: harmonics falling off gently, with a little weight in the low mids.
    for (int n = 1; n <= 28; ++n) {
        // The boost makes harmonic 3 (0.39 × 1.4 = 0.55) about as loud as harmonic 2 (0.55).
        float amp = 1.0f / std::pow(float(n), 0.85f) * (n >= 3 && n <= 6 ? 1.4f : 1.0f);
        // The n * n % 7 term staggers the starting phases, so the harmonics do not all rise
        // together.
        mix(s, sine(f0 * float(n), kEngineSeconds, amp, 0.13f * float(n * n % 7)));
    }
    // Uneven firing: half-order partials and a 40 Hz swell make it burble rather than buzz.
    for (int n = 1; n <= 8; ++n)
        mix(s, sine(f0 * (float(n) - 0.5f), kEngineSeconds, 0.22f / float(n), 0.31f * float(n)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= float(0.8 + 0.2 * std::sin(kTwoPi * 40.0 * double(i) / kSampleRate));
    // Mechanical noise pulsing with each firing.
    std::vector<float> noise = loopNoise(kEngineSeconds, 1800.0f, 0x5EED);
    normalize(noise, 1.0f);
    for (size_t i = 0; i < s.size(); ++i) {
        // Position within the current firing, 0 to 1. The noise gain falls from 0.35 to under
        // 0.001 across it, then jumps back up at the next firing.
        double phase = std::fmod(double(i) * f0 / kSampleRate, 1.0);
        s[i] += noise[i] * float(0.35 * std::exp(-phase * 6.0));
    }
    // Fixes how hard tanh is driven: a peak of 1 comes out at about 0.92.
    normalize(s, 1.0f);
    for (float& v : s)
        v = std::tanh(1.6f * v);  // a little drive
    lowPass(s, 3500.0f, true);
    normalize(s, 0.8f);
    return AudioClip::fromSamples("engine", s);
}

std::shared_ptr<AudioClip> tyreSqueal() {
    // A tone wavering by ±2.5 % six times a second: its phase still gains a whole 1250 cycles a second.
    const double f = 1250.0, depth = 0.025, wobble = 6.0;
    std::vector<float> s(samplesFor(kSquealSeconds));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kSampleRate;
        // The integral of the wavering frequency (1218.75 to 1281.25 Hz). The last term makes the
        // phase start at 0, and after one second the cosine is back at 1, leaving exactly 1250
        // cycles.
        double phase = f * t - f * depth / (kTwoPi * wobble) * std::cos(kTwoPi * wobble * t) +
                       f * depth / (kTwoPi * wobble);
        double chatter = 0.75 + 0.25 * std::sin(kTwoPi * 11.0 * t);
        s[i] = float((std::sin(kTwoPi * phase) + 0.3 * std::sin(2.0 * kTwoPi * phase)) * chatter);
    }
    std::vector<float> hiss = loopNoise(kSquealSeconds, 5000.0f, 0xA11CE);
    normalize(hiss, 1.0f);
    mix(s, hiss, 0.25f);
    normalize(s, 0.7f);
    return AudioClip::fromSamples("squeal", s);
}

std::shared_ptr<AudioClip> impactThump() {
    const float len = kImpactSeconds;
    std::vector<float> s(samplesFor(len));
    // A falling low note: 110 Hz down towards 45 Hz.
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kSampleRate;
        double f = 45.0 + 65.0 * std::exp(-t / 0.08);
        // Summing f per sample keeps the pitch right while it falls; f * t would apply each new
        // frequency to all the time already passed.
        phase += f / kSampleRate;
        s[i] = float(std::sin(kTwoPi * phase));
    }
    envelope(s, 0.002f, 0.12f, 0.05f);
    std::vector<float> knock = loopNoise(len, 1500.0f, 0xB00F);
    normalize(knock, 1.0f);
    // The knock decays six times faster than the thump, so it colours only the hit.
    envelope(knock, 0.001f, 0.02f, 0.05f);
    mix(s, knock, 0.6f);
    normalize(s, 0.9f);
    return AudioClip::fromSamples("impact", s);
}

namespace {
std::shared_ptr<AudioClip> beepClip(const char* name, float freq, float len) {
    std::vector<float> s = sine(freq, len, 1.0f);
    mix(s, sine(freq * 2.0f, len, 0.2f));
    mix(s, sine(freq * 3.0f, len, 0.08f));
    // A decay of 0 holds the level steady until the release, which is capped at 40 % of the length
    // for very short beeps.
    envelope(s, 0.005f, 0.0f, std::min(0.06f, len * 0.4f));
    normalize(s, 0.7f);
    return AudioClip::fromSamples(name, s);
}
}  // namespace

std::shared_ptr<AudioClip> countdownBeep() {
    return beepClip("countdown beep", 880.0f, kBeepSeconds);
}

std::shared_ptr<AudioClip> startTone() {
    return beepClip("start tone", 1320.0f, kStartToneSeconds);
}

std::shared_ptr<AudioClip> uiClick() {
    std::vector<float> s = sine(1800.0f, kClickSeconds, 1.0f);
    std::vector<float> tick = loopNoise(kClickSeconds, 6000.0f, 0xC11C);
    normalize(tick, 1.0f);
    mix(s, tick, 0.4f);
    envelope(s, 0.0005f, 0.008f, 0.005f);
    normalize(s, 0.6f);
    return AudioClip::fromSamples("ui click", s);
}

// The initialiser is positional, so its order must match SoundSet's fields. Each call synthesises
// everything again.
SoundSet makeSoundSet() {
    return {engineLoop(), tyreSqueal(), impactThump(), countdownBeep(), startTone(), uiClick()};
}

SoundSet silentSoundSet() {
    auto silent = [](const char* name, float seconds) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->sampleRate = kSampleRate;
        // Uses the rounded sample count: the click is 1544 samples, so 0.03501 s, not 0.035.
        c->length = float(double(samplesFor(seconds)) / double(kSampleRate));
        return c;
    };
    return {silent("engine", kEngineSeconds),         silent("squeal", kSquealSeconds),
            silent("impact", kImpactSeconds),         silent("countdown beep", kBeepSeconds),
            silent("start tone", kStartToneSeconds), silent("ui click", kClickSeconds)};
}

}  // namespace pr::synth
