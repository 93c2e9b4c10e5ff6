#pragma once
// Countdown: the start texts shown over the track, one per second; the last one starts the race.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "persistence/keys.h"
#include "platform/core/core.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"

class Game_Manager;

/// The start countdown, on the race manager's object. With N texts the first shows on the first running
/// frame, each next one a second later; the last one calls Game_Manager::RaceStart() N − 1 seconds after
/// the first, and the text is cleared one second after that. It never runs again in the same scene.
class Countdown : public pr::Component {
  public:
    bool b_ActivateCountdown = false;  ///< set by the race set-up
    bool b_Pause = false;
    float Timer = 0.0f;               ///< seconds left; the number of texts before the first frame
    std::string LastTimer;            ///< the whole-second value last shown, as text
    pr::Ref<pr::Text> txt_Countdown;  ///< required: the start is triggered from the text update
    std::vector<std::string> list_Txt;
    /// The clip of each text (same index); an entry may be empty.
    std::vector<std::shared_ptr<pr::AudioClip>> list_Audio;
    pr::Ref<pr::AudioSource> _audio;
    pr::Ref<Game_Manager> gameManager;
    bool SeeInspector = false;

    void onStart() override;
    void onFrame() override;
    /// Toggles the pause; the countdown's sound pauses and resumes with it.
    void Pause();

  private:
    void step(float dt);
    pr::KeptString gameMode_{keys::Which_GameMode};
};
