/*
 * Keeps one AppLinks per runtime, made and registered on first use, and records each request there
 * before passing it to the browser opener or the quit handler.
 */
#include "frontend/app_links.h"

#include <memory>

#include "platform/core/open_url.h"

AppLinks& appLinksOf(pr::Runtime& rt) {
    if (AppLinks* l = rt.service<AppLinks>()) return *l;
    auto l = std::make_shared<AppLinks>();
    rt.setService(l);
    return *l;
}

void openStorePage(pr::Runtime& rt, const std::string& address) {
    appLinksOf(rt).openedAddresses.push_back(address);
    pr::openUrl(rt, address);
}

void quitApplication(pr::Runtime& rt) {
    AppLinks& links = appLinksOf(rt);
    links.quitAsked = true;
    if (links.quit) links.quit();
}
