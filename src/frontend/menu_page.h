#pragma once
// Keyboard, gamepad and touch comfort for menu pages:
//   MenuPage   on a page object: the control selected when the page shows, and what "back" does there.
//   MenuInput  on the event system's object: Escape or either player's pad Back button (east, by default)
//              goes back a page or closes the open window; either player's pad Validate button (south)
//              presses the selected button (unless padValidate is off); a direction tapped and let go
//              within one slow frame still moves the selection. It keeps a selection: whenever the shown
//              page (or the open window) has an interactable control and the selection is not on one of
//              them — nothing selected after a press on empty space, the selected control hidden or made
//              non-interactable, an advert closed, a page switched — it selects, on the same page, the
//              control nearest to the one that was selected; on another page, that page's firstSelected,
//              or else its first interactable control. Nothing while navigation is switched off or an
//              advert covers the screen (the keys belong to that screen or advert then).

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
    /// The screen's one page where it has no page manager (the lobby).
    pr::Ref<pr::GameObject> singlePage;

    void onFrame() override;
    /// The shown page's object (the window's when one is open), or null.
    pr::GameObject* keysOwner() const;
    /// Puts the selection on a control of keysOwner() when it is on none of them (see the file comment).
    void KeepSelection();

  private:
    MenuPage* currentPage() const;
    pr::GameObject* openWindow() const;
    pr::Ref<pr::GameObject> lastSelected_;  // the last control that held the selection
};

/// A column of controls for a page whose left and right keys do something else (step a car or a
/// track): up and down walk the listed controls in order, skipping those hidden or not interactable;
/// left and right never move the selection. Relinked every frame, as controls come and go.
class KeysColumn : public pr::Component {
  public:
    std::vector<pr::Ref<pr::Selectable>> controls;  ///< top to bottom
    void onFrame() override;
};

/// Left and right (arrow keys, A/D, a pad's d-pad or stick) call `step` with −1 or +1 while `page` is
/// shown and nothing owns the keys: one step per press or push.
class SideStepper : public pr::Component {
  public:
    pr::Ref<pr::GameObject> page;
    std::function<void(int)> step;
    void onFrame() override;

  private:
    int held_ = 0;  // the direction held last frame
};

/// The first active, interactable control at or below `root` (depth first), or null.
pr::Selectable* firstControlIn(pr::GameObject& root);
