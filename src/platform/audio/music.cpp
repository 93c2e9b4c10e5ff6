// Music and interface sounds: a small sequencer that renders looping tunes. Every note's tail that runs
// past the end of the loop is wrapped round to its start, so the loop joins without a click.

#include <cmath>

#include "platform/audio/synth.h"

namespace pr::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

enum class Voice { Pluck, Bass, Pad, Kick, Hat };

struct Note {
    double beat;    ///< start, in beats from the loop's start
    double length;  ///< beats
    int midi;       ///< pitch (ignored by the drums)
    Voice voice;
    float gain;
};

double frequencyOf(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

/// One sample of a voice, `t` seconds into a note of `length` seconds.
float voiceSample(Voice v, double f, double t, double length, uint32_t& noise) {
    const double release = 0.03;
    double env = t < 0.005 ? t / 0.005 : 1.0;
    if (t > length - release) env *= std::max(0.0, (length - t) / release);
    const double phase = f * t;
    switch (v) {
    case Voice::Pluck: {
        const double tri = 2.0 * std::abs(2.0 * (phase - std::floor(phase + 0.5))) - 1.0;
        return float(env * std::exp(-t * 5.0) * (0.7 * tri + 0.3 * std::sin(kTwoPi * 2.0 * phase)));
    }
    case Voice::Bass: {
        const double saw = 2.0 * (phase - std::floor(phase + 0.5));
        return float(env * (0.55 * std::sin(kTwoPi * phase) + 0.25 * saw) * std::exp(-t * 1.5));
    }
    case Voice::Pad: {
        const double swell = std::min(1.0, t / 0.25);
        return float(env * swell * 0.33 *
                     (std::sin(kTwoPi * phase) + std::sin(kTwoPi * phase * 1.005) + 0.5 * std::sin(kTwoPi * phase * 2.0)));
    }
    case Voice::Kick: {
        const double sweep = 50.0 + 90.0 * std::exp(-t * 30.0);
        return float(env * std::exp(-t * 12.0) * std::sin(kTwoPi * sweep * t));
    }
    case Voice::Hat: {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const double n = double(noise >> 8) / 8388608.0 - 1.0;
        return float(env * std::exp(-t * 60.0) * n);
    }
    }
    return 0.0f;
}

/// Renders `notes` into a loop of `beats` beats at `bpm`.
std::vector<float> render(const std::vector<Note>& notes, double beats, double bpm) {
    const double secondsPerBeat = 60.0 / bpm;
    const size_t total = size_t(std::llround(beats * secondsPerBeat * kSampleRate));
    std::vector<float> out(total, 0.0f);
    uint32_t noise = 0x51A7u;
    for (const Note& n : notes) {
        const double length = n.length * secondsPerBeat;
        const size_t start = size_t(std::llround(n.beat * secondsPerBeat * kSampleRate));
        const size_t count = size_t(length * kSampleRate);
        const double f = frequencyOf(n.midi);
        for (size_t i = 0; i < count; ++i) {
            const double t = double(i) / kSampleRate;
            out[(start + i) % total] += n.gain * voiceSample(n.voice, f, t, length, noise);
        }
    }
    lowPass(out, 9000.0f, true);
    normalize(out, 0.7f);
    return out;
}

/// Adds a chord's notes of one bar (4 beats) as an arpeggio, a bass line and a pad.
void addBar(std::vector<Note>& notes, double bar, const int (&chord)[3], bool drive) {
    const double b0 = bar * 4.0;
    const int arp[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int i = 0; i < 8; ++i)
        notes.push_back({b0 + i * 0.5, 0.5, chord[arp[i]] + 12, Voice::Pluck, 0.35f});
    if (drive) {
        for (int i = 0; i < 8; ++i) notes.push_back({b0 + i * 0.5, 0.45, chord[0] - 12, Voice::Bass, 0.55f});
        for (int i = 0; i < 4; ++i) notes.push_back({b0 + i, 0.5, 0, Voice::Kick, 0.8f});
        for (int i = 0; i < 8; ++i) notes.push_back({b0 + i * 0.5 + 0.25, 0.2, 0, Voice::Hat, 0.12f});
    } else {
        notes.push_back({b0, 2.0, chord[0] - 12, Voice::Bass, 0.5f});
        notes.push_back({b0 + 2.0, 2.0, chord[0] - 12, Voice::Bass, 0.4f});
        for (int k = 0; k < 3; ++k) notes.push_back({b0, 4.0, chord[k], Voice::Pad, 0.16f});
    }
}

}  // namespace

std::shared_ptr<AudioClip> menuTheme() {
    // C, A minor, F, G at a relaxed pace: eight seconds that loop.
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    std::vector<Note> notes;
    for (int bar = 0; bar < 4; ++bar) addBar(notes, bar, chords[bar], false);
    return AudioClip::fromSamples("menu theme", render(notes, 16.0, 120.0));
}

std::shared_ptr<AudioClip> raceMusic() {
    // A minor, F, C, G with a driving bass and drums.
    const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    std::vector<Note> notes;
    for (int bar = 0; bar < 4; ++bar) addBar(notes, bar, chords[bar], true);
    return AudioClip::fromSamples("race music", render(notes, 16.0, 140.0));
}

std::shared_ptr<AudioClip> uiRefusal() {
    // Two low falling notes: "no".
    std::vector<Note> notes = {{0.0, 0.5, 52, Voice::Bass, 0.9f}, {0.5, 0.9, 47, Voice::Bass, 0.9f}};
    std::vector<float> s = render(notes, 1.6, 240.0);
    envelope(s, 0.001f, 0.0f, 0.02f);
    normalize(s, 0.6f);
    return AudioClip::fromSamples("ui refusal", s);
}

}  // namespace pr::synth
