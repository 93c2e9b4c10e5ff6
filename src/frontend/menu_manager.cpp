/*
 * Switches between the menu's pages and ties the rate window, coin display and ads to them. Both
 * GoToOtherPage variants end in SwitchPage, which hides the page at CurrentPage, shows the new one
 * and updates CurrentPage; only the variant taking a page object makes the ad requests. The coin
 * text is filled at start and again whenever the wallet's Priceset event fires while the component
 * is enabled.
 */
#include "frontend/menu_manager.h"

#include <cmath>
#include <string>

#include "ads/ads_controller.h"
#include "frontend/app_links.h"
#include "persistence/justasec.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"

namespace {

constexpr int kMainMenuBuildIndex = 1;
constexpr int kRateWindowStart = 5;  // the main-menu start from which the rate window shows
constexpr int kRated = 10;           // "rate" once the player chose to rate

}  // namespace

pr::CanvasGroup* Menu_Manager::page(int number) const {
    if (number < 0 || number >= int(List_GroupCanvas.size())) return nullptr;
    return List_GroupCanvas[size_t(number)].get();
}

void Menu_Manager::onStart() {
    // The first active page in list order becomes the current one; if none is active, CurrentPage
    // keeps its value.
    for (int i = 0; i < int(List_GroupCanvas.size()); ++i)
        if (pr::CanvasGroup* p = page(i); p && p->gameObject().activeSelf()) {
            CurrentPage = i;
            break;
        }
    const pr::Scene* scene = runtime().activeScene();
    // Only a manager that belongs to the active main menu scene goes on, so managers in other
    // scenes neither count a start nor fill the coins here.
    if (!scene || scene->buildIndex() != kMainMenuBuildIndex || &gameObject().scene() != scene) return;
    pr::Prefs& prefs = pr::prefsOf(runtime());
    const int rate = prefs.getInt(keys::rate);
    // Counts main menu starts up to 5. The fifth start finds 4, stores 5 and shows the window
    // below; later starts leave the 5 alone and show it again until RateUs stores 10.
    if (rate <= kRateWindowStart - 1) {
        runtime().log().write("Rate Increase " + std::to_string(rate));
        prefs.setInt(keys::rate, rate + 1);
    }
    if (prefs.getInt(keys::rate) == kRateWindowStart && RateWindow) RateWindow->setActive(true);
    if (Justasec::Instance(runtime())) SetCoins();
}

void Menu_Manager::onEnable() {
    // The handler holds a Ref and tests it, so it does nothing if the component is gone when the
    // event fires.
    pr::Ref<Menu_Manager> self(this);
    pricesetHandle_ = Justasec::Priceset(runtime()).subscribe([self] {
        if (self) self->SetCoins();
    });
}

void Menu_Manager::onDisable() {
    Justasec::Priceset(runtime()).unsubscribe(pricesetHandle_);
    pricesetHandle_ = 0;
}

void Menu_Manager::SetCoins() {
    Justasec* wallet = Justasec::Instance(runtime());
    if (!Coins || !wallet) return;
    // Rounds to the nearest whole coin, halves away from zero: 12.5 shows as 13.
    Coins->text = std::to_string(std::llround(wallet->getd()));
}

void Menu_Manager::RateUs() {
    // 10 is past the counting range and differs from 5, so onStart neither counts on nor shows the
    // window again.
    pr::prefsOf(runtime()).setInt(keys::rate, kRated);
    if (RateWindow) RateWindow->setActive(false);
    openStorePage(runtime(), appLinksOf(runtime()).storePages.gamePage);
}

void Menu_Manager::NewRelease() { openStorePage(runtime(), appLinksOf(runtime()).storePages.promotedGamePage); }

Menu_Manager::BannerRequest Menu_Manager::AdvertStep(const pr::CanvasGroup& page) {
    const BannerRequest request = BannerStep(page);
    if (AdsController* ads = AdsController::instance(runtime())) ads->ShowInterstitial(false);
    return request;
}

Menu_Manager::BannerRequest Menu_Manager::BannerStep(const pr::CanvasGroup& page) {
    // Without an ads controller (a scene run on its own, a test) the step only logs; whatever the
    // controller does must never stop the page switch that follows.
    AdsController* ads = AdsController::instance(runtime());
    const std::string& name = page.gameObject().name();
    // Leave is what the caller gets when the page is not one of the three below and the active
    // scene is not the main menu; the banner is then not touched.
    BannerRequest request = BannerRequest::Leave;
    // The controls page's default-values button sits at the bottom, where the banner would cover it.
    if (name == "Page_CarSelection" || name == "Page_TrackSelection" || name == "Page_Controls") {
        runtime().log().write("Hide Banner");
        request = BannerRequest::Hide;
        if (ads) ads->HideBanner();
    } else {
        runtime().log().write("show Banner");
        const pr::Scene* scene = runtime().activeScene();
        if (scene && scene->buildIndex() == kMainMenuBuildIndex) {
            request = BannerRequest::Show;
            if (ads) ads->ShowBanner();
        }
    }
    return request;
}

void Menu_Manager::GoToOtherPage(pr::CanvasGroup* newCanvas) {
    if (!newCanvas) {
        runtime().log().write("ZNK Creator : GoToOtherPage was given no page");
        return;
    }
    AdvertStep(*newCanvas);
    // Set only while SwitchPage is changing pages, so a switch requested from inside that change
    // is refused and not queued.
    if (b_Coutine) return;
    bool listed = false;
    for (const pr::Ref<pr::CanvasGroup>& p : List_GroupCanvas)
        listed = listed || p.get() == newCanvas;
    if (!listed) {
        // Its page number would be unknown, and the next switch could not hide it.
        runtime().log().write("ZNK Creator : the page " + newCanvas->gameObject().name() +
                              " is not in List_GroupCanvas of " + gameObject().name());
        return;
    }
    // The old page may be null when CurrentPage is outside the list; SwitchPage then only shows
    // the new one.
    SwitchPage(page(CurrentPage), *newCanvas);
}

void Menu_Manager::GoToOtherPageWithHisNumber(int newCanvasNumber) {
    if (b_Coutine) return;
    pr::CanvasGroup* to = page(newCanvasNumber);
    if (!to) {
        runtime().log().write("ZNK Creator : " + gameObject().name() + " has no page " +
                              std::to_string(newCanvasNumber) + " in List_GroupCanvas");
        return;
    }
    SwitchPage(page(CurrentPage), *to);
}

// Hiding comes before showing, so switching to the page already on display leaves it visible and
// interactable. CurrentPage changes only after both steps, and the guard flag is released last.
void Menu_Manager::SwitchPage(pr::CanvasGroup* from, pr::CanvasGroup& to) {
    b_Coutine = true;
    if (from) {
        from->interactable = false;
        from->blocksRaycasts = false;
        from->alpha = 0.0f;
        from->gameObject().setActive(false);
    }
    to.gameObject().setActive(true);
    to.blocksRaycasts = true;
    to.alpha = 1.0f;
    to.interactable = true;
    // The first place the page is listed at, should it be listed twice.
    for (int i = 0; i < int(List_GroupCanvas.size()); ++i)
        if (List_GroupCanvas[size_t(i)].get() == &to) {
            CurrentPage = i;
            break;
        }
    b_Coutine = false;
    // The routine is started only on an active, enabled component, since the switch may have
    // deactivated the object this manager sits on. The page change is already complete here and
    // does not depend on it.
    if (isActiveAndEnabled()) startRoutine(WaitAfterSwitch());
}

pr::Routine Menu_Manager::WaitAfterSwitch() {
    co_await pr::nextFrame();
}
