/*
 * Counts Timer down from the number of texts and acts only when its whole second changes. Each
 * change shows a text and plays its clip, second 0 also starts the race, and falling below zero
 * clears the text. After that onFrame() makes no more steps.
 */
#include "race/countdown.h"

#include <cmath>

#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"

void Countdown::onStart() {
    Timer = float(list_Txt.size());
    if (auto* a = getComponent<pr::AudioSource>()) _audio = a;
    if (!gameManager)
        if (pr::GameObject* gm = runtime().find("Game_Manager"))
            if (auto* m = gm->getComponent<Game_Manager>()) gameManager = m;
}

void Countdown::onFrame() {
    // The online race runs its own countdown.
    if (gameMode_.get(pr::prefsOf(runtime())) == keys::OnlineMultiPlayer) return;
    // Timer >= 0: a timer that lands exactly on 0 still takes the step that clears the text.
    if (b_ActivateCountdown && !b_Pause && Timer >= 0.0f) step(runtime().time().deltaTime());
}

void Countdown::step(float dt) {
    Timer -= dt;
    const int whole = int(std::floor(std::fmod(Timer, 60.0f)));  // −1 just below zero
    const std::string s = std::to_string(whole);
    // Comparing with the last value limits the work, and the RaceStart() call, to one frame per
    // second value.
    if (pr::Text* txt = txt_Countdown.get(); txt && s != LastTimer) {
        if (Timer >= 0.0f) {
            // Seconds count down while the index counts up: with 3 texts, Timer 2.98 gives whole 2
            // and k 0, and Timer 0.5 gives whole 0 and k 2.
            const int k = int(list_Txt.size()) - 1 - whole;
            if (k >= 0 && k < int(list_Txt.size())) {
                txt->text = list_Txt[size_t(k)];
                if (k < int(list_Audio.size()) && list_Audio[size_t(k)])
                    if (pr::AudioSource* a = _audio.get()) {
                        a->clip = list_Audio[size_t(k)];
                        a->play();
                    }
            }
            if (s == "0")
                if (Game_Manager* gm = gameManager.get()) gm->RaceStart();
        } else {
            txt->text.clear();
        }
    }
    LastTimer = s;
}

void Countdown::Pause() {
    b_Pause = !b_Pause;
    if (pr::AudioSource* a = _audio.get()) {
        if (b_Pause)
            a->pause();
        else
            a->unPause();
    }
}
