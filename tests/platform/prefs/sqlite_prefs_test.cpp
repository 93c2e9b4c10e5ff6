// The SQLite store: durability, damaged files, sharing a file, and where the store lives.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <regex>

#include "platform/prefs/prefs.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using prefstest::RecordingLog;
using prefstest::TempDir;

namespace {

// Binary mode returns the bytes unchanged, so two results can be compared for equality. A file
// that cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so the file ends up holding exactly these bytes. The stream is a temporary, so
// it is flushed and closed before the function returns.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Directory iteration has no fixed order, so the result is sorted to keep indexes such as aside[0]
// stable.
std::vector<fs::path> asideFiles(const TempDir& d) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(d.path))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

/// Runs SQL on the file through a connection of its own (as another program would).
void rawExec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Returns the first column of the last row, because the callback overwrites the result on each
// row. SQL NULL, no rows and a failed open all come back as an empty string.
std::string rawQuery(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_exec(
            db, sql,
            [](void* o, int, char** v, char**) {
                *static_cast<std::string*>(o) = v[0] ? v[0] : "";
                // A non-zero return would make sqlite3_exec abort the query.
                return 0;
            },
            &out, nullptr);
    }
    // Needed after a failed open too, since SQLite usually hands out a handle even then; closing a
    // null handle does nothing.
    sqlite3_close(db);
    return out;
}

}  // namespace

TEST(SqlitePrefs, ValuesSurviveReopeningExactly) {
    TempDir d;
    RecordingLog log;
    const std::string path = d.file("prefs.sqlite");
    // Values that a rounding or text conversion easily loses: the smallest denormal, a zero with
    // its sign bit set, the largest finite float, infinity, NaN, and a decimal fraction with no
    // exact binary form.
    const float floats[] = {std::numeric_limits<float>::denorm_min(), -0.0f,
                            std::numeric_limits<float>::max(),        std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),  1e-7f};
    // Longer than the largest page SQLite allows (65536 bytes), so a row holding it as is has to
    // spill over several pages.
    const std::string longText(100000, 'z');
    {
        // The inner scope destroys this store before the second open, so the values checked below
        // come from the file and not from this object's memory.
        auto s = pr::SqlitePrefs::open(path, log.log);
        ASSERT_TRUE(s);
        for (size_t i = 0; i < std::size(floats); ++i)
            ASSERT_TRUE(s->setFloat("f" + std::to_string(i), floats[i]));
        ASSERT_TRUE(s->setInt("max", std::numeric_limits<int32_t>::max()));
        ASSERT_TRUE(s->setString("long", longText));
    }
    auto s = pr::SqlitePrefs::open(path, log.log);
    ASSERT_TRUE(s);
    for (size_t i = 0; i < std::size(floats); ++i) {
        float got = s->getFloat("f" + std::to_string(i));
        // NaN compares unequal to itself, so it is only tested for being NaN. The others are
        // compared by bits, because -0.0f (0x80000000) would pass as equal to 0.0f with a plain
        // ==.
        if (std::isnan(floats[i]))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(floats[i])) << i;
    }
    EXPECT_EQ(s->getInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s->getString("long"), longText);
    // WAL mode is recorded in the database file, which is why a separate connection can see it.
    EXPECT_EQ(rawQuery(path, "PRAGMA journal_mode"), "wal");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// Damages a file in three ways of rising subtlety and expects the same outcome each time: an
// empty, usable store at the old path, the damaged bytes under a new name, and one log line.
TEST(SqlitePrefs, DamagedFilesAreMovedAsideAndAFreshStoreStarts) {
    // The fixed seed gives the same garbage on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string garbage(5000, '\0');
    for (char& c : garbage)
        c = char(rng());
    // In the second case the length 16 is passed explicitly, because the header string ends in a
    // zero byte that belongs to it and that a plain C string conversion would drop.
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> damage;
    } cases[] = {
        {"garbage bytes", [&](const std::string& p) { writeFile(p, garbage); }},
        {"a database header, then garbage",
         [&](const std::string& p) { writeFile(p, std::string("SQLite format 3\0", 16) + garbage); }},
        {"a store whose table page is overwritten",
         [&](const std::string& p) {
             {
                 // The store must be closed before its bytes are read: in WAL mode recent changes
                 // can sit in a side file until the last connection closes and copies them into
                 // the main one.
                 pr::Log quiet;
                 auto s = pr::SqlitePrefs::open(p, quiet);
                 for (int i = 0; i < 300; ++i)
                     s->setString("key" + std::to_string(i), std::string(60, 'v'));
             }
             std::string bytes = readFile(p);
             // The 300 values of 60 characters alone take 18000 bytes, above the 12288 asked for
             // here, so the second page overwritten below is sure to exist.
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // With 4096-byte pages, the second page covers offsets 4096 to 8191. Its first 8
             // bytes stay, so the page type still looks valid while the contents are noise, and
             // the first page with the file header is intact. The index wraps because the garbage
             // has only 5000 bytes: offset 5000 takes byte 0 again.
             for (size_t i = 4096 + 8; i < 8192; ++i)
                 bytes[i] = garbage[i % garbage.size()];
             writeFile(p, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        RecordingLog log;
        const std::string path = d.file("prefs.sqlite");
        c.damage(path);
        // Taken after the damage and before the open, as the reference for what the moved file
        // must contain.
        const std::string before = readFile(path);

        auto s = pr::SqlitePrefs::open(path, log.log);
        ASSERT_TRUE(s) << log.all();
        EXPECT_TRUE(s->entries().empty());
        EXPECT_TRUE(s->setInt("fresh", 1));

        std::vector<fs::path> aside = asideFiles(d);
        // Fatal, because the checks below index aside[0].
        ASSERT_EQ(aside.size(), 1u);
        // regex_match has to cover the whole name, so nothing may follow the eight-digit and
        // six-digit groups.
        EXPECT_TRUE(std::regex_match(aside[0].filename().string(),
                                     std::regex(R"(prefs\.sqlite\.damaged-\d{8}-\d{6})")))
            << aside[0];
        EXPECT_TRUE(readFile(aside[0]) == before);  // kept byte for byte
        EXPECT_EQ(s->movedAsideTo(), aside[0].string());
        ASSERT_EQ(log.lines.size(), 1u) << log.all();
        EXPECT_NE(log.lines[0].find("moved it to " + aside[0].string()), std::string::npos) << log.lines[0];
    }
}

// Permissions and folders are no damage: an intact store that cannot be written is played read-only,
// one that cannot be read (or a folder) is reported; nothing is ever renamed or replaced.
TEST(SqlitePrefs, PermissionProblemsAreReportedAndNothingIsMovedAside) {
    struct Case {
        const char* name;
        bool folder;     // a folder where the file should be
        // Unused for the folder case, which skips the chmod.
        mode_t fileMode;
        bool opens;                      // read-only, with the stored values
        const char* said;             // the one line of the log
    } cases[] = {
        {"a file that cannot be written", false, 0444, true, "opened read-only (the file cannot be written"},
        {"a file that cannot be read", false, 0000, false, "Permission denied"},
        {"a folder where the file should be", true, 0, false, "is a folder, not a preference store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        // Permission bits do not hold back root, so modes 0444 and 0000 only have an effect when
        // the body runs as an ordinary user. The body reports by returned text, and an empty
        // string means that each check passed.
        const std::string problem = prefstest::asUnprivilegedUser(d.path, [&]() -> std::string {
            const std::string path = d.file("prefs.sqlite");
            std::string before;
            if (c.folder) {
                fs::create_directory(path);
            } else {
                pr::Log quiet;
                auto s = pr::SqlitePrefs::open(path, quiet);
                if (!s || !s->setInt("coins", 250)) return "could not make the store";
                // Closes the store before the snapshot, so the file is complete and no connection
                // is left when its mode changes.
                s.reset();
                before = readFile(path);
                ::chmod(path.c_str(), c.fileMode);
            }
            RecordingLog log;
            auto s = pr::SqlitePrefs::open(path, log.log);
            std::string out;
            if (bool(s) != c.opens) out += std::string(s ? "opened" : "did not open") + "; ";
            // read-only: the stored value plays; a change lasts for this run only and says it was not kept
            if (s && s->getInt("coins") != 250) out += "the stored value is not read; ";
            // Two things are wanted at once: setInt returns false because nothing was stored, yet
            // getInt gives 1 for the rest of the run.
            if (s && (s->setInt("coins", 1) || s->getInt("coins") != 1)) out += "a change does not play; ";
            if (s) s->deleteAll();
            if (s && s->readOnlyReason().empty()) out += "no read-only reason; ";
            s.reset();
            // A second open reads the file afresh. Finding 250 shows that neither the 1 nor the
            // deleteAll above got beyond the first store's memory.
            if (c.opens) {
                pr::Log quiet;
                auto again = pr::SqlitePrefs::open(path, quiet);
                if (!again || again->getInt("coins") != 250) out += "the run's changes reached the file; ";
            }
            if (log.lines.size() != 1 || log.lines[0].find(c.said) == std::string::npos)
                out += "said: " + log.all();
            for (auto& e : fs::directory_iterator(d.path))
                if (e.path().filename().string().find(".damaged-") != std::string::npos) out += "moved aside; ";
            // Must come before the comparison: at mode 0000 readFile would return an empty string
            // and look like a changed file.
            if (!c.folder) ::chmod(path.c_str(), 0644);
            if (!c.folder && readFile(path) != before) out += "the file changed; ";
            return out;
        });
        EXPECT_EQ(problem, "");
    }
}

// The names of moved files carry a time in whole seconds, and both rounds normally fall within the
// same second. The second move must still find a free name and not overwrite the first file.
TEST(SqlitePrefs, ADamagedFileNeverReplacesAnEarlierOne) {
    TempDir d;
    RecordingLog log;
    const std::string path = d.file("prefs.sqlite");
    for (const char* junk : {"first junk, not a database at all", "second junk, just as bad as the first"}) {
        writeFile(path, junk);
        // The returned store is a temporary that closes at the end of this statement, so the next
        // round overwrites a file nobody holds open.
        ASSERT_TRUE(pr::SqlitePrefs::open(path, log.log));
    }
    std::vector<fs::path> aside = asideFiles(d);
    ASSERT_EQ(aside.size(), 2u);
    // A set, because the test does not depend on which of the two names sorts first.
    std::set<std::string> contents{readFile(aside[0]), readFile(aside[1])};
    EXPECT_TRUE(contents.count("first junk, not a database at all"));
    EXPECT_TRUE(contents.count("second junk, just as bad as the first"));
}

// A valid SQLite file with someone else's table is not damage: the open must return null, with no
// rename and no byte changed.
TEST(SqlitePrefs, AnotherProgramsDatabaseIsLeftUntouched) {
    TempDir d;
    RecordingLog log;
    const std::string path = d.file("notes.db");
    rawExec(path, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('keep me');");
    const std::string before = readFile(path);
    EXPECT_FALSE(pr::SqlitePrefs::open(path, log.log));
    EXPECT_TRUE(readFile(path) == before);
    EXPECT_TRUE(asideFiles(d).empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("another program's database"), std::string::npos) << log.lines[0];
}

TEST(SqlitePrefs, AFolderThatCannotBeMadeIsReported) {
    TempDir d;
    RecordingLog log;
    // A regular file stands where a parent folder would be needed, so creating the folder fails
    // whatever the user's rights.
    writeFile(d.file("plain-file"), "x");
    EXPECT_FALSE(pr::SqlitePrefs::open(d.file("plain-file/sub/prefs.sqlite"), log.log));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("cannot create the folder"), std::string::npos) << log.lines[0];
    // And a missing folder is created.
    EXPECT_TRUE(pr::SqlitePrefs::open(d.file("a/b/prefs.sqlite"), log.log));
}

// A child process writes a stream of values and acknowledges each one through a pipe once its set has
// returned true; it is killed at a random point. Every acknowledged value must be there afterwards.
TEST(SqlitePrefs, AKilledWriterLosesNothingItWasToldWasStored) {
    TempDir d;
    const std::string path = d.file("prefs.sqlite");
    // Random on each run, but printed in the trace below, so a failing sequence of kill points can
    // be set up again.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    // The rounds share one file, so later ones also open a store whose writer was killed. The
    // round number in each key keeps values of an earlier round from passing for this one's.
    for (int round = 0; round < 3; ++round) {
        const int killAfter = std::uniform_int_distribution<int>(1, 300)(rng);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", kill after " +
                     std::to_string(killAfter));
        int ack[2];
        ASSERT_EQ(pipe(ack), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ack[0]);
            pr::Log log;
            auto store = pr::SqlitePrefs::open(path, log);
            if (!store) _exit(3);
            // Ends only by the kill or by _exit, which leaves without running the test framework's
            // exit handlers in the child. The codes 3, 4 and 5 tell a failed open, set and pipe
            // write apart.
            for (int32_t i = 0;; ++i) {
                const std::string k = "r" + std::to_string(round) + "_" + std::to_string(i);
                // "last" is set after the numbered key, so it names a key that has already been
                // stored. The values are 1, 8, 15 and so on, so none is 0.
                if (!store->setInt(k, i * 7 + 1) || !store->setString("last", k)) _exit(4);
                // Sent only once both sets have returned true. Four bytes are far below the size
                // up to which pipe writes are atomic, so the parent does not see half a number.
                if (write(ack[1], &i, sizeof i) != sizeof i) _exit(5);
            }
        }
        // Without this the parent would itself keep the write end open, and the draining loop
        // after the kill would wait forever instead of reaching end of file.
        close(ack[1]);
        std::vector<int32_t> acked;
        int32_t v;
        while (int(acked.size()) < killAfter && read(ack[0], &v, sizeof v) == sizeof v)
            acked.push_back(v);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // An ordinary exit means that a step in the child failed, in which case the round proves
        // nothing about being killed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
        while (read(ack[0], &v, sizeof v) == sizeof v)
            acked.push_back(v);  // acknowledged before the kill
        close(ack[0]);
        // killAfter is at least 1, so this also guarantees that acked.back() below has an element.
        ASSERT_GE(int(acked.size()), killAfter);

        RecordingLog log;
        auto store = pr::SqlitePrefs::open(path, log.log);
        ASSERT_TRUE(store) << log.all();
        for (int32_t i : acked)
            ASSERT_EQ(store->getInt("r" + std::to_string(round) + "_" + std::to_string(i)), i * 7 + 1) << i;
        // The kill can fall between storing "last" and acknowledging it. With 41 as the last
        // acknowledged number, "last" may name 41 or 42, but not 43, since 42 would have been
        // acknowledged first.
        const std::string last = store->getString("last");
        const std::string lastAcked = "r" + std::to_string(round) + "_" + std::to_string(acked.back());
        const std::string oneMore = "r" + std::to_string(round) + "_" + std::to_string(acked.back() + 1);
        EXPECT_TRUE(last == lastAcked || last == oneMore) << last;
        EXPECT_TRUE(log.lines.empty()) << log.all();
    }
}

// Two games on one store: each writes its own keys at the same time; every write succeeds and nothing
// is lost or damaged.
TEST(SqlitePrefs, TwoProcessesShareOneStore) {
    TempDir d;
    const std::string path = d.file("prefs.sqlite");
    constexpr int kWrites = 300;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // setInt stands left of &&, so the remaining writes still run after one has failed.
    auto writeAll = [&](const char* who, pr::Prefs& s) {
        bool ok = true;
        for (int i = 0; i < kWrites; ++i)
            ok = s.setInt(std::string(who) + std::to_string(i), i) && ok;
        return ok;
    };
    // The fork comes before either side opens the store, because an SQLite connection must not be
    // carried across a fork.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With the child's copy of the write end closed, a parent that stops early gives end of
        // file here, and the child exits with 3 instead of waiting forever.
        close(go[1]);
        pr::Log log;
        auto s = pr::SqlitePrefs::open(path, log);
        char c;
        if (!s || read(go[0], &c, 1) != 1) _exit(3);
        _exit(writeAll("child", *s) ? 0 : 4);
    }
    close(go[0]);
    RecordingLog log;
    auto s = pr::SqlitePrefs::open(path, log.log);
    ASSERT_TRUE(s);
    // Sent only when the parent's store is open. The byte stays in the pipe if the child is still
    // opening its own.
    ASSERT_EQ(write(go[1], "g", 1), 1);  // both start writing now
    EXPECT_TRUE(writeAll("parent", *s));
    close(go[1]);
    int status = 0;
    // Waiting first makes sure that the child's writes are finished before they are counted.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // This store was opened before the child wrote, so finding the child's keys shows that it
    // picks up changes made by another process.
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(s->getInt("parent" + std::to_string(i)), i);
        EXPECT_EQ(s->getInt("child" + std::to_string(i)), i);
    }
    EXPECT_EQ(s->entries().size(), size_t(2 * kWrites));
    EXPECT_EQ(rawQuery(path, "PRAGMA integrity_check"), "ok");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// Each row removes or spoils the source that won before, so the next one in line has to supply the
// path. An empty POCKETRACE_PREFS counts as unset, and a relative XDG_DATA_HOME is passed over in
// favour of HOME.
TEST(SqlitePrefs, TheLocationFollowsOptionThenEnvironmentThenXdgThenHome) {
    struct Env {
        const char* name;
        // Empty when the variable was not set at all, which differs from being set to an empty
        // string; the destructor restores either state.
        std::optional<std::string> old;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) old = v;
        }
        ~Env() { old ? setenv(name, old->c_str(), 1) : unsetenv(name); }
        void set(const char* v) { v ? setenv(name, v, 1) : unsetenv(name); }
    } prefs("POCKETRACE_PREFS"), xdg("XDG_DATA_HOME"), home("HOME");
    struct Case {
        const char* cli;
        const char* envPrefs;
        const char* envXdg;
        const char* envHome;
        std::string want;
    } cases[] = {
        {"/cli/p.sqlite", "/env/p.sqlite", "/xdg", "/home/u", "/cli/p.sqlite"},
        {"", "/env/p.sqlite", "/xdg", "/home/u", "/env/p.sqlite"},
        {"", nullptr, "/xdg", "/home/u", "/xdg/pocketrace/prefs.sqlite"},
        {"", "", "/xdg", "/home/u", "/xdg/pocketrace/prefs.sqlite"},
        {"", nullptr, nullptr, "/home/u", "/home/u/.local/share/pocketrace/prefs.sqlite"},
        {"", nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/pocketrace/prefs.sqlite"},
    };
    // Sets or clears the three variables for each row, so nothing carries over from the row before
    // or from the user's own environment.
    for (const Case& c : cases) {
        prefs.set(c.envPrefs);
        xdg.set(c.envXdg);
        home.set(c.envHome);
        EXPECT_EQ(pr::resolvePrefsPath(c.cli), c.want) << c.want;
    }
}

// A full disk: the file-size limit of a child process makes every write fail as on a full disk.
TEST(SqlitePrefs, AFullDiskRefusesChangesSaysWhichAndTheStoreStaysReadable) {
    TempDir d;
    const std::string path = d.file("prefs.sqlite");
    // A resource limit applies to the whole process, so it is lowered in a child and the other
    // tests keep theirs.
    const std::string problem = prefstest::inChild([&]() -> std::string {
        RecordingLog log;
        auto s = pr::SqlitePrefs::open(path, log.log);
        if (!s || !s->setInt("coins", 250) || !s->setString("name", "ANA")) return "could not make the store";
        std::string out;
        if (!s->unsavedKeys().empty()) out += "kept changes listed as unsaved; ";
        prefstest::fillTheDisk();
        if (s->setInt("coins", 300)) out += "a change on a full disk said it was kept; ";
        if (s->setString("lead", std::string(5000, 'x'))) out += "a long change on a full disk said it was kept; ";
        // The refused keys are listed, while "name", stored before the disk filled up, is not.
        if (s->unsavedKeys() != std::vector<std::string>{"coins", "lead"}) out += "unsaved keys wrong; ";
        if (s->lastRefusal().empty()) out += "no reason for the refusal; ";
        // The run plays on with what it set; the file keeps what was stored before.
        if (s->getInt("coins") != 300 || s->getString("name") != "ANA") out += "the run does not see its values; ";
        // coins, name and lead: the listing includes a value that exists only in memory. The
        // reader below sees two entries, as lead did not reach the file.
        if (s->entries().size() != 3) out += "the listing misses the run's values; ";
        // Another reader (the prefs command) on the same full disk reads the intact store.
        RecordingLog other;
        auto reader = pr::SqlitePrefs::open(path, other.log);
        if (!reader) out += "the intact store did not open: " + other.all();
        if (reader && (reader->getInt("coins") != 250 || reader->entries().size() != 2))
            out += "the intact store does not read back; ";
        if (other.all().find("cannot read the file") != std::string::npos) out += "said: " + other.all();
        reader.reset();
        // Room again: the next change is kept and leaves the list.
        struct rlimit lim;
        ::getrlimit(RLIMIT_FSIZE, &lim);
        // A process may raise its soft limit up to the hard one without special rights, so this
        // works as long as the hard limit was left high.
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        // The run already holds 300 in memory, so the store must not skip this as an unchanged
        // value: the file still has 250.
        if (!s->setInt("coins", 300)) out += "no change kept once there is room; ";
        // "lead" stays because a successful set clears its own key only; earlier refusals are not
        // retried along with it.
        if (s->unsavedKeys() != std::vector<std::string>{"lead"}) out += "a kept key is still listed; ";
        return out;
    });
    EXPECT_EQ(problem, "");
}

TEST(SqlitePrefs, AStoreOfANewerGameOpensReadOnlyWithOneLineAndIsNeverWritten) {
    TempDir d;
    const std::string path = d.file("prefs.sqlite");
    {
        pr::Log quiet;
        auto s = pr::SqlitePrefs::open(path, quiet);
        ASSERT_TRUE(s && s->setInt("coins", 250));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // user_version is an integer in the database header that SQLite leaves to the application. A 2
    // here is enough for the store to treat the file as written by a newer game.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Taken after the version change and the close, so the comparison at the end covers only what
    // the read-only open does.
    const std::string before = readFile(path);
    RecordingLog log;
    {
        auto s = pr::SqlitePrefs::open(path, log.log);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->getInt("coins"), 250);
        EXPECT_NE(s->readOnlyReason().find("newer version of the game"), std::string::npos) << s->readOnlyReason();
        EXPECT_FALSE(s->setInt("coins", 1));
        EXPECT_EQ(s->unsavedKeys(), std::vector<std::string>{"coins"});
        s->deleteAll();
    }
    // Checked after the store is closed, so a line written on closing would count too. The refused
    // set and the deleteAll must not add lines of their own.
    ASSERT_EQ(log.lines.size(), 1u) << log.all();
    EXPECT_NE(log.lines[0].find("opened read-only"), std::string::npos) << log.all();
    EXPECT_EQ(readFile(path), before);
}

TEST(SqlitePrefs, ANewStoreInAFolderThatCannotBeWrittenNamesTheFolder) {
    TempDir d;
    const fs::path folder = d.path / "locked";
    // Mode 0555 on this folder, set next, lets a user enter and list it but not create files in
    // it. As there is no store yet, the open has nothing to show read-only and must return null.
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const std::string problem = prefstest::asUnprivilegedUser(d.path, [&]() -> std::string {
        RecordingLog log;
        auto s = pr::SqlitePrefs::open((folder / "prefs.sqlite").string(), log.log);
        std::string out;
        if (s) out += "opened; ";
        // The message has to give the folder's full path, since the file it would otherwise name
        // does not exist.
        if (log.lines.size() != 1 || log.lines[0].find("its folder " + folder.string() + " cannot be written") ==
                                         std::string::npos)
            out += "said: " + log.all();
        return out;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(problem, "");
}
