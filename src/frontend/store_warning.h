#pragma once
// StoreWarning: tells the player, once per run and in the game's own look, that progress cannot be
// saved, as soon as the preference store has refused a change (a full disk, a store opened read-only).
// It sits on an object kept across scene loads; its panel is hidden until then and goes again after
// `showFor` seconds. It reads only the store's in-memory list of refused changes, never the store.

#include <string>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The one-time "progress cannot be saved" notice (see the file comment).
class StoreWarning : public pr::Component {
  public:
    pr::Ref<pr::GameObject> panel;  ///< shown while the notice is up
    pr::Ref<pr::Text> message;      ///< "Progress cannot be saved", a line break and playerReason
    float showFor = 8.0f;           ///< seconds the notice stays up
    bool told = false;              ///< the player has been told this run

    void onFrame() override;
    /// The store's reason (Prefs::lastRefusal) as the player reads it: a full disk, a save from a newer
    /// game, or a save file that cannot be written.
    static std::string playerReason(const std::string& why);
    /// The runtime's notice, or null.
    static StoreWarning* instance(pr::Runtime& rt);

  private:
    double shownAt_ = 0.0;
};
