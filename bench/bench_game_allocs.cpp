// Heap allocations of the real game: the shipped `pocketrace` binary, unchanged, runs headless races
// with alloc_preload (a counter of the whole malloc family) preloaded. Each case runs twice, stopped by
// --timeout after 20 and after 50 s of game time (the countdown is over by then and nobody has finished
// three laps); the difference is 30 s of racing, so
//     allocations per physics step after the countdown = (A(50 s) − A(20 s)) / (steps(50 s) − steps(20 s))
// with start-up, loading and the countdown cancelling out. Goal: 0. A championship stops in its first race.
//
//   bench_game_allocs [TRACK]   (default Track_Meadow)
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct Run {
    bool ok = false;
    long allocations = 0, steps = 0;
    std::string error;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Physics steps of a race result, or of every race of a championship result.
long stepsOf(const nlohmann::json& j) {
    if (j.contains("physicsSteps")) return j["physicsSteps"].get<long>();
    long n = 0;
    if (j.contains("races"))
        for (const auto& r : j["races"]) n += r.value("physicsSteps", 0L);
    return n;
}

Run run(const fs::path& dir, const std::string& args) {
    Run r;
    std::error_code ec;
    fs::remove(dir / "prefs.sqlite", ec);  // every run starts from a fresh store
    fs::remove(dir / "prefs.sqlite-wal", ec);
    fs::remove(dir / "prefs.sqlite-shm", ec);
    const fs::path count = dir / "count", out = dir / "out.json";
    fs::remove(count, ec);
    const std::string cmd = "env POCKETRACE_ALLOC_COUNT='" + count.string() + "' LD_PRELOAD='" +
                            POCKETRACE_ALLOC_PRELOAD + "' '" + POCKETRACE_BINARY + "' --headless --json --prefs '" +
                            (dir / "prefs.sqlite").string() + "' " + args + " > '" + out.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string text = slurp(out);
    // 1: the race did not finish within the timeout, as asked.
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
        r.error = "exit status " + std::to_string(WEXITSTATUS(status)) + ": " + text.substr(0, 200);
        return r;
    }
    // The JSON result is the last thing printed (a message about the timeout may come before it).
    const size_t brace = text.find('{');
    const nlohmann::json j = nlohmann::json::parse(brace == std::string::npos ? text : text.substr(brace), nullptr, false);
    if (j.is_discarded()) {
        r.error = "no JSON result";
        return r;
    }
    r.steps = stepsOf(j.is_array() ? j.back() : j);
    r.allocations = std::strtol(slurp(count).c_str(), nullptr, 10);
    r.ok = r.steps > 0 && r.allocations > 0;
    if (!r.ok) r.error = "no count or no steps";
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string track = argc > 1 ? argv[1] : "Track_Meadow";
    char tmpl[] = "/tmp/pocketrace-allocs-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("bench_game_allocs: mkdtemp");
        return 1;
    }
    const fs::path dir = tmpl;
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {
        {"Arcade, 1 player", "--race --track " + track + " --mode Arcade --players 1"},
        {"Arcade, 2 players", "--race --track " + track + " --mode Arcade --players 2"},
        {"Time Trial, 1 player", "--race --track " + track + " --mode TimeTrial --players 1"},
        {"Championship 0, 1 player", "--championship 0 --players 1"},
        {"Championship 0, 2 players", "--championship 0 --players 2"},
    };
    std::printf("the real pocketrace binary, headless, with a counter of the malloc family preloaded\n");
    std::printf("per step after the countdown = (allocations at 50 s - at 20 s of game time) / (steps at 50 s - at 20 s)\n\n");
    std::printf("%-28s %12s %12s %12s %12s %12s  %s\n", "case", "allocs 20 s", "allocs 50 s", "steps 20 s",
                "steps 50 s", "per step", "goal 0");
    bool allOk = true, failed = false;
    for (const Case& c : cases) {
        const Run one = run(dir, c.args + " --laps 3 --timeout 20");
        const Run two = one.ok ? run(dir, c.args + " --laps 3 --timeout 50") : Run{};
        if (!one.ok || !two.ok) {
            std::printf("%-28s could not be measured: %s\n", c.name, (one.ok ? two : one).error.c_str());
            failed = true;
            continue;
        }
        const long steps = two.steps - one.steps;
        const double perStep = steps > 0 ? double(two.allocations - one.allocations) / double(steps) : -1.0;
        const bool ok = steps > 0 && perStep <= 0.0;
        allOk = allOk && ok;
        std::printf("%-28s %12ld %12ld %12ld %12ld %12.3f  %s\n", c.name, one.allocations, two.allocations, one.steps,
                    two.steps, perStep, ok ? "ok" : "MISS");
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (failed) return 1;
    std::printf("\n%s\n", allOk ? "all ok" : "some MISS");
    return 0;
}
