// The main menu scene: the shared objects, the pages in page-number order, the windows over them.
#include "content/menu/menu_scene.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "content/ads_defs.h"
#include "content/audio_objects.h"
#include "championship/championship_m.h"
#include "content/championship_content.h"
#include "content/menu/championship_page.h"
#include "content/menu/menu_pages.h"
#include "content/menu/menu_style.h"
#include "content/menu/track_pictures.h"
#include "content/race_scene.h"
#include "frontend/load_a_scene.h"
#include "input/check_for_inputs.h"
#include "frontend/ui_effects.h"
#include "platform/core/open_url.h"
#include "platform/render/render.h"

namespace content {

namespace menu {

// Hands back a callback instead of changing page at once, because builders ask for pages that do
// not exist yet: the mode page, number 1, asks for kChampionshipPage while List_GroupCanvas is
// still being filled. The manager and the range are therefore tested at each click, and a number
// outside the list does nothing.
std::function<void()> MenuBuild::goTo(int number) const {
    pr::Ref<Menu_Manager> ref(&pages);
    // Through the advert step: the banner hides on the car and track pages, and an interstitial may
    // show over the new page.
    return [ref, number] {
        if (Menu_Manager* m = ref.get())
            if (number >= 0 && number < int(m->List_GroupCanvas.size()))
                m->GoToOtherPage(m->List_GroupCanvas[size_t(number)].get());
    };
}

}  // namespace menu

using pr::Vec2;
using pr::Vec4;

namespace {

/// The coin display at the top right, over every page.
pr::Text& coinDisplay(pr::Scene& s, pr::GameObject& canvas) {
    // Anchor and offset keep the box 20 units in from the top right corner at any canvas width.
    // Inside its 220 units the icon spans -99 to -61 and the text -51 to 99 from the centre, which
    // leaves a gap of 10 between them.
    pr::GameObject& box = s.createObject("CoinDisplay", &canvas.transform());
    box.addComponent<pr::RectTransform>().place(Vec2(1.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(-20.0f, -20.0f),
                                                Vec2(220.0f, 56.0f));
    auto& bg = box.addComponent<pr::Image>();
    bg.color = menu::colours::panel;
    bg.raycastTarget = false;
    auto& icon = menu::picture(s, box, "CoinIcon", "Menu_Coin", Vec2(-80.0f, 0.0f), Vec2(38.0f, 38.0f));
    // The coin pulses gently: 1 → 1.15 → 1 every two seconds.
    auto& pulse = icon.gameObject().addComponent<objGrow>();
    // The first and last keys have the same value and flat tangents, so the repeat shows no jump.
    pulse.curve = pr::Curve({{0.0f, 1.0f, 0.0f, 0.0f}, {0.5f, 1.15f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}});
    pulse.speed = 0.5f;
    return menu::label(s, box, "txt_Coins", "0", Vec2(24.0f, 0.0f), Vec2(150.0f, 48.0f), 32.0f,
                       menu::colours::accent, pr::TextAnchor::MiddleLeft);
}

}  // namespace

// The order matters. The managers and tables come first because MenuBuild refers to them, then the
// pages are built, and then come the steps that look pages up by number.
void buildMenuScene(pr::Scene& s, const std::vector<TrackDef>& tracks) {
    pr::Runtime& rt = s.runtime();
    addWallet(s);
    addAdsController(s);
    addChampionshipManager(s);
    menu::registerMenuPictures(rt);
    menu::registerTrackPictures(rt, tracks);
    // The whole value is replaced at each build, so a missing or bad file brings the defaults back
    // rather than keeping addresses from an earlier build.
    appLinksOf(rt).storePages = loadStorePages(dataFolder() / "store_pages.json", rt.log());

    pr::GameObject& cam = s.createObject("Camera_MainMenu");
    cam.setTag("CameraMainMenu");
    cam.addComponent<pr::Camera>().clearColor = Vec4(0.04f, 0.06f, 0.12f, 1.0f);

    pr::GameObject& events = s.createObject("EventSystem");
    auto& es = events.addComponent<pr::EventSystem>();
    events.addComponent<pr::StandaloneInputModule>();
    auto& input = events.addComponent<MenuInput>();
    // A connected pad's Validate presses the selected button through the watcher (the controls page's
    // rows and buttons take it themselves).
    input.padValidate = false;
    s.createObject("Check_GamepadInputs").addComponent<CheckForInputs>();

    pr::GameObject& canvas = s.createObject("Canvas_MainMenu");
    canvas.addComponent<pr::Canvas>();
    auto& pages = canvas.addComponent<Menu_Manager>();
    input.pages = &pages;
    // The size of 100 is only a start value, since stretch() fits the panel to the canvas. The
    // white colour leaves the sprite untinted, where panel()'s default would darken it. It is made
    // before the pages so that it precedes them among the canvas's children.
    menu::panel(s, canvas, "Backdrop", Vec2(0.0f), Vec2(100.0f), Vec4(1.0f), "Menu_Backdrop")
        .gameObject()
        .getComponent<pr::RectTransform>()
        ->stretch();

    pr::GameObject& tableObject = s.createObject("ScrollMenu_Manager");
    auto& table = tableObject.addComponent<MainMenu>();
    // These lists are parallel: entry i of each one describes tracks[i]. Each pass must push
    // exactly once to every list, or the later tracks would show another track's name, picture or
    // times.
    for (const TrackDef& t : tracks) {
        table.TableName.push_back(t.displayName);
        table.SceneName.push_back(t.sceneName);
        table.UnlockOrLock.push_back(t.menu.unlockedFromStart);
        table.TableSpriteList.push_back(menu::thumbnailName(t));
        table.TableBackgroundSpriteList.push_back(menu::backgroundName(t));
        table.TableVector2SpriteList.push_back(t.menu.backgroundScale);
        // Names and Score pair up by row. A track without leaderboard rows still adds an empty
        // entry, which keeps the index in step.
        _LeadName lead;
        for (const TrackLeaderRow& row : t.menu.leaderboard) {
            lead.Names.push_back(row.name);
            lead.Score.push_back(row.timeMs);
        }
        table.LeadName.push_back(std::move(lead));
    }
    {
        pr::Runtime* runtime = &rt;
        // The callback outlives this function and the caller's vector may not, so it holds its own
        // copy of the tracks. That copy is shared when the callback itself is copied.
        auto defs = std::make_shared<std::vector<TrackDef>>(tracks);
        table.prepareTrack = [runtime, defs](int c) {
            // The index is the row in the lists above. With three tracks, 0 to 2 register a
            // background, while -1 and 3 are ignored.
            if (c >= 0 && size_t(c) < defs->size()) menu::registerTrackBackground(*runtime, (*defs)[size_t(c)]);
        };
    }
    pr::GameObject& selectionObject = s.createObject("TrackSelection");
    auto& trackSelection = selectionObject.addComponent<TrackSelection>();
    auto& trackButtons = selectionObject.addComponent<UIButtons>();
    trackButtons.obj_MainMenu = &table;
    trackButtons.menuManager = &pages;
    auto& objRef = s.createObject("ObjectsReference").addComponent<objRef_MainMenu>();
    auto& chooses = s.createObject("MainMenuManageChooses").addComponent<MainMenuManageChooses>();
    s.createObject("LoadAScene").addComponent<LoadAScene>();
    s.createObject("LeaderboardSystem");  // the best-times page puts the display on it
    auto& init = s.createObject("MainMenuInit").addComponent<MainMenuInit>();
    init.menuManager = &pages;
    init.eventSystem = &es;
    // The manager is looked up when the run is reset, and none being there is accepted. Capturing
    // rt by reference binds to the runtime object, not to the local name, so the callback stays
    // valid for as long as the runtime lives.
    init.resetChampionshipRun = [&rt] {
        if (championshipM* m = championshipM::instance(rt)) m->ResetChampionshipRun();
    };

    // The values are matched to the fields by position, so their order must follow the struct. The
    // builders also write through it: the mode page stores its continue buttons in chooses.
    menu::MenuBuild b{s, canvas, tracks, pages, chooses, init, table, trackButtons, trackSelection, objRef};
    // In page-number order: the page manager's list index is the page number.
    const menu::PageBuilder builders[menu::kMenuPageCount] = {
        menu::buildHubPage,      menu::buildModePage,     menu::buildTrackPage,        menu::buildCarPage,
        menu::buildControlsPage, menu::buildSettingsPage, menu::buildSoundPage,        menu::buildGraphicsPage,
        menu::buildLeaderboardsPage, menu::buildChampionshipStartPage, menu::buildLoadingPage, menu::buildChampionshipPage};
    for (const menu::PageBuilder& build : builders) {
        pr::GameObject& p = build(b);
        // Relies on the CanvasGroup that menu::page puts on each page; this is what goTo() passes
        // to GoToOtherPage.
        pages.List_GroupCanvas.emplace_back(p.getComponent<pr::CanvasGroup>());
    }
    menu::linkChampionshipPages(pages, menu::kChampionshipPage, menu::kChampionshipStartPage, menu::kLoadingPage);
    // The sound page holds the master volume's slider and mute toggle.
    pr::GameObject& soundPage = pages.List_GroupCanvas[menu::kSoundPage]->gameObject();
    addMenuAudio(s, &soundPage);
    // The slider can be found only once addMenuAudio has run. If there is none, the page keeps the
    // Back button that buildSoundPage chose as its first selection.
    if (pr::Transform* slider = soundPage.transform().find("Slider_Volume"))
        soundPage.getComponent<MenuPage>()->firstSelected = &slider->gameObject();
    pages.Coins = &coinDisplay(s, canvas);
    pr::GameObject& rateWindow = menu::buildRateWindow(b);
    pages.RateWindow = &rateWindow;
    input.windows.emplace_back(&rateWindow);
    addClickSounds(s);
}

// The canvas and its manager are set up as in the main menu, but with a single page at index 0.
// Leaving means loading another scene, so the page sets onBack and no backPage.
void buildLobbyPlaceholder(pr::Scene& s) {
    addWallet(s);
    addAdsController(s);
    pr::GameObject& cam = s.createObject("Camera_Lobby");
    cam.addComponent<pr::Camera>().clearColor = Vec4(0.04f, 0.06f, 0.12f, 1.0f);
    pr::GameObject& events = s.createObject("EventSystem");
    auto& es = events.addComponent<pr::EventSystem>();
    events.addComponent<pr::StandaloneInputModule>();
    auto& input = events.addComponent<MenuInput>();
    pr::GameObject& canvas = s.createObject("Canvas_MainMenu");
    canvas.addComponent<pr::Canvas>();
    auto& pages = canvas.addComponent<Menu_Manager>();
    input.pages = &pages;
    menu::panel(s, canvas, "Backdrop", Vec2(0.0f), Vec2(100.0f), Vec4(1.0f), "Menu_Backdrop")
        .gameObject()
        .getComponent<pr::RectTransform>()
        ->stretch();
    menu::registerMenuPictures(s.runtime());
    // Passed as shown because nothing navigates to this page; hidden, it would leave just the
    // backdrop.
    pr::GameObject& p = menu::page(s, canvas, "Page_Lobby", "Online lobby", "Race a friend over the internet",
                                   true);
    pages.List_GroupCanvas.emplace_back(p.getComponent<pr::CanvasGroup>());
    menu::placeholderNote(s, p, "The online lobby", Vec2(0.0f, 40.0f));
    // Captures nothing and takes the runtime as an argument, so the button and onBack can each
    // keep a copy and do the same thing.
    auto back = [](pr::Runtime& rt) { LoadAScene::LoadInBackground(rt, "Menu"); };
    pr::Ref<pr::GameObject> pageRef(&p);
    auto& btn = menu::button(
        s, p, "btn_BackToMenu", "Back to the menu", Vec2(0.0f, -90.0f), Vec2(380.0f, 70.0f),
        [pageRef, back] {
            if (pageRef) back(pageRef->runtime());
        },
        menu::ButtonKind::Strong);
    auto* mp = p.getComponent<MenuPage>();
    mp->firstSelected = &btn.gameObject();
    mp->onBack = [pageRef, back] {
        if (pageRef) back(pageRef->runtime());
    };
    // Set here directly, as this scene has no MainMenuInit to hand the event system to.
    es.firstSelectedGameObject = &btn.gameObject();
}

StorePages loadStorePages(const std::filesystem::path& file, pr::Log& log) {
    StorePages pages;
    std::ifstream in(file);
    // A file that cannot be opened is accepted silently; only bad content is logged.
    if (!in) return pages;
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        if (!j.is_object()) throw std::runtime_error("must be an object");
        // Fields are collected in a scratch copy, so a file counts as a whole or not at all. With
        // a good gamePage and a number as promotedGamePage, the first is stored in the copy, the
        // second throws, and both defaults stay. A field left out keeps its default without an
        // error.
        StorePages read = pages;
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::string* out = it.key() == "gamePage"           ? &read.gamePage
                               : it.key() == "promotedGamePage" ? &read.promotedGamePage
                                                                : nullptr;
            // An unknown key is an error, so a misspelt field gets reported instead of being
            // quietly ignored.
            if (!out) throw std::runtime_error(it.key() + ": is not a field of this object");
            // The type test must come first: get<std::string>() on another type throws the
            // library's own error, which would replace the message below.
            if (!it.value().is_string() || !pr::isOpenableUrl(it.value().get<std::string>()))
                throw std::runtime_error(it.key() + ": must be an http:// or https:// address");
            *out = it.value().get<std::string>();
        }
        pages = read;
    } catch (const std::exception& e) {
        log.error(file.string() + ": " + e.what() + " (the built-in store pages are used)");
    }
    return pages;
}

}  // namespace content
