// The SQLite preference store against the bare SQLite statements it wraps.
//
// Both sides use the same file settings (WAL, synchronous=FULL, one table keyed by text), so the
// ratio is the cost of our layer (kind column, reporting, interface call) over the floor.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "alloc_counter.h"
#include "platform/prefs/prefs.h"

namespace fs = std::filesystem;

namespace {

/// A fresh store file in a folder of its own, removed afterwards.
struct BenchFile {
    std::string dir;
    std::string path;
    BenchFile() {
        dir = (fs::temp_directory_path() / "pocketrace-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        path = dir + "/prefs.sqlite";
    }
    ~BenchFile() { fs::remove_all(dir); }
};

/// The bare floor: one connection opened as the store opens its own, the same pragmas and table, one
/// prepared statement.
struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    Bare(const std::string& path, const char* sql) {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE IF NOT EXISTS "
                     "prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~Bare() {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
};

void StoreSet(benchmark::State& state) {
    BenchFile f;
    pr::Log log;
    auto store = pr::SqlitePrefs::open(f.path, log);
    int32_t i = 0;
    const long alloc0 = benchalloc::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->setInt("bench_key", ++i));
    state.counters["allocs_per_op"] = double(benchalloc::now() - alloc0) / double(state.iterations());
}

void BareUpsert(benchmark::State& state) {
    BenchFile f;
    Bare b(f.path,
           "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
           "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    int32_t i = 0;
    const long alloc0 = benchalloc::now();
    for (auto _ : state) {
        sqlite3_bind_text(b.stmt, 1, "bench_key", -1, SQLITE_STATIC);
        sqlite3_bind_int(b.stmt, 2, 0);
        sqlite3_bind_int(b.stmt, 3, ++i);
        benchmark::DoNotOptimize(sqlite3_step(b.stmt));
        sqlite3_reset(b.stmt);
    }
    state.counters["allocs_per_op"] = double(benchalloc::now() - alloc0) / double(state.iterations());
}

void StoreGet(benchmark::State& state) {
    BenchFile f;
    pr::Log log;
    auto store = pr::SqlitePrefs::open(f.path, log);
    store->setInt("bench_key", 2);
    const long alloc0 = benchalloc::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->getInt("bench_key"));
    state.counters["allocs_per_op"] = double(benchalloc::now() - alloc0) / double(state.iterations());
}

void BareSelect(benchmark::State& state) {
    BenchFile f;
    Bare b(f.path, "SELECT kind, value FROM prefs WHERE key = ?1");
    // The same row the store's get finds: the key it looks up, stored as an int (kind 0).
    sqlite3_exec(b.db, "INSERT INTO prefs(key, kind, value) VALUES('bench_key', 0, 2)", nullptr, nullptr, nullptr);
    long found = 0;
    const long alloc0 = benchalloc::now();
    for (auto _ : state) {
        sqlite3_bind_text(b.stmt, 1, "bench_key", -1, SQLITE_STATIC);
        if (sqlite3_step(b.stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(b.stmt, 0));
            benchmark::DoNotOptimize(sqlite3_column_int(b.stmt, 1));
            ++found;
        }
        sqlite3_reset(b.stmt);
    }
    if (found != long(state.iterations())) state.SkipWithError("the bare select did not find its row");
    state.counters["allocs_per_op"] = double(benchalloc::now() - alloc0) / double(state.iterations());
}

// Repetitions interleaved in random order (main() turns that on), compared by their medians, keep a
// busy machine's noise out of the ratio.
BENCHMARK(StoreSet)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BareUpsert)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(StoreGet)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BareSelect)->Repetitions(5)->ReportAggregatesOnly(true);

/// Prints the console table and remembers each benchmark's median time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                ns[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The repetitions of all four run interleaved, in random order, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* what, const char* ours, const char* floor, double goal, const char* contains) {
        if (!reporter.ns.count(ours) || !reporter.ns.count(floor)) return;
        double a = reporter.ns[ours], b = reporter.ns[floor];
        const double r = b > 0 ? a / b : 0.0;
        std::printf("%s: store %.0f ns, bare SQLite %.0f ns, ratio %.2f (medians), goal <= %.1f %s\n    floor: %s\n",
                    what, a, b, r, goal, b > 0 && r <= goal ? "ok" : "MISS", contains);
    };
    ratio("set (synchronous commit)", "StoreSet", "BareUpsert", 1.2,
          "one prepared upsert of the same key and int value on the same file settings (WAL, synchronous=FULL)");
    ratio("get", "StoreGet", "BareSelect", 1.2,
          "one prepared select of the same key, which exists, reading its kind and value as ints");
    benchmark::Shutdown();
    return 0;
}
