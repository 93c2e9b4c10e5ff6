// Clips, sources and the listener: the state every backend plays from.

#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_world.h"

namespace pr {

AudioListenerState& audioListener(Runtime& rt) {
    if (auto* s = rt.service<AudioListenerState>()) return *s;
    auto s = std::make_shared<AudioListenerState>();
    rt.setService(s);
    return *s;
}

AudioWorld& audioWorld(Runtime& rt) {
    if (auto* w = rt.service<AudioWorld>()) return *w;
    auto w = std::make_shared<AudioWorld>();
    rt.setService(w);
    return *w;
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name, const std::vector<float>& samples,
                                                  int sampleRate) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->sampleRate = std::max(sampleRate, 1);
    c->samples.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        c->samples[i] = int16_t(std::lround(clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    c->length = float(double(samples.size()) / double(c->sampleRate));
    return c;
}

void AudioListener::onEnable() {
    audioWorld(runtime()).listeners.push_back(this);
}

void AudioListener::onDisable() {
    std::erase(audioWorld(runtime()).listeners, this);
}

void AudioSource::onEnable() {
    audioWorld(runtime()).sources.push_back(this);
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    stop();
    std::erase(audioWorld(runtime()).sources, this);
}

void AudioSource::onFrame() {
    if (audioListener(runtime()).paused) return;
    advance(runtime().time().deltaTime());
}

void AudioSource::play() {
    playing_ = true;
    paused_ = false;
    time_ = 0.0;
    ++plays_;
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    ++oneShots_;
    lastOneShot_ = c;
    // A clip of unknown length sounds for the frame it was played in.
    if (c) activeOneShots_.push_back({std::move(c), volumeScale, double(lastOneShot_->length), oneShots_});
}

void AudioSource::pause() {
    if (playing_) paused_ = true;
}

void AudioSource::unPause() {
    paused_ = false;
}

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0;
    activeOneShots_.clear();  // stop silences the one-shots too
}

namespace {
// A clip has ended once less than half a sample of it is left: frame times (0.02 s as a float) never
// add up to exactly its length.
double endTolerance(const AudioClip* c) {
    return c ? 0.5 / double(std::max(c->sampleRate, 1)) : 0.0;
}
}  // namespace

void AudioSource::advance(float dt) {
    if (dt <= 0.0f || paused_) return;  // a pause holds the one-shots too
    double step = double(dt) * double(std::max(pitch, 0.0f));
    for (auto& s : activeOneShots_)
        s.remaining -= step;
    std::erase_if(activeOneShots_,
                  [](const OneShot& s) { return s.remaining <= endTolerance(s.clip.get()); });
    if (!playing_) return;
    time_ += step;
    double length = clip ? double(clip->length) : 0.0;
    if (length <= 0.0) return;
    if (loop) {
        time_ = std::fmod(time_, length);
    } else if (time_ >= length - endTolerance(clip.get())) {
        playing_ = false;
        time_ = 0.0;
    }
}

}  // namespace pr
