#pragma once
// Shared helpers of the audio tests: a runtime with one empty scene, test clips, frames driven by hand.

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"

namespace audiotest {

/// A runtime with an empty live scene.
struct World {
    pr::Runtime rt;
    World() : rt(makeList()) { rt.loadSceneNow(0); }
    static pr::SceneList makeList() {
        pr::SceneList l;
        l.add("Test", nullptr);
        return l;
    }
    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i)
            rt.frame(dt);
    }
    pr::AudioSource& source(const char* name = "source") {
        return rt.createObject(name).addComponent<pr::AudioSource>();
    }
};

/// A clip of a pure tone.
inline std::shared_ptr<pr::AudioClip> toneClip(float seconds, float hz = 441.0f, float amp = 0.5f) {
    std::vector<float> s(size_t(seconds * 44100.0f));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amp * float(std::sin(2.0 * 3.14159265358979 * hz * double(i) / 44100.0));
    return pr::AudioClip::fromSamples("tone", s);
}

}  // namespace audiotest
