#pragma once
// ManageAudio: fades a music source in and out (both fades speed up as they go; starting one stops
// the other) and plays short interface sounds.

#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"

/// The interface sounds every scene's music object lists, by entry of list_Sounds.
enum class InterfaceSound { Click = 0, Refusal = 1 };

/// A music source's fades and the interface sounds played through it.
class ManageAudio : public pr::Component {
  public:
    /// The faded source; taken from this object before the first frame when unset.
    pr::Ref<pr::AudioSource> _audio;
    /// The volume a fade-in returns to: the source's volume before the first frame.
    float AudioRefVolume = 1.0f;
    /// Interface sounds, played once through `_audio`.
    std::vector<std::shared_ptr<pr::AudioClip>> list_Sounds;
    /// Sources started by number.
    std::vector<pr::Ref<pr::AudioSource>> list_AudioSource;
    /// Start the fade-in before the first frame (the scene's music).
    bool fadeInOnStart = false;

    void onStart() override;
    /// Starts the source if needed and raises it to AudioRefVolume.
    void audioFadeIn();
    /// Lowers the source to 0 and stops it.
    void audioFadeOut();
    /// Plays entry `value` of list_Sounds once through `_audio` (over whatever it plays).
    void PlayASound(int value);
    /// Starts entry `value` of list_AudioSource.
    void PlayASoundFromAudioSource(int value);
    /// Plays an interface sound through the first ManageAudio of the live scenes (nothing without one).
    static void PlayInterfaceSound(pr::Runtime& rt, InterfaceSound sound);
    /// Fades out the music of every ManageAudio of the live scenes (a new scene is about to load).
    static void FadeOutEveryMusic(pr::Runtime& rt);

  private:
    pr::Routine FadeIn();
    pr::Routine FadeOut();
    void takeSource();
    bool started_ = false;
};
