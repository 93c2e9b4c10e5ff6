// The main menu's championship pages: three championship slots between two scroll arrows, the
// confirmation panel, and the any-key page before the first track.
#include "content/menu/championship_page.h"

#include "championship/championship_m.h"
#include "championship/menu_transition.h"
#include "championship/v2_championship.h"
#include "content/menu/menu_style.h"
#include "frontend/menu_manager.h"
#include "frontend/menu_page.h"
#include "platform/audio/audio.h"
#include "content/audio_objects.h"

namespace content::menu {

using pr::Vec2;
using pr::Vec4;

namespace {

// Fill colour of each slot's "Lock" panel, opaque since its alpha is 1.
const Vec4 kSlot(0.1f, 0.14f, 0.24f, 1.0f);

}  // namespace

// Builds the page, then fills the v2_Championship component's fields with the objects it made, so
// the component can drive them without searching by name. Two pages are wired in by number:
// `backPage` for leaving, `transitionPage` for the Start button. The handlers capture `s` by
// reference, so the scene has to outlive the page's buttons.
pr::GameObject& buildChampionshipSelection(pr::Scene& s, pr::GameObject& canvas, int backPage, int transitionPage) {
    pr::GameObject& p = page(s, canvas, "Page_Championship", "Championship",
                             "Win a championship to open the next one and its tracks");
    auto* menuPage = p.getComponent<MenuPage>();
    backButton(s, p);
    auto& screen = p.addComponent<v2_Championship>();
    auto& audio = p.addComponent<pr::AudioSource>();
    // Zero blend keeps the clicks flat: their loudness does not depend on where the source stands.
    audio.spatialBlend = 0.0f;
    screen.audioSource = &audio;
    // The click handlers below hold this link instead of a raw pointer and test it before each
    // use, so a press does nothing once the screen is gone.
    pr::Ref<v2_Championship> ref(&screen);
    whenInterfaceSoundsReady(p, [ref](std::shared_ptr<pr::AudioClip> click, std::shared_ptr<pr::AudioClip> refusal) {
        if (v2_Championship* c = ref.get()) {
            c->audioClick = std::move(click);
            c->audioWrong = std::move(refusal);
        }
    });

    // Every per-slot array of the screen is filled at the same index k, and the click passes the
    // matching j, so one number identifies a slot throughout. Skipping or reordering an entry
    // would pair a slot with another one's picture or texts.
    for (int j = 0; j < v2_Championship::kSlots; ++j) {
        const size_t k = size_t(j);
        const std::string n = std::to_string(j + 1);
        // Slots are 340 apart and 300 wide, which leaves gaps of 40: j = 0, 1, 2 gives centres at
        // x = -340, 0 and 340. Object names count from 1, so j = 0 is "slot_01".
        pr::Button& slot = button(s, p, "slot_0" + n, "", Vec2(-340.0f + 340.0f * float(j), -10.0f),
                                  Vec2(300.0f, 360.0f), [ref, j] {
                                      if (ref) ref->SelectANewChampionship(j);
                                  });
        buttonText(slot).text.clear();
        pr::GameObject& so = slot.gameObject();
        screen.slot_01[k] = &so;
        screen.Lock_01[k] = &panel(s, so, "Lock", Vec2(0.0f, 65.0f), Vec2(250.0f, 170.0f), kSlot).gameObject();
        // The championship's cup picture (its icon; the selection screen sets the sprite and scale).
        pr::Image& icon = panel(s, so, "Icon", Vec2(0.0f, 65.0f), Vec2(340.0f, 340.0f), Vec4(1.0f));
        screen.listIcon[k] = &icon;
        screen._Text[k] = &label(s, so, "Name", "", Vec2(0.0f, -72.0f), Vec2(290.0f, 44.0f), 28.0f);
        screen.listTextTrackNumberInTheChamp[k] =
            &label(s, so, "TrackCount", "", Vec2(0.0f, -116.0f), Vec2(290.0f, 34.0f), 24.0f, colours::muted);
        // A locked championship: the track page's lock look (a veil over the picture, "Locked" and what
        // opens it).
        pr::Image& padlock = panel(s, so, "Padlock", Vec2(0.0f, 65.0f), Vec2(270.0f, 200.0f),
                                   Vec4(0.02f, 0.03f, 0.07f, 0.8f));
        label(s, padlock.gameObject(), "Locked", "Locked", Vec2(0.0f, 60.0f), Vec2(250.0f, 50.0f), 38.0f);
        screen.listTextLockHow[k] = &label(s, padlock.gameObject(), "txt_LockedHow", "", Vec2(0.0f, -25.0f),
                                           Vec2(250.0f, 100.0f), 22.0f, colours::muted);
        screen.listPadlock[k] = &padlock.gameObject();
        // The selection bar lies inside the slot's foot: the slot reaches down to -180 from its
        // centre, and the bar covers -167 to -157.
        screen.objSelector[k] = &panel(s, so, "Selector", Vec2(0.0f, -162.0f), Vec2(270.0f, 10.0f),
                                       colours::accent).gameObject();
    }
    // Why a choice was refused, under the slots (clear of a banner advert at the foot of the screen).
    pr::Text& refusal = label(s, p, "txt_ChampionshipRefusal", "", Vec2(0.0f, -228.0f), Vec2(1000.0f, 32.0f), 22.0f,
                              colours::placeholder);
    refusal.gameObject().setActive(false);
    screen.txtRefusal = &refusal;
    // These take the leftmost and the third slot, so kSlots must stay at 3 or more.
    screen.newSelectedObject_01 = screen.slot_01[0];
    screen.newSelectedObject_02 = screen.slot_01[2];
    // The arrows clear the outer slots: a slot ends at 340 + 150 = 490 and the arrow begins at 575
    // - 35 = 540.
    screen.lastChampionship = &button(s, p, "btn_LastChampionship", "<", Vec2(-575.0f, -10.0f), Vec2(70.0f, 120.0f), [ref] {
                                   if (ref) ref->LastChamp();
                               }).gameObject();
    screen.nextChampionship = &button(s, p, "btn_NextChampionship", ">", Vec2(575.0f, -10.0f), Vec2(70.0f, 120.0f), [ref] {
                                   if (ref) ref->NextChamp();
                               }).gameObject();

    // The confirmation panel over the slots: "back" closes it.
    pr::Image& yesNo = panel(s, p, "Grp_YesNo_Start", Vec2(0.0f, -10.0f), Vec2(660.0f, 250.0f),
                             Vec4(0.05f, 0.07f, 0.13f, 0.97f));
    yesNo.raycastTarget = true;  // the slots below take no clicks while it shows
    label(s, yesNo.gameObject(), "Question", "Start this championship?", Vec2(0.0f, 60.0f), Vec2(620.0f, 50.0f), 34.0f);
    screen.Grp_YesNo_Start = &yesNo.gameObject();
    pr::Ref<pr::GameObject> yesNoRef(&yesNo.gameObject());
    screen.btn_Validate = &button(s, yesNo.gameObject(), "btn_Validate", "Start", Vec2(-145.0f, -45.0f), Vec2(250.0f, 66.0f),
                                  [&s, yesNoRef, transitionPage] {
                                      // Closed before the page changes, so the panel is not still
                                      // open when the player comes back to this page.
                                      if (yesNoRef) yesNoRef->setActive(false);
                                      if (pr::GameObject* c = s.runtime().find("Canvas_MainMenu"))
                                          if (auto* m = c->getComponent<Menu_Manager>()) m->GoToOtherPageWithHisNumber(transitionPage);
                                  }, ButtonKind::Strong).gameObject();
    // Shared by the Cancel button and the page's back action, so both close the panel and restore
    // the selection in the same way.
    auto cancel = [ref, yesNoRef] {
        if (yesNoRef) yesNoRef->setActive(false);
        if (ref) ref->ZNK_SelectLastChampionship();
    };
    button(s, yesNo.gameObject(), "btn_Cancel", "Cancel", Vec2(145.0f, -45.0f), Vec2(250.0f, 66.0f), cancel);
    // Starts closed; the back handler below reads this active state to decide what back means.
    yesNo.gameObject().setActive(false);

    menuPage->backPage = backPage;
    menuPage->firstSelected = screen.slot_01[0];
    // Back works in two steps. With the confirmation open it only cancels, and the early return
    // keeps the player on this page; with it closed it goes to `backPage`.
    menuPage->onBack = [yesNoRef, cancel, backPage, &s] {
        if (yesNoRef && yesNoRef->activeSelf()) {
            cancel();
            return;
        }
        if (pr::GameObject* c = s.runtime().find("Canvas_MainMenu"))
            if (auto* m = c->getComponent<Menu_Manager>()) m->GoToOtherPageWithHisNumber(backPage);
    };
    return p;
}

// Builds the page with its MenuTransition still unconnected: the championship screen, page manager
// and loading page are filled in by linkChampionshipPages.
pr::GameObject& buildChampionshipStart(pr::Scene& s, pr::GameObject& canvas) {
    pr::GameObject& p = page(s, canvas, "Page_ChampionshipStart", "Get ready");
    panel(s, p, "Panel", Vec2(0.0f), Vec2(760.0f, 240.0f));
    label(s, p, "Info", "Press any key to start the first race", Vec2(0.0f, 20.0f), Vec2(720.0f, 50.0f), 32.0f,
          colours::accent);
    label(s, p, "Hint", "The computer drivers get faster from track to track", Vec2(0.0f, -45.0f),
          Vec2(720.0f, 34.0f), 22.0f, colours::muted);
    auto& next = p.addComponent<MenuTransition>();
    next.b_isMainMenu = true;
    p.getComponent<MenuPage>()->backPage = -1;  // every key starts the race here
    return p;
}

// Call this once both pages are in the manager's list, because it finds them by index there. Pages
// or components it cannot find come back as null in the result.
ChampionshipPages linkChampionshipPages(Menu_Manager& pages, int selectionPage, int transitionPage, int loadingPage) {
    ChampionshipPages out;
    // Gives null for a negative number, one past the end or an empty entry. The size is cast to
    // int so that -1 compares as a negative number: with 12 pages, 11 is looked up while 12 and -1
    // give null.
    auto pageAt = [&pages](int n) -> pr::GameObject* {
        return n >= 0 && n < int(pages.List_GroupCanvas.size()) && pages.List_GroupCanvas[size_t(n)]
                   ? &pages.List_GroupCanvas[size_t(n)]->gameObject()
                   : nullptr;
    };
    out.selection = pageAt(selectionPage);
    out.transition = pageAt(transitionPage);
    out.screen = out.selection ? out.selection->getComponent<v2_Championship>() : nullptr;
    out.nextRace = out.transition ? out.transition->getComponent<MenuTransition>() : nullptr;
    // Without a selection page the championship link is set to null, yet the manager is still
    // connected. A loading page number out of range leaves `canvasGroup` untouched.
    if (out.nextRace) {
        out.nextRace->objChampionship = out.screen;
        out.nextRace->canvasMainMenu = &pages;
        if (loadingPage >= 0 && loadingPage < int(pages.List_GroupCanvas.size()))
            out.nextRace->canvasGroup = pages.List_GroupCanvas[size_t(loadingPage)].get();
    }
    return out;
}

}  // namespace content::menu
