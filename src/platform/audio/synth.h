#pragma once
// Sound synthesis at start-up: generic building blocks (tones, loop-safe noise, envelopes) and the
// game's standard sounds made from them. No sound files are read or downloaded.
//
// Loops (engine, squeal) contain whole cycles of every component, so they repeat without a click, and
// are built so that playing them at pitch 0.5 to 1.4 still sounds like the same thing.

#include <memory>
#include <vector>

#include "platform/audio/audio.h"

namespace pr::synth {

/// The sample rate of synthesised clips.
inline constexpr int kSampleRate = 44100;

/// seconds × rate samples of a sine wave (frequency in Hz, phase in cycles).
std::vector<float> sine(float frequency, float seconds, float amplitude = 1.0f, float phase = 0.0f);
/// White noise low-passed at `cutoff` Hz, made periodic over its length (for loops).
std::vector<float> loopNoise(float seconds, float cutoff, uint32_t seed);
/// Multiplies by a linear attack from 0 and an exponential decay with time constant `decay` seconds
/// (0: none), and fades the last `release` seconds to 0.
void envelope(std::vector<float>& s, float attack, float decay, float release);
/// One-pole low-pass at `cutoff` Hz; `circular` runs it round the end so a loop stays seamless.
void lowPass(std::vector<float>& s, float cutoff, bool circular);
/// Scales so the largest magnitude is `peak`.
void normalize(std::vector<float>& s, float peak);
/// a += b × gain, sample by sample (over the shorter length).
void mix(std::vector<float>& a, const std::vector<float>& b, float gain = 1.0f);

/// A one-second engine loop: an 80 Hz firing note with its harmonics, uneven firing and mechanical
/// noise (40 Hz at pitch 0.5, 112 Hz at pitch 1.4).
std::shared_ptr<AudioClip> engineLoop();
/// A one-second tyre-squeal loop: a wavering high tone with hiss.
std::shared_ptr<AudioClip> tyreSqueal();
/// A short low thump with a knock of noise: impacts.
std::shared_ptr<AudioClip> impactThump();
/// A short beep (countdown steps).
std::shared_ptr<AudioClip> countdownBeep();
/// A longer, higher tone (the start).
std::shared_ptr<AudioClip> startTone();
/// A very short tick (UI buttons).
std::shared_ptr<AudioClip> uiClick();

/// Every standard sound, made once at start-up.
/// The menu's music: a calm tune that loops without a click.
std::shared_ptr<AudioClip> menuTheme();
/// The race's music: a driving tune that loops without a click.
std::shared_ptr<AudioClip> raceMusic();
/// The interface's "not possible" sound (a locked item, a refused choice).
std::shared_ptr<AudioClip> uiRefusal();

struct SoundSet {
    std::shared_ptr<AudioClip> engine, squeal, impact, countdownBeep, startTone, uiClick;
};
SoundSet makeSoundSet();
/// The same set as silent stand-ins: each clip has its sound's name and length (so a source playing it
/// ends when the real one would) and no samples. For runs that nobody hears (no audio system), so that
/// nothing is synthesised for them.
SoundSet silentSoundSet();

}  // namespace pr::synth
