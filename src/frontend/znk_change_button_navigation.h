#pragma once
// ZNK_ChangeButtonNavigation: rewires one keyboard and gamepad navigation neighbour of a button.

#include <string>

#include "platform/ui/ui.h"

/// A plain utility without state; users create one when they start.
class ZNK_ChangeButtonNavigation {
  public:
    /// Sets the neighbour of `btn_01` in `whichDirection` ("Left", "Right", "Up" or "Down", exactly) to
    /// `btn_02_NewNavigation`; the navigation mode and the other neighbours stay. Any other direction
    /// text, or no `btn_01`, changes nothing.
    void ZNK_NewButtonNavigation(pr::Button* btn_01, pr::Button* btn_02_NewNavigation,
                                 const std::string& whichDirection);
};
