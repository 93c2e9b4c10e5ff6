#pragma once
// The scenes' sound objects: each scene's music ("Music": a looping tune with ManageAudio, faded in as
// the scene starts; the tunes render once per process on a worker thread and reach the music object a
// few frames in, so the scene starts in silence), the master-volume controls (an "AudioManager" wired to a sound toggle named "Mute"
// with its gamepad handler, and on the menu's settings page a volume slider), and the interface sounds.

#include <functional>
#include <memory>

#include "audio/manage_audio.h"
#include "platform/core/core.h"

namespace content {

/// The interface sounds (entries of the music object's list_Sounds).
using UiSound = InterfaceSound;

/// The race's music and, on the pause page, "btn_Sound" and the "Mute" toggle with the AudioManager.
void addRaceAudio(pr::Scene& scene, pr::GameObject& pausePage);
/// The menu's music and the AudioManager; with a settings page, its volume slider and "Mute" toggle.
void addMenuAudio(pr::Scene& scene, pr::GameObject* settingsPage);
/// For a component that plays the interface sounds itself: `take(click, refusal)` runs on a frame once
/// they are rendered (they render in the background; never in a runtime without an audio system).
void whenInterfaceSoundsReady(pr::GameObject& o, std::function<void(std::shared_ptr<pr::AudioClip> click,
                                                                   std::shared_ptr<pr::AudioClip> refusal)> take);
/// Blocks until the tunes are rendered, starting the worker if no scene has yet (tests and tools).
void waitForTunes();
/// Every button of the scene clicks when pressed (call once the scene's pages are built).
void addClickSounds(pr::Scene& scene);
/// Plays an interface sound through the scene's music object (nothing without one).
void playUiSound(pr::Runtime& rt, UiSound sound);
/// Fades the scene's music out (a track is about to load).
void fadeOutMusic(pr::Runtime& rt);

}  // namespace content
