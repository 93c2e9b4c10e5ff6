/*
 * Polls the preference store's refused changes every frame and, at the first one found, raises a
 * timed notice worded by playerReason.
 */
#include "frontend/store_warning.h"

#include "platform/prefs/prefs.h"

std::string StoreWarning::playerReason(const std::string& why) {
    // The first match wins, so a text holding both "newer version" and "full" is reported as the
    // newer save.
    if (why.find("browser keeps no saves") != std::string::npos) return "this browser does not keep saves";
    if (why.find("newer version") != std::string::npos) return "the save was made by a newer version of the game";
    if (why.find("full") != std::string::npos || why.find("I/O") != std::string::npos ||
        why.find("too large") != std::string::npos)
        return "the disk is full";
    return "the save file cannot be written";
}

StoreWarning* StoreWarning::instance(pr::Runtime& rt) {
    pr::GameObject* o = rt.find("StoreWarning");
    return o ? o->getComponent<StoreWarning>() : nullptr;
}

void StoreWarning::onFrame() {
    const double now = runtime().time().time();
    // Once told is set, the refused list is not looked at again, so later refusals raise no second
    // notice.
    if (told) {
        if (panel && panel->activeSelf() && now - shownAt_ >= double(showFor)) panel->setActive(false);
        return;
    }
    const pr::Prefs& prefs = pr::prefsOf(runtime());
    if (prefs.unsavedKeys().empty()) return;
    told = true;
    shownAt_ = now;
    if (message) message->text = "Progress cannot be saved\n" + playerReason(prefs.lastRefusal());
    if (panel) panel->setActive(true);
}
