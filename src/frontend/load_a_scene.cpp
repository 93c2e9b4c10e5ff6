/*
 * Starts scene loads for buttons. Each button method hands a scene name or build index to one of
 * the two LoadInBackground overloads, which start the load, fade the music and then release the
 * activation. The build-index button goes through a routine first, and the button methods ignore
 * the returned bool.
 */
#include "frontend/load_a_scene.h"

#include "audio/manage_audio.h"
#include "frontend/menu_manager.h"

bool LoadAScene::LoadInBackground(pr::Runtime& rt, const std::string& sceneName) {
    std::shared_ptr<pr::AsyncLoad> op = rt.loadSceneAsync(sceneName);
    // Returning before the fade leaves the current scene's music playing when no load was started.
    if (!op) return false;
    ManageAudio::FadeOutEveryMusic(rt);
    op->setAllowSceneActivation(false);
    op->setAllowSceneActivation(true);
    return true;
}

bool LoadAScene::LoadInBackground(pr::Runtime& rt, int buildIndex) {
    std::shared_ptr<pr::AsyncLoad> op = rt.loadSceneAsync(buildIndex);
    if (!op) return false;
    ManageAudio::FadeOutEveryMusic(rt);
    op->setAllowSceneActivation(false);
    op->setAllowSceneActivation(true);
    return true;
}

LoadAScene* LoadAScene::inScene(pr::Runtime& rt) {
    pr::GameObject* o = rt.find("LoadAScene");
    return o ? o->getComponent<LoadAScene>() : nullptr;
}

void LoadAScene::LoadASceneWithThisNumber(int value) {
    startRoutine("F_LoadAfterTwoFrames", F_LoadAfterTwoFrames(value));
}

pr::Routine LoadAScene::F_LoadAfterTwoFrames(int buildIndex) {
    co_await pr::endOfFrame();
    co_await pr::endOfFrame();
    LoadInBackground(runtime(), buildIndex);
}

void LoadAScene::ReloadAScene() {
    if (const pr::Scene* s = runtime().activeScene()) LoadInBackground(runtime(), s->name());
}

void LoadAScene::ZNK_LoadAScene(const std::string& scenName) { LoadInBackground(runtime(), scenName); }

void LoadAScene::ZNK_LoadMenuScene(int loadingScreen) {
    // The page switches before the load starts; without the canvas or its Menu_Manager the load
    // still goes ahead.
    if (pr::GameObject* o = runtime().find("Canvas_MainMenu"))
        if (auto* m = o->getComponent<Menu_Manager>()) m->GoToOtherPageWithHisNumber(loadingScreen);
    LoadInBackground(runtime(), "Menu");
}
