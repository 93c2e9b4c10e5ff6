#pragma once
// The headless online race: the whole online flow without a window, a test driver pressing what a
// player would (check in, choose the region, play, join from the menu, Return when ready, drive the
// ring, Return at the end), then the outcome on standard output.

#include <cstdio>

#include "app/options.h"

namespace app {

/// Plays one online race; 0 when it finished (back at the boot screen), 1 when it did not, 2 when it
/// could not start.
int runHeadlessOnline(const Options& o, std::FILE* out, std::FILE* err);

}  // namespace app
