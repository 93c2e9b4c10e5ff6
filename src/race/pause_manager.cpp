/*
 * Switches a race between running and paused by calling Pause on the race components it finds by
 * object name or tag. The touch button's handler opens a menu page, gives a button on it the
 * selection and then runs that broadcast; in an online race it stops after the page. At the start
 * of the race another component notes whether the touch canvas is showing, and its later call
 * brings the canvas back only in that case.
 */
#include "race/pause_manager.h"

#include "ai/car_ai.h"
#include "frontend/menu_manager.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "platform/render/particles.h"
#include "platform/ui/ui.h"
#include "race/countdown.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"
#include "vehicle/cam_follow.h"
#include "vehicle/car_controller.h"
#include "vehicle/skid.h"

namespace {

/// Selects `button` and sets the submit button of the event system's input module.
void selectWithSubmit(pr::EventSystem& events, pr::GameObject& button) {
    events.setSelectedGameObject(&button);
    if (auto* module = events.getComponent<pr::StandaloneInputModule>()) module->submitButton = "Submit";
}

}  // namespace

void PauseManager::PauseGame() {
    pr::Runtime& rt = runtime();
    if (pr::GameObject* gm = rt.find("Game_Manager")) {
        if (auto* c = gm->getComponent<Countdown>()) c->Pause();
        if (auto* m = gm->getComponent<Game_Manager>()) m->Pause();
    }
    for (pr::GameObject* o : rt.findAllWithTag("Car")) {
        if (auto* c = o->getComponent<CarController>()) c->Pause();
        if (auto* ai = o->getComponent<CarAI>()) ai->Pause();
    }
    for (pr::GameObject* o : rt.findAllWithTag("CarCamera"))
        if (auto* cam = o->getComponent<Cam_Follow>()) cam->Pause();
    for (pr::GameObject* o : rt.findAllWithTag("ParticleSystem")) {
        // The effect's own playing state picks the direction, so no flag is kept here: a playing
        // effect is paused, one that isn't playing is played.
        if (auto* p = o->getComponent<pr::ParticleEffect>()) {
            if (p->isPlaying())
                p->pause();
            else
                p->play();
        }
        if (auto* t = o->getComponent<SkidTrail>()) t->Pause();
    }
    if (pr::GameObject* line = rt.find("StartLine_lapCounter"))
        if (auto* l = line->getComponent<LapCounter>()) l->Pause();
}

namespace ZNK {

void PauseMobile::DisplayUIPauseMenu() {
    pr::Runtime& rt = runtime();
    // Cleared first, so a scene without an event system leaves it null and the selections below
    // are skipped instead of using an old reference.
    eventSystem = nullptr;
    if (pr::GameObject* es = rt.find("EventSystem"))
        if (auto* e = es->getComponent<pr::EventSystem>()) eventSystem = e;
    const bool onlineRace = pr::prefsOf(rt).getString(keys::Which_GameMode) == keys::OnlineMultiPlayer;
    if (!onlineRace) {
        if (canvas_MainMenu) {
            canvas_MainMenu->GoToOtherPageWithHisNumber(0);
            if (pr::GameObject* sound = rt.find("btn_Sound"); sound && eventSystem)
                selectWithSubmit(*eventSystem, *sound);
        }
        // Stands outside the canvas check, so the race pauses even when no menu is linked.
        if (pr::GameObject* pm = rt.find("PauseManager"))
            if (auto* p = pm->getComponent<PauseManager>()) p->PauseGame();
    } else if (canvas_MainMenu) {
        canvas_MainMenu->GoToOtherPageWithHisNumber(15);
        if (pr::GameObject* resume = rt.find("btn_ResumeOnline"); resume && eventSystem)
            selectWithSubmit(*eventSystem, *resume);
    }
}

}  // namespace ZNK

void MobileInitAfterPause::onStart() {
    // Tests the whole hierarchy: a canvas under an inactive parent counts as not shown.
    if (MobileInputCanvas && MobileInputCanvas->activeInHierarchy()) b_MobileInputActivated = true;
}

void MobileInitAfterPause::ActivateMobileInput() {
    if (MobileInputCanvas && b_MobileInputActivated) MobileInputCanvas->setActive(true);
}
