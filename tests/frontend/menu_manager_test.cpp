// The page manager's switching and the button-navigation utility.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu_manager.h"
#include "frontend/znk_change_button_navigation.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

using namespace pr;

namespace {

/// Counts a page's enable and disable calls, and can ask for a page switch when it is shown.
class PageProbe : public Component {
  public:
    int enables = 0, disables = 0;
    // Null by default, so a probe only counts until a test points it at a manager.
    Menu_Manager* requestOnEnable = nullptr;
    int requestedPage = 0;
    // The count goes up first, so it already includes the enable that sends the request. The
    // request is made from inside the activation of the page, which puts it on the same call stack
    // as the switch that caused it.
    void onEnable() override {
        ++enables;
        if (requestOnEnable) requestOnEnable->GoToOtherPageWithHisNumber(requestedPage);
    }
    void onDisable() override { ++disables; }
};

/// A scene (build index 1, "Menu", or 2, a track) holding "Canvas_MainMenu" with pages; page 1 is the
/// one its author left active.
struct Pages {
    Runtime rt{makeList()};
    std::vector<std::string> logLines;
    Menu_Manager* menu = nullptr;
    // Kept in the manager's list order, so index i here is also the page number the manager takes.
    // Both these and `menu` are borrowed pointers into objects that belong to `rt`.
    std::vector<CanvasGroup*> pages;

    explicit Pages(int buildIndex = 2, std::vector<std::string> names = {
                                           "Page_Pause", "Page_Race", "Page_Ready", "Page_TrackSelection"}) {
        // The sink is set before the scene loads, so lines written during setup are caught too. It
        // captures `this`, so a Pages object has to stay where it was built and must not be copied
        // or moved.
        rt.log().setSink([this](std::string_view l) { logLines.emplace_back(l); });
        rt.loadSceneNow(buildIndex);
        GameObject& canvas = rt.createObject("Canvas_MainMenu");
        canvas.addComponent<Canvas>();
        for (size_t i = 0; i < names.size(); ++i) {
            GameObject& p = rt.createObject(names[i], &canvas.transform());
            rectTransformOf(p).stretch();
            p.addComponent<PageProbe>();
            auto& g = p.addComponent<CanvasGroup>();
            pages.push_back(&g);
            // Every other page is put by hand into the full hidden state that hidden() looks for.
            // Tests can then expect hidden(0) even when no switch has ever touched page 0.
            if (i != 1) {
                g.alpha = 0.0f;
                g.interactable = g.blocksRaycasts = false;
                p.setActive(false);
            }
        }
        menu = &canvas.addComponent<Menu_Manager>();
        // The list has to be complete before the first frame, because that is when the manager
        // looks for the active page and sets CurrentPage from it.
        for (CanvasGroup* g : pages)
            menu->List_GroupCanvas.emplace_back(g);
        rt.frame(0.02);
    }
    // Position in the list is the build index: "Boot" takes 0 so that "Menu" lands on 1 and
    // "Track" on 2. It is static because it runs in the initializer of `rt`, before the other
    // members exist.
    static SceneList makeList() {
        SceneList l;
        l.add("Boot", nullptr);
        l.add("Menu", nullptr);
        l.add("Track", nullptr);
        return l;
    }
    PageProbe& probe(int i) { return *pages[size_t(i)]->getComponent<PageProbe>(); }
    // Not the plain opposite of hidden(): both need all four properties to agree. A page that is
    // active but still at alpha 0 is neither shown nor hidden, so a half-finished switch fails
    // either check.
    bool shown(int i) {
        const CanvasGroup& g = *pages[size_t(i)];
        return g.gameObject().activeSelf() && g.alpha == 1.0f && g.interactable && g.blocksRaycasts;
    }
    bool hidden(int i) {
        const CanvasGroup& g = *pages[size_t(i)];
        return !g.gameObject().activeSelf() && g.alpha == 0.0f && !g.interactable && !g.blocksRaycasts;
    }
    // rfind with a start position of 0 can only match at the very beginning of the line, which
    // makes it a prefix test.
    bool logged(const std::string& prefix) {
        for (const auto& l : logLines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

}  // namespace

TEST(MenuManager, StartsOnThePageItsAuthorLeftActive) {
    Pages p;
    EXPECT_EQ(p.menu->CurrentPage, 1);

    // With no page active the number stays as it was set.
    Runtime& rt = p.rt;
    GameObject& other = rt.createObject("Other");
    auto& m = other.addComponent<Menu_Manager>();
    m.CurrentPage = 3;
    // Page 0 is inactive, so this one-entry list has no active page to find. The preset 3 survives
    // although it lies outside the list.
    m.List_GroupCanvas.emplace_back(p.pages[0]);
    rt.frame(0.02);
    EXPECT_EQ(m.CurrentPage, 3);
}

TEST(MenuManager, SwitchHidesTheShownPageAndShowsTheNewOne) {
    Pages p;
    // No frame runs between a request and its checks here: the whole switch, including lowering
    // b_Coutine again, must be finished when the call returns.
    p.menu->GoToOtherPageWithHisNumber(2);
    EXPECT_TRUE(p.hidden(1));
    EXPECT_TRUE(p.shown(2));
    EXPECT_TRUE(p.hidden(0));
    EXPECT_EQ(p.menu->CurrentPage, 2);
    EXPECT_FALSE(p.menu->b_Coutine);
    p.menu->GoToOtherPageWithHisNumber(0);
    EXPECT_TRUE(p.hidden(2));
    EXPECT_TRUE(p.shown(0));
    EXPECT_EQ(p.menu->CurrentPage, 0);
}

TEST(MenuManager, SwitchToThePageAlreadyShownHidesAndShowsItAgain) {
    Pages p;
    PageProbe& probe = p.probe(1);
    // The counts are compared with this baseline, not with zero, because building the fixture may
    // already have enabled the page.
    const int enables = probe.enables, disables = probe.disables;
    p.menu->GoToOtherPageWithHisNumber(1);
    EXPECT_TRUE(p.shown(1));
    EXPECT_EQ(p.menu->CurrentPage, 1);
    // Exactly one more of each: the page really goes off and on again, and a shortcut for "already
    // there" would leave both counts unchanged.
    EXPECT_EQ(probe.disables, disables + 1);
    EXPECT_EQ(probe.enables, enables + 1);
}

TEST(MenuManager, APageListedTwiceReportsItsFirstPlace) {
    Pages p;
    // The list now has five entries, which makes 4 a valid number here, while the same number is
    // out of range for the plain four-page fixture.
    p.menu->List_GroupCanvas.emplace_back(p.pages[2]);  // page 2 is also page 4
    p.menu->GoToOtherPageWithHisNumber(4);
    EXPECT_TRUE(p.shown(2));
    // The number is looked up from the page and not copied from the request. The search stops at
    // the first match, so asking for 4 gives 2.
    EXPECT_EQ(p.menu->CurrentPage, 2);
    p.menu->GoToOtherPage(p.pages[2]);
    EXPECT_EQ(p.menu->CurrentPage, 2);
}

TEST(MenuManager, RequestsDuringASwitchAreIgnored) {
    Pages p;
    // Page 2 asks for page 0 as it is shown: that request arrives while the switch runs.
    p.probe(2).requestOnEnable = p.menu;
    p.probe(2).requestedPage = 0;
    p.menu->GoToOtherPageWithHisNumber(2);
    EXPECT_TRUE(p.shown(2));
    EXPECT_TRUE(p.hidden(0));
    EXPECT_EQ(p.menu->CurrentPage, 2);

    // Raising the flag by hand imitates a switch in progress. Both ways of asking, by number and
    // by page, have to respect it.
    p.menu->b_Coutine = true;
    p.menu->GoToOtherPageWithHisNumber(3);
    p.menu->GoToOtherPage(p.pages[3]);
    EXPECT_TRUE(p.shown(2));
    // With the flag down the same request goes through, which shows that the flag alone was
    // holding it back.
    p.menu->b_Coutine = false;
    p.menu->GoToOtherPageWithHisNumber(3);
    EXPECT_TRUE(p.shown(3));
}

TEST(MenuManager, AuthoringMistakesChangeNothingAndAreLogged) {
    Pages p;
    // Valid numbers are 0 to 3, so these are one below the range, the first one past its end and
    // one far beyond it.
    for (int bad : {-1, 4, 99}) {
        // Cleared in each round so that a message from an earlier number cannot satisfy the check
        // for this one.
        p.logLines.clear();
        p.menu->GoToOtherPageWithHisNumber(bad);
        EXPECT_TRUE(p.shown(1)) << bad;
        EXPECT_EQ(p.menu->CurrentPage, 1) << bad;
        EXPECT_TRUE(p.logged("ZNK Creator : ")) << bad;
    }
    // A page that is not in the list.
    GameObject& stray = p.rt.createObject("Stray", &p.menu->transform());
    auto& strayGroup = stray.addComponent<CanvasGroup>();
    p.logLines.clear();
    p.menu->GoToOtherPage(&strayGroup);
    EXPECT_TRUE(p.shown(1));
    EXPECT_TRUE(p.logged("ZNK Creator : "));
    p.menu->GoToOtherPage(nullptr);
    EXPECT_TRUE(p.shown(1));
    // A page destroyed since: the switch still shows the new page.
    p.rt.destroy(p.pages[1]->gameObject());
    p.rt.frame(0.02);
    p.menu->GoToOtherPageWithHisNumber(0);
    EXPECT_TRUE(p.shown(0));
    EXPECT_EQ(p.menu->CurrentPage, 0);
}

TEST(MenuManager, AdvertStepHidesTheBannerOnSelectionPagesAndShowsItOnlyInTheMainMenu) {
    using Banner = Menu_Manager::BannerRequest;
    // The page name is decided before the scene: "Page_TrackSelection" gives Hide in both scenes.
    // For other pages the build index matters, and "Page_Hub" in scene 2 logs "show Banner"
    // although the request is Leave, so the line alone does not tell what was asked.
    const struct {
        int buildIndex;
        const char* page;
        Banner want;
        const char* line;
    } cases[] = {
        {1, "Page_TrackSelection", Banner::Hide, "Hide Banner"},
        {1, "Page_CarSelection", Banner::Hide, "Hide Banner"},
        {1, "Page_Controls", Banner::Hide, "Hide Banner"},
        {1, "Page_Hub", Banner::Show, "show Banner"},
        {2, "Page_Hub", Banner::Leave, "show Banner"},
        {2, "Page_TrackSelection", Banner::Hide, "Hide Banner"},
    };
    for (const auto& c : cases) {
        // The page under test sits at index 2, which leaves "Page_B" at index 1 as the active one
        // that the switch must hide.
        Pages p(c.buildIndex, {"Page_A", "Page_B", c.page});
        p.logLines.clear();
        EXPECT_EQ(p.menu->AdvertStep(*p.pages[2]), c.want) << c.buildIndex << " " << c.page;
        EXPECT_EQ(p.logLines, (std::vector<std::string>{c.line})) << c.buildIndex << " " << c.page;
        // GoToOtherPage runs the step, then switches whatever it asked.
        p.logLines.clear();
        p.menu->GoToOtherPage(p.pages[2]);
        // The whole log is compared, so the step must run exactly once and a successful switch
        // must add no line of its own.
        EXPECT_EQ(p.logLines, (std::vector<std::string>{c.line}));
        EXPECT_TRUE(p.shown(2));
        EXPECT_TRUE(p.hidden(1));
        EXPECT_EQ(p.menu->CurrentPage, 2);
    }
}

TEST(ChangeButtonNavigation, ReplacesOneNeighbourAndKeepsTheRest) {
    Runtime rt;
    rt.sceneList().add("S", nullptr);
    rt.loadSceneNow(0);
    auto make = [&](const char* n) -> Button& { return rt.createObject(n).addComponent<Button>(); };
    Button& btn = make("Back");
    Button &up = make("Up"), &left = make("Left"), &right = make("Right"), &down = make("Down");
    Button& target = make("Validate");
    btn.navigation.mode = NavigationMode::Explicit;
    btn.navigation.selectOnUp = &up;
    btn.navigation.selectOnDown = &down;
    btn.navigation.selectOnLeft = &left;
    btn.navigation.selectOnRight = &right;

    ZNK_ChangeButtonNavigation change;
    change.ZNK_NewButtonNavigation(&btn, &target, "Down");
    EXPECT_EQ(btn.navigation.selectOnDown.get(), &target);
    EXPECT_EQ(btn.navigation.selectOnUp.get(), &up);
    EXPECT_EQ(btn.navigation.selectOnLeft.get(), &left);
    EXPECT_EQ(btn.navigation.selectOnRight.get(), &right);
    EXPECT_EQ(btn.navigation.mode, NavigationMode::Explicit);
    EXPECT_EQ(btn.findSelectableOnDown(), &target);

    // The direction must match exactly, including its case. Passing `down` instead of `target`
    // makes a wrong match visible, since the field would change.
    for (const char* other : {"down", "DOWN", "", "Diagonal"}) {
        change.ZNK_NewButtonNavigation(&btn, &down, other);
        EXPECT_EQ(btn.navigation.selectOnDown.get(), &target) << other;
    }
    // Pointers to members let one loop check the field that belongs to each direction name. "Down"
    // is missing because it was covered above.
    const std::pair<const char*, Ref<Selectable> Navigation::*> sides[] = {
        {"Left", &Navigation::selectOnLeft},
        {"Right", &Navigation::selectOnRight},
        {"Up", &Navigation::selectOnUp}};
    for (const auto& [dir, field] : sides) {
        change.ZNK_NewButtonNavigation(&btn, &target, dir);
        EXPECT_EQ((btn.navigation.*field).get(), &target) << dir;
    }
    change.ZNK_NewButtonNavigation(&btn, nullptr, "Up");  // clears it
    EXPECT_EQ(btn.navigation.selectOnUp.get(), nullptr);
    change.ZNK_NewButtonNavigation(nullptr, &target, "Up");  // nothing to change
}

// ---- The main menu's small rules ----

#include "frontend/app_links.h"
#include "platform/core/open_url.h"
#include "frontend/main_menu.h"
#include "frontend/ui_buttons.h"

TEST(MainMenuTable, TheDefaultBoardIsStoredInTheLeaderboardFormatWithItsFinalComma) {
    _LeadName lead;
    lead.Names = {"A", "B"};
    lead.Score = {61000, 62000};
    // Each entry writes name, score, an empty field and the score again, each followed by a comma.
    // Names and Score are paired by index, so two entries give eight fields, and an empty board
    // gives an empty string.
    EXPECT_EQ(defaultLeaderboardText(lead), "A,61000,,61000,B,62000,,62000,");
    EXPECT_EQ(defaultLeaderboardText(_LeadName{}), "");
    EXPECT_EQ(difficultyLabel(0), "Easy");
    EXPECT_EQ(difficultyLabel(2), "Expert");
    EXPECT_EQ(difficultyLabel(3), "");
}

TEST(StorePages, StorePagesGoThroughTheAddressOpenerAndEveryRequestIsRecorded) {
    Runtime rt;
    rt.log().setSink([](std::string_view) {});
    auto opener = std::make_shared<RecordingUrlOpener>();
    setUrlOpener(rt, opener);
    openStorePage(rt, "file:///etc/passwd");
    openStorePage(rt, "https://example.org/game");
    // Only the https address reaches the opener, while openedAddresses holds both in order: it
    // records what was requested, not what was opened.
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://example.org/game"});
    EXPECT_EQ(appLinksOf(rt).openedAddresses,
              (std::vector<std::string>{"file:///etc/passwd", "https://example.org/game"}));
}
