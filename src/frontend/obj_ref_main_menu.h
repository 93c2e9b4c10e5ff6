#pragma once
// objRef_MainMenu (on "ObjectsReference") and inventoryOnlineTracks: references the car and track pages
// share.

#include <string>
#include <vector>

#include "platform/core/core.h"

/// Holder of the car-selection displays, on the scene object "ObjectsReference".
class objRef_MainMenu : public pr::Component {
  public:
    pr::Ref<pr::GameObject> carSelection_J4Plus;  ///< the display used when more than four cars are shown
    pr::Ref<pr::GameObject> J4Plus_J2_Camera3D;   ///< the player-2 view inside it
    bool showOnlyP1andP2 = false;
    bool showMoreThan4Cars = false;
    // Carried for the scene author; not read.
    pr::Ref<pr::GameObject> carSelection_J1, carSelection_J2, carSelection_J3, carSelection_J4;
    bool SeeInspector = false;
};

/// The online tracks (designer data; created empty, not read by the game).
struct inventoryOnlineTracks {
    std::vector<std::string> MultiPlayerTrackDisplayedNameList;
    std::vector<std::string> MultiPlayerTrackNameList;
    std::vector<std::string> MultiPlayerTrackImageList;
};
