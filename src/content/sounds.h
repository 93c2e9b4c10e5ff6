#pragma once
// The game's sounds, synthesised once per runtime on first use.

#include "platform/audio/synth.h"
#include "platform/core/core.h"

/// The runtime's sound set (engine loop, squeal, impact, countdown beep, start tone, UI click).
const pr::synth::SoundSet& gameSounds(pr::Runtime& rt);
