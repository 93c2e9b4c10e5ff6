/*
 * Keeps one sound set as a runtime service, creating it when first requested.
 */
#include "content/sounds.h"

const pr::synth::SoundSet& gameSounds(pr::Runtime& rt) {
    if (auto* s = rt.service<pr::synth::SoundSet>()) return *s;
    auto set = std::make_shared<pr::synth::SoundSet>(pr::synth::makeSoundSet());
    rt.setService(set);
    return *set;
}
