#include "platform/core/main_loop.h"

#include <memory>
#include <utility>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace pr {

#if defined(__EMSCRIPTEN__)

namespace {

struct BrowserLoop {
    std::function<bool()> frame;
    std::function<void()> done;
};

// One loop at a time, as the browser has one animation loop per page.
std::unique_ptr<BrowserLoop>& currentLoop() {
    static std::unique_ptr<BrowserLoop> loop;
    return loop;
}

void browserFrame() {
    std::unique_ptr<BrowserLoop>& loop = currentLoop();
    if (!loop) return;
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    std::unique_ptr<BrowserLoop> ending = std::move(loop);
    if (ending->done) ending->done();
}

}  // namespace

void runMainLoop(std::function<bool()> frame, std::function<void()> done) {
    currentLoop() = std::make_unique<BrowserLoop>(BrowserLoop{std::move(frame), std::move(done)});
    // 0 frames per second: the browser's own display rate (requestAnimationFrame). Not simulating an
    // infinite loop, so the caller returns and main() ends while the runtime stays alive.
    emscripten_set_main_loop(browserFrame, 0, 0);
}

bool mainLoopReturnsEarly() {
    return true;
}

#else

void runMainLoop(std::function<bool()> frame, std::function<void()> done) {
    while (frame()) {
    }
    if (done) done();
}

bool mainLoopReturnsEarly() {
    return false;
}

#endif

}  // namespace pr
