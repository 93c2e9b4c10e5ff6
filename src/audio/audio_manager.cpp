#include "audio/audio_manager.h"

#include <cmath>

#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

void AudioManager::apply(float v) {
    volume = v;
    pr::prefsOf(runtime()).setFloat(keys::GlobalVolume, v);
    pr::audioListener(runtime()).volume = v;
}

void AudioManager::onCreate() {
    pr::Prefs& prefs = pr::prefsOf(runtime());
    if (!prefs.hasKey(keys::GlobalVolume)) {
        volume = 1.0f;
        prefs.setFloat(keys::GlobalVolume, 1.0f);
    } else {
        // A stored volume outside 0..1 (an edited or foreign store) plays clamped and is written back
        // clamped, once: either end.
        const float stored = prefs.getFloat(keys::GlobalVolume);
        volume = std::isnan(stored) ? 1.0f : pr::clamp01(stored);
        if (!(volume == stored)) prefs.setFloat(keys::GlobalVolume, volume);
    }
    if (pr::Slider* s = tmpSliderVolume.get()) s->setValue(volume);
    pr::audioListener(runtime()).volume = volume;
    if (pr::Toggle* t = tmpToggleEnebleAudio.get()) {
        // A muted game shows its toggle off (the scene's state would say "sound on" while silent).
        if (volume != 0.0f)
            t->setIsOn(true);
        else
            t->setIsOnWithoutNotify(false);
    }
}

void AudioManager::ChangeGlobalVolume(float newVolume) {
    apply(pr::clamp01(newVolume));
    // Shown without notifying: the toggle's own handler would unmute to half volume and move the
    // slider away from where the player is dragging it.
    if (pr::Toggle* t = tmpToggleEnebleAudio.get()) t->setIsOnWithoutNotify(volume != 0.0f);
}

void AudioManager::MuteUnmuteAudio(bool newAudioState) {
    const float v = newAudioState ? 0.5f : 0.0f;
    apply(v);
    if (pr::Slider* s = tmpSliderVolume.get()) s->setValueWithoutNotify(v);
}

void ToggleSoundManager::GamePadMuteUnMuteSound() {
    if (pr::AudioSource* c = clic.get()) c->play();
    AudioManager* manager = audioListener.get();
    pr::Toggle* t = toggle.get();
    if (!manager || !t) return;
    t->setIsOn(!t->isOn());
    manager->MuteUnmuteAudio(t->isOn());
}
