// Page 0, the hub: the title, the player count (which leads to the mode page), online, controls,
// settings, leaderboards, the promotion link and quit; and the rate window over it.
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "online/online_room_entry.h"
#include "platform/net/net_client.h"

namespace content::menu {

using pr::Vec2;
using pr::Vec4;

pr::GameObject& buildHubPage(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& p = page(s, b.canvas, "Page_Hub", "", "", true);
    label(s, p, "txt_Title", "pocketrace", Vec2(0.0f, 235.0f), Vec2(900.0f, 120.0f), 104.0f, colours::accent);
    label(s, p, "txt_Tagline", "Small cars. Big races. One or two players.", Vec2(0.0f, 160.0f),
          Vec2(900.0f, 36.0f), 26.0f, colours::muted);

    const Vec2 big(400.0f, 72.0f);
    auto solo = b.on<MainMenuManageChooses>(b.chooses, [](MainMenuManageChooses& c) { c.Choose_Solo_Or_Multi("Solo"); });
    auto multi = b.on<MainMenuManageChooses>(b.chooses, [](MainMenuManageChooses& c) { c.Choose_Solo_Or_Multi("Multi"); });
    auto toModes = b.goTo(kModePage);
    auto& one = button(s, p, "btn_OnePlayer", "One player", Vec2(-215.0f, 60.0f), big, [solo, toModes] {
        solo();
        toModes();
    }, ButtonKind::Strong);
    button(s, p, "btn_TwoPlayers", "Two players", Vec2(-215.0f, -25.0f), big, [multi, toModes] {
        multi();
        toModes();
    });
    // A build that cannot race online at all (the browser's) says so on the button, and pressing it
    // shows the whole reason instead of opening a lobby that could never check in.
    const auto* net = s.runtime().service<pr::net::NetClient>();
    if (const std::string offline = net ? net->unavailableReason() : std::string(); !offline.empty()) {
        pr::Text& why = label(s, p, "txt_OnlineUnavailable", "", Vec2(-215.0f, -165.0f), Vec2(600.0f, 32.0f), 24.0f,
                              colours::muted);
        pr::Ref<pr::Text> whyRef(&why);
        button(s, p, "btn_Online", "Online: not in browser yet", Vec2(-215.0f, -110.0f), big, [whyRef, offline] {
            if (whyRef) whyRef->text = offline + ".";
        });
    } else {
        button(s, p, "btn_Online", "Online race", Vec2(-215.0f, -110.0f), big,
               b.on<MainMenuManageChooses>(b.chooses, [](MainMenuManageChooses& c) { c.ZNK_PressButtonOnlineMultiplayer(); }));
    }
    button(s, p, "btn_Controls", "Controls", Vec2(215.0f, 60.0f), big, b.goTo(kControlsPage));
    button(s, p, "btn_Settings", "Settings", Vec2(215.0f, -25.0f), big, b.goTo(kSettingsPage));
    button(s, p, "btn_Leaderboards", "Best times", Vec2(215.0f, -110.0f), big, b.openLeaderboards(kHubPage));
    // The online room's way in, shown only while the lobby's room waits for this player.
    {
        pr::GameObject& entryObject = s.createObject("OnlineRoomEntry");
        auto& entry = entryObject.addComponent<online::OnlineRoomEntry>();
        pr::Ref<online::OnlineRoomEntry> ref(&entry);
        pr::Button& join = button(s, p, "btn_JoinOnlineRace", "Join the online race", Vec2(-215.0f, -173.0f),
                                  Vec2(400.0f, 50.0f), [ref] {
                                      if (ref) ref->JoinOnlineRace();
                                  },
                                  ButtonKind::Strong);
        join.gameObject().setActive(false);
        entry.button = pr::Ref<pr::GameObject>(&join.gameObject());
        entry.note = pr::Ref<pr::Text>(&label(s, p, "txt_OnlineRoomWaiting", "", Vec2(0.0f, 118.0f),
                                              Vec2(900.0f, 32.0f), 26.0f, colours::accent));
    }
    button(s, p, "btn_NewRelease", "More games", Vec2(-215.0f, -230.0f), Vec2(400.0f, 60.0f),
           b.on<Menu_Manager>(b.pages, [](Menu_Manager& m) { m.NewRelease(); }), ButtonKind::Small);
    button(s, p, "btn_Quit", "Quit", Vec2(215.0f, -230.0f), Vec2(400.0f, 60.0f),
           b.on<UIButtons>(b.trackButtons, [](UIButtons& u) { u.F_QuitGame(); }), ButtonKind::Small);

    addShine(s, one);
    p.getComponent<MenuPage>()->firstSelected = &one.gameObject();
    b.init.Case02_FirstSelectedObject = &one.gameObject();
    return p;
}

// Builds the window as a direct child of the canvas, not of a page, so it can open over whichever
// page is shown. It is returned inactive, and the caller must hand it to the page manager and to
// the menu input. "Later" only hides the window, so the same object can be shown again.
pr::GameObject& buildRateWindow(MenuBuild& b) {
    pr::Scene& s = b.s;
    pr::GameObject& w = s.createObject("RateWindow", &b.canvas.transform());
    w.addComponent<pr::RectTransform>().stretch();
    // A veil over the pages that also keeps pointers off them while the window is open.
    auto& veil = w.addComponent<pr::Image>();
    veil.color = Vec4(0.0f, 0.0f, 0.0f, 0.6f);
    panel(s, w, "RateWindow_Panel", Vec2(0.0f), Vec2(700.0f, 330.0f), Vec4(0.1f, 0.15f, 0.27f, 0.98f));
    label(s, w, "txt_RateTitle", "Enjoying pocketrace?", Vec2(0.0f, 100.0f), Vec2(660.0f, 60.0f), 42.0f,
          colours::accent);
    label(s, w, "txt_RateText", "A rating on the store helps other racers find the game.", Vec2(0.0f, 35.0f),
          Vec2(660.0f, 40.0f), 24.0f, colours::text);
    // Weak, because the handler belongs to a button inside the window itself and should not keep
    // it alive.
    pr::Ref<pr::GameObject> self(&w);
    auto& rate = button(s, w, "btn_RateUs", "Rate it", Vec2(-150.0f, -80.0f), Vec2(260.0f, 70.0f),
                        b.on<Menu_Manager>(b.pages, [](Menu_Manager& m) { m.RateUs(); }), ButtonKind::Strong);
    auto& later = button(s, w, "btn_RateLater", "Later", Vec2(150.0f, -80.0f), Vec2(260.0f, 70.0f), [self] {
        if (self) self->setActive(false);
    });
    // Only the window's own two buttons are reachable while it is open.
    rate.navigation.mode = pr::NavigationMode::Explicit;
    // Explicit navigation follows only the links set by hand. Right leads from "Rate it" to
    // "Later" and left leads back; the other directions stay unset, so the focus cannot wander to
    // the page behind. A third button would need its own links in both directions.
    rate.navigation.selectOnRight = &later;
    later.navigation.mode = pr::NavigationMode::Explicit;
    later.navigation.selectOnLeft = &rate;
    w.setActive(false);
    return w;
}

}  // namespace content::menu
