/*
 * Sets up an offline race and later runs its finish. onCreate() registers the one live manager and
 * fills empty links; onStart() then either builds the grid through I_InitGame() or takes the cars
 * standing in the scene. Both ways meet in CreateCarList(), which orders the cars by player
 * number, and in views(), which reads that order and the AI state of the second car to choose one
 * view or two. RaceStart() later clears the cars' countdown flags and starts the clock, and
 * RaceIsFinished() starts a routine that holds the finish page before the results page.
 */
#include "race/game_manager.h"

#include <sstream>

#include "ai/car_ai.h"
#include "ai/triggers_ai.h"
#include "championship/championship_m.h"
#include "frontend/menu_manager.h"
#include "input/input_bindings.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"
#include "race/countdown.h"
#include "race/lap_counter.h"
#include "race/leaderboard_system.h"
#include "vehicle/cam_follow.h"
#include "vehicle/car_controller.h"

namespace {

/// The race manager of one runtime (a runtime service, so runs and tests never share it).
struct RaceManagerShared {
    pr::Ref<Game_Manager> instance;
};

// Creates the record on first use and hands it to the runtime, so later calls with the same
// runtime return the same one.
RaceManagerShared& shared(pr::Runtime& rt) {
    if (auto* s = rt.service<RaceManagerShared>()) return *s;
    auto s = std::make_shared<RaceManagerShared>();
    rt.setService<RaceManagerShared>(s);
    return *s;
}

// An empty link is skipped, so a scene may leave out optional objects without a check at each
// call.
void setActive(const pr::Ref<pr::GameObject>& o, bool on) {
    if (pr::GameObject* g = o.get()) g->setActive(on);
}

void setText(const pr::Ref<pr::GameObject>& o, const std::string& text) {
    if (pr::GameObject* g = o.get())
        if (auto* t = g->getComponent<pr::Text>()) t->text = text;
}

/// The template name of grid slot `slot`: the stored choice in the slot's list; the first template of
/// the first entry for slots beyond the asset's entries. A choice outside the list takes the list's
/// first car (logged) rather than reading past it.
std::string slotTemplate(const InventoryCar& inv, int slot, int choice, pr::Log& log) {
    if (inv.inventoryItem.empty()) return {};
    if (slot >= int(inv.inventoryItem.size())) {
        const auto& first = inv.inventoryItem[0].Cars;
        return first.empty() ? std::string() : first[0];
    }
    const auto& cars = inv.inventoryItem[size_t(slot)].Cars;
    if (cars.empty()) return {};
    if (choice < 0 || choice >= int(cars.size())) {
        log.write("ZNK Creator : stored car " + std::to_string(choice) + " of slot " + std::to_string(slot) +
                  " is not in its list; the slot takes its first car");
        choice = 0;
    }
    return cars[size_t(choice)];
}

}  // namespace

Game_Manager* Game_Manager::instance(pr::Runtime& rt) {
    return shared(rt).instance.get();
}

// ---------------------------------------------------------------------------------------------------
// Creation and first frame

bool Game_Manager::testMode() const {
    // The switch lives in the first inventory entry; a missing or empty list means a normal race.
    return inventoryItemList && !inventoryItemList->inventoryItem.empty() &&
           inventoryItemList->inventoryItem[0].b_TestMode;
}

void Game_Manager::onCreate() {
    pr::Runtime& rt = runtime();
    pr::prefsOf(rt).setInt(keys::WeAreOnTrack, 1);
    if (canvas_MainMenu && !testMode() && !b_TuningZone) showPage(7);

    RaceManagerShared& s = shared(rt);
    if (!s.instance) {
        s.instance = this;
    } else if (s.instance.get() != this) {
        // A second race manager never serves: it goes at the end of this frame and sets nothing up.
        rt.destroy(gameObject());
        return;
    }

    // Once the marker key exists this step is skipped, so bindings already stored stay untouched.
    if (!pr::prefsOf(rt).hasKey(kBindingsMarkerKey)) DefaultInputsParameters();

    if (!countdown)
        if (auto* c = getComponent<Countdown>()) countdown = c;
    if (!lapcounter)
        if (pr::GameObject* line = rt.find("StartLine_lapCounter"))
            if (auto* l = line->getComponent<LapCounter>()) lapcounter = l;

    if (testMode()) {
        const std::string& name = inventoryItemList->inventoryItem[0].Canvas_TestMode;
        // templateByName is tested before the call because calling an empty std::function throws.
        const pr::ObjectTemplate* tmpl = !name.empty() && templateByName ? templateByName(name) : nullptr;
        if (tmpl) rt.instantiate(*tmpl).setName("Canvas_TestMode");
    }
}

void Game_Manager::onDestroy() {
    RaceManagerShared& s = shared(runtime());
    // A duplicate manager is destroyed too, and it must not clear the reference to the live one.
    if (s.instance.get() == this) s.instance.reset();
}

void Game_Manager::DefaultInputsParameters() {
    ::DefaultInputsParameters(pr::prefsOf(runtime()), defaultInputsValues.get(), runtime().log());
}

void Game_Manager::onStart() {
    // A duplicate lives until the end of its frame, so it can still get here; it must not build a
    // second grid.
    if (instance(runtime()) != this) return;
    if (LapCounter* l = lapcounter.get()) {
        const std::string lap = "Lap 1/" + std::to_string(l->lapNumber);
        setText(Player1LapCounter, lap);
        setText(Player2LapCounter, lap);
    }
    // Has to come before InitGame(), which reads b_UseCountdown to decide whether to activate the
    // countdown.
    if (inventoryItemCar) b_UseCountdown = inventoryItemCar->b_Countdown;
    // An online race gets only the lap texts and the countdown setting from here; cars, views and
    // countdown are left alone.
    if (pr::prefsOf(runtime()).getString(keys::Which_GameMode) == keys::OnlineMultiPlayer) return;
    if (!testMode() && !b_TuningZone) {
        InitGame();
        return;
    }
    // Test mode or tuning zone: race with the cars that stand in the scene.
    CreateCarList();
    if (countdown && b_UseCountdown) {
        countdown->b_ActivateCountdown = true;
    } else {
        // With no countdown to call RaceStart(), the cars are released here.
        for (auto& c : list_Cars)
            if (c) c->b_CountdownActivate = false;
    }
    // Comes after the countdown choice, so car 1 is free to drive even when the countdown was just
    // activated for the others.
    if (b_TuningZone)
        if (CarController* c1 = slotCar(0)) {
            c1->b_InitInputWhenGameStart = false;
            c1->b_CountdownActivate = false;
        }
    // Needs the finished car list, since the views are chosen from slots 0 and 1.
    views();
}

// ---------------------------------------------------------------------------------------------------
// Normal set-up

void Game_Manager::InitGame() {
    I_InitGame();
}

// A car is created straight at its grid place (its marker raised by 0.15, with the marker's Euler
// angles), so that its body never starts inside the track at the template's own position; without a
// marker it stays where the template puts it.
pr::GameObject* Game_Manager::createCar(const std::string& templateName, const pr::GameObject* marker) {
    // An empty name, as slotTemplate() gives for an empty list, is looked up like any other;
    // without a result the caller gets null and the slot stays without a car.
    const pr::ObjectTemplate* tmpl = templateByName ? templateByName(templateName) : nullptr;
    if (!tmpl) {
        runtime().log().write("ZNK Creator : no car template named \"" + templateName + "\"");
        return nullptr;
    }
    pr::GameObject& car =
        marker ? runtime().instantiate(*tmpl, marker->transform().position() + pr::Vec3(0.0f, 0.15f, 0.0f),
                                       pr::eulerToQuat(marker->transform().eulerAngles()))
               : runtime().instantiate(*tmpl);
    car.setName(tmpl->name);  // cars are named after their template, without "(Clone)"
    return &car;
}

// The order matters: old cars go first, the difficulty is settled before new cars are created, and
// player numbers are given before CreateCarList() sorts by them. The views come after the list
// because they read it.
void Game_Manager::I_InitGame() {
    pr::Runtime& rt = runtime();
    pr::Prefs& prefs = pr::prefsOf(rt);
    const std::string mode = prefs.getString(keys::Which_GameMode);
    const int players = prefs.getInt(keys::HowManyPlayers);
    {
        std::ostringstream line;
        line << "Game mode: " << mode << " | players: " << players
             << " | difficulty: " << prefs.getInt(keys::DifficultyChoise) << " | cars:";
        for (int i = 0; i < 4; ++i)
            line << ' ' << prefs.getInt(keys::Player_CarLastSelection(i));
        rt.log().write(line.str());
    }

    // Cars left in the scene by its author never race.
    for (pr::GameObject* o : rt.findAllWithTag("Car"))
        if (o->getComponent<CarController>()) {
            // Destruction waits for the end of the frame, but the new grid is built within this
            // same call, so the old car is switched off at once. Objects tagged "Car" without a
            // CarController are left in place.
            o->setActive(false);
            rt.destroy(*o);
        }

    // The level is written to the stored preference, replacing the player's own choice there. The
    // log line above was made earlier and shows the value from before this change.
    if (mode == keys::Championship) {
        // The computer drivers race at the level the championship sets for this track.
        if (championshipM* m = championshipM::instance(rt))
            prefs.setInt(keys::DifficultyChoise, m->CurrentTrackDifficulty());
        else
            rt.log().write("Championship race without a championship manager");
    }

    // Stands in for a missing inventory, so the code below needs no null check: slotTemplate()
    // then returns an empty name.
    static const InventoryCar noInventory;
    const InventoryCar& inv = inventoryItemCar ? *inventoryItemCar : noInventory;
    if (mode == keys::Arcade || mode == keys::Championship) {
        for (int i = 0; i < howManyCarsInRace; ++i) {
            // Markers count from one: slot 0 looks for "Start_Position_01" and slot 3 for
            // "Start_Position_04".
            pr::GameObject* marker = rt.find("Start_Position_0" + std::to_string(i + 1));
            pr::GameObject* car = createCar(
                slotTemplate(inv, i, prefs.getInt(keys::Player_CarLastSelection(i)), rt.log()), marker);
            // A car created without a marker stays in the scene but skips the steps below, so it
            // keeps the player number and driver state of its template.
            if (!car || !marker) continue;
            auto* cc = car->getComponent<CarController>();
            auto* ai = car->getComponent<CarAI>();
            // CreateCarList() turns this number back into an index: slot 2 gets number 3 and lands
            // in list_Cars[2].
            if (cc) cc->playerNumber = i + 1;
            if (i == 0) {
                // A car whose CarAI is disabled counts as driven by a player; views() relies on
                // this through aiOff().
                if (ai) ai->setEnabled(false);
            } else if (i == 1) {
                // Slot 1 is the only one whose driver depends on the player count. A stored count
                // other than 1 or 2 changes neither the driver nor player 2's displays.
                if (players == 2) {
                    if (ai) ai->setEnabled(false);
                    setActive(Player2Position, true);
                    setActive(Player2PositionPart2, true);
                    setActive(Player2LapCounter, true);
                } else if (players == 1) {
                    if (ai) ai->setEnabled(true);
                    setActive(Player2Position, false);
                    setActive(Player2PositionPart2, false);
                    setActive(Player2LapCounter, false);
                }
            } else {
                if (ai) ai->setEnabled(true);
            }
        }
    } else if (mode == keys::TimeTrial) {
        std::string name;
        if (!inv.inventoryItem.empty())
            name = slotTemplate(inv, 0, prefs.getInt(keys::Player_CarLastSelection(0)), rt.log());
        // The single car starts from the fourth marker but is still player 1, so it fills
        // list_Cars[0] and gets the first camera.
        if (pr::GameObject* car = createCar(name, rt.find("Start_Position_04"))) {
            if (auto* cc = car->getComponent<CarController>()) cc->playerNumber = 1;
            if (auto* ai = car->getComponent<CarAI>()) ai->setEnabled(false);
        }
        setActive(Player1Position, false);
        setActive(Player1PositionPart2, false);
        setActive(Player2Position, false);
        setActive(Player2PositionPart2, false);
        setActive(Player2LapCounter, false);
    }

    CreateCarList();
    if (countdown && b_UseCountdown) countdown->b_ActivateCountdown = true;
    views();
    if (canvas_MainMenu && !testMode() && !b_TuningZone) showPage(5);
    b_initDone = true;
}

// ---------------------------------------------------------------------------------------------------
// Car list

void Game_Manager::CreateCarList() {
    pr::Runtime& rt = runtime();
    const int first = int(list_Cars.size());
    // The list grows by the grid size and the new entries are empty. An entry stays empty when no
    // car has its number, so readers must check for null.
    list_Cars.resize(size_t(first + howManyCarsInRace));
    for (pr::GameObject* o : rt.findAllWithTag("Car")) {
        auto* car = o->getComponent<CarController>();
        if (!car) continue;
        if (inventoryItemCar && inventoryItemCar->b_mobile) {
            car->offsetSpeedForMobile = inventoryItemCar->mobileMaxSpeedOffset;
            car->offsetRotationForMobile = inventoryItemCar->mobileWheelStearingOffsetReactivity;
        }
        // Player number 1 goes to index 0. In a list of four, number 0 gives index −1 and number 5
        // gives index 4, and both are refused. When two cars share a number, the one found later
        // replaces the earlier.
        const int index = car->playerNumber - 1;
        if (index < 0 || index >= int(list_Cars.size())) {
            rt.log().write("ZNK Creator : car \"" + o->name() + "\" has player number " +
                           std::to_string(car->playerNumber) + ", outside the grid; it is not in the race");
            continue;
        }
        list_Cars[size_t(index)] = car;
    }
    // The triggers receive the list only after the loop above has filled it; earlier they would be
    // handed empty entries.
    for (pr::GameObject* o : rt.findAllWithTag("TriggerAI"))
        if (auto* t = o->getComponent<TriggersAI>()) t->InitTriggersAI(list_Cars);
    b_initDone = true;
}

// Returns null both for an index outside the list and for an entry without a car, so callers need
// only one check.
CarController* Game_Manager::slotCar(int index) const {
    return index >= 0 && index < int(list_Cars.size()) ? list_Cars[size_t(index)].get() : nullptr;
}

// A null car, or one without a CarAI, also counts as having its AI off. That is why views() tests
// the car before asking.
bool Game_Manager::aiOff(CarController* car) {
    auto* ai = car ? car->getComponent<CarAI>() : nullptr;
    return !ai || !ai->enabled();
}

// ---------------------------------------------------------------------------------------------------
// Views

void Game_Manager::views() {
    CarController* c1 = slotCar(0);
    CarController* c2 = slotCar(1);
    // The screen is split when slot 1 holds a car with its AI off, whatever player count is
    // stored. In a time trial with one car slot 1 is empty, so the single view below is used.
    if (c2 && cam_P2 && aiOff(c2)) InitSplitScreenPart1();
    if (c1 && cam_P1) {
        if (c2 && aiOff(c2)) {
            InitSplitScreenPart2();
        } else {
            cam_P1->InitCamera(c1, false);
            setActive(obj_LineSplitScreen_Part_01, false);
            setActive(obj_LineSplitScreen_Part_02, false);
        }
    }
}

void Game_Manager::InitSplitScreenPart1() {
    pr::GameObject* camObject = cam_P2.get();
    if (!camObject) return;
    camObject->setActive(true);
    // The camera object is activated first, then its Cam_Follow is pointed at the car in slot 1.
    auto* cam = camObject->getComponent<Cam_Follow>();
    CarController* c2 = slotCar(1);
    if (splitScreenVertical) {
        if (cam) cam->InitCamera(c2, false);
    } else {
        if (cam) cam->InitCameraHorizontal(c2, true, "P2");
        if (pr::GameObject* p = Player2PositionPart2.get()) {
            // To the bottom-right corner of its parent.
            pr::RectTransform& r = pr::rectTransformOf(*p);
            r.anchorMin = r.anchorMax = pr::Vec2(1.0f, 0.0f);
            r.pivot = pr::Vec2(0.0f, 0.0f);
            r.anchoredPosition = pr::Vec2(0.0f);
            p->transform().setLocalPosition(pr::Vec3(0.0f));
        }
    }
}

void Game_Manager::InitSplitScreenPart2() {
    Cam_Follow* cam = cam_P1.get();
    if (!cam) return;
    CarController* c1 = slotCar(0);
    // The divider objects are switched on only for side-by-side views; the horizontal branch
    // leaves them as they are.
    if (splitScreenVertical) {
        cam->InitCamera(c1, true);
        setActive(obj_LineSplitScreen_Part_01, true);
        setActive(obj_LineSplitScreen_Part_02, true);
    } else {
        cam->InitCameraHorizontal(c1, true, "P1");
    }
}

// ---------------------------------------------------------------------------------------------------
// Start and finish

void Game_Manager::RaceStart() {
    // Empty grid entries are skipped. startTimer is also what the ghost recorder and the ghost car
    // wait for, so both begin with the race clock.
    for (auto& c : list_Cars)
        if (c) c->b_CountdownActivate = false;
    if (LapCounter* l = lapcounter.get()) l->startTimer = true;
}

void Game_Manager::RaceIsFinished() {
    // Set before the routine starts, so the race already counts as over while the finish page is
    // held.
    b_RaceIsOver = true;
    if (inputModule) inputModule->submitButton = "Submit";
    setActive(canvasMobileInputs, false);
    const std::string mode = pr::prefsOf(runtime()).getString(keys::Which_GameMode);
    // Any mode other than these two, an unset one included, takes the time-trial sequence.
    if (mode == keys::Arcade || mode == keys::Championship)
        startRoutine("I_ArcadeFinish", I_ArcadeFinish());
    else
        startRoutine("I_TimeTrialFinish", I_TimeTrialFinish());
}

void Game_Manager::showPage(int page) {
    if (canvas_MainMenu) canvas_MainMenu->GoToOtherPageWithHisNumber(page);
}

void Game_Manager::select(pr::GameObject* button) {
    if (eventSystem) eventSystem->setSelectedGameObject(button);
}

pr::Routine Game_Manager::holdFinishPage() {
    float t = 0.0f;
    // moveTowards() stops exactly on its target instead of passing it, so the exact float
    // comparison ends the loop. With 2 seconds and frames of 0.5 the hold takes four steps; with 0
    // it ends at once. While paused, t stands still but the routine still yields each frame.
    while (t != TimeBetweenCongratulationAndResultBoard) {
        if (!b_Pause)
            t = pr::moveTowards(t, TimeBetweenCongratulationAndResultBoard, runtime().time().deltaTime());
        co_await pr::nextFrame();
    }
}

pr::Routine Game_Manager::I_ArcadeFinish() {
    showPage(10);
    co_await holdFinishPage();
    // The mode is read after the hold and picks the results page; if it is neither of the two, the
    // finish page stays.
    const std::string mode = pr::prefsOf(runtime()).getString(keys::Which_GameMode);
    if (mode == keys::Arcade) {
        showPage(6);
        select(buttonRestartGame_FirstSelectedObject.get());
    } else if (mode == keys::Championship) {
        showPage(12);
        select(buttonNextPage_FirstSelectedObjectChampionship.get());
    }
    co_await pr::nextFrame();
}

pr::Routine Game_Manager::I_TimeTrialFinish() {
    showPage(10);
    co_await holdFinishPage();
    showPage(9);
    // The score is set up only after the hold, once its page has been requested, and the button is
    // selected last.
    if (LeaderboardSystem* l = leaderboard.get()) l->InitPlayerScore();
    select(buttonValidateLetter_FirstSelectedObject.get());
    co_await pr::nextFrame();
}
