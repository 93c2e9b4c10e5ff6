#pragma once
// `pocketrace --headless --race …`: one race on a track scene without a window, as fast as the CPU
// allows. It stores the choices the front end would store, loads the track scene, drives the local
// players' cars with a test driver that presses their bound keys, and runs fixed-time frames until the
// race ends or the timeout passes. The same options and seed give the same result every run.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/core/core.h"
#include "platform/input/input.h"

class CarController;
class Game_Manager;
class LapCounter;
class TimeResult;

namespace app {

/// The keyboard keys a driver presses for one local player.
struct PlayerKeys {
    int number = 0;
    pr::KeyCode left{}, right{}, up{}, down{}, respawn{};
};

/// Takes player `player`'s keyboard bindings from the preference store. False (with `error` set) when
/// one of the keys a driver needs is unbound.
bool bindPlayerKeys(pr::Runtime& rt, int player, PlayerKeys& keys, std::string& error);

/// Something that drives the local players' cars by pressing their bound keys through the input layer.
class RaceDriver {
  public:
    virtual ~RaceDriver() = default;
    /// Takes player `player`'s keyboard bindings. False (with `error` set) when a needed key is unbound.
    virtual bool bind(int player, std::string& error) = 0;
    /// Chooses the keys of the next frame; call before every frame.
    virtual void update() = 0;
};

/// A tester at the keyboard: for each local player it holds that player's bound keys (accelerate,
/// brake, left, right, respawn) through the input layer, steering at a point ahead on the track's route.
/// It reads the cars' positions and the route; it never writes a car's fields.
class TestDriver : public RaceDriver {
  public:
    explicit TestDriver(pr::Runtime& rt) : rt_(rt) {}
    bool bind(int player, std::string& error) override;
    void update() override;

  private:
    struct Player : PlayerKeys {
        double stillSince = -1.0;
        bool respawnHeld = false;
    };
    void drive(Player& p, CarController& car);
    pr::Runtime& rt_;
    std::vector<Player> players_;
};

/// One grid slot at the end of a race.
struct SlotResult {
    int playerNumber = 0;
    std::string car;     ///< the car's template name; empty for an empty slot
    std::string driver;  ///< "player", "computer" or "none"
    std::string name;    ///< the driver's race name, as the results board shows it; empty for an empty slot
    int laps = 0;        ///< laps completed
    bool finished = false;
    float raceTime = 0.0f;  ///< the race clock when the car finished; 0 until then
    int position = 0;       ///< race position (0 for an empty slot)
    int points = 0;         ///< race points: number of slots + 1 − position
    int respawns = 0;
};

/// The result of a headless race.
struct RaceResult {
    bool finished = false;     ///< the race ended (the local players finished)
    bool setupFailed = false;  ///< the race could not start (no such scene, unbound keys)
    std::string reason;        ///< why not, when it did not
    std::string track, mode;
    int players = 1, lapNumber = 0, difficulty = 0;
    uint64_t seed = 0;
    std::vector<SlotResult> slots;
    float raceClock = 0.0f;
    bool hasScore = false;  ///< a one-player race stored its time
    int currentScore = 0;   ///< "CurrentScore", milliseconds
    bool hasBoard = false;  ///< a results board ranked the race (Arcade and Championship)
    int coins = 0;          ///< coins the board paid to player 1
    uint64_t frames = 0, physicsSteps = 0;
    double simulatedSeconds = 0.0, wallSeconds = 0.0;
    /// Of wallSeconds, the wait for the house adverts' start before the first frame (idle, not the race's
    /// work: the benchmarks take it off).
    double advertsWaitSeconds = 0.0;
    std::vector<std::string> notStored;  ///< keys the store refused to keep (a full disk, a read-only store)
    std::string notStoredWhy;            ///< what the store said about the last of them
};

/// Exit status of a run whose result stands but whose progress the store did not keep.
inline constexpr int kExitNotStored = 3;

/// Fills `keys` and `why` from the store's refused changes so far.
void collectNotStored(pr::Runtime& rt, std::vector<std::string>& keys, std::string& why);
/// One line for standard error: "could not store <keys> (<why>): this run's progress is not saved".
std::string notStoredLine(const std::vector<std::string>& keys, const std::string& why);

/// Game time the headless race waits after the finish for the results board's row of player 1.
inline constexpr double kBoardWait = 10.0;

/// The results board shown (Arcade or Championship), or null.
TimeResult* resultsBoard(pr::Runtime& rt);

/// Watches the race of the loaded track scene frame by frame and fills `r` at its end: the same watch
/// serves the headless race (which runs the frames itself) and a windowed race driven by the test
/// driver (whose frames the platform's main loop runs).
class RaceWatch {
  public:
    RaceWatch(pr::Runtime& rt, const Options& o, RaceResult& r);
    /// Call after every frame. False once the race has ended (or cannot be held, or timed out) and,
    /// outside Time Trial, the results board has player 1's row; `r` is complete then.
    bool afterFrame();

  private:
    enum class Phase { Racing, Board, Done };
    void collect(Game_Manager* gm);
    pr::Runtime& rt_;
    const Options& o_;
    RaceResult& r_;
    LapCounter* lapCounter_ = nullptr;
    double timeout_ = 0.0, t0_ = 0.0, boardUntil_ = 0.0;
    uint64_t frames0_ = 0, steps0_ = 0;
    std::vector<bool> respawning_;
    std::vector<int> respawns_;
    bool checkedGrid_ = false;
    bool levelRead_ = false;
    Phase phase_ = Phase::Racing;
};

/// Drives the race of the loaded track scene to its end (and, outside Time Trial, until the results
/// board has player 1's row) and fills `r` with its result; `r.mode` says the mode.
void playRace(pr::Runtime& rt, const Options& o, RaceDriver& driver, RaceResult& r);

/// Runs one race in `rt`, which has the game's scene list, physics, input and a preference store. The
/// options are the race options of the command line (already checked); `o.track` must be a track scene.
RaceResult runRace(pr::Runtime& rt, const Options& o);
/// The same with another driver for the local players (runRace binds it).
RaceResult runRace(pr::Runtime& rt, const Options& o, RaceDriver& driver);

/// The result as JSON (one object) and as a few readable lines.
std::string resultJson(const RaceResult& r);
std::string resultText(const RaceResult& r);

/// The command: sets up the runtime and the store, runs the race, prints the result to `out` and a
/// one-line reason to `err` when the race did not finish. Returns the exit status: 0 finished, 1 not
/// finished (timeout), 2 unknown track or unusable bindings, 3 (kExitNotStored) finished but the store
/// refused some of what the race wrote (the result says what).
int runHeadlessRace(const Options& o, std::FILE* out, std::FILE* err);

}  // namespace app
