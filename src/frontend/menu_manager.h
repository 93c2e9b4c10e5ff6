#pragma once
// Menu_Manager: the page manager of every screen. A screen is a list of pages (canvas groups), one
// shown at a time, switched by number or by page.

#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The page manager. The main menu's coin display and rate window join it with the main menu.
class Menu_Manager : public pr::Component {
  public:
    /// The pages; a page number is an index into this list.
    std::vector<pr::Ref<pr::CanvasGroup>> List_GroupCanvas;
    /// The index of the page shown.
    int CurrentPage = 0;
    /// Set while a page switch is in progress; switch requests arriving meanwhile are ignored.
    bool b_Coutine = false;

    /// What the advert step asks of the banner for a page.
    enum class BannerRequest { Hide, Show, Leave };

    /// Advert step, then a switch from the page shown to `newCanvas`.
    void GoToOtherPage(pr::CanvasGroup* newCanvas);
    /// A switch from the page shown to page `newCanvasNumber`, without the advert step.
    void GoToOtherPageWithHisNumber(int newCanvasNumber);
    /// The advert step for `page`: logs, and returns what it asks of the banner.
    BannerRequest AdvertStep(const pr::CanvasGroup& page);

    /// Before the first frame: the page shown is the first listed page whose object is active.
    void onStart() override;

  private:
    void SwitchPage(pr::CanvasGroup* from, pr::CanvasGroup& to);
    pr::Routine WaitAfterSwitch();
    pr::CanvasGroup* page(int number) const;
};
