#include "platform/audio/audio.h"

namespace pr {

AudioListenerState& audioListener(Runtime& rt) {
    if (auto* s = rt.service<AudioListenerState>()) return *s;
    auto s = std::make_shared<AudioListenerState>();
    rt.setService(s);
    return *s;
}

void AudioSource::onCreate() {
    if (playOnAwake) play();
}

void AudioSource::play() {
    playing_ = true;
    paused_ = false;
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float) {
    ++oneShots_;
    lastOneShot_ = std::move(c);
}

void AudioSource::pause() {
    if (playing_) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
}

}  // namespace pr
