#pragma once
// InitPage: the boot screen (build index 0) waits a moment, then opens the main menu.

#include "platform/core/core.h"

/// Waits WaitDuration seconds of game time, writes 0 to "WeAreOnTrack" and loads build index 1.
class InitPage : public pr::Component {
  public:
    float WaitDuration = 2.0f;
    /// Wipes every stored preference at boot (a tester's switch; off in the shipped scene).
    bool ForcePlayerPrefsInitialization = false;

    void onCreate() override;
    /// The boot sequence (started on creation).
    pr::Routine F_WaitBeforeLaunchingGame();
};
