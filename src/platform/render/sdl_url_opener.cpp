/*
 * Opens a URL through SDL and writes error only when that fails.
 */
#include "platform/render/sdl_url_opener.h"

#include <SDL.h>

namespace pr {

bool SdlUrlOpener::open(const std::string& url, std::string& error) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    error = SDL_GetError();
    return false;
}

}  // namespace pr
