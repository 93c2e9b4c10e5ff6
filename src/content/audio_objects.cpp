/*
 * Builds a scene's music object and volume controls, gives its buttons a click, and passes later
 * sound requests on to ManageAudio. Order matters: the music comes before the volume controls,
 * which find it by name to supply the gamepad handler's audio source. The click sounds come last,
 * because they are attached to the buttons that exist at that moment.
 */
#include "content/audio_objects.h"

#include "audio/audio_manager.h"
#include "audio/manage_audio.h"
#include "platform/audio/synth.h"
#include "platform/ui/ui.h"

namespace content {

namespace {

using pr::Vec2;

/// The tunes take a moment to render, so every scene of the process shares one copy (clips never change).
struct Tunes {
    std::shared_ptr<pr::AudioClip> menu, race, click, refusal;
};
const Tunes& tunes() {
    // Rendered on the first call and kept until the process ends, so only the first scene pays for
    // it.
    static const Tunes t = [] {
        return Tunes{pr::synth::menuTheme(), pr::synth::raceMusic(), pr::synth::uiClick(), pr::synth::uiRefusal()};
    }();
    return t;
}

ManageAudio& addMusic(pr::Scene& s, const std::shared_ptr<pr::AudioClip>& clip, float volume) {
    pr::GameObject& o = s.createObject("Music");
    auto& source = o.addComponent<pr::AudioSource>();
    source.clip = clip;
    source.loop = true;
    source.volume = volume;
    source.spatialBlend = 0.0f;
    auto& manage = o.addComponent<ManageAudio>();
    manage.fadeInOnStart = true;
    manage.list_Sounds = {tunes().click, tunes().refusal};  // in InterfaceSound's order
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
    addMusic(s, tunes().race, 0.4f);
    // No slider here: the race offers only on and off. The toggle's position is provisional, as it
    // is moved below to make room for the button.
    addVolumeControls(s, &pausePage, Vec2(0.0f, 105.0f), nullptr);
    pr::Button& sound = pr::makeButton(pausePage, "btn_Sound", "Sound on / off");
    pr::rectTransformOf(sound.gameObject()).place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f, 105.0f), Vec2(320.0f, 56.0f));
    // The button flips the toggle beside it (as the pad's Validate does on the toggle itself).
    pr::GameObject* mute = s.findAnyObject("Mute");
    if (mute) {
        // The button is 320 wide around 0 and ends at 160; the toggle is 120 wide around 230 and
        // starts at 170, which leaves a gap of 10.
        pr::rectTransformOf(*mute).place(Vec2(0.5f), Vec2(0.5f), Vec2(230.0f, 105.0f), Vec2(120.0f, 48.0f));
        pr::Ref<ToggleSoundManager> pad(mute->getComponent<ToggleSoundManager>());
        sound.onClick.push_back([pad] {
            if (ToggleSoundManager* p = pad.get()) p->GamePadMuteUnMuteSound();
        });
    }
}

void addMenuAudio(pr::Scene& s, pr::GameObject* settingsPage) {
    addMusic(s, tunes().menu, 0.5f);
    // Without a settings page the slider stays null and no toggle is made, but the music and the
    // AudioManager are still created.
    pr::Slider* slider = nullptr;
    if (settingsPage) {
        slider = &pr::makeSlider(*settingsPage, "Slider_Volume", 0.0f, 1.0f, false);
        pr::rectTransformOf(slider->gameObject()).place(Vec2(0.5f), Vec2(0.5f), Vec2(0.0f, 40.0f), Vec2(420.0f, 36.0f));
    }
    addVolumeControls(s, settingsPage, Vec2(0.0f, -40.0f), slider);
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
