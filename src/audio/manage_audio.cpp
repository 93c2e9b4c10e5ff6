/*
 * Fades one audio source between silence and its own level, and plays short sounds through it.
 * Both fades are per-frame routines sharing one routine name, so starting either ends the one in
 * progress. The reference level is read once, before any fade changes the volume.
 */
#include "audio/manage_audio.h"

namespace {
constexpr const char* kFade = "fade";
}

void ManageAudio::takeSource() {
    // Runs once: a later call could read a half-faded volume and make it the level to return to.
    if (started_) return;
    started_ = true;
    if (!_audio.get())
        if (auto* own = gameObject().getComponent<pr::AudioSource>()) _audio = pr::Ref<pr::AudioSource>(own);
    if (pr::AudioSource* a = _audio.get()) AudioRefVolume = a->volume;
}

void ManageAudio::onStart() {
    takeSource();
    if (fadeInOnStart) {
        if (pr::AudioSource* a = _audio.get()) a->volume = 0.0f;  // rises from silence to its own level
        audioFadeIn();
    }
}

void ManageAudio::audioFadeIn() {
    takeSource();
    stopRoutine(kFade);
    startRoutine(kFade, FadeIn());
}

void ManageAudio::audioFadeOut() {
    takeSource();
    stopRoutine(kFade);
    startRoutine(kFade, FadeOut());
}

pr::Routine ManageAudio::FadeIn() {
    pr::AudioSource* a = _audio.get();
    if (!a) co_return;
    if (!a->isPlaying()) a->play();
    float t = 0.0f;
    for (;;) {
        // Fetched again after each wait, because the source may have gone while the routine was
        // suspended.
        a = _audio.get();
        if (!a) co_return;
        if (a->volume >= AudioRefVolume - 0.05f) break;
        // With 0.02 s frames t goes 0.002, 0.004, and a volume of 0 becomes 0.002, then about
        // 0.006.
        t += runtime().time().deltaTime() * 0.1f;
        a->volume += (1.0f - a->volume) * t;  // aims at full volume; the check above ends it
        co_await pr::nextFrame();
    }
    a->volume = AudioRefVolume;
}

pr::Routine ManageAudio::FadeOut() {
    float t = 0.0f;
    for (;;) {
        pr::AudioSource* a = _audio.get();
        if (!a) co_return;
        // Multiplying alone only approaches zero, so the last 0.05 is cut off.
        if (a->volume <= 0.05f) {
            a->volume = 0.0f;
            a->stop();
            co_return;
        }
        t += runtime().time().deltaTime() * 0.01f;
        a->volume *= 1.0f - t;
        co_await pr::nextFrame();
    }
}

void ManageAudio::PlayASound(int value) {
    // Out-of-range numbers and empty entries play nothing.
    if (value < 0 || value >= int(list_Sounds.size()) || !list_Sounds[size_t(value)]) return;
    if (pr::AudioSource* a = _audio.get()) a->playOneShot(list_Sounds[size_t(value)], 1.0f);
}

void ManageAudio::PlayASoundFromAudioSource(int value) {
    if (value < 0 || value >= int(list_AudioSource.size())) return;
    if (pr::AudioSource* s = list_AudioSource[size_t(value)].get()) s->play();
}

void ManageAudio::FadeOutEveryMusic(pr::Runtime& rt) {
    for (ManageAudio* m : rt.findComponents<ManageAudio>()) m->audioFadeOut();
}

void ManageAudio::PlayInterfaceSound(pr::Runtime& rt, InterfaceSound sound) {
    if (ManageAudio* m = rt.findComponent<ManageAudio>()) m->PlayASound(int(sound));
}
