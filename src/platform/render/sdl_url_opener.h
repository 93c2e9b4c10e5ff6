#pragma once
// The real UrlOpener of the windowed game: hands the address to the system's browser (or store app)
// through SDL. The program installs it with setUrlOpener once the window is open.

#include "platform/core/open_url.h"

namespace pr {

/// Opens addresses with SDL_OpenURL.
class SdlUrlOpener final : public UrlOpener {
  public:
    bool open(const std::string& url, std::string& error) override;
};

}  // namespace pr
