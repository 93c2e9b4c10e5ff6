/*
 * Edits a copy of the button's navigation and writes it back once the direction is recognised, so
 * an unknown direction leaves the button untouched.
 */
#include "frontend/znk_change_button_navigation.h"

void ZNK_ChangeButtonNavigation::ZNK_NewButtonNavigation(pr::Button* btn_01, pr::Button* btn_02_NewNavigation,
                                                         const std::string& whichDirection) {
    if (!btn_01) return;
    // Copying the whole setting preserves the other neighbours; a null btn_02_NewNavigation clears
    // the chosen one.
    pr::Navigation nav = btn_01->navigation;
    if (whichDirection == "Left")
        nav.selectOnLeft = btn_02_NewNavigation;
    else if (whichDirection == "Right")
        nav.selectOnRight = btn_02_NewNavigation;
    else if (whichDirection == "Up")
        nav.selectOnUp = btn_02_NewNavigation;
    else if (whichDirection == "Down")
        nav.selectOnDown = btn_02_NewNavigation;
    else
        return;
    btn_01->navigation = nav;
}
