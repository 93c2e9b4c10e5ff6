#pragma once
// The game's sounds, made once per runtime on first use: synthesised when the runtime has an audio
// system (someone may hear them), silent stand-ins of the same names and lengths when it has none
// (headless races, tests), so nothing is synthesised for a run nobody hears.

#include "platform/audio/synth.h"
#include "platform/core/core.h"

/// The runtime's sound set (engine loop, squeal, impact, countdown beep, start tone, UI click).
const pr::synth::SoundSet& gameSounds(pr::Runtime& rt);
