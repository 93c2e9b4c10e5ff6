#pragma once
// What the menus ask of the program around them: open a store page in the player's browser, close the
// application. The program installs the real handlers (the window's); without them — headless, in tests —
// an address is recorded and never opened, and quitting is recorded.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"

/// The store-page addresses the menu links to (settings; see docs/frontend.md).
struct StorePages {
    std::string gamePage = "https://play.google.com/store/apps/details?id=org.pocketrace.game";
    std::string promotedGamePage = "https://play.google.com/store/apps/details?id=org.pocketrace.rally";
};

/// True for an address the menu may hand to the system: http:// or https://, with no spaces or control
/// characters (anything else could start a program or open a local file).
bool isOpenableAddress(const std::string& address);

/// The runtime's links to the program (one per runtime: appLinksOf).
struct AppLinks {
    StorePages storePages;
    /// Opens an address; unset: only recorded.
    std::function<void(const std::string&)> openAddress;
    /// Closes the application; unset: only recorded.
    std::function<void()> quit;
    /// Every address asked for, in order (opened or not).
    std::vector<std::string> openedAddresses;
    bool quitAsked = false;
};

/// The runtime's links (created on first use, with no handlers).
AppLinks& appLinksOf(pr::Runtime& rt);

/// Asks for an address to be opened: refused (logged) when it is not openable; recorded, then opened
/// through the installed handler.
void openStorePage(pr::Runtime& rt, const std::string& address);

/// Asks the application to close.
void quitApplication(pr::Runtime& rt);
