#pragma once
// What every run of the game sets up the same way, with a window or without.

#include "app/options.h"
#include <memory>

#include "platform/core/core.h"
#include "platform/net/net_client.h"

namespace app {

/// Seeds the random source, sets the diagnostic log (off as in the game; --verbose keeps it on), opens
/// the preference store (memory only when it cannot be opened, with a message) and installs physics and
/// input.
void setUpRuntime(pr::Runtime& rt, const Options& o);

/// Opens the preference store of the options (--prefs, $POCKETRACE_PREFS, the per-user file) as the
/// runtime's store; a store that cannot be opened is reported and replaced by one in memory.
void openPreferenceStore(pr::Runtime& rt, const Options& o);

/// Gives the runtime its networking client (the online lobby and race use it): the service at --server,
/// else 127.0.0.1 on the service's default port; the service key from $POCKETRACE_SERVER_SECRET. Nothing
/// connects until the player checks in. Returns the client.
std::shared_ptr<pr::net::NetClient> installNetClient(pr::Runtime& rt, const Options& o);

/// Loads the first scene: the race the options ask for (storing the choices the menus would store), the
/// scene given by --scene, or the boot screen. False (with a message) for an unknown track or scene.
bool startFirstScene(pr::Runtime& rt, const Options& o);

}  // namespace app
