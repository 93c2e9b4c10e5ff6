/*
 * Builds the sound set on first use and stores it as a runtime service, so a silent set stays
 * silent.
 */
#include "content/sounds.h"

#include "platform/audio/audio_system.h"

const pr::synth::SoundSet& gameSounds(pr::Runtime& rt) {
    if (auto* s = rt.service<pr::synth::SoundSet>()) return *s;
    const bool heard = rt.system<pr::AudioSystem>() != nullptr;
    auto set = std::make_shared<pr::synth::SoundSet>(heard ? pr::synth::makeSoundSet() : pr::synth::silentSoundSet());
    rt.setService(set);
    return *set;
}
