#pragma once
// What the menus ask of the program around them: open a store page in the player's browser (through the
// runtime's address opener, platform/core/open_url.h: headless and in tests it only records), and close
// the application (the window installs the handler; without one, quitting is only recorded).

#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"

/// The store-page addresses the menu links to (settings; see docs/frontend.md).
struct StorePages {
    std::string gamePage = "https://play.google.com/store/apps/details?id=org.pocketrace.game";
    std::string promotedGamePage = "https://play.google.com/store/apps/details?id=org.pocketrace.rally";
};

/// The runtime's links to the program (one per runtime: appLinksOf).
struct AppLinks {
    StorePages storePages;
    /// Closes the application; unset: only recorded.
    std::function<void()> quit;
    /// Every store page asked for, in order (opened or not).
    std::vector<std::string> openedAddresses;
    bool quitAsked = false;
};

/// The runtime's links (created on first use, with no handlers).
AppLinks& appLinksOf(pr::Runtime& rt);

/// Records the address and opens it through the runtime's address opener (which refuses, and logs, any
/// address but http:// and https://).
void openStorePage(pr::Runtime& rt, const std::string& address);

/// Asks the application to close.
void quitApplication(pr::Runtime& rt);
