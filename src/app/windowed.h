#pragma once
// The game in a window: SDL2 window, OpenGL renderer, OpenAL sound, keyboard and gamepads.

#include <string>

#include "app/options.h"

namespace app {

/// The next free name for an F12 screenshot in `folder` ("" is the current folder): pocketrace-N.png
/// with N the first number above `last` whose file does not exist yet, so the pictures of an earlier
/// run are never overwritten. `last` becomes that N.
std::string nextScreenshotName(const std::string& folder, int& last);

/// Opens the window and runs the game until the window is closed. Without a display, says so in one
/// line (pointing to --headless) and returns 2.
int runWindowed(const Options& options);

}  // namespace app
