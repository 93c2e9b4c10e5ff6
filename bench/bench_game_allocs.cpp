// Heap allocations of the real game: the shipped `pocketrace` binary, unchanged, runs headless races
// with alloc_preload (a counter of the whole malloc family) preloaded. Each case runs three times,
// stopped by --timeout after 20, 50 and 80 s of game time (the countdown is over by then and nobody
// has finished three laps); the differences are two stretches of 30 s of racing each, so
//     allocations per physics step after the countdown = (A(t2) − A(t1)) / (steps(t2) − steps(t1))
// with start-up, loading and the countdown cancelling out. Goal: 0 in both. A championship stops in its
// first race. The house-ads network's start (wall-clock delays) is over before a headless race's first
// frame, which waits for it (bench/README.md).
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
    std::printf("per step after the countdown = (allocations at t2 - at t1) / (steps at t2 - at t1), t in s of game time\n\n");
    std::printf("%-28s %10s %10s %10s %10s %12s %4s %12s %4s\n", "case", "allocs 20", "allocs 50", "allocs 80",
                "steps/30 s", "20-50 s", "goal", "50-80 s", "goal");
    bool allOk = true, failed = false;
    for (const Case& c : cases) {
        Run runs[3];
        bool ok = true;
        const int at[3] = {20, 50, 80};
        for (int k = 0; k < 3 && ok; ++k) {
            runs[k] = run(dir, c.args + " --laps 3 --timeout " + std::to_string(at[k]));
            ok = runs[k].ok;
            if (!ok) std::printf("%-28s could not be measured: %s\n", c.name, runs[k].error.c_str());
        }
        if (!ok) {
            failed = true;
            continue;
        }
        auto perStep = [&](int k) {
            const long steps = runs[k + 1].steps - runs[k].steps;
            return steps > 0 ? double(runs[k + 1].allocations - runs[k].allocations) / double(steps) : -1.0;
        };
        const double a = perStep(0), b = perStep(1);
        const bool okA = a == 0.0, okB = b == 0.0;
        allOk = allOk && okA && okB;
        std::printf("%-28s %10ld %10ld %10ld %10ld %12.3f %4s %12.3f %4s\n", c.name, runs[0].allocations,
                    runs[1].allocations, runs[2].allocations, runs[1].steps - runs[0].steps, a, okA ? "ok" : "MISS", b,
                    okB ? "ok" : "MISS");
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (failed) return 1;
    std::printf("\n%s\n", allOk ? "all ok" : "some MISS");
    return 0;
}
