// The OpenAL Soft backend.
//
// Sections: the device · buffers and voices · one frame's sync (listener, sources, one-shots).
//
// Each enabled source that is started has one OpenAL voice, each sounding one-shot another. All voices
// are listener-relative: the offset from the listener is computed here, scaled by the spatial blend (0
// puts the sound on the listener: heard alike in both ears at full volume; 1 at its true place), and
// turned into OpenAL's right-handed axes (our +z forward is OpenAL's −z).

#include "platform/audio/audio_system.h"

#include <AL/al.h>
#include <AL/alc.h>
#if defined(__EMSCRIPTEN__)
// The browser's OpenAL (emscripten's, on Web Audio) has no OpenAL Soft extensions: no loopback device
// (the tests' renderer, desktop only) and no HRTF switch.
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#else
#include <AL/alext.h>
#endif

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_world.h"

namespace pr {

// Makes OpenAL follow the state of the runtime's sources, with nothing flowing back into them.
// Once per frame sync() reads the listener, runs syncSource() on the enabled sources, then takes
// voices back from tracks and one-shots that have ended and now and then sweeps unused buffers.
// Voices move between freeVoices and their users through acquire() and release(), while buffer()
// uploads a clip's samples the first time they are needed. AL calls act on the current context, so
// context must be made current before these methods run.
struct AudioSystem::Backend {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Set only for a loopback device; null means the device pulls the sound itself and
    // renderLoopback() returns false.
    LPALCRENDERSAMPLESSOFT render = nullptr;

    struct Buffer {
        // Weak, so the cache does not keep a clip's samples alive; sweepBuffers() drops the entry
        // once the clip is gone.
        std::weak_ptr<AudioClip> owner;
        ALuint id = 0;
    };
    struct Track {
        Ref<AudioSource> owner;
        ALuint voice = 0;
        // The play() count this voice was last started for. The all-ones start value matches no
        // real count, so the first sync starts the voice.
        uint64_t plays = ~0ull;
        const AudioClip* clip = nullptr;
        // Highest one-shot serial already handled. Serials start at 1, so 0 means none yet.
        int lastOneShot = 0;
        bool seen = false;
    };
    struct OneShotVoice {
        Ref<AudioSource> owner;
        int serial = 0;
        ALuint voice = 0;
    };
    // Keyed by address, which a later clip can reuse; buffer() therefore also compares ownership
    // before trusting an entry.
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::unordered_map<const AudioSource*, Track> tracks;
    std::vector<OneShotVoice> oneShots;
    // Stopped voices without a buffer, kept for reuse. They are not counted in voicesInUse.
    std::vector<ALuint> freeVoices;
    int voicesInUse = 0;
    uint64_t frames = 0;

    // Listener pose of the frame.
    Vec3 listenerPos{0.0f};
    // Inverse of the listener's rotation: turns a world offset into the listener's own axes.
    Quat listenerInv{kQuatIdentity};
    bool paused = false;

    // Also cleans up after an open() that failed halfway: with no context there are no AL objects,
    // only perhaps a device. Otherwise voices go before buffers, because OpenAL refuses to delete
    // a buffer that a source still holds, and the context goes before its device.
    ~Backend() {
        if (!context) {
            if (device) alcCloseDevice(device);
            return;
        }
        alcMakeContextCurrent(context);
        for (auto& [key, t] : tracks)
            if (t.voice) alDeleteSources(1, &t.voice);
        for (auto& o : oneShots)
            alDeleteSources(1, &o.voice);
        if (!freeVoices.empty()) alDeleteSources(ALsizei(freeVoices.size()), freeVoices.data());
        for (auto& [key, b] : buffers)
            alDeleteBuffers(1, &b.id);
        // A context must not be current when it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    // ---- Buffers and voices ----

    ALuint buffer(const std::shared_ptr<AudioClip>& clip) {
        auto [it, added] = buffers.try_emplace(clip.get());
        Buffer& b = it->second;
        // Equal only if both pointers share one control block. The weak owner keeps that block
        // allocated even after the clip dies, so a new clip at the old address compares as
        // different and its samples are uploaded again.
        bool same = !b.owner.owner_before(clip) && !clip.owner_before(b.owner);
        if (added || !same) {
            // An entry taken over from a dead clip keeps its buffer id and only gets new data.
            if (!b.id) alGenBuffers(1, &b.id);
            b.owner = clip;
            alBufferData(b.id, AL_FORMAT_MONO16, clip->samples.data(),
                         ALsizei(clip->samples.size() * sizeof(int16_t)), clip->sampleRate);
        }
        return b.id;
    }

    // Returns 0 when no voice can be had; callers must check for it. A reused voice still carries
    // its last user's gain, pitch and position, so place() has to follow.
    ALuint acquire() {
        ALuint v = 0;
        if (!freeVoices.empty()) {
            v = freeVoices.back();
            freeVoices.pop_back();
        } else {
            alGenSources(1, &v);
            if (alGetError() != AL_NO_ERROR) return 0;  // out of voices: this sound stays silent
            // Set once per voice, since nothing changes it later and recycled voices keep it.
            alSourcei(v, AL_SOURCE_RELATIVE, AL_TRUE);
        }
        ++voicesInUse;
        return v;
    }

    // Zeroes the caller's handle so that a second release does nothing. The stop comes first
    // because OpenAL rejects a buffer change on a playing or paused source; detaching the buffer
    // is what lets sweepBuffers() delete it.
    void release(ALuint& v) {
        if (!v) return;
        alSourceStop(v);
        alSourcei(v, AL_BUFFER, 0);
        freeVoices.push_back(v);
        v = 0;
        --voicesInUse;
    }

    // Sets everything that may change while a voice sounds, so it runs each frame. With the
    // inverse clamped model, gain is minDistance / distance beyond minDistance: a source 8 units
    // away at blend 0.5 is placed at 4, and with minDistance 1 it sounds at 1/4 of its volume.
    // Past maxDistance the volume stops falling but does not drop to zero.
    void place(ALuint v, const AudioSource& s, float gain) {
        alSourcef(v, AL_GAIN, s.mute ? 0.0f : std::max(gain, 0.0f));
        // OpenAL accepts only pitches above zero, hence the lower bound.
        alSourcef(v, AL_PITCH, clamp(s.pitch, 0.01f, 8.0f));
        float minD = std::max(s.minDistance, 0.01f);
        alSourcef(v, AL_REFERENCE_DISTANCE, minD);
        alSourcef(v, AL_MAX_DISTANCE, std::max(s.maxDistance, minD));
        alSourcef(v, AL_ROLLOFF_FACTOR, 1.0f);
        Vec3 rel = listenerInv * (s.transform().position() - listenerPos) * clamp01(s.spatialBlend);
        alSource3f(v, AL_POSITION, rel.x, rel.y, -rel.z);
    }

    // Acts only on a playing or paused voice. One that has run to its end is in the stopped state
    // and is left alone, so resuming cannot replay it.
    void holdOrResume(ALuint v, bool hold) {
        ALint state = 0;
        alGetSourcei(v, AL_SOURCE_STATE, &state);
        if (hold && state == AL_PLAYING) alSourcePause(v);
        if (!hold && state == AL_PAUSED) alSourcePlay(v);
    }

    void start(ALuint v, const std::shared_ptr<AudioClip>& clip, float offset, bool loop) {
        // Back to the initial state, where the buffer may be swapped; the offset set below then
        // takes effect at the play call.
        alSourceRewind(v);
        alSourcei(v, AL_BUFFER, ALint(buffer(clip)));
        alSourcei(v, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(v, AL_SEC_OFFSET, offset);
        alSourcePlay(v);
    }

    // ---- One frame ----

    void sync(Runtime& rt) {
        // The current context is shared by the whole process, and another AudioSystem may have
        // changed it since the last frame.
        alcMakeContextCurrent(context);
        AudioWorld& world = audioWorld(rt);
        const AudioListenerState& ls = audioListener(rt);
        paused = ls.paused;
        alListenerf(AL_GAIN, clamp01(ls.volume));
        if (!world.listeners.empty()) {
            const Transform& t = world.listeners.front()->transform();
            listenerPos = t.position();
            listenerInv = glm::inverse(t.rotation());
        } else {
            listenerPos = Vec3(0.0f);
            listenerInv = kQuatIdentity;
        }

        // Mark and sweep: tracks not marked again by the loop below belong to sources that are no
        // longer enabled.
        for (auto& [key, t] : tracks)
            t.seen = false;
        for (AudioSource* src : world.sources) {
            auto [it, added] = tracks.try_emplace(src);
            Track& t = it->second;
            if (!added && t.owner.get() != src) {  // a new source at a freed one's address
                // Release before the reset, or the voice id would be lost. The fresh Track also
                // sets lastOneShot back to 0, so the new source's serials count as new.
                release(t.voice);
                t = Track{};
            }
            t.owner = src;
            t.seen = true;
            syncSource(*src, t);
        }
        for (auto it = tracks.begin(); it != tracks.end();) {
            if (!it->second.seen) {
                release(it->second.voice);
                it = tracks.erase(it);
            } else {
                ++it;
            }
        }
        // One-shots end when their source stops listing them (their time ran out, or a stop).
        for (auto it = oneShots.begin(); it != oneShots.end();) {
            AudioSource* s = it->owner.get();
            // The track lookup comes after the unseen tracks were dropped, so a disabled source's
            // one-shots end here as well.
            bool live = s && tracks.count(s) &&
                        std::any_of(s->activeOneShots().begin(), s->activeOneShots().end(),
                                    [&](const AudioSource::OneShot& o) { return o.serial == it->serial; });
            if (!live) {
                release(it->voice);
                it = oneShots.erase(it);
            } else {
                ++it;
            }
        }
        // Runs after the releases above, so buffers of clips that ended this frame are already
        // detached.
        if (++frames % 300 == 0) sweepBuffers();
    }

    void syncSource(AudioSource& s, Track& t) {
        // A paused source still counts as started and keeps its voice, so it can go on from the
        // same place.
        bool want = s.started() && s.clip && !s.clip->samples.empty();
        if (!want) {
            release(t.voice);
        } else {
            if (!t.voice) {
                t.voice = acquire();
                // A newly acquired voice has no buffer, so it must be started even if play() was
                // not called again, as when the clip was cleared and then set back.
                t.plays = ~0ull;
            }
            if (t.voice) {
                place(t.voice, s, s.volume);
                alSourcei(t.voice, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
                // Restarts on a new play() or a swapped clip. Starting at s.time() rather than 0
                // lets a voice that comes late join where the state already is.
                if (t.plays != s.playCount() || t.clip != s.clip.get()) {
                    start(t.voice, s.clip, s.time(), s.loop);
                    t.plays = s.playCount();
                    t.clip = s.clip.get();
                }
                holdOrResume(t.voice, s.isPaused() || paused);
            }
        }
        for (const AudioSource::OneShot& o : s.activeOneShots()) {
            if (o.serial <= t.lastOneShot) continue;
            // Noted before the checks below, so a one-shot with an empty clip or no free voice is
            // skipped for good instead of being tried late in a later frame.
            t.lastOneShot = o.serial;
            if (!o.clip || o.clip->samples.empty()) continue;
            ALuint v = acquire();
            if (!v) continue;
            place(v, s, s.volume * o.volumeScale);
            // Seconds already played: with length 2.0 and 1.5 remaining, the voice starts at 0.5.
            start(v, o.clip, float(std::max(0.0, double(o.clip->length) - o.remaining)), false);
            oneShots.push_back({&s, o.serial, v});
        }
        for (auto& os : oneShots) {
            if (os.owner.get() != &s) continue;
            // Keep each one-shot's own volume scale while following the source's place and pitch.
            float scale = 1.0f;
            for (const AudioSource::OneShot& o : s.activeOneShots())
                if (o.serial == os.serial) scale = o.volumeScale;
            place(os.voice, s, s.volume * scale);
            holdOrResume(os.voice, s.isPaused() || paused);
        }
    }

    void sweepBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.owner.expired()) {
                alDeleteBuffers(1, &it->second.id);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// ---- The device ----

AudioSystem::AudioSystem(Runtime& rt, AudioOutput output, int loopbackRate)
    : rt_(rt), loopbackRate_(loopbackRate) {
    if (output == AudioOutput::DeviceAfterFirstFrame) {
        status_ = "audio device opens after the first frame";
        framesBeforeOpen_ = 1;  // the first frame's end passes; the second's opens it
        return;
    }
    open(output);
}

// Sets al_ only when device and context both exist. On every earlier return al_ stays as it was,
// the Backend's destructor closes whatever was opened, and status_ tells the reason.
void AudioSystem::open(AudioOutput output) {
    if (output == AudioOutput::None) {
        status_ = "no audio output (sound off)";
        return;
    }
    auto be = std::make_unique<Backend>();
    if (output == AudioOutput::Loopback) {
#if defined(__EMSCRIPTEN__)
        status_ = "no loopback device (OpenAL lacks ALC_SOFT_loopback)";
        rt_.log().write("audio: " + status_);
        return;
#else
        // Looked up with a null device because the loopback device does not exist yet; each
        // pointer is null if the library lacks the function.
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        be->render =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !supported || !be->render) {
            status_ = "no loopback device (OpenAL lacks ALC_SOFT_loopback)";
            rt_.log().write("audio: " + status_);
            return;
        }
        be->device = open(nullptr);
        if (be->device && !supported(be->device, loopbackRate_, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            alcCloseDevice(be->device);
            // Cleared so that ~Backend() does not close the device a second time; the check
            // further down then reports no device.
            be->device = nullptr;
        }
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT,
                                ALC_FLOAT_SOFT,
                                ALC_FREQUENCY,
                                loopbackRate_,
                                ALC_HRTF_SOFT,
                                ALC_FALSE,
                                0};
        if (be->device) be->context = alcCreateContext(be->device, attrs);
#endif
    } else {
        be->device = alcOpenDevice(nullptr);
#if defined(__EMSCRIPTEN__)
        const ALCint attrs[] = {0};
#else
        const ALCint attrs[] = {ALC_HRTF_SOFT, ALC_FALSE, 0};
#endif
        if (be->device) be->context = alcCreateContext(be->device, attrs);
    }
    if (!be->device || !be->context) {
        status_ = be->device ? "no audio (cannot create an OpenAL context)" : "no audio device";
        rt_.log().write("audio: " + status_ + "; sound is off");
        return;
    }
    alcMakeContextCurrent(be->context);
    // The distance model belongs to the context, so the context has to be current first. place()
    // relies on this model.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    const ALCchar* name = alcGetString(be->device, ALC_DEVICE_SPECIFIER);
    status_ = name ? name : "OpenAL device";
    al_ = std::move(be);
}

// Defaulted here, where Backend is a complete type and can be destroyed.
AudioSystem::~AudioSystem() = default;

bool AudioSystem::hasDevice() const {
    return al_ != nullptr;
}

int AudioSystem::voiceCount() const {
    return al_ ? al_->voicesInUse : 0;
}

void AudioSystem::endFrame() {
    // A counter of 1 becomes 0 at the first call, opens the device at the second and ends at -1,
    // after which the first test stops it from counting on. The sync below runs in the same call,
    // so sounds already under way are picked up at once.
    if (framesBeforeOpen_ >= 0 && framesBeforeOpen_-- == 0) open(AudioOutput::Device);
    if (al_) al_->sync(rt_);
}

// Renders the voices as the last sync() left them. The device is stereo float, so out must hold 2
// × frames values; on false it is left untouched.
bool AudioSystem::renderLoopback(float* out, int frames) {
    if (!al_ || !al_->render || frames <= 0) return false;
    alcMakeContextCurrent(al_->context);
    al_->render(al_->device, out, frames);
    return true;
}

}  // namespace pr
