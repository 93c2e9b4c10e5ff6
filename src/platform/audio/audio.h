#pragma once
// Sound: clips, sound sources and the listener. For now the state only (what game code sets and reads);
// the OpenAL backend that makes it heard plugs in behind this state.

#include <memory>
#include <string>

#include "platform/core/core.h"

namespace pr {

/// A sound to play. Samples come with the audio backend; `length` is in seconds (0 = unknown).
struct AudioClip {
    std::string name;
    float length = 0.0f;
};

/// The listener's settings shared by every source of a runtime (master volume 0..1).
struct AudioListenerState {
    float volume = 1.0f;
    bool paused = false;
};

/// The runtime's listener state, created on first use.
AudioListenerState& audioListener(Runtime& rt);

/// A sound source on a scene object.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool mute = false;
    /// 0 = heard alike everywhere, 1 = fully positional.
    float spatialBlend = 0.0f;
    bool playOnAwake = false;

    void onCreate() override;

    /// Starts the clip from the beginning.
    void play();
    /// Plays a clip once over whatever is playing (does not change isPlaying).
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1.0f);
    /// Pauses; unPause goes on from there.
    void pause();
    void unPause();
    void stop();
    /// Playing and not paused.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    /// One-shots played so far (for tests and the backend).
    int oneShotCount() const { return oneShots_; }
    const std::shared_ptr<AudioClip>& lastOneShot() const { return lastOneShot_; }

private:
    bool playing_ = false;
    bool paused_ = false;
    int oneShots_ = 0;
    std::shared_ptr<AudioClip> lastOneShot_;
};

}  // namespace pr
