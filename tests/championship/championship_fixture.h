/*
 * Gives the championship tests a small game that runs without data files. World first makes the
 * definitions, then a runtime whose scene builders keep a pointer back to it; nothing is built
 * until a scene is loaded. Each builder adds a manager that shares the same definitions, so a load
 * brings in a new manager beside one that may have survived. A test therefore sets preferences or
 * edits the definitions first, loads a scene, drives the manager, and reads the result from the
 * stored state, the log lines, the menu page or the recording board.
 */
#pragma once
// A runtime for the championship manager: definitions made in the test, a "Menu" scene with the main
// menu's championship pages (selection page 11, the any-key page 9, loading page 10), two track scenes
// that only hold a manager, a race scene stand-in with a car list and a board that records what the
// manager hands it, and a log that keeps every line.

#include <memory>
#include <string>
#include <vector>

#include "championship/championship_m.h"
#include "championship/menu_transition.h"
#include "championship/v2_championship.h"
#include "content/championship_content.h"
#include "content/menu/championship_page.h"
#include "frontend/menu_manager.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"
#include "vehicle/race_info.h"

namespace champfix {

/// Championships "C0", "C1", … with the given track counts (tracks T_A, T_B, T_A, …); only the first
/// is open from the start.
inline std::shared_ptr<championshipInventory> inventory(std::vector<int> trackCounts) {
    auto inv = std::make_shared<championshipInventory>();
    for (size_t i = 0; i < trackCounts.size(); ++i) {
        _Championship c;
        c.championshipName = "C" + std::to_string(i);
        // A count of 3 gives T_A, T_B, T_A with difficulties 0, 1 and 2; from the third track on
        // the difficulty stays at 2, the highest the championship file accepts.
        for (int t = 0; t < trackCounts[i]; ++t) {
            c.scenesName.push_back(t % 2 == 0 ? "T_A" : "T_B");
            c.TracksName.push_back(t % 2 == 0 ? "Track A" : "Track B");
            c.scenesSprite.emplace_back();
            c.AI_Difficulty.push_back(std::min(t, 2));
        }
        c.UnlockChampionship = i == 0;
        inv->listOfChampionship.push_back(c);
    }
    return inv;
}

/// A board that records the standings it is given.
class RecordingBoard : public ChampionshipBoard {
  public:
    // One entry for each call: cars[i] and points[i] are the standings of the same call, row by
    // row.
    std::vector<std::vector<int>> cars, points;
    int nextTrack = 0, restarts = 0;
    void ZNK_NextTrackOrRestartChampionship_Part2(const std::vector<int>& carName,
                                                  const std::vector<int>& carPoints) override {
        cars.push_back(carName);
        points.push_back(carPoints);
    }
    // Only counted. The board loads nothing, so a scene change seen in a test does not come from
    // here.
    void ZNK_LoadNextChampionshipTrack() override { ++nextTrack; }
    void ZNK_RestartChampionship() override { ++restarts; }
};

// The scene builders and the log sink hold this object's address, so a World has to stay where it
// was constructed and must not be copied or moved.
struct World {
    std::shared_ptr<championshipInventory> inv;
    pr::Runtime rt;
    std::unique_ptr<pr::ScriptedInput> keys;
    std::vector<std::string> lines;
    content::menu::ChampionshipPages menuPages;

    explicit World(std::vector<int> trackCounts = {2, 3, 2}, bool initSave = false)
        : inv(inventory(std::move(trackCounts))), rt(scenes(this, initSave)) {
        keys = std::make_unique<pr::ScriptedInput>(rt);
        rt.log().lockOn();
        // Set before any scene is loaded, so what the manager logs while it starts is recorded
        // too.
        rt.log().setSink([this](std::string_view l) { lines.emplace_back(l); });
    }

    // The tagged wall gives the manager something to put on its layer in every scene. The
    // definitions are shared and not copied, so a test can change w.inv before loading.
    static void addManager(pr::Scene& s, World* w, bool initSave) {
        pr::GameObject& wall = s.createObject("Wall_1");
        wall.setTag("Wall");
        auto& m = s.createObject("championshipManager").addComponent<championshipM>();
        m.champInventory = w->inv;
        m.b_InitSave = initSave;
    }
    // Static because it runs while rt is still being initialised. The pointer is only stored here;
    // the builders use the World's members later, when a scene loads.
    static pr::SceneList scenes(World* w, bool initSave) {
        pr::SceneList l;
        l.add("Menu", [w, initSave](pr::Scene& s) {
            addManager(s, w, initSave);
            pr::GameObject& events = s.createObject("EventSystem");
            events.addComponent<pr::EventSystem>();
            pr::GameObject& canvas = s.createObject("Canvas_MainMenu");
            canvas.addComponent<pr::Canvas>();
            auto makePage = [&s, &canvas](const std::string& name) -> pr::CanvasGroup& {
                pr::GameObject& o = s.createObject(name, &canvas.transform());
                o.addComponent<pr::RectTransform>().stretch();
                auto& g = o.addComponent<pr::CanvasGroup>();
                // Pages start hidden, and the hub is switched on below as the one the menu opens
                // with.
                o.setActive(false);
                return g;
            };
            pr::CanvasGroup& hub = makePage("Page_Hub");
            hub.gameObject().setActive(true);
            pr::CanvasGroup& loading = makePage("Page_Loading");
            pr::GameObject& start = content::menu::buildChampionshipStart(s, canvas);
            pr::GameObject& selection = content::menu::buildChampionshipSelection(s, canvas, 0, 9);
            auto& menu = canvas.addComponent<Menu_Manager>();
            // Page numbers are positions in this list, so it needs twelve entries for page 11 to
            // exist. Places 0 to 8 all hold the hub, and 9, 10 and 11 must agree with the numbers
            // given to linkChampionshipPages, which runs once the list is full.
            for (int i = 0; i < 12; ++i)
                menu.List_GroupCanvas.emplace_back(i == 9    ? start.getComponent<pr::CanvasGroup>()
                                                   : i == 10 ? &loading
                                                   : i == 11 ? selection.getComponent<pr::CanvasGroup>()
                                                             : &hub);
            w->menuPages = content::menu::linkChampionshipPages(menu, 11, 9, 10);
        });
        l.add("T_A", [w, initSave](pr::Scene& s) { addManager(s, w, initSave); });
        l.add("T_B", [w, initSave](pr::Scene& s) { addManager(s, w, initSave); });
        l.add("Race", [w, initSave](pr::Scene& s) {
            addManager(s, w, initSave);
            auto& race = s.createObject("Game_Manager").addComponent<RaceInfo>();
            // Four cars, to match the four-row results that the points test hands to the manager.
            race.list_Cars.resize(4);
            s.createObject("Result_Championship").addComponent<RecordingBoard>();
        });
        return l;
    }

    // Runs one frame after the load, so work left for the first frame is done before the test
    // looks.
    void load(const char* scene) {
        rt.loadSceneNow(scene);
        frames(1);
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i)
            rt.frame(dt);
    }
    // Needs a loaded scene, since the instance pointer is followed without a check.
    championshipM& manager() { return *championshipM::instance(rt); }
    pr::Prefs& prefs() { return pr::prefsOf(rt); }
    // The raw stored text, so tests can tell a rewritten list from one left as it was.
    std::string state() { return prefs().getString("chamionnshipState"); }
    bool logged(std::string_view part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Works only while the Menu scene is loaded; the other scenes have no such canvas.
    Menu_Manager& pages() { return *rt.find("Canvas_MainMenu")->getComponent<Menu_Manager>(); }
};

}  // namespace champfix
