/*
 * Reads the stored mode and player count, then switches the car displays to match and finally runs
 * the car page's callback. The large-grid display and its flags live in another component,
 * objRef_MainMenu, which is looked up by object name on each use and may be absent.
 */
#include "frontend/track_selection.h"

#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

namespace {

void show(const pr::Ref<pr::GameObject>& o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

objRef_MainMenu* TrackSelection::objectsReference() const {
    pr::GameObject* o = runtime().find("ObjectsReference");
    return o ? o->getComponent<objRef_MainMenu>() : nullptr;
}

void TrackSelection::ZNK_ActivateMoreThan4Cars() {
    objRef_MainMenu* ref = objectsReference();
    if (!ref) return;
    show(ref->carSelection_J4Plus, ref->showMoreThan4Cars && !ref->showOnlyP1andP2);
}

void TrackSelection::BackFromTrackSelection() {
    const pr::Prefs& prefs = pr::prefsOf(runtime());
    const std::string mode = prefs.getString(keys::Which_GameMode);
    const int players = prefs.getInt(keys::HowManyPlayers);
    objRef_MainMenu* ref = objectsReference();
    // Without the reference object this is false, so Arcade and Championship fall back to showing
    // J2, J3 and J4.
    const bool moreThan4 = ref && ref->showMoreThan4Cars;
    if (mode == keys::Arcade || mode == keys::Championship) {
        if (!moreThan4) {
            show(J2, true);
            show(J3, true);
            show(J4, true);
        } else if (players == 1) {
            show(J2, false);
            show(J3, false);
            show(J4, false);
            ZNK_ActivateMoreThan4Cars();
        } else if (players == 2) {
            // Two players with the large grid: J2 stays visible for the second player, its
            // large-grid camera goes off, and carSelection_J4Plus shows unless showOnlyP1andP2 is
            // set.
            show(J2, true);
            show(J3, false);
            show(J4, false);
            if (ref) show(ref->J4Plus_J2_Camera3D, false);
            ZNK_ActivateMoreThan4Cars();
        } else {
            // For other player counts J2, J3 and J4 keep their current state.
            ZNK_ActivateMoreThan4Cars();
        }
    } else if (mode == keys::TimeTrial) {
        show(J2, false);
        show(J3, false);
        show(J4, false);
        if (ref) show(ref->carSelection_J4Plus, false);
    }
    // The labels and buttons depend on the player count alone, whatever the mode; counts other
    // than 1 and 2 leave them untouched.
    if (players == 1) {
        show(button_Trial, true);
        if (TextPlayer2) TextPlayer2->text = "CPU";
        show(Buttons_Choose_Car, false);
    } else if (players == 2) {
        show(button_Trial, false);
        if (TextPlayer2) TextPlayer2->text = "P2";
        show(Buttons_Choose_Car, true);
        ZNK_ActivateMoreThan4Cars();
    }
    if (carSelectionReloadEmptySlots) carSelectionReloadEmptySlots();
}
