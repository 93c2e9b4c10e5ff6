#include "platform/input/device.h"

#if defined(__EMSCRIPTEN__)
extern "C" int pocketrace_touch_device();  // web/library.js: the browser's touch points
#endif

namespace pr {

bool touchScreenDevice() {
#if defined(__EMSCRIPTEN__)
    return pocketrace_touch_device() != 0;
#else
    return false;
#endif
}

}  // namespace pr
