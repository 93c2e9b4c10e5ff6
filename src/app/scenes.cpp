#include "app/scenes.h"

#include "content/test_scene.h"

namespace app {

pr::SceneList makeSceneList() {
    pr::SceneList list;
    // Placeholder: the boot screen (build index 0) and the main menu ("Menu", 1) take these places
    // when they exist; until then the test scene is the only scene.
    list.add("TestScene", content::buildTestScene);
    return list;
}

}  // namespace app
