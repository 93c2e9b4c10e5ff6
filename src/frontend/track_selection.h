#pragma once
// TrackSelection (on the scene object "TrackSelection"): prepares the car page's displays for the mode and
// the player count when the player goes back from the track page to the car page.

#include <functional>

#include "frontend/obj_ref_main_menu.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The car-display set-up of the track page (see the file comment).
class TrackSelection : public pr::Component {
  public:
    pr::Ref<pr::GameObject> J2, J3, J4;       ///< the car displays of grid slots 1, 2 and 3
    pr::Ref<pr::GameObject> button_Trial;     ///< shown only in one-player games
    pr::Ref<pr::Text> TextPlayer2;            ///< label of the second car display ("CPU" or "P2")
    pr::Ref<pr::GameObject> Buttons_Choose_Car;  ///< player 2's car-choice controls
    /// The car page's own step once the displays are set: reload every slot whose display is empty from
    /// its stored choice. Set by the car page; unset, nothing more happens.
    std::function<void()> carSelectionReloadEmptySlots;

    /// Sets the car displays for the stored mode and player count (see docs/frontend.md).
    void BackFromTrackSelection();
    /// Shows the large-grid display when more than four cars are shown and not only players 1 and 2.
    void ZNK_ActivateMoreThan4Cars();

  private:
    objRef_MainMenu* objectsReference() const;
};
