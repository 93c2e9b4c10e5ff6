#pragma once
// The program's frame loop, as the platform runs it. On the desktop it is a plain loop; in the browser
// the page must get control back between frames, so each frame is a callback of the browser's
// animation loop (emscripten_set_main_loop) and runMainLoop returns at once. Callers therefore keep
// everything a frame needs inside the callable (or on the heap), never on the stack of the caller.

#include <functional>

namespace pr {

/// Calls `frame` once per frame until it returns false; `done` runs after the last frame.
/// Desktop: returns after `done`. Browser: returns at once; the frames and `done` follow later.
void runMainLoop(std::function<bool()> frame, std::function<void()> done = {});

/// Whether runMainLoop returns before the frames have run (the browser's animation loop).
bool mainLoopReturnsEarly();

}  // namespace pr
