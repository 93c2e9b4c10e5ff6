#pragma once
// OnlineRoomEntry: the main menu's way into the online race. The lobby opens the menu once it has
// connected to a running room; then this shows its button ("the room is waiting") and the button opens
// the online race scene. Without a connected room it stays hidden.

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace online {

/// Shows `button` and `note` while the client is connected to a running room.
class OnlineRoomEntry final : public pr::Component {
  public:
    pr::Ref<pr::GameObject> button;
    pr::Ref<pr::Text> note;

    /// True while a connected room waits for this player.
    bool roomWaiting() const;
    /// Opens the online race.
    void JoinOnlineRace();

    void onStart() override;
    void onFrame() override;

  private:
    void refresh();
    static constexpr int kSelectAfterFrames = 10;
    bool shown_ = false;
    bool selected_ = false;
    int frames_ = 0;
};

}  // namespace online
