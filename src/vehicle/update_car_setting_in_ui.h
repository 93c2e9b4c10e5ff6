#pragma once
// Refreshes every car's bindings after the player has changed the controls.

#include "platform/core/core.h"

/// Scene component of the control-settings page.
class UpdateCarSettingInUI : public pr::Component {
public:
    /// Runs UpdateCarInputs() on every object tagged "Car" that has a CarController.
    void updateAllCarInputsWhenExitInputMenu();
};
