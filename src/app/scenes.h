#pragma once
// The scene list: every scene the game can load, by build index.
//   0 "Boot"   the boot screen (InitPage)
//   1 "Menu"   the main menu
//   2…         one scene per track, by the track's scene name
//   then       "ZNK_Lobby", the online lobby, "ZNK_OnlineRace", the online race, and
//              "TestScene", a scene that exercises the loop

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

namespace content {
struct TrackDef;
}

namespace app {

/// Build index of each scene, by name, as the game loads them.
pr::SceneList makeSceneList();

/// The scene names of the tracks, in the order the game lists them.
std::vector<std::string> trackSceneNames();

/// The one-line refusal of a track name that is no track: "unknown track 'X' (see --list-scenes)",
/// followed by what reading the tracks said (a track file left out, the tracks folder), when it said
/// something.
std::string unknownTrackMessage(std::string_view name);

/// True when `name` is the scene name of a track.
bool isTrackScene(std::string_view name);

/// The track whose scene is `sceneName`, or null (the definitions live as long as the program).
const content::TrackDef* trackDefOf(std::string_view sceneName);

}  // namespace app
