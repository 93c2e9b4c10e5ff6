#pragma once
// LoadAScene: the scene loads bound to buttons. Every one loads in the background and releases the
// activation at once, so the new scene replaces this one as soon as it is built.

#include <string>

#include "platform/core/core.h"

/// Scene loading for buttons (see the file comment).
class LoadAScene : public pr::Component {
  public:
    /// Loads the scene of build index `value` after two ends of frame.
    void LoadASceneWithThisNumber(int value);
    /// Loads the active scene again.
    void ReloadAScene();
    /// Loads the scene with this name.
    void ZNK_LoadAScene(const std::string& scenName);
    /// Back to the menu from a race: page `loadingScreen` on "Canvas_MainMenu" (when there), then "Menu".
    void ZNK_LoadMenuScene(int loadingScreen);

    /// The scene's LoadAScene, on its object named "LoadAScene"; null when the scene has none.
    static LoadAScene* inScene(pr::Runtime& rt);

    /// The load itself: in the background with the activation released at once. False for an unknown
    /// scene (logged).
    static bool LoadInBackground(pr::Runtime& rt, const std::string& sceneName);
    static bool LoadInBackground(pr::Runtime& rt, int buildIndex);

  private:
    pr::Routine F_LoadAfterTwoFrames(int buildIndex);
};
