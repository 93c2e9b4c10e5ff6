/*
 * Runs a race from the start line: finds the cars, ranks them and keeps the clock every frame, and
 * decides at the line when a car has finished. The start-up routine sizes all per-slot lists
 * together once the race manager is ready, and initDone holds back the frame update until then.
 * Each frame copies lap and distance from the path trackers, ranks the slots, then advances the
 * clock. The trigger reads the trackers directly and freezes a finisher's time and place, which
 * the later tie repair and the results' order both build on.
 */
#include "race/lap_counter.h"

#include <algorithm>

#include "ai/car_ai.h"
#include "persistence/keys.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"
#include "race/race_time.h"
#include "vehicle/car_controller.h"

namespace {

std::string lapText(int lap, int of) {
    return "Lap " + std::to_string(lap) + "/" + std::to_string(of);
}

}  // namespace

bool LapCounter::online() { return mode_.get(pr::prefsOf(runtime())) == keys::OnlineMultiPlayer; }

// ---------------------------------------------------------------------------------------------------
// Start-up

void LapCounter::onStart() {
    if (!online()) Online_InitLapCOunter();
}

// Stopping the routine by name first means a repeated call restarts the sequence instead of
// running two that both resize the lists.
void LapCounter::Online_InitLapCOunter() {
    stopRoutine("I_InitLapCounter");
    startRoutine("I_InitLapCounter", I_InitLapCounter());
}

pr::Routine LapCounter::I_InitLapCounter() {
    pr::Runtime& rt = runtime();
    if (inventoryItemCar) b_ActivateLapCounter = inventoryItemCar->b_LapCounter;
    if (pr::GameObject* path = rt.find("Track_Path"))
        if (auto* route = path->getComponent<WaypointCircuit>()) Track = route;
    // Looks the manager up only while gameManager is empty, so the waits below can call it
    // repeatedly and it caches what it finds.
    auto findManager = [this, &rt]() -> Game_Manager* {
        if (!gameManager)
            if (pr::GameObject* gm = rt.find("Game_Manager"))
                if (auto* m = gm->getComponent<Game_Manager>()) gameManager = m;
        return gameManager.get();
    };
    findManager();
    co_await pr::waitUntil([findManager]() mutable { return findManager() != nullptr; });
    // The car count and the tagged cars are read just once below, so both must wait until the
    // manager has finished its own start-up.
    co_await pr::waitUntil([this] { return gameManager && gameManager->b_initDone; });
    Game_Manager* gm = gameManager.get();
    if (!gm) co_return;

    const size_t n = size_t(std::max(gm->howManyCarsInRace, 0));
    // slots() takes its count from carPosition and that count indexes the other lists too, so all
    // of them must keep the same length.
    car.assign(n, {});
    carController.assign(n, {});
    carProgressDistance.assign(n, 0.0f);
    carLap.assign(n, 0);
    carTime.assign(n, 0.0f);
    raceFinished.assign(n, false);
    carPosition.assign(n, 0);
    lapsCounted_.assign(n, 0);

    for (pr::GameObject* o : rt.findAllWithTag("Car")) {
        auto* cc = o->getComponent<CarController>();
        if (!cc) continue;
        const int k = cc->playerNumber - 1;
        if (k < 0 || k >= int(n)) continue;  // outside the grid (the race manager says so)
        car[size_t(k)] = o->getComponent<CarPathFollow>();
        carController[size_t(k)] = cc;
        // A second car without an enabled CarAI is driven by a person, and the race then ends only
        // when both of the first two cars have finished.
        if (cc->playerNumber == 2)
            if (auto* ai = o->getComponent<CarAI>(); !ai || !ai->enabled()) player2IsManageByCPU = false;
    }
    initDone = true;

    if (n >= 1 && car[0] && Txt_P1_Lap) Txt_P1_Lap->text = lapText(car[0]->iLapCounter, lapNumber);
    if (n >= 2 && car[1] && Txt_P2_Lap) Txt_P2_Lap->text = lapText(car[1]->iLapCounter, lapNumber);
}

// ---------------------------------------------------------------------------------------------------
// Every frame

void LapCounter::onFrame() {
    if (b_Pause || !initDone) return;
    const float dt = runtime().time().deltaTime();
    for (size_t k = 0; k < car.size(); ++k)
        if (CarPathFollow* t = car[k].get()) {
            carLap[k] = t->iLapCounter;
            carProgressDistance[k] = t->progressDistance;
        }
    // The length is fetched once, while it is still 0; until then the ranking rests on
    // progressDistance alone.
    if (WaypointCircuit* route = Track.get(); route && trackLengthReference == 0.0f)
        trackLengthReference = route->Length();
    // Ranking comes before the clock moves, so the first running frame still sees Timer at 0 and
    // shows the starting places.
    positions(dt);
    if (startTimer) {
        Timer += dt;
        if (Txt_Timer) Txt_Timer->text = raceTimeText(Timer);
    }
}

void LapCounter::positions(float dt) {
    // Counts up to RefreshPosTime_ and is reset below: places are worked out every frame, but
    // their text changes only at this interval so it stays readable.
    RefreshPositionTimer = pr::moveTowards(RefreshPositionTimer, RefreshPosTime_, dt);
    const bool refresh = RefreshPositionTimer >= RefreshPosTime_;
    const int n = slots();

    std::vector<progressionCompare>& ranking = ranking_;  // kept between frames: no allocation per frame
    ranking.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        const float total =
            (trackLengthReference * float(carLap[size_t(k)]) + carProgressDistance[size_t(k)]) * 1000.0f;
        // With a length of 500, lap 2 and 120.5 along the route, the total is (1000 + 120.5) *
        // 1000 = 1120500.
        ranking[size_t(k)] = {car[size_t(k)].get(), pr::roundToIntHalfEven(double(total)), k};
    }
    // Most distance first; equal totals keep slot order so that a race repeats exactly. (A plain sort
    // with the slot as tie-break: std::stable_sort would take a buffer from the heap every frame.)
    std::sort(ranking.begin(), ranking.end(), [](const progressionCompare& a, const progressionCompare& b) {
        return a.total != b.total ? a.total > b.total : a.slot < b.slot;
    });

    auto shown = [n](int place) { return std::to_string(place) + "/" + std::to_string(n); };
    CarPathFollow* p1 = n >= 1 ? car[0].get() : nullptr;
    CarPathFollow* p2 = n >= 2 ? car[1].get() : nullptr;
    for (int j = 0; j < n; ++j) {
        CarPathFollow* t = ranking[size_t(j)].tracker;
        if (!t) continue;  // empty slots take a place but have nobody to show
        // Until the clock leaves 0 the text is fixed: in a field of 4, player 1 shows 4/4 and
        // player 2 shows 3/4, and carPosition is not written. Once a car has finished, its place
        // is no longer updated, so cars passing the same distance later cannot change it.
        if (!b_Multiplayer && t == p1 && !raceFinished[0]) {
            if (pr::Text* txt = Txt_P1.get()) {
                if (Timer == 0.0f) {
                    txt->text = shown(n);
                } else {
                    carPosition[0] = j + 1;
                    if (refresh) txt->text = shown(j + 1);
                }
            }
        }
        if (!b_Multiplayer && n >= 2 && t == p2 && !raceFinished[1]) {
            if (pr::Text* txt = Txt_P2.get()) {
                if (Timer == 0.0f) {
                    txt->text = shown(n - 1);
                } else {
                    carPosition[1] = j + 1;
                    if (refresh) txt->text = shown(j + 1);
                }
            }
        }
        // The remaining slots have no text and take their place even before the clock starts;
        // finished ones keep theirs.
        for (int k = 2; k < n; ++k)
            if (!raceFinished[size_t(k)] && car[size_t(k)].get() == t) carPosition[size_t(k)] = j + 1;
    }
    if (refresh) RefreshPositionTimer = 0.0f;
    repairFinishOrder();
}

// Two finished cars that ended on the same place are separated by their times: when the place just
// ahead is taken the slower one moves back, otherwise the faster one moves up into it. There is no place
// ahead of the first, so a tie for first always moves the slower car back.
void LapCounter::repairFinishOrder() {
    const int n = slots();
    auto placeTaken = [&](int place) {
        if (place < 1) return true;
        for (int k = 0; k < n; ++k)
            if (carPosition[size_t(k)] == place) return true;
        return false;
    };
    // Two finishers on place 1 with times 60 and 61 end as 1 and 2. Two on place 3 with place 2
    // free end as 2 and 3. A move can create a new tie with a third car, which a later pair or the
    // next frame's call resolves.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            if (a == b || car[size_t(a)].get() == car[size_t(b)].get()) continue;
            if (!raceFinished[size_t(a)] || !raceFinished[size_t(b)]) continue;
            int& pa = carPosition[size_t(a)];
            int& pb = carPosition[size_t(b)];
            if (pa != pb) continue;
            const float ta = carTime[size_t(a)], tb = carTime[size_t(b)];
            if (placeTaken(pa - 1)) {
                (tb > ta ? pb : pa) += 1;  // the slower; slot a on equal times
            } else {
                (tb <= ta ? pb : pa) -= 1;  // the faster; slot b on equal times
            }
        }
}

// ---------------------------------------------------------------------------------------------------
// The results' order

int LapCounter::lapsCounted(int slot) const {
    return slot >= 0 && size_t(slot) < lapsCounted_.size() ? lapsCounted_[size_t(slot)] : 0;
}

std::vector<int> LapCounter::finalPositions() const {
    std::vector<int> place;
    std::vector<size_t> order;
    finalPositions(place, order);
    return place;
}

void LapCounter::finalPositions(std::vector<int>& place, std::vector<size_t>& order) const {
    const size_t n = carPosition.size();
    order.clear();
    for (size_t k = 0; k < n; ++k)
        if (car[k]) order.push_back(k);
    // From the trackers themselves: a car that crossed in this frame has not been copied to carLap yet.
    auto distance = [this](size_t k) {
        const CarPathFollow* t = car[k].get();
        return double(trackLengthReference) * double(t ? t->iLapCounter : carLap[k]) +
               double(t ? t->progressDistance : carProgressDistance[k]);
    };
    // Strictly before, so equal cars compare false both ways and the insertion sort leaves them in
    // slot order.
    auto before = [&](size_t a, size_t b) {
        if (raceFinished[a] != raceFinished[b]) return bool(raceFinished[a]);
        if (raceFinished[a]) return carTime[a] < carTime[b];
        return distance(a) > distance(b);
    };
    // A stable insertion sort (a field is a few cars; std::stable_sort would take a buffer every call).
    for (size_t i = 1; i < order.size(); ++i) {
        // Slots 0 and 1 finished in 62 and 60 and slot 2 still racing give the order 1, 0, 2, and
        // so the places 2, 1, 3.
        const size_t k = order[i];
        size_t j = i;
        for (; j > 0 && before(k, order[j - 1]); --j) order[j] = order[j - 1];
        order[j] = k;
    }
    place.assign(n, 0);
    for (size_t j = 0; j < order.size(); ++j)
        place[order[j]] = int(j) + 1;
}

// ---------------------------------------------------------------------------------------------------
// The line

void LapCounter::onTriggerEnter(pr::Collider& other) {
    // A car's colliders sit on its parts; the car is the object of the body they move with.
    pr::RigidBody* body = other.attachedRigidBody();
    pr::GameObject& o = body ? body->gameObject() : other.gameObject();
    if (!o.compareTag("Car")) return;
    CarPathFollow* tracker = o.getComponent<CarPathFollow>();
    if (!tracker) return;
    // This is 0 before start-up has run, which keeps every slot access below from touching the
    // empty lists.
    const int n = slots();

    // The text stops at the last lap: with 3 laps, a tracker at 4 leaves "Lap 3/3" standing.
    if (b_ActivateLapCounter && !b_Multiplayer && tracker->iLapCounter < lapNumber + 1) {
        if (n >= 1 && tracker == car[0].get() && Txt_P1_Lap)
            Txt_P1_Lap->text = lapText(car[0]->iLapCounter, lapNumber);
        if (n >= 2 && carController[1] && car[1] && o.name() == carController[1]->gameObject().name() &&
            Txt_P2_Lap)
            Txt_P2_Lap->text = lapText(car[1]->iLapCounter, lapNumber);
    }

    // The tracker's number is the lap being driven, so one less is complete: with 3 laps, 2 counts
    // as 1 and 4 as 3. Taking the maximum keeps the count from falling if the tracker's number
    // drops.
    if (b_ActivateLapCounter)
        for (int i = 0; i < n && size_t(i) < lapsCounted_.size(); ++i)
            if (car[size_t(i)].get() == tracker)
                lapsCounted_[size_t(i)] =
                    std::max(lapsCounted_[size_t(i)], std::clamp(tracker->iLapCounter - 1, 0, lapNumber));

    if (!b_ActivateLapCounter || tracker->iLapCounter < lapNumber + 1) return;
    for (int i = 0; i < n; ++i) {
        if (car[size_t(i)].get() != tracker) continue;
        CarController* cc = carController[size_t(i)].get();
        // A car can enter again, for instance with another of its colliders; the first time stands
        // and the race is not ended twice.
        if (raceFinished[size_t(i)]) {
            if (cc) cc->raceIsFinished = true;
            continue;
        }
        raceFinished[size_t(i)] = true;
        // Timer advances in onFrame, so cars crossing between the same two frames get equal times,
        // which the ordering code settles by slot.
        carTime[size_t(i)] = Timer;
        if (cc) cc->raceIsFinished = true;
        // Online, the finish is only marked here: no score is written and the race is not ended.
        if (online()) continue;
        Game_Manager* gm = gameManager.get();
        if (i == 0 && player2IsManageByCPU) {
            // The score must be written in the same call that sets raceFinished, because
            // GhostRecorder reads it as soon as it sees that flag. The race ends here even if
            // computer-driven cars are still on the track.
            pr::prefsOf(runtime()).setInt(keys::CurrentScore, raceTimeMilliseconds(carTime[0]));
            if (gm) gm->RaceIsFinished();
        } else if ((i == 0 || i == 1) && !player2IsManageByCPU) {
            // Whichever of the two players finishes second ends the race; this relies on
            // raceIsFinished having been set above for the car now crossing.
            CarController* c1 = carController[0].get();
            CarController* c2 = n >= 2 ? carController[1].get() : nullptr;
            if (c1 && c2 && c1->raceIsFinished && c2->raceIsFinished && gm) gm->RaceIsFinished();
        }
    }
}
