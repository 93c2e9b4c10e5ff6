#include "online/online_room_entry.h"

#include "online/net_access.h"

namespace online {

bool OnlineRoomEntry::roomWaiting() const {
    const pr::net::NetClient* c = netClientOf(runtime());
    return c && c->connectedToRoom();
}

void OnlineRoomEntry::JoinOnlineRace() {
    if (roomWaiting()) runtime().loadScene("ZNK_OnlineRace");
}

void OnlineRoomEntry::onStart() {
    shown_ = !roomWaiting();  // forces the first refresh
    refresh();
}

void OnlineRoomEntry::onFrame() {
    refresh();
    // While the menu opens its first page it picks that page's first button; a waiting room takes the
    // selection over once, when the menu has settled.
    if (!shown_ || selected_ || !button || ++frames_ < kSelectAfterFrames) return;
    selected_ = true;
    if (pr::GameObject* events = runtime().find("EventSystem"))
        if (auto* es = events->getComponent<pr::EventSystem>()) es->setSelectedGameObject(button.get());
}

void OnlineRoomEntry::refresh() {
    const bool waiting = roomWaiting();
    if (waiting == shown_) return;
    shown_ = waiting;
    if (button) button->setActive(waiting);
    if (note) note->text = waiting ? "Your online room is waiting: join the race" : "";
}

}  // namespace online
