#include "content/audio_objects.h"

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>

#include "audio/audio_manager.h"
#include "audio/manage_audio.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/synth.h"
#include "platform/ui/ui.h"

namespace content {

namespace {

using pr::Vec2;

/// The tunes and interface sounds take a while to render (tens of milliseconds each), so they are
/// rendered once per process, on a worker thread, and every scene shares that copy (clips never change).
struct Tunes {
    std::shared_ptr<pr::AudioClip> menu, race, click, refusal;
};
Tunes renderTunes() {
    return Tunes{pr::synth::menuTheme(), pr::synth::raceMusic(), pr::synth::uiClick(), pr::synth::uiRefusal()};
}
/// The tunes, being rendered or ready. The first call starts the worker; where no thread can be started
/// the tunes render in place when first needed.
std::shared_future<Tunes> tunesRendering() {
    static std::once_flag once;
    static std::shared_future<Tunes> tunes;
    std::call_once(once, [] {
        try {
            tunes = std::async(std::launch::async, renderTunes).share();
        } catch (const std::system_error&) {
            tunes = std::async(std::launch::deferred, renderTunes).share();
        }
    });
    return tunes;
}

/// Hands the tunes to a scene object once they are rendered: from the second frame on (the first frame
/// is drawn before any rendering starts) it looks, once a frame, whether the worker is done, and then
/// calls `attach` and stops looking. A runtime without an audio system (a headless race, a test) is
/// heard by nobody: it asks for nothing, so no tune is rendered for it.
class TuneLoader : public pr::Component {
  public:
    std::function<void(const Tunes&)> attach;
    void onFrame() override {
        if (done_ || !runtime().system<pr::AudioSystem>()) return;
        if (++frames_ < 2) return;
        if (!tunes_.valid()) tunes_ = tunesRendering();
        if (tunes_.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return;
        if (attach) attach(tunes_.get());
        done_ = true;
    }

  private:
    std::shared_future<Tunes> tunes_;
    int frames_ = 0;
    bool done_ = false;
};

/// The scene's music object; its tune (the race's or the menu's) arrives once rendered.
ManageAudio& addMusic(pr::Scene& s, bool race, float volume) {
    pr::GameObject& o = s.createObject("Music");
    auto& source = o.addComponent<pr::AudioSource>();
    source.loop = true;
    source.volume = volume;
    source.spatialBlend = 0.0f;
    auto& manage = o.addComponent<ManageAudio>();
    manage.fadeInOnStart = true;
    manage.list_Sounds = {nullptr, nullptr};  // in InterfaceSound's order, once rendered
    pr::Ref<pr::AudioSource> sourceRef(&source);
    pr::Ref<ManageAudio> manageRef(&manage);
    o.addComponent<TuneLoader>().attach = [sourceRef, manageRef, race](const Tunes& t) {
        if (pr::AudioSource* a = sourceRef.get()) {
            a->clip = race ? t.race : t.menu;
            // The fade-in began in silence: start the tune from its beginning (paused if it was).
            if (a->started()) {
                const bool paused = a->isPaused();
                a->play();
                if (paused) a->pause();
            }
        }
        if (ManageAudio* m = manageRef.get()) m->list_Sounds = {t.click, t.refusal};
    };
    return manage;
}

/// The "Mute" toggle with its gamepad handler, and the AudioManager acting on it.
AudioManager& addVolumeControls(pr::Scene& s, pr::GameObject* parent, Vec2 togglePosition, pr::Slider* slider) {
    pr::GameObject& managerObject = s.createObject("AudioManager");
    auto& manager = managerObject.addComponent<AudioManager>();
    // The callbacks below hold this Ref and test it on each call, so a slider or toggle event
    // without a live manager does nothing.
    pr::Ref<AudioManager> ref(&manager);
    if (slider) {
        manager.tmpSliderVolume = pr::Ref<pr::Slider>(slider);
        slider->onValueChanged.push_back([ref](float v) {
            if (AudioManager* m = ref.get()) m->ChangeGlobalVolume(v);
        });
    }
    if (parent) {
        pr::Toggle& toggle = pr::makeToggle(*parent, "Mute", "Sound");
        pr::rectTransformOf(toggle.gameObject()).place(Vec2(0.5f), Vec2(0.5f), togglePosition, Vec2(320.0f, 48.0f));
        // Sets the starting state without a change event, so building the page does not count as
        // the player switching the sound.
        toggle.setIsOnWithoutNotify(true);
        toggle.onValueChanged.push_back([ref](bool on) {
            if (AudioManager* m = ref.get()) m->MuteUnmuteAudio(on);
        });
        manager.tmpToggleEnebleAudio = pr::Ref<pr::Toggle>(&toggle);
        auto& pad = toggle.gameObject().addComponent<ToggleSoundManager>();
        pad.audioListener = ref;
        pad.toggle = pr::Ref<pr::Toggle>(&toggle);
        // Needs addMusic to have run on this scene; without a "Music" object the handler's source
        // stays empty.
        if (pr::GameObject* music = s.findAnyObject("Music"))
            pad.clic = pr::Ref<pr::AudioSource>(music->getComponent<pr::AudioSource>());
    }
    return manager;
}

}  // namespace

void addRaceAudio(pr::Scene& s, pr::GameObject& pausePage) {
    addMusic(s, true, 0.4f);
    addVolumeControls(s, &pausePage, Vec2(0.0f, 105.0f), nullptr);
    pr::Button& sound = pr::makeButton(pausePage, "btn_Sound", "Sound on / off");
    pr::rectTransformOf(sound.gameObject()).place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f, 105.0f), Vec2(320.0f, 56.0f));
    // The button flips the toggle beside it (as the pad's Validate does on the toggle itself).
    pr::GameObject* mute = s.findAnyObject("Mute");
    if (mute) {
        pr::rectTransformOf(*mute).place(Vec2(0.5f), Vec2(0.5f), Vec2(230.0f, 105.0f), Vec2(120.0f, 48.0f));
        pr::Ref<ToggleSoundManager> pad(mute->getComponent<ToggleSoundManager>());
        sound.onClick.push_back([pad] {
            if (ToggleSoundManager* p = pad.get()) p->GamePadMuteUnMuteSound();
        });
    }
}

void addMenuAudio(pr::Scene& s, pr::GameObject* settingsPage) {
    addMusic(s, false, 0.5f);
    pr::Slider* slider = nullptr;
    if (settingsPage) {
        slider = &pr::makeSlider(*settingsPage, "Slider_Volume", 0.0f, 1.0f, false);
        pr::rectTransformOf(slider->gameObject()).place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f, 40.0f), Vec2(420.0f, 36.0f));
    }
    addVolumeControls(s, settingsPage, Vec2(0.0f, -40.0f), slider);
}

void waitForTunes() {
    tunesRendering().wait();
}

void whenInterfaceSoundsReady(pr::GameObject& o, std::function<void(std::shared_ptr<pr::AudioClip> click,
                                                                   std::shared_ptr<pr::AudioClip> refusal)> take) {
    o.addComponent<TuneLoader>().attach = [take = std::move(take)](const Tunes& t) { take(t.click, t.refusal); };
}

void addClickSounds(pr::Scene& s) {
    pr::Runtime& rt = s.runtime();
    // The click goes in front of the handlers already attached, so it is requested before one of
    // them can change the page or load a scene. A second call would add a second click to each
    // button.
    for (const auto& o : s.objects())
        for (pr::Button* b : o->getComponents<pr::Button>())
            b->onClick.insert(b->onClick.begin(), [&rt] { playUiSound(rt, UiSound::Click); });
}

void playUiSound(pr::Runtime& rt, UiSound sound) {
    ManageAudio::PlayInterfaceSound(rt, sound);
}

void fadeOutMusic(pr::Runtime& rt) {
    ManageAudio::FadeOutEveryMusic(rt);
}

}  // namespace content
