#pragma once
// ZNK_ButtonTasks: the hover marker of a menu button. On pointer enter and on selection the marker of
// the button's slot shows and the other two hide; on pointer exit and on deselection all three hide.

#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The hover marker of a menu button (see the file comment).
class ZNK_ButtonTasks : public pr::Component, public pr::UiEventReceiver {
  public:
    pr::Ref<pr::GameObject> objArrow_01;
    pr::Ref<pr::GameObject> objArrow_02;
    pr::Ref<pr::GameObject> objArrow_03;
    /// Which marker belongs to this button: 0, 1 or 2 (any other value: the button shows none).
    int slotNumber = 0;

    bool handlesUiEvent(pr::UiEventType type) const override;
    void onUiEvent(const pr::UiEventData& event) override;
    /// Shows the marker of slotNumber and hides the other two.
    void ShowMarker();
    /// Hides all three markers.
    void HideMarkers();
};
