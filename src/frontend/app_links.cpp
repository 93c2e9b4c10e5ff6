#include "frontend/app_links.h"

#include <memory>

bool isOpenableAddress(const std::string& address) {
    const bool scheme = address.rfind("https://", 0) == 0 || address.rfind("http://", 0) == 0;
    if (!scheme) return false;
    const size_t host = address.find("://") + 3;
    if (host >= address.size()) return false;
    for (char ch : address) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

AppLinks& appLinksOf(pr::Runtime& rt) {
    if (AppLinks* l = rt.service<AppLinks>()) return *l;
    auto l = std::make_shared<AppLinks>();
    rt.setService(l);
    return *l;
}

void openStorePage(pr::Runtime& rt, const std::string& address) {
    AppLinks& links = appLinksOf(rt);
    if (!isOpenableAddress(address)) {
        rt.log().error("store page: not an http(s) address, not opened: " + address);
        return;
    }
    links.openedAddresses.push_back(address);
    if (links.openAddress) links.openAddress(address);
}

void quitApplication(pr::Runtime& rt) {
    AppLinks& links = appLinksOf(rt);
    links.quitAsked = true;
    if (links.quit) links.quit();
}
