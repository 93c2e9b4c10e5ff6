/*
 * Checks an address, then hands it to the runtime's opener service. Refusals and failures are
 * logged with error, so they show even while the log is off. The check sits in openUrl, so calling
 * an opener directly bypasses it.
 */
#include "platform/core/open_url.h"

#include "platform/core/runtime.h"

namespace pr {

bool RecordingUrlOpener::open(const std::string& url, std::string&) {
    opened.push_back(url);
    return true;
}

bool isOpenableUrl(std::string_view url) {
    size_t start = 0;
    if (url.rfind("https://", 0) == 0)
        start = 8;
    else if (url.rfind("http://", 0) == 0)
        start = 7;
    else
        return false;
    if (url.size() <= start || url[start] == '/') return false;  // no host
    // Without the cast, bytes above 0x7F would be negative where char is signed and would be
    // refused.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

void setUrlOpener(Runtime& rt, std::shared_ptr<UrlOpener> opener) {
    rt.setService<UrlOpener>(std::move(opener));
}

UrlOpener& urlOpenerOf(Runtime& rt) {
    if (UrlOpener* o = rt.service<UrlOpener>()) return *o;
    auto rec = std::make_shared<RecordingUrlOpener>();
    // Copied, not moved, because rec is still dereferenced below.
    rt.setService<UrlOpener>(rec);
    return *rec;
}

bool openUrl(Runtime& rt, std::string_view url) {
    const std::string address(url);
    if (!isOpenableUrl(address)) {
        rt.log().error("not opening \"" + address + "\": only http and https addresses are opened");
        return false;
    }
    std::string error;
    if (!urlOpenerOf(rt).open(address, error)) {
        rt.log().error("could not open " + address + ": " + error);
        return false;
    }
    return true;
}

}  // namespace pr
