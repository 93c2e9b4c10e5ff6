/*
 * Turns UI events into marker visibility: onUiEvent sends enter and select to ShowMarker and the
 * rest to HideMarkers, and both switch the same three objects through a helper that skips unset
 * ones.
 */
#include "input/znk_button_tasks.h"

namespace {
void setActive(pr::Ref<pr::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

bool ZNK_ButtonTasks::handlesUiEvent(pr::UiEventType type) const {
    using T = pr::UiEventType;
    return type == T::PointerEnter || type == T::Select || type == T::PointerExit || type == T::Deselect;
}

void ZNK_ButtonTasks::onUiEvent(const pr::UiEventData& event) {
    using T = pr::UiEventType;
    if (event.type == T::PointerEnter || event.type == T::Select)
        ShowMarker();
    else
        HideMarkers();
}

void ZNK_ButtonTasks::ShowMarker() {
    // With a slot outside 0 to 2 the markers stay as they are.
    if (slotNumber < 0 || slotNumber > 2) return;
    setActive(objArrow_01, slotNumber == 0);
    setActive(objArrow_02, slotNumber == 1);
    setActive(objArrow_03, slotNumber == 2);
}

void ZNK_ButtonTasks::HideMarkers() {
    if (slotNumber < 0 || slotNumber > 2) return;
    setActive(objArrow_01, false);
    setActive(objArrow_02, false);
    setActive(objArrow_03, false);
}
