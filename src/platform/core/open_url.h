#pragma once
// Opening an address in the player's browser or store app (the store pages, the promotion link).
//
// The runtime holds one UrlOpener (a service). Until the program installs the real one (the window's
// SdlUrlOpener, platform/render/sdl_url_opener.h), addresses are only recorded: headless runs and tests
// never start a browser, and can check what would have been opened. Only http and https addresses are
// passed on; anything else (file:, javascript:, a program's own scheme) is refused and logged, so an
// address read from data cannot make the system run or open something local.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pr {

class Runtime;

/// Where addresses go.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    /// Opens the address; false (with a reason in `error`) when the system could not.
    virtual bool open(const std::string& url, std::string& error) = 0;
};

/// Records the addresses instead of opening them (the default; headless runs and tests).
class RecordingUrlOpener final : public UrlOpener {
  public:
    bool open(const std::string& url, std::string& error) override;
    /// Every address asked for, oldest first.
    std::vector<std::string> opened;
};

/// True for an http:// or https:// address with a host and no spaces or control characters.
bool isOpenableUrl(std::string_view url);
/// Installs the runtime's opener (replacing the one before).
void setUrlOpener(Runtime& rt, std::shared_ptr<UrlOpener> opener);
/// The runtime's opener; a RecordingUrlOpener is installed on first use when there is none.
UrlOpener& urlOpenerOf(Runtime& rt);
/// Opens an address through the runtime's opener; false (and logged) for an address that is not
/// openable or that the system could not open.
bool openUrl(Runtime& rt, std::string_view url);

}  // namespace pr
