#include "frontend/store_warning.h"

#include "platform/prefs/prefs.h"

StoreWarning* StoreWarning::instance(pr::Runtime& rt) {
    pr::GameObject* o = rt.find("StoreWarning");
    return o ? o->getComponent<StoreWarning>() : nullptr;
}

void StoreWarning::onFrame() {
    const double now = runtime().time().time();
    if (told) {
        if (panel && panel->activeSelf() && now - shownAt_ >= double(showFor)) panel->setActive(false);
        return;
    }
    const pr::Prefs& prefs = pr::prefsOf(runtime());
    if (prefs.unsavedKeys().empty()) return;
    told = true;
    shownAt_ = now;
    const std::string& why = prefs.lastRefusal();
    if (message) message->text = "Progress cannot be saved" + (why.empty() ? std::string() : ": " + why);
    if (panel) panel->setActive(true);
}
