/*
 * Runs one race without a window and holds the parts that a longer run shares: a driver that plays
 * through the keyboard, a watch that decides when a race is over, and the result writers. A race
 * stores its choices, loads the track, checks its data and binds the players' keys. Then in each
 * round the driver sets keys, the runtime runs one frame and the watch looks at the outcome. The
 * watch goes from racing, through a wait for the results board unless it is a time trial, to done,
 * and fills the RaceResult that the writers read.
 */
#include "app/headless_race.h"
#include "app/setup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ai/car_ai.h"
#include "ai/car_path_follow.h"
#include "ai/waypoint_circuit.h"
#include "app/scenes.h"
#include "content/race_scene.h"
#include "input/input_bindings.h"
#include "persistence/keys.h"
#include "platform/ads/ads.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"
#include "race/time_result.h"
#include "vehicle/car_controller.h"

namespace app {

namespace {
/// The longest a headless race waits for the house adverts' start (seconds of wall-clock time).
constexpr double kAdvertsStartLimit = 10.0;
}  // namespace

// ---------------------------------------------------------------------------------------------------
// The test driver

bool bindPlayerKeys(pr::Runtime& rt, int player, PlayerKeys& p, std::string& error) {
    const pr::Prefs& prefs = pr::prefsOf(rt);
    p.number = player;
    // Pairs each action with the member that receives its key, so one loop fills the whole struct.
    struct Need {
        BindingAction action;
        pr::KeyCode PlayerKeys::*key;
    } needs[] = {{BindingAction::Left, &PlayerKeys::left},
                 {BindingAction::Right, &PlayerKeys::right},
                 {BindingAction::Acceleration, &PlayerKeys::up},
                 {BindingAction::Break, &PlayerKeys::down},
                 {BindingAction::Respawn, &PlayerKeys::respawn}};
    for (const Need& n : needs) {
        const std::string name = readBinding(prefs, player, BindingDevice::Desktop, n.action);
        const pr::KeyCode code = pr::keyCodeFromName(name);
        // One action without a usable key fails the player. By then `p` holds its number and the
        // keys read so far, so after a false return it should be dropped.
        if (code == pr::KeyCode::None) {
            error = "player " + std::to_string(player) + " has no keyboard key for " +
                    std::string(bindingActionName(n.action)) + " (stored: \"" + name + "\")";
            return false;
        }
        p.*(n.key) = code;
    }
    return true;
}

bool TestDriver::bind(int player, std::string& error) {
    Player p;
    // A player joins the list only with a complete set of keys.
    if (!bindPlayerKeys(rt_, player, p, error)) return false;
    players_.push_back(p);
    return true;
}

// Call this before each frame, so the keys are in place when the frame reads them. Cars are found
// anew by slot (player 1 is slot 0), which lets one driver go on over several tracks. A player
// whose car is missing is skipped, and the keys stay as they were.
void TestDriver::update() {
    Game_Manager* gm = Game_Manager::instance(rt_);
    if (!gm) return;
    for (Player& p : players_) {
        const size_t slot = size_t(p.number - 1);
        CarController* car = slot < gm->list_Cars.size() ? gm->list_Cars[slot].get() : nullptr;
        if (car) drive(p, *car);
    }
}

void TestDriver::drive(Player& p, CarController& car) {
    pr::InputDevices& keys = pr::inputOf(rt_).devices();
    auto hold = [&keys](pr::KeyCode k, bool on) { keys.setKey(k, on); };

    const WaypointCircuit* circuit = nullptr;
    if (pr::GameObject* path = rt_.find("Track_Path")) circuit = path->getComponent<WaypointCircuit>();
    const CarPathFollow* tracker = car.getComponent<CarPathFollow>();
    pr::RigidBody* body = car.rb.get();
    // With no route to follow, the throttle and steering are let go rather than left as the last
    // update set them.
    if (!circuit || !tracker || !body || circuit->Length() <= 0.0f) {
        hold(p.up, false);
        hold(p.left, false);
        hold(p.right, false);
        return;
    }
    const float speed = glm::length(body->velocity());
    // Aim a little further ahead the faster the car goes.
    const float ahead = 0.9f + 0.3f * speed;
    const pr::Vec3 aim = circuit->GetRoutePosition(tracker->progressDistance + ahead);
    const pr::Vec3 local = car.transform().inverseTransformPoint(aim);
    // In the car's own space x points right and z forward, so a positive angle means the aim lies
    // to the right: (1, 1) gives 45 degrees.
    const float angle = std::atan2(local.x, local.z) * pr::kRadToDeg;

    // Within 3 degrees of straight ahead neither steering key is held, which keeps the car from
    // twitching from side to side.
    const float deadZone = 3.0f;
    hold(p.left, angle < -deadZone);
    hold(p.right, angle > deadZone);
    // At 50 degrees and speed 3 the throttle is let go and the car coasts; at 80 degrees it brakes
    // as well. At 2.2 or slower the throttle stays down even in a sharp turn, so the car keeps
    // moving through it.
    const bool sharp = std::fabs(angle) > 40.0f && speed > 2.2f;
    hold(p.up, !sharp);
    hold(p.down, std::fabs(angle) > 75.0f && speed > 1.5f);

    // Stuck against something for three seconds of racing: ask for a respawn (one press).
    const double now = rt_.time().elapsed();
    // Standing still is normal during the countdown, a respawn or a pause and after the finish, so
    // that time does not count towards being stuck.
    const bool racing =
        !car.b_CountdownActivate && !car.raceIsFinished && !car.b_CarIsRespawning && !car.b_Pause;
    // stillSince holds the moment the car came to rest, and a negative value means it is not being
    // timed. Any frame at 0.15 or faster starts the count over.
    if (racing && speed < 0.15f) {
        if (p.stillSince < 0.0) p.stillSince = now;
    } else {
        p.stillSince = -1.0;
    }
    // The key goes down for one update and up on the next, so the game sees a single press. A car
    // at rest since 10.0 s asks at 13.0 s; the count then starts afresh, and another press is at
    // least three seconds away.
    const bool press = p.stillSince >= 0.0 && now - p.stillSince >= 3.0 && !p.respawnHeld;
    hold(p.respawn, press);
    p.respawnHeld = press;
    if (press) p.stillSince = -1.0;
}

// ---------------------------------------------------------------------------------------------------
// The race

TimeResult* resultsBoard(pr::Runtime& rt) {
    // The arcade board is tried first, then the championship's; an object without the component is
    // passed over. Null means that neither was found.
    for (const char* name : {"Result_Arcade", "Result_Championship"})
        if (pr::GameObject* o = rt.find(name))
            if (auto* board = o->getComponent<TimeResult>()) return board;
    return nullptr;
}

// Build this after the track has loaded and before its first frame, because it writes the lap
// count asked for into the scene's lap counter.
RaceWatch::RaceWatch(pr::Runtime& rt, const Options& o, RaceResult& r) : rt_(rt), o_(o), r_(r) {
    if (pr::GameObject* line = rt.find("StartLine_lapCounter")) lapCounter_ = line->getComponent<LapCounter>();
    if (lapCounter_ && o.laps) lapCounter_->lapNumber = *o.laps;
    // The time limit follows the laps really set. Without a lap counter it uses the option, or 3
    // laps.
    timeout_ = raceTimeout(o, lapCounter_ ? lapCounter_->lapNumber : o.laps.value_or(3));
    // The runtime's counters may already hold earlier races of a series, so the starting values
    // are kept and subtracted at the end.
    frames0_ = rt.time().frameCount();
    steps0_ = rt.time().stepCount();
    t0_ = rt.time().elapsed();
}

// Call once after each frame; true means that another frame is needed. The result is filled before
// the first false, and later calls change nothing.
bool RaceWatch::afterFrame() {
    if (phase_ == Phase::Done) return false;
    // The race scene sets the level in its first frame (a championship's own level): read after it.
    if (!levelRead_) {
        r_.difficulty = pr::prefsOf(rt_).getInt(keys::DifficultyChoise);
        levelRead_ = true;
    }
    Game_Manager* gm = Game_Manager::instance(rt_);
    if (gm) {
        // Resizing keeps the entries already there, so the counts survive when the car list grows.
        respawning_.resize(gm->list_Cars.size(), false);
        respawns_.resize(gm->list_Cars.size(), 0);
        for (size_t k = 0; k < gm->list_Cars.size(); ++k) {
            const CarController* c = gm->list_Cars[k].get();
            const bool now = c && c->b_CarIsRespawning;
            // Counts the moments a respawn begins, not the frames it lasts: off, on, on, off, on
            // makes two.
            if (now && !respawning_[k]) ++respawns_[k];
            respawning_[k] = now;
        }
    }
    if (phase_ == Phase::Racing) {
        // Without a race manager nothing could end the race, so the first frame is also the last.
        bool over = !gm;
        // The grid is looked at once, and not before the manager has finished its setup, since the
        // list may have no cars until then. An empty list also counts as no car placed.
        if (gm && !checkedGrid_ && gm->b_initDone) {
            checkedGrid_ = true;
            if (std::none_of(gm->list_Cars.begin(), gm->list_Cars.end(), [](const auto& c) { return bool(c); })) {
                r_.reason = "no car could be placed on the grid";
                r_.setupFailed = true;
                over = true;
            }
        }
        if (gm && gm->b_RaceIsOver) over = true;
        if (rt_.time().elapsed() - t0_ >= timeout_) over = true;
        if (!over) return true;
        // When the race ends in the very frame that reaches the time limit, it counts as finished.
        r_.finished = gm && gm->b_RaceIsOver;
        // A grid without cars already has its own reason, which the timeout text must not replace.
        if (!r_.finished && !r_.setupFailed) {
            std::ostringstream why;
            why << (gm ? "the race did not finish within "
                       : "the track scene has no race manager; stopped after ")
                << timeout_ << " s of game time";
            r_.reason = why.str();
        }
        // After the finish page the results board lists the cars in finishing order and pays player 1's
        // coins with player 1's row; wait for that row (a few seconds of game time at most).
        if (r_.finished && r_.mode != keys::TimeTrial) {
            phase_ = Phase::Board;
            boardUntil_ = rt_.time().elapsed() + kBoardWait;
        }
    }
    // A separate test and not an else, because the phase may have changed just above; a board that
    // is already complete is then taken in the same frame.
    if (phase_ == Phase::Board) {
        const TimeResult* board = resultsBoard(rt_);
        // Row 0 is the one awaited. The list may still be empty, so its size is tested first.
        const bool ready = board && !board->TimeIsCalulated.empty() && board->TimeIsCalulated[0];
        if (!ready && rt_.time().elapsed() < boardUntil_) return true;
        if (board) r_.coins = board->b_RewardPaid ? int(board->rew) : 0;
        // Set for each race that goes through this phase, whether the row came or the wait ran
        // out. The writers then give points and coins as numbers instead of leaving them open.
        r_.hasBoard = true;
    }
    phase_ = Phase::Done;
    collect(gm);
    return false;
}

void RaceWatch::collect(Game_Manager* gm) {
    RaceResult& r = r_;
    LapCounter* lapCounter = lapCounter_;
    r.lapNumber = lapCounter ? lapCounter->lapNumber : 0;
    r.raceClock = lapCounter ? lapCounter->Timer : 0.0f;
    if (gm) {
        // The names come from the board of the mode (a championship's keeps its series' drivers).
        TimeResult* namer = nullptr;
        if (pr::Scene* scene = rt_.activeScene())
            if (pr::GameObject* o = scene->findAnyObject(r.mode == keys::Championship ? "Result_Championship"
                                                                                        : "Result_Arcade"))
                namer = o->getComponent<TimeResult>();
        // Empty slots get an entry too, with the driver "none", so that index k belongs to player
        // number k + 1. The championship relies on this when it copies the board's rows into the
        // slots.
        for (size_t k = 0; k < gm->list_Cars.size(); ++k) {
            SlotResult s;
            s.playerNumber = int(k) + 1;
            s.driver = "none";
            if (const CarController* c = gm->list_Cars[k].get()) {
                s.car = c->gameObject().name();
                if (namer) s.name = namer->raceName(int(k));
                const auto* ai = c->getComponent<CarAI>();
                // A car counts as the computer's only while its AI component is enabled; one with
                // the component switched off is a player's.
                s.driver = ai && ai->enabled() ? "computer" : "player";
            }
            if (lapCounter && k < lapCounter->carPosition.size()) {
                s.finished = lapCounter->raceFinished[k];
                s.raceTime = lapCounter->carTime[k];
                s.laps = lapCounter->lapsCounted(int(k));
            }
            s.respawns = k < respawns_.size() ? respawns_[k] : 0;
            r.slots.push_back(s);
        }
        // The order the game shows: every car its own place, finished cars first by their times; race
        // points as the board gives them, number of slots + 1 − place.
        if (lapCounter && lapCounter->initDone) {
            // Entry k is the place of slot k, not the slot in place k. With four slots, first
            // place earns 4 + 1 - 1 = 4 points and last place earns 1.
            const std::vector<int> order = lapCounter->finalPositions();
            const int n = int(order.size());
            for (SlotResult& s : r.slots)
                if (size_t(s.playerNumber - 1) < order.size()) {
                    s.position = order[size_t(s.playerNumber - 1)];
                    if (r.hasBoard && s.position > 0) s.points = n + 1 - s.position;
                }
        }
    }
    // A one-player race stores player 1's time when player 1 finishes.
    if (o_.players == 1 && lapCounter && !lapCounter->raceFinished.empty() && lapCounter->raceFinished[0]) {
        // The flag tells the writers that a score was stored; without it they leave the value open
        // instead of showing an old one.
        r.hasScore = true;
        r.currentScore = pr::prefsOf(rt_).getInt(keys::CurrentScore);
    }
    r.frames = rt_.time().frameCount() - frames0_;
    r.physicsSteps = rt_.time().stepCount() - steps0_;
    r.simulatedSeconds = rt_.time().elapsed() - t0_;
}

void playRace(pr::Runtime& rt, const Options& o, RaceDriver& driver, RaceResult& r) {
    // The house adverts' network keeps the wall clock: its start and the adverts the controller asks
    // for then take about 0.65 s. A race in real time has that over before its countdown ends; a
    // headless race runs a hundred times faster, so it waits for it here, before its first frame,
    // rather than have it land somewhere in the race.
    if (auto* ads = rt.service<pr::ads::MobileAds>(); ads && !ads->settle(kAdvertsStartLimit))
        rt.log().write("the house adverts' network did not settle within " + std::to_string(int(kAdvertsStartLimit)) +
                       " s; racing on");
    RaceWatch watch(rt, o, r);
    // The test comes last, so at least one frame runs and the watch sees what the keys set just
    // before it led to.
    do {
        driver.update();
        rt.frame(o.frameTime);
    } while (watch.afterFrame());
}

RaceResult runRace(pr::Runtime& rt, const Options& o) {
    TestDriver driver(rt);
    return runRace(rt, o, driver);
}

// Failures before the first frame set setupFailed and return early with a reason. The caller's
// driver gets its bindings here, so it should not have these players bound already.
RaceResult runRace(pr::Runtime& rt, const Options& o, RaceDriver& driver) {
    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    RaceResult r;
    r.track = o.track;
    r.mode = o.mode;
    r.players = o.players;
    r.difficulty = o.difficulty;
    r.seed = o.seed;

    content::RaceChoices choices;
    choices.mode = o.mode;
    choices.players = o.players;
    choices.difficulty = o.difficulty;
    // The choices are stored before the load, because the race scene reads them when it starts.
    content::storeRaceChoices(rt, choices);
    if (!rt.loadSceneNow(o.track)) {
        r.reason = "the track scene " + o.track + " could not be loaded";
        r.setupFailed = true;
        return r;
    }
    // A race without cars would only run into its timeout: say why it cannot be held.
    if (const std::string problem = content::raceDataOf(rt).setupProblem(); !problem.empty()) {
        r.reason = problem;
        r.setupFailed = true;
        return r;
    }
    for (int p = 1; p <= o.players; ++p) {
        std::string error;
        if (!driver.bind(p, error)) {
            r.reason = error;
            r.setupFailed = true;
            return r;
        }
    }
    playRace(rt, o, driver, r);
    // The wall time includes loading the track and binding the keys as well as the race itself.
    r.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Output

namespace {

/// Seconds to the millisecond (the clock's own resolution on screen), so the JSON reads cleanly.
double millis(double seconds) {
    // For example, 12.34567 becomes 12.346.
    return std::round(seconds * 1000.0) / 1000.0;
}

}  // namespace

// Null marks a value that does not apply: a slot without a car or a name, points and coins without
// a board, a score that was not stored. The keys keep the order in which they are added. The
// championship's writer parses this text and removes some keys by name, so a rename here must be
// followed there.
std::string resultJson(const RaceResult& r) {
    nlohmann::ordered_json j;
    j["track"] = r.track;
    j["mode"] = r.mode;
    j["players"] = r.players;
    j["laps"] = r.lapNumber;
    j["difficulty"] = r.difficulty;
    j["seed"] = r.seed;
    j["finished"] = r.finished;
    if (!r.finished) j["reason"] = r.reason;
    nlohmann::ordered_json slots = nlohmann::ordered_json::array();
    for (const SlotResult& s : r.slots) {
        nlohmann::ordered_json e;
        e["playerNumber"] = s.playerNumber;
        e["car"] = s.car.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(s.car);
        e["driver"] = s.driver;
        e["name"] = s.name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(s.name);
        e["laps"] = s.laps;
        e["finished"] = s.finished;
        e["raceTime"] = millis(s.raceTime);
        e["position"] = s.position;
        e["points"] = r.hasBoard ? nlohmann::ordered_json(s.points) : nlohmann::ordered_json();
        e["respawns"] = s.respawns;
        slots.push_back(e);
    }
    j["slots"] = slots;
    j["raceClock"] = millis(r.raceClock);
    j["CurrentScore"] = r.hasScore ? nlohmann::ordered_json(r.currentScore) : nlohmann::ordered_json();
    j["coins"] = r.hasBoard ? nlohmann::ordered_json(r.coins) : nlohmann::ordered_json();
    j["frames"] = r.frames;
    j["physicsSteps"] = r.physicsSteps;
    j["simulatedSeconds"] = millis(r.simulatedSeconds);
    j["wallSeconds"] = millis(r.wallSeconds);
    j["stored"] = r.notStored.empty();
    if (!r.notStored.empty()) {
        j["notStored"] = r.notStored;
        j["notStoredReason"] = r.notStoredWhy;
    }
    return j.dump(2) + "\n";
}

// Both outputs are overwritten. Call it after the run, so that the refusals made during it are
// included.
void collectNotStored(pr::Runtime& rt, std::vector<std::string>& keys, std::string& why) {
    const pr::Prefs& prefs = pr::prefsOf(rt);
    keys = prefs.unsavedKeys();
    why = prefs.lastRefusal();
}

std::string notStoredLine(const std::vector<std::string>& keys, const std::string& why) {
    std::string list;
    // The separator goes before each key but the first: a and b give "a, b".
    for (const std::string& k : keys) list += (list.empty() ? "" : ", ") + k;
    return "could not store " + list + (why.empty() ? "" : " (" + why + ")") + ": this run's progress is not saved";
}

std::string resultText(const RaceResult& r) {
    std::ostringstream out;
    // One buffer serves the rows in turn, and snprintf keeps each within 159 characters.
    char line[160];
    std::snprintf(line, sizeof line, "race %s, %s, %d player%s, %d lap%s, difficulty %d, seed %llu: %s\n",
                  r.track.c_str(), r.mode.c_str(), r.players, r.players == 1 ? "" : "s", r.lapNumber,
                  r.lapNumber == 1 ? "" : "s", r.difficulty, static_cast<unsigned long long>(r.seed),
                  r.finished ? "finished" : "not finished");
    out << line;
    out << "  slot car       driver    laps finished  time      position points respawns\n";
    for (const SlotResult& s : r.slots) {
        std::snprintf(line, sizeof line, "  %-4d %-10s %-9s %-4d %-9s %-9.3f %-8d %-6s %d\n", s.playerNumber,
                      s.car.empty() ? "-" : s.car.c_str(), s.driver.c_str(), s.laps,
                      s.finished ? "yes" : "no", double(s.raceTime), s.position,
                      r.hasBoard ? std::to_string(s.points).c_str() : "-", s.respawns);
        out << line;
    }
    // This row is left open, as the score and the coins may follow on it; the line break comes at
    // the start of the next piece.
    std::snprintf(line, sizeof line, "  race clock %.3f s", double(r.raceClock));
    out << line;
    if (r.hasScore) out << ", CurrentScore " << r.currentScore;
    if (r.hasBoard) out << ", coins paid to player 1: " << r.coins;
    std::snprintf(line, sizeof line, "\n  %llu frames, %llu physics steps, %.3f s simulated, %.3f s wall\n",
                  static_cast<unsigned long long>(r.frames), static_cast<unsigned long long>(r.physicsSteps),
                  r.simulatedSeconds, r.wallSeconds);
    out << line;
    if (!r.notStored.empty()) out << "  NOT STORED: " << notStoredLine(r.notStored, r.notStoredWhy) << "\n";
    return out.str();
}

int runHeadlessRace(const Options& o, std::FILE* out, std::FILE* err) {
    pr::Runtime rt(makeSceneList());
    rt.random().setSeed(o.seed);
    // The diagnostic log is off in a race as it is once the wallet has started; --verbose keeps it.
    if (o.verbose)
        rt.log().lockOn();
    else
        rt.log().setEnabled(false);
    // An unknown track is turned away before the preference store is opened, so a mistyped name
    // does not touch it.
    if (!isTrackScene(o.track)) {
        std::fprintf(err, "pocketrace: %s\n", unknownTrackMessage(o.track).c_str());
        return 2;
    }
    openPreferenceStore(rt, o);
    pr::installPhysics(rt);
    pr::inputOf(rt);

    // The result is printed even when the race could not be set up, so a reader of the JSON still
    // gets the reason.
    RaceResult r = runRace(rt, o);
    collectNotStored(rt, r.notStored, r.notStoredWhy);
    std::fputs(o.json ? resultJson(r).c_str() : resultText(r).c_str(), out);
    if (!r.notStored.empty()) std::fprintf(err, "pocketrace: %s\n", notStoredLine(r.notStored, r.notStoredWhy).c_str());
    // An unfinished race decides the exit status before a refused store does: 2 when it could not
    // be set up, 1 when it ran but did not finish. The store's status is left for a race that
    // finished.
    if (!r.finished) {
        std::fprintf(err, "pocketrace: %s\n", r.reason.c_str());
        return r.setupFailed ? 2 : 1;
    }
    return r.notStored.empty() ? 0 : kExitNotStored;
}

}  // namespace app
