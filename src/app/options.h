#pragma once
// The game's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// What the command line asked for.
struct Options {
    bool help = false;
    bool headless = false;
    bool verbose = false;
    bool listScenes = false;
    std::string scene;              // --scene NAME (empty: the first scene)
    std::optional<long> frames;     // --frames N
    std::optional<double> seconds;  // --seconds S
    uint64_t seed = 1;              // --seed S
    double frameTime = 1.0 / 60.0;  // --frame-time DT (headless; a window only when given)
    bool fixedFrameTime = false;    // --frame-time was given: a window runs on it instead of the real clock
    std::string prefsPath;          // --prefs PATH
    int menuPage = -1;              // --menu-page N: the main menu opens on page N (-1: as it chooses)
    int virtualGamepads = 0;        // --virtual-gamepads N: testers' virtual pads plugged in at start (window)
    bool touch = false;             // --touch-at X,Y: a finger taps the window there after the first frame
    float touchX = 0.5f, touchY = 0.5f;
    /// --keys NAME@FRAME,...: a key (its key-code name) pressed at that frame and let go two frames later.
    struct KeyPress {
        std::string key;
        long frame = 0;
    };
    std::vector<KeyPress> keys;

    // A headless race (--race): the choices the front end would store, and when to give up.
    bool race = false;                // --race
    std::string track;                // --track SCENE
    std::string mode = "Arcade";      // --mode Arcade|TimeTrial
    int players = 1;                  // --players 1|2
    std::optional<int> laps;          // --laps N (default: the track's own)
    int difficulty = 0;               // --difficulty 0|1|2
    bool splitScreenVertical = true;  // --split side|stacked: two players side by side or one above the other
    double timeout = 900.0;           // --timeout SECONDS of game time
    bool timeoutGiven = false;        // --timeout was given; otherwise raceTimeout() scales with the laps
    bool json = false;                // --json
    bool difficultyGiven = false;     // --difficulty was given (a championship then races at that level)

    // A headless championship (--championship N): its races one after the other, with the race options.
    std::optional<int> championship;  // --championship N

    // A headless online race (--online): the service, the player's id and region.
    bool online = false;      // --online
    std::string serverHost;   // --server HOST:PORT
    uint16_t serverPort = 0;
    std::string playerId;     // --player-id ID (empty: the service assigns one)
    std::string region;       // --region NAME (empty: the service's current region)
    std::string traceFile;  ///< headless online: where to write the cars' positions (empty: nowhere)
    bool realTime = false;  ///< accepted for older scripts; headless online runs keep pace with the clock anyway

    // The window.
    bool fullscreen = false;  // --fullscreen (--windowed: the default)
    int windowWidth = 0;      // --size WxH (0: the default size)
    int windowHeight = 0;
    bool autodrive = false;      // --autodrive: the test driver drives the local players in the window
    // --autodrive=keyboard[:MS] or --autodrive=reacting[:MS]: the keyboard driver does, with a reaction
    // of MS milliseconds (200 by default), letting keys go early or purely reacting.
    bool autodriveKeyboard = false;
    int autodriveReactionMs = 200;
    bool autodriveAnticipates = true;
    std::string screenshotPath;  // --screenshot PATH: write a picture, then quit
    std::string uiBoxesPath;     // --ui-boxes PATH: with the picture, the texts' and panels' boxes as JSON
    long afterFrames = 1;        // --after-frames N: ... after this many frames
    long frameStats = 0;         // --frame-stats N: every N frames, the CPU time of a frame (0: never)
};

/// Parsed options, or a one-line error.
/// Game seconds a headless race may take before it gives up: --timeout when given, else a minute for
/// the countdown and the start plus five minutes per lap, so any accepted --laps can finish.
double raceTimeout(const Options& o, int laps);

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was good
};

/// Parses argv[1..]. Never exits; the caller prints the error and the exit status.
ParseResult parseOptions(const std::vector<std::string>& args);

/// The --help text.
std::string helpText();

}  // namespace app
