#pragma once
// The boot screen (build index 0). The main menu ("Menu", build index 1) is content/menu/menu_scene.h.

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace content {

/// Builds the boot screen: InitPage waits two seconds, then opens the menu.
void buildBootScene(pr::Scene& scene);

}  // namespace content
