/*
 * Builds the results board of a race row by row and, in a championship, turns it into the series
 * standings. Each frame rows() takes the places from the lap counter and adds the finished car
 * whose place is due, so listScore, listPoints and listCarPosition grow together and share one
 * index. ZNK_NextTrackOrRestartChampionship completes the board and hands the lists to the
 * championship manager. Part2 receives the standings, writes them into the same rows and then
 * checks whether the next championship opens. Player 1's reward is paid from addRow and once more
 * by DoubleReward.
 */
#include "race/time_result.h"

#include <cmath>

#include <algorithm>

#include "ads/ads_controller.h"
#include "championship/update_sprite_scale.h"
#include "frontend/ui_effects.h"
#include "persistence/justasec.h"
#include "persistence/keys.h"
#include "platform/audio/audio.h"
#include "platform/prefs/prefs.h"
#include "race/lap_counter.h"
#include "race/race_time.h"
#include "vehicle/car_controller.h"

namespace {

// The adverts go through the ads controller when there is one; without one there is no banner to
// hide, no interstitial and no video (so the double-reward button stays hidden).
bool adsControllerExists(pr::Runtime& rt) {
    return AdsController::instance(rt) != nullptr;
}
void hideBanner(pr::Runtime& rt) {
    if (AdsController* ads = AdsController::instance(rt)) ads->HideBanner();
}
void showInterstitial(pr::Runtime& rt, bool video) {
    if (AdsController* ads = AdsController::instance(rt)) ads->ShowInterstitial(video);
}
void showRewardedVideo(pr::Runtime& rt) {
    if (AdsController* ads = AdsController::instance(rt)) ads->AdsShowVideo();
}

void setActive(const pr::Ref<pr::GameObject>& o, bool on) {
    if (pr::GameObject* g = o.get()) g->setActive(on);
}

// The rows' children are used by index: 0 place, 1 name, 2 time, 3 points. A missing child or one
// without a Text gives nullptr, which callers have to test for.
pr::Text* childText(pr::GameObject& row, size_t i) {
    const auto& children = row.transform().children();
    return i < children.size() ? children[i]->gameObject().getComponent<pr::Text>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// First frame

void TimeResult::onStart() {
    hideBanner(runtime());
    if (objStamp* s = objStamp_01.get()) {
        s->gameObject().setActive(true);
        s->AP_LogoAnimation();
    }
    changeBtnNavigation = std::make_unique<ZNK_ChangeButtonNavigation>();
    // Selects the next-page button so that keyboard and pads have a control to act on as soon as
    // the board appears.
    if (pr::GameObject* es = runtime().find("EventSystem"))
        if (auto* events = es->getComponent<pr::EventSystem>())
            if (btn_NextPage) events->setSelectedGameObject(&btn_NextPage->gameObject());
}

void TimeResult::onEnable() {
    pr::Ref<TimeResult> self(this);
    // The returned id has to be kept for onDisable. Each enable adds a listener, so without the
    // matching removal one reward event would call DoubleReward several times.
    rewardListener_ = AdsController::RewardRec(runtime()).add([self] {
        if (self) self->DoubleReward();
    });
}

void TimeResult::onDisable() {
    AdsController::RewardRec(runtime()).remove(rewardListener_);
    rewardListener_ = 0;
}

// Repeats the lookup until the start line is found and then keeps the reference. slots(), rows()
// and fadeSounds() read only the kept reference, which is why onFrame calls this first.
LapCounter* TimeResult::counter() {
    if (!lapCounter)
        if (pr::GameObject* line = runtime().find("StartLine_lapCounter"))
            lapCounter = line->getComponent<LapCounter>();
    return lapCounter.get();
}

int TimeResult::slots() const {
    return lapCounter ? int(lapCounter->carPosition.size()) : 0;
}

// Points fall by one per place: with 8 slots the first place gets 8 and the eighth gets 1.
int TimeResult::RacePoints(int position) const {
    return slots() + 1 - position;
}

bool TimeResult::championshipMode() const {
    return pr::prefsOf(runtime()).getString(keys::Which_GameMode) == keys::Championship;
}

void TimeResult::onFrame() {
    counter();
    // Stops once the standings are requested, because from then on the rows no longer belong to
    // the cars they were created for.
    if (!b_btn_NextTrack) rows();
    fadeSounds();
}

// ---------------------------------------------------------------------------------------------------
// Rows

void TimeResult::rows() {
    LapCounter* lc = lapCounter.get();
    if (!lc) return;
    const int n = slots();
    // The sizes differ on the first frame that has a lap counter with cars. The flags are created
    // then, and the scroll content is made tall enough for all n rows.
    if (int(TimeIsCalulated.size()) != n) {
        TimeIsCalulated.assign(size_t(n), false);
        if (objScoreContent) objScoreContent->sizeDelta = pr::Vec2(0.0f, rowHeight * float(n));
    }
    // The places are the lap counter's race order: each car its own, the finished cars first in the
    // order of their times.
    lc->finalPositions(place_, placeOrder_);
    const std::vector<int>& place = place_;
    for (int i = 0; i < n && size_t(i) < place.size(); ++i) {
        const size_t k = size_t(i);
        // A row needs a finished car without a row whose place is the next one due. addRow
        // advances PositionCounter inside this loop, so several rows can appear in one pass. If
        // slot 2 is first and slot 0 second, slot 0 has already been passed and gets its row on
        // the next frame.
        if (lc->raceFinished[k] && !TimeIsCalulated[k] && place[k] == PositionCounter) addRow(i);
    }
}

void TimeResult::addRow(int slot) {
    pr::Runtime& rt = runtime();
    LapCounter* lc = lapCounter.get();
    rt.log().write("valueee->" + std::to_string(slot));
    TimeIsCalulated[size_t(slot)] = true;
    const int points = RacePoints(PositionCounter);
    // Stays null when the row template or its container is not set. The points are still recorded
    // below, so the championship result does not depend on the display.
    pr::GameObject* row = nullptr;
    if (objScore && objScoreContent) {
        row = &rt.instantiate(*objScore, &objScoreContent->transform());
        // The offset uses the number of rows before this one is added: the third row sits at -2 *
        // rowHeight.
        if (auto* r = row->getComponent<pr::RectTransform>())
            r->anchoredPosition = pr::Vec2(0.0f, -rowHeight * float(listScore.size()));
        if (pr::Text* t = childText(*row, 0)) t->text = std::to_string(PositionCounter);
        PlayerName(slot, childText(*row, 1));
        if (pr::Text* t = childText(*row, 2)) t->text = F_Timer(lc ? lc->carTime[size_t(slot)] : 0.0f);
        row->setName(std::to_string(PositionCounter));
    }
    // Added even when row is null, to keep the three lists at the same length; readers of
    // listScore skip null rows.
    listScore.emplace_back(row);
    listPoints.push_back(points);
    listCarPosition.push_back(slot);

    // The reward: player 1's row in a field large enough to give at least 6 points, paid once.
    if (slot == 0 && points >= 6 && !b_RewardPaid) {
        showInterstitial(rt, false);
        rt.log().write("Give Rewards");
        setActive(RewardsPanel, true);
        setActive(doubleBtn, adsControllerExists(rt));
        // The range's upper bound is exclusive, so the factor is 19 to 38: 8 points pay between
        // 152 and 304. The amount is kept in rew because DoubleReward pays it again.
        rew = float(rt.random("results").range(19, 39) * points);
        if (Price) Price->text = std::to_string(int(rew));
        if (Justasec* wallet = Justasec::Instance(rt)) wallet->AddS(rew);
        b_RewardPaid = true;
        // Comes after AddS so that the shown balance includes the payment.
        showBalance();
    }
    rt.log().write("Final->" + std::to_string(points));
    if (row && championshipMode())
        if (pr::Text* t = childText(*row, 3)) t->text = "+" + std::to_string(points);
    // Advanced last, since the points, the row's text and its name all use the current place.
    ++PositionCounter;
}

std::string TimeResult::F_Timer(float value) {
    return raceTimeText(value);
}

// ---------------------------------------------------------------------------------------------------
// Race names

// A computer car's driver is drawn once (a name of CPUNames, different from the other cars' while
// names remain, and a number from 22 to 67887, which is kept but not shown) and kept: for the race
// outside a championship, for the whole series in one (the championship manager holds the names), so
// the rows and the standings name each car the same way, by its first name alone.
const ComputerDriver& TimeResult::driverOf(int slot) {
    // In a championship the manager holds the drivers, so they do not depend on this component;
    // without a manager the component's own list is used.
    championshipM* m = championshipMode() ? championshipM::instance(runtime()) : nullptr;
    std::vector<ComputerDriver>& drivers = m ? m->driverNames : driverNames_;
    if (slot >= int(drivers.size())) drivers.resize(size_t(slot) + 1);
    // The returned reference points into this vector, and a later call with a higher slot may
    // resize it. Callers therefore copy the name at once and do not keep the reference.
    ComputerDriver& d = drivers[size_t(slot)];
    // A name that is not empty marks a driver already drawn, so repeated calls give the same one.
    if (!d.name.empty()) return d;
    std::vector<std::string> free;
    for (const std::string& n : CPUNames)
        if (std::none_of(drivers.begin(), drivers.end(), [&](const ComputerDriver& used) { return used.name == n; }))
            free.push_back(n);
    // When every name is taken the full list is used again and names can repeat; with no names at
    // all the driver is called "CPU".
    const std::vector<std::string>& from = free.empty() ? CPUNames : free;
    pr::Random& random = runtime().random("results");
    d.name = from.empty() ? std::string("CPU") : from[size_t(random.range(0, int(from.size())))];
    d.number = random.range(22, 67888);
    return d;
}

std::string TimeResult::raceName(int value) {
    LapCounter* lc = counter();
    const CarController* c =
        lc && value >= 0 && value < int(lc->carController.size()) ? lc->carController[size_t(value)].get() : nullptr;
    if (c && c->playerNumber == 1) return "You";
    // The player number alone does not decide: a car numbered 2 with b_AutoAcceleration set is
    // named like a computer car.
    if (c && c->playerNumber == 2 && !c->b_AutoAcceleration) return stringForPlayerText + "2";
    if (useCarName && c) return c->gameObject().name();
    // A person's name alone: the number drawn with it stays off the board.
    return driverOf(value).name;
}

void TimeResult::PlayerName(int value, pr::Text* objNameTxt) {
    const std::string name = raceName(value);
    if (objNameTxt) objNameTxt->text = name;
}

// ---------------------------------------------------------------------------------------------------
// Reward

void TimeResult::ShowVideo() {
    // Nothing is paid here. DoubleReward does that when the listener registered in onEnable is
    // called.
    showRewardedVideo(runtime());
}

void TimeResult::DoubleReward() {
    // addRow has already paid rew once, so the text shows twice the amount while the wallet
    // receives it only one more time: for a reward of 200 the text reads 400 and 200 is added.
    if (Price) Price->text = std::to_string(int(2.0f * rew));
    if (Justasec* wallet = Justasec::Instance(runtime())) wallet->AddS(rew);
    // Hides the button so that the same reward is not offered for doubling again.
    setActive(doubleBtn, false);
    showBalance();
}

void TimeResult::showBalance() {
    Justasec* wallet = Justasec::Instance(runtime());
    if (txt_CoinBalance && wallet) txt_CoinBalance->text = "You have " + std::to_string(std::llround(wallet->getd()));
}

// ---------------------------------------------------------------------------------------------------
// Sound fade

void TimeResult::fadeSounds() {
    LapCounter* lc = lapCounter.get();
    if (!lc) return;
    const float dt = runtime().time().deltaTime();
    for (const auto& ref : lc->carController) {
        CarController* c = ref.get();
        if (!c) continue;
        // This source settles at 0.1 and stays faintly audible, while the two below go silent.
        // Their step is dt, one unit of volume per second, so a full volume of 1 takes a second to
        // fade.
        if (pr::AudioSource* a = c->audio_.get()) a->volume = pr::moveTowards(a->volume, 0.1f, fadeSpeed * dt);
        if (pr::AudioSource* a = c->objSkid_Sound.get()) a->volume = pr::moveTowards(a->volume, 0.0f, dt);
        if (pr::AudioSource* a = c->obj_CarImpact_Sound.get()) a->volume = pr::moveTowards(a->volume, 0.0f, dt);
    }
}

// ---------------------------------------------------------------------------------------------------
// Standings

void TimeResult::ZNK_NextTrackOrRestartChampionship() {
    // Presses are ignored while the first stamp is still animating; without a stamp the step goes
    // ahead at once.
    if (objStamp_01 && !objStamp_01->ZNK_CheckIfAnimationEnded()) return;
    LapCounter* lc = counter();
    if (b_btn_NextTrack || !lc) return;  // the standings are handed over once
    b_btn_NextTrack = true;
    const int n = slots();
    // Needed when the button is used before rows() has sized the flags, since the loop below and
    // addRow index them by slot.
    if (int(TimeIsCalulated.size()) != n) TimeIsCalulated.assign(size_t(n), false);
    // Cars still on track keep driving, but their places freeze where they are (taken before they are
    // marked finished) and their time stays 0.
    const std::vector<int> place = lc->finalPositions();
    for (int i = 0; i < n; ++i)
        lc->raceFinished[size_t(i)] = true;
    // Adds the missing rows in order of place: with 8 cars and 5 rows p runs from 6 to 8. The
    // start value is read once, so the rows added meanwhile do not shift it. These rows go through
    // addRow too, so player 1's reward can still be paid here.
    for (int p = int(listScore.size()) + 1; p <= n; ++p)
        for (int i = 0; i < n && size_t(i) < place.size(); ++i)
            if (place[size_t(i)] == p && !TimeIsCalulated[size_t(i)]) addRow(i);
    // The two lists are parallel: entry k holds the slot of the car in row k and the points it
    // earned in this race.
    if (championshipM* m = championshipM::instance(runtime()))
        m->ZNK_CalculateResult(listCarPosition, listPoints);
    else
        runtime().log().error("Championship results without a championship manager");
}

void TimeResult::ZNK_NextTrackOrRestartChampionship_Part2(const std::vector<int>& carName,
                                                         const std::vector<int>& carPoints) {
    championshipM* m = championshipM::instance(runtime());
    const _Championship* c = m ? m->current() : nullptr;
    setActive(objNextPage, false);
    // Set here as well, so that rows() cannot add to the board while its rows show the standings,
    // whichever way this method was reached.
    b_btn_NextTrack = true;
    // The standings' stamp takes the place of the board's first one.
    if (objStamp* first = objStamp_01.get()) first->gameObject().setActive(false);
    const int tracks = c ? int(c->scenesName.size()) : 0;
    // With 4 tracks an index of 2 takes this branch and becomes 3; an index of 3 is the last track
    // and takes the other one. Without a championship tracks is 0, which also leads to the other
    // branch.
    if (m && m->currentTrackInTheList < tracks - 1) {
        setActive(objNextTrack, true);
        ++m->currentTrackInTheList;
        if (txt_ScreenTitle) txt_ScreenTitle->text = s_NewTitleGlobalresult;
        if (objStamp* s = objStamp_02.get()) {
            s->gameObject().setActive(true);
            s->AP_LogoAnimation();
        }
        if (updateSpriteScale) {
            updateSpriteScale->gameObject().setActive(true);
            updateSpriteScale->ZNK_UpdateNextTrackSprite();
        }
        if (btn_NextTrack) {
            if (pr::GameObject* es = runtime().find("EventSystem"))
                if (auto* events = es->getComponent<pr::EventSystem>())
                    events->setSelectedGameObject(&btn_NextTrack->gameObject());
            // The helper is created in onStart, so before that the buttons keep the navigation
            // they have.
            if (changeBtnNavigation)
                changeBtnNavigation->ZNK_NewButtonNavigation(btn_MainMenu.get(), btn_NextTrack.get(), "Right");
        }
    } else {
        setActive(objRestartChampionship, true);
        // Moves the index one past the last track. The unlock check below recognises a completed
        // series by this index being equal to the number of tracks.
        if (m) ++m->currentTrackInTheList;
        if (txt_ScreenTitle) txt_ScreenTitle->text = s_NewTitleFinalResult;
        if (objStamp* s = objStamp_03.get()) {
            s->gameObject().setActive(true);
            s->AP_LogoAnimation();
        }
        if (updateSpriteScale) {
            updateSpriteScale->gameObject().setActive(true);
            updateSpriteScale->ZNK_UpdateTrackSprite();
        }
        if (btn_MainMenu) {
            if (pr::GameObject* es = runtime().find("EventSystem"))
                if (auto* events = es->getComponent<pr::EventSystem>())
                    events->setSelectedGameObject(&btn_MainMenu->gameObject());
            if (changeBtnNavigation)
                changeBtnNavigation->ZNK_NewButtonNavigation(btn_MainMenu.get(), btn_RestartChampionship.get(),
                                                             "Right");
        }
    }
    setActive(objTxt_Time, false);

    const bool twoPlayers = pr::prefsOf(runtime()).getInt(keys::HowManyPlayers) == 2;
    LapCounter* lc = lapCounter.get();
    // Row k now stands for rank k + 1 of the series and no longer for the car that finished there,
    // so its place, name and points are all rewritten.
    for (size_t k = 0; k < listScore.size() && k < carName.size(); ++k) {
        pr::GameObject* row = listScore[k].get();
        if (!row) continue;
        const int slot = carName[k];
        if (pr::Text* t = childText(*row, 0)) t->text = std::to_string(k + 1);
        std::string name;
        const CarController* car = lc && slot >= 0 && slot < int(lc->carController.size())
                                       ? lc->carController[size_t(slot)].get()
                                       : nullptr;
        // The slot decides who is a player here, unlike in raceName, which reads the car's
        // playerNumber.
        if (slot == 0)
            name = "YOU";
        else if (slot == 1 && twoPlayers)
            name = stringForPlayerText + "2";
        else if (useCarName && car)
            name = car->gameObject().name();
        else
            name = driverOf(slot).name;
        if (pr::Text* t = childText(*row, 1)) t->text = name;
        // The standings show total points and no race times, so the time text of each row is
        // hidden.
        if (pr::Text* t = childText(*row, 2)) t->gameObject().setActive(false);
        if (pr::Text* t = childText(*row, 3)) t->text = k < carPoints.size() ? std::to_string(carPoints[k]) : "";
    }
    // Has to follow the branches above, because it reads the track index they have just advanced.
    ZNK_checkIfNewChampionshipNeedToBeUnlocked(carName, carPoints);
}

// ---------------------------------------------------------------------------------------------------
// Unlocking

void TimeResult::ZNK_checkIfNewChampionshipNeedToBeUnlocked(const std::vector<int>& carName,
                                                           const std::vector<int>& /*carPoints*/) {
    pr::Runtime& rt = runtime();
    championshipM* m = championshipM::instance(rt);
    const _Championship* cur = m ? m->current() : nullptr;
    const int next = m ? m->currentSelectedChampionship + 1 : 0;
    // Goes on only when a championship is loaded, its last track is done and another one follows
    // it. After the third of 4 tracks the index is 3, so this returns.
    if (!cur || m->currentTrackInTheList != int(cur->scenesName.size()) || next >= m->championshipCount()) {
        rt.log().write("No more Championship not Available");
        return;
    }
    // Winning again changes nothing: no medal is shown and nothing is saved.
    if (m->IsUnlocked(next)) return;
    const int players = pr::prefsOf(rt).getInt(keys::HowManyPlayers);
    // carName starts with the leader of the standings. An empty list gives -1, which matches no
    // player.
    const int leader = carName.empty() ? -1 : carName[0];
    // A single player has to lead the series from slot 0; with two players it is enough that
    // either slot 0 or slot 1 leads.
    const bool unlock = (players == 1 && leader == 0) || (players == 2 && (leader == 0 || leader == 1));
    if (!unlock) {
        rt.log().write("New Championship not Available");
        return;
    }
    rt.log().write("New Championship Available");
    setActive(grp_Medal, true);
    // The state list can be shorter than the number of championships. With 2 entries and next = 3
    // it grows to 4, and the added entry 2 stays locked.
    if (int(m->listChampionshipState.size()) <= next) m->listChampionshipState.resize(size_t(next) + 1, false);
    m->listChampionshipState[size_t(next)] = true;
    // Saved only after the flag is set, so that the new state is there when the manager writes its
    // data.
    m->ZNK_Save_ChampionshipData();
    m->ZNK_UnlockTrackInArcadeAndTimeTrialMode(next);
}

void TimeResult::ZNK_RestartChampionship() {
    if (championshipM* m = championshipM::instance(runtime())) m->ZNK_Init_Championship();
}

// Part2 has already moved the track index on, so it must not be advanced again here.
void TimeResult::ZNK_LoadNextChampionshipTrack() {
    if (championshipM* m = championshipM::instance(runtime())) m->ZNK_LoadASceneWhenPlayIsPressed_MainMenu();
}
