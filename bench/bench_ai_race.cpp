// Acceptance of the computer drivers: eight computer cars race three laps on every track, at every
// difficulty, for ten seeds, headless with fixed 0.02 s frames. Per run it checks that every car
// completes three laps, that no car's race time exceeds 1.5 × the median, that respawns average at most
// one per car per three laps, and that no car stands still for more than 10 seconds; it prints one row
// per track and difficulty and a line per failed run.
//
//   bench_ai_race [--seeds N] [--track SCENE] [--difficulty D] [--threads N] [--runs-detail] [--trace]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_ai_field.h"

namespace {

// Indices into the per-car vectors run from 0 to kCars - 1, while the car numbers set by the field
// and printed in the traces run from 1 to kCars.
constexpr int kCars = 8;
constexpr int kLaps = 3;
constexpr double kHold = 1.0;       // seconds on the grid before the release
constexpr double kTimeout = 600.0;  // seconds of race before a run counts as failed
constexpr double kStill = 10.0;     // longest allowed stand-still
constexpr float kMoved = 0.25f;     // moving this far from where it stood ends a stand-still
// Totals over all runs, raised by every worker thread at once, hence atomic. Both count one car in
// one frame, and only until that car has finished.
std::atomic<long> gObstacleFrames{0}, gFrames{0};
bool gTrace = false;         // --trace: respawns and stand-stills on stderr
std::FILE* gPath = nullptr;  // --path FILE: every car's position every 0.1 s (one run only)

// The values freeze once `finished` is set, because the race loop then skips the car. `time` means
// something only for a finisher; for the others `laps` tells how far they got.
struct CarResult {
    std::string name;  // the car template
    bool finished = false;
    double time = 0.0;
    int respawns = 0;
    double longestStill = 0.0;
    int laps = 0;
};

struct RunResult {
    std::string track;
    int difficulty = 0;
    uint64_t seed = 0;
    std::vector<CarResult> cars;
    double median = 0.0, worstRatio = 0.0, respawnsPerCar = 0.0, longestStill = 0.0;
    bool allFinished = false;
    bool pass = false;
    double wall = 0.0;
};

// Each call builds its own field and reads `data` as const, so several threads can run it at once.
// Its shared writes are the two frame counters and the trace and path output.
RunResult run(const aibench::Data& data, const content::TrackDef& def, int difficulty, uint64_t seed) {
    const auto t0 = std::chrono::steady_clock::now();
    aibench::Field field(data, def, difficulty, seed, kCars);
    RunResult r;
    r.track = def.sceneName;
    r.difficulty = difficulty;
    r.seed = seed;
    r.cars.resize(kCars);
    // 1.0 / 0.02 gives 50 frames, in which the cars settle while the countdown flag still holds
    // them.
    for (int i = 0; i < int(kHold / 0.02); ++i)
        field.frame();
    field.release();
    std::vector<bool> wasRespawning(kCars, false);
    std::vector<pr::Vec3> anchor(kCars);
    // Race time is 0 at the release, so a car that never gets going counts as standing still from
    // the start.
    std::vector<double> anchorTime(kCars, 0.0);
    for (int i = 0; i < kCars; ++i) {
        anchor[size_t(i)] = field.cars[size_t(i)]->transform().position();
        std::string name = field.cars[size_t(i)]->gameObject().name();
        // "Car_01(Clone)" becomes "Car_01". Without the suffix find() returns npos and substr
        // keeps the whole name.
        r.cars[size_t(i)].name = name.substr(0, name.find("(Clone)"));
    }
    int finished = 0;
    // A car that never completes its laps would keep the loop going for ever; the time limit ends
    // it after about 30000 frames.
    while (finished < kCars && field.raceTime() < kTimeout) {
        field.frame();
        const double now = field.raceTime();
        // Race time is a difference of floating-point times, so it is rounded to the nearest frame
        // number: 0.0999 s gives frame 5 and a row, where cutting off the fraction would give 4
        // and miss it.
        if (gPath && int(std::lround(now / 0.02)) % 5 == 0)
            for (int i = 0; i < kCars; ++i) {
                const pr::Vec3 p = field.cars[size_t(i)]->transform().position();
                CarAI* ai = field.cars[size_t(i)]->carAI.get();
                const pr::Vec3 t = ai && ai->Target ? ai->Target->transform().position() : pr::Vec3(0.0f);
                std::fprintf(gPath, "%.2f %d %.3f %.3f %.3f %d %.2f %.2f %.2f %s %.1f\n", now, i + 1, p.x,
                             p.y, p.z, int(field.cars[size_t(i)]->b_CarIsRespawning),
                             field.followers[size_t(i)]->progressDistance, t.x, t.z,
                             ai ? ai->Obstacles.c_str() : "-", ai ? ai->angle : 0.0f);
            }
        for (int i = 0; i < kCars; ++i) {
            CarController* car = field.cars[size_t(i)];
            CarResult& c = r.cars[size_t(i)];
            // A finished car coasts to a stop, which must not count as a stand-still, nor may
            // later respawns count against it.
            if (c.finished) continue;
            if (car->carAI && car->carAI->Obstacles != "Null") ++gObstacleFrames;
            ++gFrames;
            // Only the change from false to true counts, so a respawn that lasts many frames adds
            // one, not one per frame.
            if (car->b_CarIsRespawning && !wasRespawning[size_t(i)]) {
                ++c.respawns;
                if (gTrace) {
                    const pr::Vec3 p = car->transform().position();
                    std::fprintf(
                        stderr,
                        "%s L%d s%llu car %d respawn at %.1f s, progress %.1f, pos (%.1f %.1f %.1f)\n",
                        def.sceneName.c_str(), difficulty, (unsigned long long)seed, i + 1, now,
                        field.followers[size_t(i)]->progressDistance, p.x, p.y, p.z);
                }
            }
            wasRespawning[size_t(i)] = car->b_CarIsRespawning;
            const pr::Vec3 p = car->transform().position();
            // Distance is taken from the anchor, not from the previous frame. A car creeping 0.01
            // per frame in a line gets free of it after some 25 frames, while one rocking to and
            // fro within 0.25 still counts as standing.
            if (glm::length(p - anchor[size_t(i)]) > kMoved) {
                anchor[size_t(i)] = p;
                anchorTime[size_t(i)] = now;
            }
            // Must come before longestStill is updated: the first frame past 3 s still sees the
            // old value and prints, and later frames see more than 3 and stay silent. So each car
            // gets at most one such line per run.
            if (gTrace && now - anchorTime[size_t(i)] > 3.0 && c.longestStill <= 3.0)
                std::fprintf(
                    stderr, "%s L%d s%llu car %d still since %.1f s at progress %.1f, pos (%.1f %.1f %.1f)\n",
                    def.sceneName.c_str(), difficulty, (unsigned long long)seed, i + 1, anchorTime[size_t(i)],
                    field.followers[size_t(i)]->progressDistance, p.x, p.y, p.z);
            // Updated in every frame and not only when the car moves off, so a stand-still that
            // lasts until the timeout is counted too.
            c.longestStill = std::max(c.longestStill, now - anchorTime[size_t(i)]);
            // The counter is one ahead of the completed laps: three laps are done when it reads 4.
            c.laps = field.followers[size_t(i)]->iLapCounter - 1;
            if (c.laps >= kLaps) {
                c.finished = true;
                // The time is that of the frame in which the lap was noticed, so it is exact to
                // one frame of 0.02 s.
                c.time = now;
                car->raceIsFinished = true;  // as the lap counter does: the car coasts
                ++finished;
            }
        }
    }
    std::vector<double> times;
    int respawns = 0;
    for (const CarResult& c : r.cars) {
        if (c.finished) times.push_back(c.time);
        respawns += c.respawns;
        r.longestStill = std::max(r.longestStill, c.longestStill);
    }
    r.allFinished = finished == kCars;
    std::sort(times.begin(), times.end());
    // Only finishers have a time. With all eight the median is the mean of the 4th and 5th; a
    // median of 60 s and a slowest car of 90 s give a ratio of 1.5, which still passes. With no
    // finisher the ratio stays 0, so the pass test also needs allFinished.
    if (!times.empty()) {
        r.median = times.size() % 2 ? times[times.size() / 2]
                                    : 0.5 * (times[times.size() / 2 - 1] + times[times.size() / 2]);
        r.worstRatio = times.back() / r.median;
    }
    // Eight respawns among eight cars give 1.0 and pass; nine give 1.125 and fail.
    r.respawnsPerCar = double(respawns) / kCars;
    r.pass = r.allFinished && r.worstRatio <= 1.5 && r.respawnsPerCar <= 1.0 && r.longestStill <= kStill;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // hardware_concurrency() may return 0 when the number is unknown; at least one worker is
    // needed to run the jobs.
    int seeds = 10, onlyDifficulty = -1, threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::string onlyTrack;
    bool detail = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and moves `i` past it. At the end of the line it gives an
        // empty string, which atoi turns into 0, so a bare --seeds means one seed.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seeds")
            seeds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--track")
            onlyTrack = next();
        else if (a == "--difficulty")
            onlyDifficulty = std::atoi(next().c_str());
        else if (a == "--threads")
            threads = std::max(1, std::atoi(next().c_str()));
        else if (a == "--runs-detail")
            detail = true;
        else if (a == "--trace")
            gTrace = true;
        else if (a == "--path") {
            gPath = std::fopen(next().c_str(), "w");
            // All runs write to the one file, and rows carry no run name, so the runs must follow
            // one another.
            threads = 1;
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // Loaded once before the workers start. The jobs point into data.tracks, so it must stay
    // unchanged and outlive them.
    const aibench::Data data;
    struct Job {
        const content::TrackDef* def;
        int difficulty;
        uint64_t seed;
    };
    // Ordered by track, then difficulty, then seed; the table below relies on runs of one row
    // being neighbours.
    std::vector<Job> jobs;
    for (const auto& def : data.tracks) {
        if (!onlyTrack.empty() && def.sceneName != onlyTrack) continue;
        for (int d = 0; d < int(data.difficulties.size()); ++d) {
            if (onlyDifficulty >= 0 && d != onlyDifficulty) continue;
            for (int s = 1; s <= seeds; ++s)
                jobs.push_back({&def, d, uint64_t(s)});
        }
    }
    // Sized in advance so that each worker writes only its own element without a lock, and the
    // order does not depend on which run ends first.
    std::vector<RunResult> results(jobs.size());
    std::atomic<size_t> nextJob{0};
    std::vector<std::thread> pool;
    const auto t0 = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The atomic increment hands each index to one thread. With 3 jobs and 2 threads, the
            // indices 0 to 2 are run, and 3 and 4 end the two loops.
            for (size_t j; (j = nextJob++) < jobs.size();)
                results[j] = run(data, *jobs[j].def, jobs[j].difficulty, jobs[j].seed);
        });
    // Results and counters are read only after every worker has ended.
    for (auto& t : pool)
        t.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    std::printf(
        "Computer cars: %d cars, %d laps, %d seeds per row; limits: time <= 1.5 x median, "
        "respawns <= 1 per car per %d laps, stand-still <= %.0f s\n\n",
        kCars, kLaps, seeds, kLaps, kStill);
    std::printf("%-16s %-7s %5s %9s %9s %9s %10s %9s %8s\n", "track", "level", "runs", "finished", "lap(s)",
                "worst/med", "resp/car", "still(s)", "result");
    bool allPass = true;
    // `i` is the first run of a row and `j` moves to the first run of the next, so ten seeds make
    // one row of ten runs.
    for (size_t i = 0; i < results.size();) {
        size_t j = i;
        int pass = 0, finishedCars = 0;
        double worst = 0.0, resp = 0.0, still = 0.0, lap = 0.0;
        while (j < results.size() && results[j].track == results[i].track &&
               results[j].difficulty == results[i].difficulty) {
            const RunResult& r = results[j];
            pass += r.pass;
            for (const CarResult& c : r.cars)
                finishedCars += c.finished;
            worst = std::max(worst, r.worstRatio);
            resp = std::max(resp, r.respawnsPerCar);
            still = std::max(still, r.longestStill);
            // Median race time per lap, summed here and divided by the number of runs when
            // printed: 63 s over three laps adds 21 s.
            lap += r.median / kLaps;
            ++j;
        }
        const int runs = int(j - i);
        const char* names[] = {"Easy", "Medium", "Expert"};
        std::printf("%-16s %-7s %5d %5d/%-3d %9.1f %9.2f %10.2f %9.1f %5d/%-2d\n", results[i].track.c_str(),
                    results[i].difficulty < 3 ? names[results[i].difficulty] : "?", runs, finishedCars,
                    runs * kCars, lap / runs, worst, resp, still, pass, runs);
        allPass = allPass && pass == runs;
        i = j;
    }
    std::printf(
        "\n(lap: median race time / %d, averaged over the runs; worst/med, resp/car and still: the "
        "worst run)\n",
        kLaps);
    // Each car template as a computer car: every race it started, on every track, must end with its laps.
    std::vector<std::pair<std::string, std::pair<int, int>>> perCar;
    std::vector<std::string> tracksOf;
    for (const RunResult& r : results)
        for (const CarResult& c : r.cars) {
            // Looks the car up by name and appends it at 0/0 on first sight; insert returns the
            // new element, so both paths go on with a valid iterator.
            auto it = std::find_if(perCar.begin(), perCar.end(), [&](const auto& e) { return e.first == c.name; });
            if (it == perCar.end()) it = perCar.insert(perCar.end(), {c.name, {0, 0}});
            ++it->second.first;
            it->second.second += c.finished;
        }
    std::sort(perCar.begin(), perCar.end());
    std::printf("\nper car (target: finishes every race it starts)\n");
    for (const auto& [name, counts] : perCar) {
        std::printf("  %-8s finished %4d/%-4d %s\n", name.c_str(), counts.second, counts.first,
                    counts.second == counts.first ? "ok" : "MISS");
        allPass = allPass && counts.second == counts.first;
    }
    for (const RunResult& r : results) {
        if (r.pass && !detail) continue;
        std::printf(
            "%s %-14s level %d seed %2llu: finished %d, worst/med %.2f, resp/car %.2f, still %.1f s |",
            r.pass ? "  run" : "FAILED", r.track.c_str(), r.difficulty, (unsigned long long)r.seed,
            int(std::count_if(r.cars.begin(), r.cars.end(), [](const CarResult& c) { return c.finished; })),
            r.worstRatio, r.respawnsPerCar, r.longestStill);
        // A finisher reads time/respawns/longest stand-still, as "62.4/1/3". A car that did not
        // finish shows its laps instead: "DNF2.0/3/12" is two laps, three respawns and 12 s, with
        // whole seconds cut off.
        for (const CarResult& c : r.cars)
            std::printf(" %s%.1f/%d/%d", c.finished ? "" : "DNF", c.finished ? c.time : double(c.laps),
                        c.respawns, int(c.longestStill));
        std::printf("\n");
    }
    std::printf("obstacle share %.3f\n", double(gObstacleFrames) / double(gFrames));
    std::printf("\n%zu runs in %.1f s wall (%d threads): %s\n", results.size(), wall, threads,
                allPass ? "ALL PASS" : "SOME FAILED");
    // The exit status lets a script tell the outcome: 0 when all passed, 1 when a run or car
    // failed, and 2 above for an unknown option.
    return allPass ? 0 : 1;
}
