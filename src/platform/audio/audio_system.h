#pragma once
// The OpenAL Soft backend: a runtime System that, at the end of every frame, makes the state of the
// enabled sources heard (clips, play/pause/stop, volume, mute, pitch, loop, spatial blend, one-shots)
// through the listener (the first enabled AudioListener) at the master volume. For the program and tests.
//
// Outputs: the system's default device (ALSOFT_DRIVERS=null gives OpenAL's silent null device), a
// loopback device whose mix the caller renders on demand (tests, to hear exactly what would play), or
// none. The program opens its device only after the first frame: OpenAL's mixer start (or, in a browser,
// the Web Audio context) is kept off the path to the first picture, and what plays meanwhile is heard
// from the second frame on. When a device cannot be opened the system carries on without one; the sources' state is
// unaffected either way.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/core.h"

namespace pr {

/// Where the mix goes.
enum class AudioOutput {
    Device,    // the default output device
    DeviceAfterFirstFrame,  // the default output device, opened once the first frame has been shown
    Loopback,  // rendered on demand by renderLoopback (stereo float)
    None,      // nowhere: state only
};

/// Plays the runtime's sources through OpenAL.
class AudioSystem : public System {
  public:
    explicit AudioSystem(Runtime& rt, AudioOutput output = AudioOutput::Device, int loopbackRate = 44100);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// Pushes every source's state to OpenAL.
    void endFrame() override;

    /// A device is open (sound is being mixed).
    bool hasDevice() const;
    /// The device's name, or why there is none.
    const std::string& status() const { return status_; }
    /// OpenAL voices in use (one per sounding source, one per sounding one-shot).
    int voiceCount() const;
    /// Loopback only: mixes `frames` stereo frames (interleaved left, right) into `out`.
    bool renderLoopback(float* out, int frames);
    int loopbackRate() const { return loopbackRate_; }

    struct Backend;

  private:
    void open(AudioOutput output);

    Runtime& rt_;
    std::unique_ptr<Backend> al_;
    int framesBeforeOpen_ = -1;  // DeviceAfterFirstFrame: end-of-frames until the device opens (−1: none pending)
    std::string status_;
    int loopbackRate_;
};

}  // namespace pr
