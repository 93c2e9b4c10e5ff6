#pragma once
// The master volume: AudioManager restores it from the store, changes it from the volume slider and
// the sound toggle, and applies it to the listener (the gain of everything the game plays);
// ToggleSoundManager flips the sound toggle from a gamepad button.

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The master volume's owner in a scene (see the header comment).
class AudioManager : public pr::Component {
  public:
    /// The master volume in use, 0..1.
    float volume = 0.0f;
    /// The volume slider and the sound on/off toggle (on = sound enabled); either may be absent.
    pr::Ref<pr::Slider> tmpSliderVolume;
    pr::Ref<pr::Toggle> tmpToggleEnebleAudio;

    /// Set-up: the stored volume (1.0 on a first start) onto the slider, the toggle and the listener.
    void onCreate() override;
    /// The slider moved: store and apply the new volume, and show the toggle off at 0, on otherwise.
    void ChangeGlobalVolume(float newVolume);
    /// Mute (false: 0.0) or unmute (true: always half volume, 0.5).
    void MuteUnmuteAudio(bool newAudioState);

  private:
    void apply(float v);
};

/// Mutes and unmutes from a gamepad button while the sound toggle is selected.
class ToggleSoundManager : public pr::Component {
  public:
    pr::Ref<pr::AudioSource> clic;
    pr::Ref<AudioManager> audioListener;
    pr::Ref<pr::Toggle> toggle;

    /// Plays the click, flips the toggle (its handlers hear it as from a player) and mutes or unmutes.
    void GamePadMuteUnMuteSound();
};
