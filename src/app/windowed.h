#pragma once
// The game in a window: SDL2 window, OpenGL renderer, OpenAL sound, keyboard and gamepads.

#include "app/options.h"

namespace app {

/// Opens the window and runs the game until the window is closed. Without a display, says so in one
/// line (pointing to --headless) and returns 2.
int runWindowed(const Options& options);

}  // namespace app
