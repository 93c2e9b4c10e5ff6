#include <algorithm>
#include "app/options.h"
#include "app/parse_number.h"
#include "platform/input/input.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {

// The range check and its message both use this limit, so they cannot disagree. At 99 laps
// raceTimeout allows 60 + 300 * 99 = 29760 seconds.
constexpr int kMaxLaps = 99;

}  // namespace

ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    std::string raceOption;  // the first race-only option seen
    bool split = false;      // --split was given
    auto fail = [&](std::string msg) {
        r.error = std::move(msg);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--list-scenes") {
            o.listScenes = true;
        } else if (a == "--scene") {
            if (!value(v) || v.empty()) return fail("--scene needs a scene name");
            o.scene = v;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v) || !parseNumber(v, n) || n < 0)
                return fail("--frames needs a whole number of frames, 0 or more");
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v) || !parseNumber(v, s) || !std::isfinite(s) || s < 0)
                return fail("--seconds needs a number of seconds, 0 or more");
            o.seconds = s;
        } else if (a == "--seed") {
            uint64_t s = 0;
            if (!value(v) || !parseNumber(v, s)) return fail("--seed needs a whole number, 0 or more");
            o.seed = s;
        } else if (a == "--frame-time") {
            double s = 0;
            if (!value(v) || !parseNumber(v, s) || !std::isfinite(s) || s <= 0 || s > 1)
                return fail("--frame-time needs a number of seconds above 0 and at most 1");
            o.frameTime = s;
            o.fixedFrameTime = true;
        } else if (a == "--prefs") {
            if (!value(v) || v.empty()) return fail("--prefs needs a file path");
            o.prefsPath = v;
        } else if (a == "--menu-page") {
            int n = -1;
            if (!value(v) || !parseNumber(v, n) || n < 0 || n > 99)
                return fail("--menu-page needs a page number, 0 to 99");
            o.menuPage = n;
        } else if (a == "--virtual-gamepads") {
            int n = -1;
            if (!value(v) || !parseNumber(v, n) || n < 0 || n > 2)
                return fail("--virtual-gamepads needs a number of pads, 0 to 2");
            o.virtualGamepads = n;
        } else if (a == "--touch-at") {
            const size_t comma = value(v) ? v.find(',') : std::string::npos;
            float x = -1, y = -1;
            if (comma == std::string::npos || !parseNumber(v.substr(0, comma), x) ||
                !parseNumber(v.substr(comma + 1), y) || !(x >= 0 && x <= 1) || !(y >= 0 && y <= 1))
                return fail("--touch-at needs X,Y: fractions of the window from its top left, 0 to 1");
            o.touch = true;
            o.touchX = x;
            o.touchY = y;
        } else if (a == "--keys") {
            if (!value(v) || v.empty()) return fail("--keys needs NAME@FRAME,... (e.g. P@200,DownArrow@230)");
            size_t at = 0;
            while (at <= v.size()) {
                const size_t end = std::min(v.find(',', at), v.size());
                const std::string item = v.substr(at, end - at);
                const size_t sep = item.rfind('@');
                long f = -1;
                if (sep == std::string::npos || sep == 0 || !parseNumber(item.substr(sep + 1), f) || f < 1 ||
                    pr::keyCodeFromName(item.substr(0, sep)) == pr::KeyCode::None)
                    return fail("--keys: \"" + item + "\" is not NAME@FRAME with a key-code name and a frame from 1");
                o.keys.push_back({item.substr(0, sep), f});
                at = end + 1;
            }
        } else if (a == "--race") {
            o.race = true;
        } else if (a == "--track") {
            if (!value(v) || v.empty()) return fail("--track needs a track scene name");
            o.track = v;
            raceOption = raceOption.empty() ? a : raceOption;
        } else if (a == "--mode") {
            if (!value(v) || (v != "Arcade" && v != "TimeTrial"))
                return fail("--mode needs Arcade or TimeTrial");
            o.mode = v;
            raceOption = raceOption.empty() ? a : raceOption;
        } else if (a == "--players") {
            int n = 0;
            if (!value(v) || !parseNumber(v, n) || (n != 1 && n != 2)) return fail("--players needs 1 or 2");
            o.players = n;
            raceOption = raceOption.empty() ? a : raceOption;
        } else if (a == "--laps") {
            int n = 0;
            if (!value(v) || !parseNumber(v, n) || n < 1 || n > kMaxLaps)
                return fail("--laps needs a whole number of laps from 1 to " + std::to_string(kMaxLaps));
            o.laps = n;
            raceOption = raceOption.empty() ? a : raceOption;
        } else if (a == "--difficulty") {
            int n = 0;
            if (!value(v) || !parseNumber(v, n) || n < 0 || n > 2)
                return fail("--difficulty needs 0 (Easy), 1 (Medium) or 2 (Expert)");
            o.difficulty = n;
            o.difficultyGiven = true;
            raceOption = raceOption.empty() ? a : raceOption;
        } else if (a == "--split") {
            if (!value(v) || (v != "side" && v != "stacked")) return fail("--split needs side or stacked");
            o.splitScreenVertical = v == "side";
            split = true;
            raceOption = raceOption.empty() ? a : raceOption;
        } else if (a == "--timeout") {
            double s = 0;
            if (!value(v) || !parseNumber(v, s) || !std::isfinite(s) || s <= 0)
                return fail("--timeout needs a number of seconds above 0");
            o.timeout = s;
            o.timeoutGiven = true;
            raceOption = raceOption.empty() ? a : raceOption;
        } else if (a == "--online") {
            o.online = true;
        } else if (a == "--server") {
            const size_t colon = value(v) ? v.rfind(':') : std::string::npos;
            int port = 0;
            if (colon == std::string::npos || colon == 0 || !parseNumber(v.substr(colon + 1), port) || port < 1 ||
                port > 65535)
                return fail("--server needs HOST:PORT, e.g. 127.0.0.1:47800");
            o.serverHost = v.substr(0, colon);
            o.serverPort = uint16_t(port);
        } else if (a == "--player-id") {
            if (!value(v) || v.empty() || v.size() > 32 ||
                std::any_of(v.begin(), v.end(), [](char c) { return c < 0x21 || c > 0x7e; }))
                return fail("--player-id needs 1 to 32 printable characters without spaces");
            o.playerId = v;
        } else if (a == "--region") {
            if (!value(v) || v.empty()) return fail("--region needs a region name");
            o.region = v;
        } else if (a == "--real-time") {
            o.realTime = true;
        } else if (a == "--trace") {
            if (!value(v) || v.empty()) return fail("--trace needs a file name");
            o.traceFile = v;
        } else if (a == "--championship") {
            int n = 0;
            if (!value(v) || !parseNumber(v, n) || n < 0)
                return fail("--championship needs a championship number, 0 or more");
            o.championship = n;
        } else if (a == "--windowed") {
            o.fullscreen = false;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--size") {
            int w = 0, h = 0;
            const size_t x = value(v) ? v.find('x') : std::string::npos;
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) ||
                !parseNumber(v.substr(x + 1), h) || w < 320 || h < 240 || w > 16384 || h > 16384)
                return fail("--size needs WIDTHxHEIGHT in pixels, at least 320x240 (e.g. 1280x720)");
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--autodrive") {
            o.autodrive = true;
        } else if (a.rfind("--autodrive=", 0) == 0) {
            const std::string how = a.substr(12);
            const size_t colon = how.find(':');
            const std::string kind = how.substr(0, colon);
            int ms = 200;
            if ((kind != "keyboard" && kind != "reacting") ||
                (colon != std::string::npos && (!parseNumber(how.substr(colon + 1), ms) || ms < 0 || ms > 2000)))
                return fail("--autodrive= needs keyboard or reacting, optionally with :MS, a reaction of 0 to "
                            "2000 milliseconds (e.g. --autodrive=keyboard:300)");
            o.autodrive = true;
            o.autodriveKeyboard = true;
            o.autodriveReactionMs = ms;
            o.autodriveAnticipates = kind == "keyboard";
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file path");
            o.screenshotPath = v;
        } else if (a == "--ui-boxes") {
            if (!value(v) || v.empty()) return fail("--ui-boxes needs a file path");
            o.uiBoxesPath = v;
        } else if (a == "--frame-stats") {
            long n = 0;
            if (!value(v) || !parseNumber(v, n) || n < 1)
                return fail("--frame-stats needs a whole number of frames, 1 or more");
            o.frameStats = n;
        } else if (a == "--after-frames") {
            long n = 0;
            if (!value(v) || !parseNumber(v, n) || n < 1)
                return fail("--after-frames needs a whole number of frames, 1 or more");
            o.afterFrames = n;
        } else if (a == "--json") {
            o.json = true;
            raceOption = raceOption.empty() ? a : raceOption;
        } else {
            return fail("unknown option '" + a + "' (see --help)");
        }
    }
    if (o.frames && o.seconds) return fail("give --frames or --seconds, not both");
    if (o.championship) {
        if (o.race) return fail("give --race or --championship, not both");
        if (o.online) return fail("give --online or --championship, not both");
        if (!o.track.empty() || o.mode != "Arcade")
            return fail("a championship races its own tracks in its own mode (drop --track and --mode)");
        if (o.frames || o.seconds || !o.scene.empty())
            return fail("--championship runs until its last race ends (limit each race with --timeout)");
        if (split && o.players != 2) return fail("--split belongs to a two-player race (add --players 2)");
        return r;
    }
    if (o.online) {
        if (!o.headless) return fail("--online plays headless (add --headless); in a window use the menu");
        if (o.race) return fail("give --race or --online, not both");
        if (o.serverHost.empty()) return fail("--online needs --server HOST:PORT");
        if (raceOption != "" && raceOption != "--laps" && raceOption != "--timeout")
            return fail(raceOption + " belongs to a local race (--race)");
    } else if (!o.playerId.empty() || !o.region.empty() || (o.headless && !o.serverHost.empty())) {
        return fail("--player-id and --region belong to a headless online race (add --online); so does --server "
                    "without a window");
    }
    if (!o.race && !o.online && !raceOption.empty()) return fail(raceOption + " belongs to a race (add --race)");
    if (!o.uiBoxesPath.empty() && o.screenshotPath.empty()) return fail("--ui-boxes goes with --screenshot");
    if (o.headless && (o.fullscreen || o.windowWidth || !o.screenshotPath.empty()))
        return fail("--fullscreen, --size and --screenshot need the window (drop --headless)");
    if (o.headless && (o.virtualGamepads > 0 || o.touch || !o.keys.empty()))
        return fail("--virtual-gamepads, --touch-at and --keys need the window (drop --headless)");
    if (o.headless && o.autodrive) return fail("--autodrive drives in the window (drop --headless)");
    if (o.race) {
        if (o.track.empty()) return fail("--race needs --track SCENE (see --list-scenes)");
        if (!o.scene.empty()) return fail("--race loads the track given by --track, not --scene");
        if (o.headless && (o.frames || o.seconds))
            return fail("--race runs until the race ends (limit it with --timeout)");
        if (o.mode == "TimeTrial" && o.players != 1) return fail("a TimeTrial race has one player");
        if (split && o.players != 2) return fail("--split belongs to a two-player race (add --players 2)");
    }
    return r;
}

// A raw string is printed exactly as typed, including its indentation and last newline, so the
// caller adds none. The defaults and ranges in it are written by hand: a change to Options or to a
// check above has to be repeated here.
std::string helpText() {
    return R"(usage: pocketrace [options]
       pocketrace prefs [--prefs PATH] list | get KEY | set KEY --int|--float|--string VALUE | delete KEY | reset

Runs the game in a window. Without a display, run it headless.

the window:
  --windowed          a window (the default), 1280x720 unless --size says otherwise
  --fullscreen        fullscreen at the desktop's resolution (F11 or Alt+Enter switch in play)
  --size WxH          the window's size in pixels, e.g. 1600x900
  --server HOST:PORT  the networking service of the online race (default 127.0.0.1:47800; its key,
                      if it has one, from $POCKETRACE_SERVER_SECRET)
  --race --track SCENE [--players 1|2] [--mode ..] [--laps N] [--difficulty D]
                      straight into a race on that track
  --split side|stacked
                      two players side by side (the default) or one above the other
  --autodrive         the headless runs' test driver drives the local players (to watch a race end)
  --autodrive=keyboard[:MS]  a driver at the keys like a person (reaction MS ms, default 200, letting
                      keys go early) drives them; --autodrive=reacting[:MS] one that purely reacts
  --screenshot PATH   write a PNG of the window after --after-frames frames (default 1), then quit;
                      F12 in play writes pocketrace-N.png
  --frame-stats N     every N frames, print the CPU time the game spent on a frame (mean, median and
                      90th percentile, in ms), for comparing builds and machines
  --ui-boxes PATH     with --screenshot: also write every shown text's box and ink and every panel as
                      JSON (window pixels, top-left origin), for layout checks

options:
  --headless          run without a window, with a fixed frame time (reproducible)
  --scene NAME        start in this scene (see --list-scenes); default: the first scene
  --frames N          headless: stop after N frames
  --seconds S         headless: stop after S seconds of game time
  --frame-time DT     seconds of game time per frame (headless: default 0.016667); in a window, a
                      fixed step per frame instead of the real clock (for screenshots at a set time)
  --seed S            seed of the random source (default 1)
  --prefs PATH        the preference store to use (default: $POCKETRACE_PREFS, else
                      $XDG_DATA_HOME/pocketrace/prefs.sqlite or ~/.local/share/pocketrace/prefs.sqlite)
  --menu-page N       the main menu opens on page N (0 hub, 1 modes, 2 tracks, 4 controls, 10 loading; for testers)
  --virtual-gamepads N  plug in N virtual gamepads (0 to 2) at start, as if connected (window; for testers)
  --keys NAME@FRAME,...  presses each key (a key-code name: P, DownArrow, Return...) at that frame and
                      lets it go two frames later (window; for testers: opens pages for screenshots)
  --touch-at X,Y      a finger taps the window at X,Y (fractions from its top left) after the first frame
                      (window; for testers: shows a race's touch controls)
  --list-scenes       print the scene list and exit

a race (pocketrace [--headless] --race --track SCENE [options]):
  --race              run one race on a track scene; headless, print its result with exit status 0
                      when it finished, 1 when it did not (timeout), 2 for a bad option or track or
                      a race that could not be set up (for instance no cars: a malformed car file),
                      3 when it finished but the store could not keep what it wrote (a full disk)
  --track SCENE       the track scene (see --list-scenes)
  --mode MODE         Arcade (default; eight cars) or TimeTrial (one car against the clock)
  --players N         local players, 1 (default) or 2; a test driver drives each with its bound keys
  --laps N            laps of the race (default: the track's own)
  --difficulty D      computer drivers: 0 Easy (default), 1 Medium, 2 Expert
  --timeout S         give up after S seconds of game time (default 60 + 300 per lap)
  --json              print the result as JSON

an online race (pocketrace --headless --online --server HOST:PORT [options]):
  --online            check in with the networking service, join a two-player room and race it, the
                      test driver pressing the player's keys; prints "1st" or "2nd", laps and race
                      time, exit status 0 when the race finished, 1 when it did not (timeout),
                      2 when it could not start (check-in refused, service not reachable), 3 when
                      the connection to the service was lost (one line names what was lost)
  --server HOST:PORT  the pocketrace-server to use
  --player-id ID      check in under this id (default: the service assigns one)
  --region NAME       play in this region (default: the service's current one)
  --real-time         accepted for older scripts: an online race's frames always keep pace with the
                      clock, as the service's and the other player's do
  --trace FILE        write both cars' positions during the race to FILE, 20 lines a second
                      ("SECONDS mine|other X Z", seconds of the machine's steady clock)
  --laps N            laps of the online race (default 3); --timeout S: give up after S real seconds
                      (default 120 + 60 per lap)

  --verbose           keep the diagnostic log on
  -h, --help          print this text and exit

a championship (pocketrace [--headless] --championship N [--players 1|2] [--laps N] [--difficulty D]
                [--seed S] [--timeout S] [--json]):
  --championship N    play championship N (0 is the first; it must be unlocked in the store); in a
                      window, straight into its first track; headless, from its first track to the
                      standings after its last, printing each race's result with its race
                      points and coins, then the standings, the title and whether the next championship
                      unlocked. Exit status as for a race. Each track races at the championship's level
                      unless --difficulty says otherwise
)";
}

double raceTimeout(const Options& o, int laps) {
    if (o.timeoutGiven) return o.timeout;
    // A lap count below 1 is treated as 1, so the limit is never under 360 seconds; three laps
    // give 60 + 300 * 3 = 960.
    return 60.0 + 300.0 * double(std::max(laps, 1));
}

}  // namespace app
