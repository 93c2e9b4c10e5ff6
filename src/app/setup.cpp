/*
 * Turns the parsed options into a runtime that is ready to play. A windowed run calls
 * setUpRuntime, then installNetClient, and startFirstScene last, so the preference store and the
 * network client are registered before the first scene is loaded. The steps share nothing but the
 * runtime, where they leave their services, systems and scene.
 */
#include "app/setup.h"

#include <cstdio>
#include <cstdlib>

#include "app/headless_championship.h"
#include "app/scenes.h"
#include "frontend/main_menu_init.h"
#include "content/race_scene.h"
#include "platform/input/input.h"
#include "platform/net/net_system.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/run_records.h"
#include "platform/prefs/store_location.h"
#include "frontend/quality_selector.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"

namespace app {

// Every path through here sets one Prefs service, but RunRecords is set only when both opens on
// the database succeed, so code that uses recorded runs must cope with that service being absent.
void openPreferenceStore(pr::Runtime& rt, const Options& o) {
    // A browser that refuses its storage (private mode, no quota) plays on in memory; the store warning
    // tells the player once, as for a store that cannot be opened.
    if (o.prefsPath.empty() && !pr::persistentStorageAvailable()) {
        rt.log().error("pocketrace: this browser keeps no saves; preferences will not be kept this run");
        auto standIn = std::make_shared<pr::MemoryPrefs>();
        standIn->standInFor("this browser keeps no saves (private mode or no storage quota)");
        rt.setService<pr::Prefs>(standIn);
        return;
    }
    if (auto store = pr::SqlitePrefs::open(pr::resolvePrefsPath(o.prefsPath), rt.log())) {
        // The recorded runs (time-trial ghosts) live in the same database, in a table of their own.
        if (auto records = pr::SqliteRunRecords::open(store->path(), rt.log()))
            rt.setService<pr::RunRecords>(std::shared_ptr<pr::RunRecords>(std::move(records)));
        // Moved last: the records above still need store->path(), and store is null after this
        // line.
        rt.setService<pr::Prefs>(std::shared_ptr<pr::Prefs>(std::move(store)));
    } else {
        rt.log().error("pocketrace: preferences will not be kept this run");
        auto standIn = std::make_shared<pr::MemoryPrefs>();
        standIn->standInFor("no preference store could be opened");
        rt.setService<pr::Prefs>(standIn);
    }
}

// Seeding comes before the other steps, so none of them draws from an unseeded source. The quality
// level is restored only once the store is open.
void setUpRuntime(pr::Runtime& rt, const Options& o) {
    rt.random().setSeed(o.seed);
    if (o.verbose) rt.log().lockOn();
    openPreferenceStore(rt, o);
    restoreQualityLevel(rt);
    pr::installPhysics(rt);
    pr::inputOf(rt);
}

std::shared_ptr<pr::net::NetClient> installNetClient(pr::Runtime& rt, const Options& o) {
    pr::net::ClientSettings settings;
    // The port counts only together with a host; given alone, it is ignored and both settings keep
    // their defaults.
    if (!o.serverHost.empty()) {
        settings.host = o.serverHost;
        settings.port = o.serverPort;
    }
    if (const char* key = std::getenv("POCKETRACE_SERVER_SECRET")) settings.secret = key;
    std::shared_ptr<pr::net::NetClient> client(pr::net::makePlatformClient(settings, &rt.log()));
    rt.setService<pr::net::NetClient>(client);
    // NetSystem gets a plain reference, so the shared pointer registered above must keep the
    // client alive: runWindowed drops the returned one.
    rt.addSystem(std::make_unique<pr::net::NetSystem>(*client));
    return client;
}

// The first request that applies wins: championship, then race, then a single scene.
bool startFirstScene(pr::Runtime& rt, const Options& o) {
    if (o.championship) {
        std::string error;
        if (startChampionship(rt, o, error)) return true;
        std::fprintf(stderr, "pocketrace: %s\n", error.c_str());
        return false;
    }
    if (o.race) {
        if (!isTrackScene(o.track)) {
            std::fprintf(stderr, "pocketrace: %s\n", unknownTrackMessage(o.track).c_str());
            return false;
        }
        // Stored before the load, so the choices are in place when the race scene is built.
        content::RaceChoices choices;
        choices.mode = o.mode;
        choices.players = o.players;
        choices.difficulty = o.difficulty;
        content::storeRaceChoices(rt, choices);
        if (!rt.loadSceneNow(o.track)) return false;
        // The start line can be found only after the load. A track without that object or its
        // counter keeps its own lap count.
        if (o.laps)
            if (pr::GameObject* line = rt.find("StartLine_lapCounter"))
                if (auto* counter = line->getComponent<LapCounter>()) counter->lapNumber = *o.laps;
        // The two-player layout is a setting of the race manager, read by its set-up before the first frame.
        if (Game_Manager* gm = Game_Manager::instance(rt)) gm->splitScreenVertical = o.splitScreenVertical;
        return true;
    }
    std::string scene = o.scene.empty() ? rt.sceneList().at(0).name : o.scene;
    if (rt.sceneList().indexOf(scene) < 0) {
        std::fprintf(stderr, "pocketrace: unknown scene '%s' (see --list-scenes)\n", scene.c_str());
        return false;
    }
    if (!rt.loadSceneNow(scene)) return false;
    // Page 0 is a real request; a negative number means none was made.
    if (o.menuPage >= 0)
        if (pr::GameObject* entry = rt.find("MainMenuInit"))
            if (auto* init = entry->getComponent<MainMenuInit>()) init->openOnPage = o.menuPage;
    return true;
}

}  // namespace app
