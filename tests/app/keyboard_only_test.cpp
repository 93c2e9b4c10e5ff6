// A player on the keyboard alone, in a headless runtime with the game's scene list: every menu page,
// every race page of each mode and every advert overlay, reached and left with keys, keeps the rule that
// nobody is ever stuck — while a page is shown and no advert owns the keys, exactly one interactable
// control of that page (or of the window over it) is selected, and every other interactable control of
// it can be reached from there with the arrow keys. The rule is checked after every key press.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "app/scenes.h"
#include "content/ads_defs.h"
#include "content/race_scene.h"
#include "frontend/menu_manager.h"
#include "persistence/keys.h"
#include "platform/ads/ads.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"
#include "menu_game.h"

namespace {

using K = pr::KeyCode;

struct Game : menutest::MenuGame {
    std::vector<std::string> adsSeen;
    bool bannerSeen = false;

    Game() { rt.loadSceneNow("Boot"); }
    std::string scene() const { return rt.activeScene() ? rt.activeScene()->name() : ""; }
    pr::EventSystem* events() { return pr::eventSystemOf(rt); }
    pr::GameObject* selected() {
        pr::EventSystem* es = events();
        return es ? es->currentSelectedGameObject() : nullptr;
    }
    bool adCovers() {
        AdsController* ads = AdsController::instance(rt);
        return ads && ads->coversScreen();
    }
    /// What owns the keys: the rate window when open, the page shown, or the lobby's page.
    pr::GameObject* owner() {
        if (Menu_Manager* m = pages()) {
            if (m->RateWindow && m->RateWindow->activeInHierarchy()) return m->RateWindow.get();
            const int n = m->CurrentPage;
            if (n >= 0 && n < int(m->List_GroupCanvas.size()) && m->List_GroupCanvas[size_t(n)])
                return &m->List_GroupCanvas[size_t(n)]->gameObject();
            return nullptr;
        }
        return rt.activeScene() ? rt.activeScene()->findAnyObject("Page_Lobby") : nullptr;
    }
    /// The controls arrow keys move between: interactable, with navigation, at or below `root`.
    static void controlsIn(pr::GameObject& root, std::vector<pr::Selectable*>& out) {
        if (!root.activeInHierarchy()) return;
        if (auto* s = root.getComponent<pr::Selectable>();
            s && s->isInteractable() && s->navigation.mode != pr::NavigationMode::None)
            out.push_back(s);
        for (pr::Transform* c : root.transform().children()) controlsIn(c->gameObject(), out);
    }
    static bool under(const pr::GameObject* o, const pr::GameObject& root) {
        for (const pr::Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
            if (&t->gameObject() == &root) return true;
        return false;
    }
    /// The arrow-key moves from `from`, as the input module makes them (a slider keeps left and right).
    static std::vector<std::pair<K, pr::Selectable*>> moves(pr::Selectable& from) {
        std::vector<std::pair<K, pr::Selectable*>> out;
        const std::pair<K, pr::MoveDirection> dirs[] = {{K::UpArrow, pr::MoveDirection::Up},
                                                        {K::DownArrow, pr::MoveDirection::Down},
                                                        {K::LeftArrow, pr::MoveDirection::Left},
                                                        {K::RightArrow, pr::MoveDirection::Right}};
        for (auto [key, dir] : dirs) {
            const bool sideways = dir == pr::MoveDirection::Left || dir == pr::MoveDirection::Right;
            if (sideways && dynamic_cast<pr::Slider*>(&from)) continue;
            if (pr::Selectable* next = from.findSelectableOn(dir)) out.emplace_back(key, next);
        }
        return out;
    }

    /// The rule (see the file comment), checked now.
    void check(const std::string& where) {
        SCOPED_TRACE(where + " (scene " + scene() + ", page " + std::to_string(page()) + ")");
        pr::GameObject* sel = selected();
        bannerSeen = bannerSeen || rt.find("Ad_Banner");
        if (adCovers()) {
            pr::GameObject* close = rt.find("Btn_CloseAd");
            if (close)
                EXPECT_EQ(sel, close) << "an advert's close control takes the keys once it shows";
            else
                EXPECT_EQ(sel, nullptr) << "nothing under an advert stays selected";
            return;
        }
        pr::GameObject* root = owner();
        ASSERT_NE(root, nullptr) << "no page shown";
        std::vector<pr::Selectable*> controls;
        controlsIn(*root, controls);
        if (controls.empty()) {
            // A page without controls (the race display, the countdown, the finish): the arrows steer.
            if (sel) {
                EXPECT_FALSE(sel->getComponent<pr::Selectable>() &&
                             sel->getComponent<pr::Selectable>()->isInteractable() && !under(sel, *root))
                    << sel->name() << " is selected off the page";
            }
            return;
        }
        ASSERT_NE(sel, nullptr) << "nothing selected on " << root->name();
        auto* s = sel->getComponent<pr::Selectable>();
        ASSERT_TRUE(s && s->isInteractable() && under(sel, *root)) << sel->name() << " is not a live control of "
                                                                   << root->name();
        // Everything reachable from the selection with the arrows.
        std::vector<pr::Selectable*> seen{s};
        std::deque<pr::Selectable*> todo{s};
        while (!todo.empty()) {
            pr::Selectable* at = todo.front();
            todo.pop_front();
            for (auto& [key, next] : moves(*at))
                if (std::find(seen.begin(), seen.end(), next) == seen.end()) {
                    seen.push_back(next);
                    todo.push_back(next);
                }
        }
        for (pr::Selectable* c : controls)
            EXPECT_NE(std::find(seen.begin(), seen.end(), c), seen.end())
                << c->gameObject().name() << " cannot be reached with the arrow keys from " << sel->name();
    }
    /// A key held for a few frames and let go; the rule holds afterwards.
    void key(K k, const std::string& where) {
        in.press(k);
        frames(2);
        in.release(k);
        frames(2);
        check(where + ", after " + std::string(pr::keyCodeName(k)));
    }
    /// Closes whatever advert covers the screen with the keys: waits for its close control, then Return.
    void dismissAds(const std::string& where) {
        for (int n = 0; n < 4 && adCovers(); ++n) {
            check(where + ": an advert shows");
            ASSERT_TRUE(until([&] { return rt.find("Btn_CloseAd") != nullptr; }, 120)) << "no close control";
            for (const char* name : {"Ad_Interstitial", "Ad_Rewarded"})
                if (rt.find(name)) adsSeen.push_back(name);
            if (rt.find("Ad_Rewarded")) {  // watched to the end, so the reward comes
                for (int i = 0; i < 45; ++i) {
                    frames(1);
                    check(where + ": the video plays");
                }
            }
            check(where + ": the advert's close control shows");
            key(K::Return, where + ": the advert closed");
        }
        ASSERT_FALSE(adCovers());
    }
    /// Moves the selection to `name` with the arrow keys along the shortest way, then presses Return.
    void press(const std::string& name, const std::string& where) {
        dismissAds(where);
        std::map<pr::Selectable*, std::pair<pr::Selectable*, K>> from;
        pr::GameObject* sel = selected();
        ASSERT_NE(sel, nullptr) << where << ": nothing selected to start from";
        pr::Selectable* start = sel->getComponent<pr::Selectable>();
        std::deque<pr::Selectable*> todo{start};
        from[start] = {nullptr, K::None};
        pr::Selectable* target = nullptr;
        while (!todo.empty() && !target) {
            pr::Selectable* at = todo.front();
            todo.pop_front();
            if (at->gameObject().name() == name) target = at;
            for (auto& [k, next] : moves(*at))
                if (!from.count(next)) {
                    from[next] = {at, k};
                    todo.push_back(next);
                }
        }
        ASSERT_NE(target, nullptr) << where << ": " << name << " cannot be reached from " << sel->name();
        std::vector<K> keys;
        for (pr::Selectable* at = target; from[at].first; at = from[at].first) keys.push_back(from[at].second);
        std::reverse(keys.begin(), keys.end());
        for (K k : keys) key(k, where + ", on the way to " + name);
        ASSERT_EQ(selected(), &target->gameObject()) << where;
        key(K::Return, where + ", pressing " + name);
    }
    /// The rule on the page shown, then after each arrow key in turn.
    void walk(const std::string& where) {
        dismissAds(where);
        check(where);
        for (K k : {K::DownArrow, K::RightArrow, K::UpArrow, K::LeftArrow}) {
            key(k, where);
            dismissAds(where);
        }
    }
    /// A race of `mode` on the first track, loaded as the menu leaves it, up to the countdown's end
    /// (online, where there is no countdown, a second).
    void race(const char* mode) {
        content::RaceChoices c;
        c.mode = mode;
        content::storeRaceChoices(rt, c);
        rt.loadSceneNow(app::trackSceneNames().at(0));
        if (std::string(mode) == keys::OnlineMultiPlayer) return frames(60);
        ASSERT_TRUE(until([&] {
            auto* line = rt.find("StartLine_lapCounter");
            return line && line->getComponent<LapCounter>()->startTimer;
        }, 60 * 8));
    }
};

}  // namespace

TEST(KeyboardOnly, EveryPageAndOverlayKeepsASelection) {
    Game g;
    ASSERT_TRUE(g.until([&] { return g.scene() == "Menu" && g.page() == 0; }, 400));
    g.frames(3);

    // The menu: each page reached from the hub with keys, walked, and left with Escape.
    struct MenuPage {
        const char* name;
        std::vector<const char*> buttons;  // pressed in turn from the hub
        int page;
    } menuPages[] = {
        {"hub", {}, 0},
        {"controls", {"btn_Controls"}, 4},
        {"settings", {"btn_Settings"}, 5},
        {"sound", {"btn_Settings", "btn_Sound"}, 6},
        {"graphics", {"btn_Settings", "btn_Graphics"}, 7},
        {"best times", {"btn_Leaderboards"}, 8},
        {"modes", {"btn_OnePlayer"}, 1},
        {"championships", {"btn_OnePlayer", "btn_Championship", "btn_ValidateChampionship"}, 11},
        {"cars", {"btn_OnePlayer", "btn_Arcade", "btn_ValidateArcadeTrial"}, 3},
        {"tracks", {"btn_OnePlayer", "btn_Arcade", "btn_ValidateArcadeTrial", "btn_CarsContinue"}, 2},
        {"two players' cars", {"btn_TwoPlayers", "btn_Arcade", "btn_ValidateArcadeTrial"}, 3},
    };
    for (const MenuPage& p : menuPages) {
        for (const char* b : p.buttons) g.press(b, p.name);
        g.dismissAds(p.name);
        ASSERT_EQ(g.page(), p.page) << p.name;
        g.walk(p.name);
        for (int back = 0; back < 4 && g.page() != 0; ++back) {
            g.key(K::Escape, std::string(p.name) + ", going back");
            g.dismissAds(p.name);
        }
        ASSERT_EQ(g.page(), 0) << p.name << ": Escape leads back to the hub";
    }
    EXPECT_TRUE(g.bannerSeen) << "the banner showed over the menu pages";

    // The lobby, from the hub's online button.
    g.press("btn_Online", "online");
    ASSERT_TRUE(g.until([&] { return g.scene() == "ZNK_Lobby"; }));
    g.frames(2);
    g.walk("lobby");

    // Arcade: the pause page, the finish, the results; "Double it" plays the video and the board keeps a
    // selection after it closes.
    g.race("Arcade");
    g.check("racing");
    g.key(K::P, "pause");
    ASSERT_EQ(g.page(), 0);
    g.walk("pause");
    g.press("btn_Resume", "pause");
    EXPECT_EQ(g.page(), 5);
    g.finishRace();
    ASSERT_TRUE(g.until([&] { return g.page() == 10; }));
    g.check("finish");
    ASSERT_TRUE(g.until([&] { return g.page() == 6; }, 60 * 10));
    g.frames(30);
    g.walk("Arcade results");
    g.press("doubleBtn", "Arcade results");
    ASSERT_TRUE(g.adCovers()) << "the rewarded video plays";
    g.dismissAds("Arcade results: the video");
    EXPECT_FALSE(g.rt.activeScene()->findAnyObject("doubleBtn")->activeInHierarchy());
    g.walk("Arcade results after the video");

    // Time Trial: the name entry after the finish.
    g.race("TimeTrial");
    g.finishRace();
    ASSERT_TRUE(g.until([&] { return g.page() == 9; }, 60 * 10));
    g.frames(30);
    g.walk("name entry");

    // A championship race: its results and standings, then the page before the next track.
    g.race("Championship");
    g.finishRace();
    ASSERT_TRUE(g.until([&] { return g.page() == 12; }, 60 * 10));
    g.frames(60);
    g.walk("championship results");
    g.press("btn_NextPage", "championship results");
    g.frames(60);
    g.walk("championship standings");

    // The online pause page: the race goes on behind it.
    g.race("OnlineMultiPlayer");
    g.key(K::P, "online pause");
    ASSERT_EQ(g.page(), 15);
    g.walk("online pause");

    for (const char* ad : {"Ad_Interstitial", "Ad_Rewarded"})
        EXPECT_NE(std::find(g.adsSeen.begin(), g.adsSeen.end(), ad), g.adsSeen.end()) << ad << " never showed";
}
