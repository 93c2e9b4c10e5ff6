#include "championship/championship_m.h"

#include <algorithm>

#include "championship/championship_state.h"
#include "frontend/menu_manager.h"
#include "persistence/keys.h"
#include "platform/prefs/prefs.h"
#include "vehicle/race_info.h"

namespace {

/// The championship manager of one runtime (a runtime service, so runs and tests never share it).
struct ChampionshipShared {
    pr::Ref<championshipM> instance;
};

ChampionshipShared& shared(pr::Runtime& rt) {
    if (auto* s = rt.service<ChampionshipShared>()) return *s;
    auto s = std::make_shared<ChampionshipShared>();
    rt.setService<ChampionshipShared>(s);
    return *s;
}

constexpr int kWallLayer = 16;
constexpr int kChampionshipPage = 11;  // the main menu's championship page

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Instance and creation

championshipM* championshipM::instance(pr::Runtime& rt) {
    return shared(rt).instance.get();
}

void championshipM::onCreate() {
    pr::Runtime& rt = runtime();
    ChampionshipShared& s = shared(rt);
    const bool first = !s.instance;
    if (first) s.instance = this;
    // Every scene holding a manager has its walls on the walls' layer (a duplicate still does this for
    // its own scene before it goes).
    for (pr::GameObject* o : rt.findAllWithTag("Wall"))
        o->setLayer(kWallLayer);
    b_GlobalSkidMark = true;
    if (!first && s.instance.get() != this) rt.destroy(gameObject());
}

void championshipM::onStart() {
    if (instance(runtime()) != this) return;
    runtime().dontDestroyOnLoad(gameObject());
    if (b_InitSave) pr::prefsOf(runtime()).deleteKey(keys::chamionnshipState);
    ZNK_Load_ChampionshipData();
}

void championshipM::onDestroy() {
    ChampionshipShared& s = shared(runtime());
    if (s.instance.get() == this) s.instance.reset();
}

int championshipM::championshipCount() const {
    return champInventory ? int(champInventory->listOfChampionship.size()) : 0;
}

const _Championship* championshipM::championship(int i) const {
    return i >= 0 && i < championshipCount() ? &champInventory->listOfChampionship[size_t(i)] : nullptr;
}

bool championshipM::IsUnlocked(int i) const {
    return i >= 0 && i < int(listChampionshipState.size()) && i < championshipCount() &&
           listChampionshipState[size_t(i)];
}

int championshipM::CurrentTrackDifficulty() const {
    const _Championship* c = current();
    if (!c || currentTrackInTheList < 0 || currentTrackInTheList >= int(c->AI_Difficulty.size())) return 0;
    return c->AI_Difficulty[size_t(currentTrackInTheList)];
}

std::string championshipM::CurrentTrackScene() const {
    const _Championship* c = current();
    if (!c || currentTrackInTheList < 0 || currentTrackInTheList >= int(c->scenesName.size())) return {};
    return c->scenesName[size_t(currentTrackInTheList)];
}

void championshipM::ResetChampionshipRun() {
    currentTrackInTheList = 0;
    listScore.clear();
    driverNames.clear();
}

// ---------------------------------------------------------------------------------------------------
// Unlock state

void championshipM::ZNK_Load_ChampionshipData() {
    pr::Prefs& prefs = pr::prefsOf(runtime());
    std::vector<bool> defaults;
    for (int i = 0; i < championshipCount(); ++i)
        defaults.push_back(champInventory->listOfChampionship[size_t(i)].UnlockChampionship);
    if (prefs.hasKey(keys::chamionnshipState)) {
        // A list stored by another version of the game may be shorter or longer than the definitions:
        // missing entries take their definition's default, extra ones are kept for the next save. The
        // stored text itself is only ever rewritten by an unlock.
        ChampionshipStateRead r = readChampionshipState(prefs.getString(keys::chamionnshipState), defaults);
        listChampionshipState = std::move(r.used);
        storedExtra_ = std::move(r.extra);
        return;
    }
    runtime().log().write("List of unlock championship doesn't exist");
    listChampionshipState = defaults;
    storedExtra_.clear();
    ZNK_Save_ChampionshipData();
}

void championshipM::ZNK_Save_ChampionshipData() {
    std::vector<bool> all = listChampionshipState;
    all.insert(all.end(), storedExtra_.begin(), storedExtra_.end());
    pr::prefsOf(runtime()).setString(keys::chamionnshipState, formatChampionshipState(all));
}

void championshipM::ZNK_UnlockTrackInArcadeAndTimeTrialMode(int newChampionatUnlock) {
    const _Championship* c = championship(newChampionatUnlock);
    if (!c || !champInventory->UnlockTrackInArcadeAndTimeTrial) return;
    pr::Prefs& prefs = pr::prefsOf(runtime());
    for (const std::string& scene : c->scenesName)
        prefs.setString(keys::trackLock(scene), keys::Unlocked);
}

// ---------------------------------------------------------------------------------------------------
// Standings

void championshipM::ZNK_CalculateResult(const std::vector<int>& listCarPosition,
                                        const std::vector<int>& listPoints) {
    pr::Runtime& rt = runtime();
    if (listScore.empty()) {
        size_t cars = 0;
        if (pr::GameObject* gm = rt.find("Game_Manager"))
            if (auto* race = gm->getComponent<RaceInfo>()) cars = race->list_Cars.size();
        listScore.assign(cars, 0);
    }
    const size_t rows = std::min(listCarPosition.size(), listPoints.size());
    for (size_t r = 0; r < rows; ++r) {
        const int slot = listCarPosition[r];
        if (slot < 0) continue;
        // A row of a slot the list does not have yet (a race with more cars than the first) grows it
        // rather than writing past it.
        if (size_t(slot) >= listScore.size()) listScore.resize(size_t(slot) + 1, 0);
        listScore[size_t(slot)] += listPoints[r];
    }
    std::vector<carPositionCompare> standings;
    for (size_t k = 0; k < rows && k < listScore.size(); ++k)
        standings.push_back({int(k), listScore[k]});
    // Highest total first; equal totals keep slot order, so the same race always gives the same table.
    std::stable_sort(standings.begin(), standings.end(),
                     [](const carPositionCompare& a, const carPositionCompare& b) { return a.CompareTo(&b) > 0; });
    std::vector<int> carName, carPoints;
    for (const carPositionCompare& s : standings) {
        carName.push_back(s.car);
        carPoints.push_back(s.total);
    }
    if (pr::GameObject* o = rt.find("Result_Championship"))
        if (auto* board = o->getComponent<ChampionshipBoard>())
            board->ZNK_NextTrackOrRestartChampionship_Part2(carName, carPoints);
}

// ---------------------------------------------------------------------------------------------------
// Loading a track

void championshipM::ZNK_Init_Championship() {
    listScore.clear();
    driverNames.clear();
    currentTrackInTheList = 0;
    ZNK_LoadASceneWhenPlayIsPressed_MainMenu();
}

void championshipM::ZNK_LoadASceneWhenPlayIsPressed_MainMenu() {
    startRoutine("AsynchronousLoad", AsynchronousLoad());
}

// Waits for the end of the frame, then loads the current track in the background with its activation
// held back, and releases the activation once the load reports exactly 0.9. A track that cannot be
// loaded (no such track in the series, or no such scene) is reported and the player is taken back to
// the championship page instead of waiting for ever.
pr::Routine championshipM::AsynchronousLoad() {
    co_await pr::endOfFrame();
    const std::string scene = CurrentTrackScene();
    std::shared_ptr<pr::AsyncLoad> load = scene.empty() ? nullptr : runtime().loadSceneAsync(scene);
    if (!load) {
        returnToChampionshipPage(scene.empty() ? "championship " + std::to_string(currentSelectedChampionship) +
                                                     " has no track " + std::to_string(currentTrackInTheList)
                                               : "the championship track \"" + scene + "\" cannot be loaded");
        co_return;
    }
    load->setAllowSceneActivation(false);
    while (!load->isDone()) {
        if (load->progress() == 0.9f) load->setAllowSceneActivation(true);
        co_await pr::nextFrame();
    }
}

void championshipM::returnToChampionshipPage(const std::string& why) {
    pr::Runtime& rt = runtime();
    rt.log().error(why + "; back to the championship page");
    ResetChampionshipRun();
    if (rt.activeScene() && rt.activeScene()->name() == "Menu") {
        if (pr::GameObject* canvas = rt.find("Canvas_MainMenu"))
            if (auto* pages = canvas->getComponent<Menu_Manager>())
                pages->GoToOtherPageWithHisNumber(kChampionshipPage);
        return;
    }
    // From a race: the menu opens on its championship page after a championship race.
    pr::prefsOf(rt).setInt(keys::WeAreOnTrack, 1);
    pr::prefsOf(rt).setString(keys::Which_GameMode, keys::Championship);
    rt.loadScene("Menu");
}
