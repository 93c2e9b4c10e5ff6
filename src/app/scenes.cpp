#include "app/scenes.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "championship/championship_inventory.h"
#include "content/front_scenes.h"
#include "content/menu/menu_scene.h"
#include "content/menu/track_pictures.h"
#include "content/online_scenes.h"
#include "content/race_scene.h"
#include "content/test_scene.h"
#include "content/track.h"

namespace app {
namespace {

/// What reading data/tracks said: one line per track left out, or about the folder itself.
std::vector<std::string>& trackProblems() {
    static std::vector<std::string> problems;
    return problems;
}

/// The tracks of data/tracks, read once per program (a file that cannot be read is reported once and
/// left out).
const std::vector<content::TrackDef>& trackDefs() {
    static const std::vector<content::TrackDef> defs = [] {
        pr::Log log;
        log.setSink([](std::string_view line) {
            trackProblems().emplace_back(line);
            std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
        });
        return content::loadTrackDefs(content::dataFolder() / "tracks", log);
    }();
    return defs;
}

}  // namespace

const content::TrackDef* trackDefOf(std::string_view sceneName) {
    for (const content::TrackDef& def : trackDefs())
        if (def.sceneName == sceneName) return &def;
    return nullptr;
}

pr::SceneList makeSceneList() {
    pr::SceneList list;
    list.add("Boot", content::buildBootScene);
    list.add("Menu", [](pr::Scene& s) { content::buildMenuScene(s, trackDefs()); });
    for (const content::TrackDef& def : trackDefs()) {
        const content::TrackDef* track = &def;
        list.add(def.sceneName, [track](pr::Scene& s) {
            content::buildTrack(s, *track);  // queues its heavy work as load steps
            s.addLoadStep([track](pr::Scene& s) {
                // The menu's track pictures (once per run): the results' previews and the adverts use them.
                content::menu::registerTrackPictures(s.runtime(), trackDefs());
                content::RaceSceneInfo info;
                info.trackName = track->displayName;
                content::addRaceObjects(s, info);
            });
        });
    }
    list.add("ZNK_Lobby", content::buildLobbyScene);
    list.add("ZNK_OnlineRace", content::buildOnlineRaceScene);
    list.add("TestScene", content::buildTestScene);
    // Every championship track should be a scene of the game: say so once per program when one is not
    // (the championship keeps it; racing it returns to the championship page).
    static const bool checked = [&list] {
        pr::Log log;
        const std::filesystem::path file = content::dataFolder() / kChampionshipsFile;
        pr::Log quiet;
        quiet.setSink([](std::string_view) {});  // a file that cannot be read is reported where it is used
        checkChampionshipTracks(loadChampionshipInventory(file, quiet), file.string(), list, log);
        return true;
    }();
    (void)checked;
    return list;
}

std::vector<std::string> trackSceneNames() {
    std::vector<std::string> names;
    for (const content::TrackDef& def : trackDefs())
        names.push_back(def.sceneName);
    return names;
}

std::string unknownTrackMessage(std::string_view name) {
    std::string says = "unknown track '" + std::string(name) + "' (see --list-scenes)";
    trackDefs();
    // Why it may not be there: a track file left out (its scene name is inside it, so any of them may
    // have been this one), or the folder itself.
    const std::vector<std::string>& problems = trackProblems();
    if (problems.empty()) return says;
    says += "; " + problems.front();
    if (problems.size() > 1) says += " (and " + std::to_string(problems.size() - 1) + " more)";
    return says;
}

bool isTrackScene(std::string_view name) {
    const std::vector<std::string> names = trackSceneNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace app
