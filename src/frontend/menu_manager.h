#pragma once
// Menu_Manager: the page manager of every screen. A screen is a list of pages (canvas groups), one
// shown at a time, switched by number or by page.

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/ui/ui.h"

/// The page manager, with the main menu's coin display and rate-the-game window.
class Menu_Manager : public pr::Component {
  public:
    // ---- The main menu's side ----
    /// The coin balance display (whole coins); refreshed whenever the wallet's balance is set.
    pr::Ref<pr::Text> Coins;
    /// The rate-the-game window, shown at every main-menu start from the fifth on until the player rates.
    pr::Ref<pr::GameObject> RateWindow;

    /// Shows the wallet's balance in Coins.
    void SetCoins();
    /// The player chose to rate the game: the window never shows again, and the game's store page opens.
    void RateUs();
    /// Opens the store page of the promoted game.
    void NewRelease();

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
    /// The banner part of the advert step (no interstitial): hidden on the selection pages, shown on the
    /// others while the main menu is the active scene. The menu's entry runs it for the page it opens on,
    /// so the banner shows from the menu's first page on (the page switch by number has no advert step).
    BannerRequest BannerStep(const pr::CanvasGroup& page);
    /// Page `number` of List_GroupCanvas; null outside the list.
    pr::CanvasGroup* page(int number) const;

    /// Before the first frame: the page shown is the first listed page whose object is active; in the main
    /// menu the launch counter "rate" advances, the rate window shows from its fifth start, and the coins.
    void onStart() override;
    /// Listens to the wallet's Priceset while enabled.
    void onEnable() override;
    void onDisable() override;

  private:
    uint64_t pricesetHandle_ = 0;

    void SwitchPage(pr::CanvasGroup* from, pr::CanvasGroup& to);
    pr::Routine WaitAfterSwitch();
};
