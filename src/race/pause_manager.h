#pragma once
// Pause: a broadcast that flips the paused flag of every race component that moves or counts, the touch
// pause button that opens the pause page, and the component that brings the touch controls back.

#include "platform/core/core.h"

class Menu_Manager;
namespace pr {
class EventSystem;
}

/// The pause broadcaster, on the scene object "PauseManager". Each call flips every flag, so calls come
/// in pairs: pause, then resume.
class PauseManager : public pr::Component {
  public:
    /// Pauses a running race or resumes a paused one: the countdown and race manager on "Game_Manager",
    /// every car and its AI, every race camera, every tagged particle effect, the lap counter.
    void PauseGame();
};

namespace ZNK {

/// The touch pause button: shows the pause page and pauses (online: the online pause page, no pause).
class PauseMobile : public pr::Component {
  public:
    pr::Ref<Menu_Manager> canvas_MainMenu;
    pr::Ref<pr::EventSystem> eventSystem;  ///< taken from "EventSystem" when the button is used
    void DisplayUIPauseMenu();
};

}  // namespace ZNK

/// Brings the touch controls back after a pause when they were shown at the start of the race.
class MobileInitAfterPause : public pr::Component {
  public:
    pr::Ref<pr::GameObject> MobileInputCanvas;
    bool b_MobileInputActivated = false;
    void onStart() override;
    /// Shows MobileInputCanvas again when it was shown at the start.
    void ActivateMobileInput();
};
