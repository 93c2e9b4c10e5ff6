#pragma once
// The boot screen (build index 0). The main menu ("Menu", build index 1) is content/menu/menu_scene.h.

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace content {

/// Builds the boot screen: InitPage waits two seconds, then opens the menu.
void buildBootScene(pr::Scene& scene);

/// Adds the runtime's "progress cannot be saved" notice (frontend/store_warning.h) to the active scene,
/// kept across scene loads: a bar across the bottom of the screen (over the banner advert's place), hidden until the store
/// refuses a change. Does nothing when the runtime has one.
void addStoreWarning(pr::Runtime& rt);

/// The boot screen's loader: reads the game's data and makes its sounds one step per frame while the
/// boot screen waits, and shows how far it has come on a bar with the step's name.
class BootLoader : public pr::Component {
public:
    pr::Ref<pr::Image> bar;   ///< filled to the share of steps done
    pr::Ref<pr::Text> label;  ///< "Loading cars… 25 %", then "Ready"
    int done = 0;             ///< steps finished
    bool shown = false;       ///< the first frame (which does no step) has run
    static constexpr int kSteps = 3;

    void onFrame() override;
};

}  // namespace content
