#pragma once
// A main menu in a test runtime: the real menu scene with three copies of the first track file (the third
// locked), empty track scenes to load, scripted input and a preference store that can outlive the runtime
// (a second World on the same store is the game's next start).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/menu/menu_pages.h"
#include "content/menu/menu_scene.h"
#include "content/race_scene.h"
#include "content/track.h"
#include "persistence/keys.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"

namespace menutest {

/// Three tracks built from the first track file: "Track_A", "Track_B", "Track_C" (locked).
inline std::vector<content::TrackDef> threeTracks() {
    pr::Log log;
    log.setEnabled(false);
    std::vector<content::TrackDef> all = content::loadTrackDefs(content::dataFolder() / "tracks", log);
    std::vector<content::TrackDef> out;
    const char* letters[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        content::TrackDef d = all.at(size_t(i) % all.size());
        d.sceneName = std::string("Track_") + letters[i];
        d.displayName = std::string("Track ") + letters[i];
        d.menu.unlockedFromStart = i < 2;
        d.menu.leaderboard = {{"A" + std::string(letters[i]), 61000 + i}, {"B", 62000}};
        out.push_back(std::move(d));
    }
    return out;
}

struct World {
    std::vector<content::TrackDef> tracks = threeTracks();
    std::shared_ptr<pr::MemoryPrefs> store;
    pr::Runtime rt;
    std::vector<std::string> logLines;

    explicit World(std::shared_ptr<pr::MemoryPrefs> shared = std::make_shared<pr::MemoryPrefs>(),
                   bool start = true)
        : store(std::move(shared)), rt(scenes()) {
        rt.log().setSink([this](std::string_view l) { logLines.emplace_back(l); });
        rt.log().lockOn();  // the wallet switches the log off; these tests read it
        rt.setService<pr::Prefs>(store);
        pr::installPhysics(rt);  // the car page's displays are real cars
        pr::inputOf(rt);
        if (start) startMenu();
    }
    pr::SceneList scenes() {
        pr::SceneList l;
        l.add("Boot", [](pr::Scene&) {});
        l.add("Menu", [this](pr::Scene& s) { content::buildMenuScene(s, tracks); });
        for (const content::TrackDef& t : tracks) l.add(t.sceneName, [](pr::Scene& s) { s.createObject("TrackRoot"); });
        l.add("ZNK_Lobby", content::buildLobbyPlaceholder);
        return l;
    }
    void startMenu() {
        rt.loadSceneNow("Menu");
        frame();
        frame();
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) rt.frame(1.0 / 60.0);
    }
    pr::Prefs& prefs() { return *store; }
    pr::GameObject* object(const std::string& name) {
        pr::Scene* s = rt.activeScene();
        return s ? s->findAnyObject(name) : nullptr;
    }
    template <class T>
    T& get(const std::string& name) {
        pr::GameObject* o = object(name);
        EXPECT_NE(o, nullptr) << name;
        T* c = o ? o->getComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }
    Menu_Manager& pages() { return get<Menu_Manager>("Canvas_MainMenu"); }
    MainMenu& table() { return get<MainMenu>("ScrollMenu_Manager"); }
    UIButtons& trackButtons() { return get<UIButtons>("TrackSelection"); }
    int page() { return pages().CurrentPage; }
    std::string selected() {
        pr::GameObject* o = pr::eventSystemOf(rt)->currentSelectedGameObject();
        return o ? o->name() : "";
    }
    bool shown(const std::string& name) {
        pr::GameObject* o = object(name);
        return o && o->activeInHierarchy();
    }
    /// The object's own active flag (its page may be hidden).
    bool on(const std::string& name) {
        pr::GameObject* o = object(name);
        return o && o->activeSelf();
    }
    void showPage(int number) {
        pages().GoToOtherPageWithHisNumber(number);
        frame();
    }
    std::string text(const std::string& name) {
        pr::GameObject* o = object(name);
        auto* t = o ? o->getComponentInChildren<pr::Text>(true) : nullptr;
        return t ? t->text : "<none>";
    }
    /// Clicks a button as a script would (it must be interactable), then runs a frame.
    void click(const std::string& name) {
        auto& b = get<pr::Button>(name);
        EXPECT_TRUE(b.isInteractable()) << name;
        b.click();
        frame();
    }
    bool logged(const std::string& line) const {
        for (const std::string& l : logLines)
            if (l == line) return true;
        return false;
    }
};

}  // namespace menutest
