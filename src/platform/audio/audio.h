#pragma once
// Sound: clips, sound sources, the listener and its master volume.
//
// The state is the truth: a source's play position advances in its own onFrame by the frame time ×
// pitch, so a clip that does not loop ends by itself after its length at its pitch, with or without an
// audio device. The OpenAL backend (audio_system.h, a runtime System the program adds) makes the state
// heard at the end of every frame; without it, or without a device, everything behaves the same, silently.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace pr {

/// A sound to play: mono 16-bit samples. `length` is in seconds (0 = unknown: never ends by itself).
struct AudioClip {
    std::string name;
    float length = 0.0f;
    int sampleRate = 44100;
    std::vector<int16_t> samples;

    /// A clip from samples in −1..1 (clipped), its length taken from them.
    static std::shared_ptr<AudioClip> fromSamples(std::string name, const std::vector<float>& samples,
                                                  int sampleRate = 44100);
};

/// The listener's settings shared by every source of a runtime (master volume 0..1; paused holds every
/// source where it is).
struct AudioListenerState {
    float volume = 1.0f;
    bool paused = false;
};

/// The runtime's listener state, created on first use.
AudioListenerState& audioListener(Runtime& rt);

/// Marks where the sound is heard from (put it on the first player's camera). The first enabled one
/// is used; without one, sounds are heard from the world origin looking along +z.
class AudioListener : public Component {
  public:
    void onEnable() override;
    void onDisable() override;
};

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
    /// Positional sound: full volume within minDistance, fading with distance up to maxDistance.
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    void onEnable() override;
    /// A disabled source stops (a source on an object that goes inactive falls silent).
    void onDisable() override;
    void onFrame() override;

    /// Starts the clip from the beginning.
    void play();
    /// Plays a clip once over whatever is playing (does not change isPlaying).
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1.0f);
    /// Pauses (one-shots included); unPause goes on from there.
    void pause();
    void unPause();
    /// Stops the clip and any one-shots.
    void stop();
    /// Playing and not paused.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    /// Seconds into the clip (the play position).
    float time() const { return float(time_); }
    /// One-shots played so far (for tests and the backend).
    int oneShotCount() const { return oneShots_; }
    const std::shared_ptr<AudioClip>& lastOneShot() const { return lastOneShot_; }

    /// Moves the play position and the one-shots on by dt seconds of the frame (onFrame does this).
    void advance(float dt);

    // ---- For the backend ----
    /// A one-shot still sounding: its clip, volume scale, seconds left and serial number.
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volumeScale = 1.0f;
        double remaining = 0.0;
        int serial = 0;
    };
    const std::vector<OneShot>& activeOneShots() const { return activeOneShots_; }
    /// Rises with every play(), so the backend knows to start over.
    uint64_t playCount() const { return plays_; }
    /// Between play() and stop() (or the clip's end), paused or not.
    bool started() const { return playing_; }

  private:
    bool playing_ = false;
    bool paused_ = false;
    double time_ = 0.0;  // double: frame times add up without drifting short of a clip's length
    uint64_t plays_ = 0;
    int oneShots_ = 0;
    std::shared_ptr<AudioClip> lastOneShot_;
    std::vector<OneShot> activeOneShots_;
};

}  // namespace pr
