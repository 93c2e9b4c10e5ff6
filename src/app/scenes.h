#pragma once
// The scene list: every scene the game can load, by build index.

#include "platform/core/core.h"

namespace app {

/// Build index of each scene, by name, as the game loads them.
pr::SceneList makeSceneList();

}  // namespace app
