#pragma once
// Keyboard, gamepad and touch comfort for menu pages:
//   MenuPage   on a page object: the control selected when the page shows, and what "back" does there.
//   MenuInput  on the event system's object: Escape or either player's pad Back button (east, by default)
//              goes back a page or closes the open window; either player's pad Validate button (south)
//              presses the selected button (unless padValidate is off); a direction or confirm key with
//              nothing selected (after a press on empty space) selects the page's first control again; a
//              direction tapped and let go within one slow frame still moves the selection. Nothing while
//              navigation is switched off (a screen owns the keys then).

#include <functional>
#include <vector>

#include "frontend/menu_manager.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// A page of a menu (see the file comment).
class MenuPage : public pr::Component {
  public:
    /// Selected whenever the page shows, unless the selection is already on the page.
    pr::Ref<pr::GameObject> firstSelected;
    /// The page number "back" leads to; −1: back does nothing on this page (the hub, the loading page).
    int backPage = -1;
    /// When set, "back" calls this instead of switching to backPage.
    std::function<void()> onBack;
    /// When set, runs every time the page shows, before the selection is made.
    std::function<void()> onShow;

    void onEnable() override;
    /// Selects firstSelected (when set and active).
    void SelectFirst();
    /// Does what "back" does on this page.
    void Back(Menu_Manager& pages);
};

/// The menu's back and gamepad handling (see the file comment).
class MenuInput : public pr::Component {
  public:
    pr::Ref<Menu_Manager> pages;
    /// Windows over the pages (the rate window); while one is active, back closes it and the selection
    /// stays inside it.
    std::vector<pr::Ref<pr::GameObject>> windows;
    /// Presses the selected button on a pad's Validate button. Off in the main menu, where the menu and
    /// pause watcher (CheckForInputs) does it.
    bool padValidate = true;

    void onFrame() override;

  private:
    MenuPage* currentPage() const;
    pr::GameObject* openWindow() const;
};

/// The first active, interactable control at or below `root` (depth first), or null.
pr::Selectable* firstControlIn(pr::GameObject& root);
