/*
 * Plays a whole championship without a window and reports how it went. The command entry sets up
 * the runtime, a start step checks the series and loads its first track, and a loop then plays the
 * races, works the results board after each one and holds a key until the next track is the active
 * scene. What happens is gathered in one ChampionshipResult, which the JSON and text writers only
 * read. The championship manager is fetched once and used over the whole series, while the board
 * and the lap counter are looked up again after each race.
 */
#include "app/headless_championship.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/scenes.h"
#include "app/setup.h"
#include "championship/championship_m.h"
#include "championship/championship_state.h"
#include "content/championship_content.h"
#include "content/race_scene.h"
#include "persistence/keys.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"
#include "race/time_result.h"

namespace app {
namespace {

/// Clicks a button as a player does (through its onClick, when it is shown).
bool click(const pr::Ref<pr::Button>& b) {
    // A missing button and a hidden one both give false, so a caller can tell a real press from
    // one that had nothing to act on.
    if (!b || !b->gameObject().activeInHierarchy()) return false;
    b->invokeOnClick();
    return true;
}

bool allFinished(const LapCounter* lc) {
    // Without a lap counter there is nothing to wait for, so the caller's wait ends at once.
    if (!lc) return true;
    // A slot without a car does not count. Its flag may stay false, and a half-empty grid would
    // otherwise hold the board up for the full waiting time.
    for (size_t k = 0; k < lc->raceFinished.size(); ++k)
        if (lc->carController[k] && !lc->raceFinished[k]) return false;
    return true;
}

/// Whether championship i is open in the store as the manager will read it.
bool unlockedInStore(pr::Runtime& rt, const championshipInventory& inv, int i) {
    const pr::Prefs& prefs = pr::prefsOf(rt);
    // The stored list wins over the inventory's own flag, which decides only when the key is
    // absent or the list is too short. With two stored entries, championships 0 and 1 are answered
    // from the store and championship 2 from the inventory.
    if (prefs.hasKey(keys::chamionnshipState)) {
        const std::vector<bool> stored = parseChampionshipState(prefs.getString(keys::chamionnshipState));
        if (i < int(stored.size())) return stored[size_t(i)];
    }
    // This index is not checked here: callers make sure that i is below the number of
    // championships first.
    return inv.listOfChampionship[size_t(i)].UnlockChampionship;
}

}  // namespace

// The checks on the series come before the choices are stored and the track is loaded, so a
// refused championship leaves the stored race choices as they were.
bool startChampionship(pr::Runtime& rt, const Options& o, std::string& error) {
    // The option must hold a value by now; it is read without a test.
    const int n = *o.championship;
    const auto inv = content::championshipsOf(rt);
    const int count = int(inv->listOfChampionship.size());
    // An empty list has its own message because the range in the last one would read "0 to -1". A
    // problem reported by the content itself goes before both.
    if (n >= count) {
        const std::string problem = content::championshipsProblem(rt);
        error = !problem.empty() ? problem
                : count == 0     ? "the game has no championships (see the data folder's championships.json)"
                                 : "there is no championship " + std::to_string(n) + " (0 to " +
                                   std::to_string(count - 1) + ")";
        return false;
    }
    // This refers into the inventory, so `inv` has to stay alive as long as `def` is used.
    const _Championship& def = inv->listOfChampionship[size_t(n)];
    if (!unlockedInStore(rt, *inv, n)) {
        error = "championship " + std::to_string(n) + " (" + def.championshipName + ") is locked: " +
                (n > 0 ? "win the one before it first"
                       : "no championship comes before it to win; it opens from the start when "
                         "championships.json says UnlockChampionship and the store holds no other state for "
                         "it (pocketrace prefs delete chamionnshipState)");
        return false;
    }
    // Every race of the series must be one the game can hold, before the first is paid for.
    for (size_t k = 0; k < def.scenesName.size(); ++k) {
        if (!isTrackScene(def.scenesName[k])) {
            error = "championship " + std::to_string(n) + " (" + def.championshipName + "): race " +
                    std::to_string(k + 1) + " is on '" + def.scenesName[k] +
                    "', which is not a track of the game (see --list-scenes)";
            return false;
        }
        // Comparing with earlier races only finds each pair once and names the earlier race first:
        // for tracks A, B, A the match comes at k = 2, e = 0 and the message says races 1 and 3.
        for (size_t e = 0; e < k; ++e)
            if (def.scenesName[e] == def.scenesName[k]) {
                error = "championship " + std::to_string(n) + " (" + def.championshipName + "): races " +
                        std::to_string(e + 1) + " and " + std::to_string(k + 1) + " are both on " + def.scenesName[k];
                return false;
            }
    }
    if (const std::string problem = content::raceDataOf(rt).setupProblem(); !problem.empty()) {
        error = problem;
        return false;
    }
    content::RaceChoices choices;
    choices.mode = std::string(keys::Championship);
    choices.players = o.players;
    choices.difficulty = o.difficulty;
    // Stored before the load, because the race scene takes its level from the stored choices when
    // it starts.
    content::storeRaceChoices(rt, choices);
    if (!rt.loadSceneNow(def.scenesName[0])) {
        error = "the championship's first track " + def.scenesName[0] + " could not be loaded";
        return false;
    }
    // The manager is asked for after the load, since the track scene is expected to bring it.
    championshipM* m = championshipM::instance(rt);
    if (!m) {
        error = "the track scene has no championship manager";
        return false;
    }
    // The selection goes in before the reset, which takes no index of its own.
    m->currentSelectedChampionship = n;
    m->ResetChampionshipRun();
    // A --difficulty given on the command line overrides the championship's own levels.
    if (o.difficultyGiven) {
        // The inventory is held through a shared pointer, so the levels are changed in a copy that
        // only the manager is then given. Other holders keep the championship's own levels, and
        // the other championships in the copy are untouched.
        auto levels = std::make_shared<championshipInventory>(*m->champInventory);
        for (int& d : levels->listOfChampionship[size_t(n)].AI_Difficulty)
            d = o.difficulty;
        m->champInventory = levels;
    }
    if (Game_Manager* gm = Game_Manager::instance(rt)) gm->splitScreenVertical = o.splitScreenVertical;
    return true;
}

ChampionshipResult runChampionship(pr::Runtime& rt, const Options& o) {
    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    ChampionshipResult r;
    r.championship = *o.championship;
    r.players = o.players;
    r.seed = o.seed;
    const auto inv = content::championshipsOf(rt);
    const int count = int(inv->listOfChampionship.size());
    // Read before the series starts, because winning it may open the next championship. Comparing
    // with this value at the end tells a new unlock from an old one.
    const bool wasUnlocked = r.championship + 1 < count && unlockedInStore(rt, *inv, r.championship + 1);
    if (!startChampionship(rt, o, r.reason)) {
        r.setupFailed = true;
        return r;
    }
    // This is the inventory as it was before any --difficulty override. Only the name and the
    // track list are read from it, and the override changes neither.
    const _Championship& def = inv->listOfChampionship[size_t(r.championship)];
    r.name = def.championshipName;
    // The same pointer is read after later track loads, for the scores and the unlock, so the
    // manager has to outlive the scene it was found in.
    championshipM* m = championshipM::instance(rt);

    // One driver serves the whole series. It finds the cars again by slot on each update, so new
    // tracks need no new binding.
    TestDriver driver(rt);
    for (int p = 1; p <= o.players; ++p) {
        std::string error;
        if (!driver.bind(p, error)) {
            r.setupFailed = true;
            r.reason = error;
            return r;
        }
    }
    const pr::KeyCode anyKey = pr::keyCodeFromName("k");
    for (size_t track = 0; track < def.scenesName.size(); ++track) {
        RaceResult race;
        race.track = rt.activeScene() ? rt.activeScene()->name() : std::string();
        race.mode = std::string(keys::Championship);
        race.players = o.players;
        race.seed = o.seed;
        // The race scene reads the level in its first frame; report the one it raced at.
        playRace(rt, o, driver, race);
        // A race that did not finish still goes into the result, so the output shows how far it
        // got; then the series stops.
        if (!race.finished) {
            r.reason = "race " + std::to_string(track + 1) + " on " + race.track + ": " + race.reason;
            r.races.push_back(race);
            break;
        }
        // The board: wait for the computer cars a while, then the standings button (it answers once the
        // opening stamp has landed).
        TimeResult* board = resultsBoard(rt);
        LapCounter* lc = nullptr;
        if (pr::GameObject* line = rt.find("StartLine_lapCounter")) lc = line->getComponent<LapCounter>();
        // Both waits on the board count game time, not wall time: a race that ends at 95 s waits
        // for the computer cars until 155 s at the latest.
        const double patience = rt.time().elapsed() + kWaitForComputerCars;
        while (board && !allFinished(lc) && rt.time().elapsed() < patience) {
            driver.update();
            rt.frame(o.frameTime);
        }
        const double stampWait = rt.time().elapsed() + 30.0;
        // The button is pressed again on each frame until the board's flag shows that it answered.
        // The flag is tested once more right after the press, so no extra frame runs when it did.
        while (board && !board->b_btn_NextTrack && rt.time().elapsed() < stampWait) {
            click(board->btn_NextPage);
            if (!board->b_btn_NextTrack) rt.frame(o.frameTime);
        }
        if (!board || !board->b_btn_NextTrack) {
            r.reason = "the championship board of race " + std::to_string(track + 1) + " did not show the standings";
            r.races.push_back(race);
            break;
        }
        // Each slot's race points and the coins as the board gave them (the rows it added after the
        // finish included).
        race.coins = board->b_RewardPaid ? int(board->rew) : 0;
        // The standings button marks every car finished; the cars that really finished have a time. The
        // board's rows give each car its place and points.
        for (SlotResult& s : race.slots) {
            const size_t k = size_t(s.playerNumber - 1);
            // Cleared first, so a slot that has no row on the board ends with 0 rather than with
            // the place and points worked out when the race ended.
            s.points = 0;
            s.position = 0;
            if (!lc || k >= lc->carPosition.size()) continue;
            s.raceTime = lc->carTime[k];
            s.finished = s.raceTime > 0.0f;
            s.laps = lc->lapsCounted(int(k));
        }
        // Each row holds a slot index, and the row number gives the place. If row 0 holds 2, then
        // slot 2 (player 3) gets place 1 and the first entry of the points list. An index outside
        // the slots, a negative one included, is skipped.
        for (size_t row = 0; row < board->listCarPosition.size(); ++row) {
            const size_t slot = size_t(board->listCarPosition[row]);
            if (slot >= race.slots.size()) continue;
            race.slots[slot].points = board->listPoints[row];
            race.slots[slot].position = int(row) + 1;
        }
        r.coins += race.coins;
        r.races.push_back(race);

        // Rebuilt after each race, so when a later race fails the result still has the standings
        // of the last board shown.
        r.standings.clear();
        std::vector<std::pair<int, int>> table;
        for (size_t k = 0; k < m->listScore.size(); ++k)
            table.emplace_back(int(k), m->listScore[k]);
        // The stable sort leaves equal scores in slot order: scores 10, 15, 10 give players 2, 1,
        // 3.
        std::stable_sort(table.begin(), table.end(), [](auto& a, auto& b) { return a.second > b.second; });
        for (auto [slot, points] : table)
            r.standings.push_back({slot + 1, points});
        r.title = board->txt_ScreenTitle ? board->txt_ScreenTitle->text : std::string();

        // After the last race there is no next track to ask for; only this path marks the series
        // completed.
        if (track + 1 == def.scenesName.size()) {
            r.completed = true;
            break;
        }
        // "Next track", then a key on the page before the race once it takes keys.
        if (!click(board->btn_NextTrack)) {
            r.reason = "the board offered no next track after race " + std::to_string(track + 1);
            break;
        }
        const std::string from = rt.activeScene()->name();
        // Kept for comparison only. The load may end that scene's life, so its name was copied
        // beforehand.
        const pr::Scene* before = rt.activeScene();
        const double loadWait = rt.time().elapsed() + 30.0;
        while (rt.activeScene() == before && rt.time().elapsed() < loadWait) {
            // The key is held through the wait, since the frame in which the page starts to take
            // keys is not known here.
            pr::inputOf(rt).devices().setKey(anyKey, true);
            rt.frame(o.frameTime);
        }
        // Released before the next race, so that it does not carry over into it.
        pr::inputOf(rt).devices().setKey(anyKey, false);
        // Landing in the menu also changes the scene, but it means the series did not go on.
        if (rt.activeScene() == before || rt.activeScene()->name() == "Menu") {
            r.reason = "the next track after " + from + " did not load";
            break;
        }
    }
    r.nextUnlocked = !wasUnlocked && r.championship + 1 < count && m->IsUnlocked(r.championship + 1);
    r.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    return r;
}

std::string championshipJson(const ChampionshipResult& r) {
    nlohmann::ordered_json j;
    j["championship"] = r.championship;
    j["name"] = r.name;
    j["players"] = r.players;
    j["seed"] = r.seed;
    j["completed"] = r.completed;
    if (!r.completed) j["reason"] = r.reason;
    nlohmann::ordered_json races = nlohmann::ordered_json::array();
    for (const RaceResult& race : r.races) {
        // The race's own JSON is parsed back so both commands describe a race alike. Values given
        // once for the series are then taken out by name, as are the per-race score and store
        // fields. Renaming one of these keys in resultJson needs the same change here.
        nlohmann::ordered_json one = nlohmann::ordered_json::parse(resultJson(race));
        one.erase("mode");
        one.erase("players");
        one.erase("seed");
        one.erase("CurrentScore");
        one.erase("stored");
        one.erase("notStored");
        one.erase("notStoredReason");
        races.push_back(one);
    }
    j["races"] = races;
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    // The nested braces become an object with two keys, because each inner pair starts with a
    // string.
    for (const StandingResult& s : r.standings)
        table.push_back({{"playerNumber", s.playerNumber}, {"points", s.points}});
    j["standings"] = table;
    j["title"] = r.title;
    j["nextChampionshipUnlocked"] = r.nextUnlocked;
    j["coins"] = r.coins;
    j["wallSeconds"] = std::round(r.wallSeconds * 1000.0) / 1000.0;
    // The coins and the unlock above are what the series gave; whether the store kept them is here.
    j["stored"] = r.notStored.empty();
    if (!r.notStored.empty()) {
        j["notStored"] = r.notStored;
        j["notStoredReason"] = r.notStoredWhy;
    }
    return j.dump(2) + "\n";
}

std::string championshipText(const ChampionshipResult& r) {
    std::ostringstream out;
    out << "championship " << r.championship << " (" << r.name << "), " << r.players << " player"
        << (r.players == 1 ? "" : "s") << ", seed " << r.seed << ": " << (r.completed ? "completed" : "not completed")
        << "\n";
    // A race's text ends with its own line break, so none is added.
    for (size_t i = 0; i < r.races.size(); ++i)
        out << "race " << i + 1 << ": " << resultText(r.races[i]);
    out << r.title << ":";
    // The leader comes first, as player:points, for example " 2:15 1:10 3:10".
    for (const StandingResult& s : r.standings)
        out << " " << s.playerNumber << ":" << s.points;
    out << "\ncoins paid to player 1: " << r.coins << "; next championship "
        << (r.nextUnlocked ? "unlocked" : "not unlocked") << "\n";
    if (!r.notStored.empty()) out << "NOT STORED: " << notStoredLine(r.notStored, r.notStoredWhy) << "\n";
    return out.str();
}

int runHeadlessChampionship(const Options& o, std::FILE* out, std::FILE* err) {
    pr::Runtime rt(makeSceneList());
    // Seeded before the store, physics and scenes are set up, so anything they draw already
    // follows the seed.
    rt.random().setSeed(o.seed);
    if (o.verbose)
        rt.log().lockOn();
    else
        rt.log().setEnabled(false);
    openPreferenceStore(rt, o);
    pr::installPhysics(rt);
    pr::inputOf(rt);
    ChampionshipResult r = runChampionship(rt, o);
    // A championship that could not start prints no result, only the reason on the error stream.
    // One that stopped midway prints both.
    if (r.setupFailed) {
        std::fprintf(err, "pocketrace: %s\n", r.reason.c_str());
        return 2;
    }
    // Asked for once, after the last race, so the list covers the whole series.
    collectNotStored(rt, r.notStored, r.notStoredWhy);
    std::fputs(o.json ? championshipJson(r).c_str() : championshipText(r).c_str(), out);
    if (!r.notStored.empty()) std::fprintf(err, "pocketrace: %s\n", notStoredLine(r.notStored, r.notStoredWhy).c_str());
    // An unfinished series gives 1 even when the store also refused keys; the store's own status
    // is used only for a completed one.
    if (!r.completed) {
        std::fprintf(err, "pocketrace: %s\n", r.reason.c_str());
        return 1;
    }
    return r.notStored.empty() ? 0 : kExitNotStored;
}

}  // namespace app
