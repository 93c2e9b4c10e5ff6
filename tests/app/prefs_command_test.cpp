// `pocketrace prefs …`, in process and through the program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "app/prefs_command.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "../platform/prefs/temp_dir.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// The status is what runPrefsCommand returned; the two texts are all it wrote to each stream.
struct CliRun {
    int status;
    std::string out, err;
};

// Takes over the file: it is closed here, which also deletes it when it came from tmpfile, so the
// caller must not use it again.
std::string slurp(std::FILE* f) {
    std::string s;
    // The command wrote through this same stream, which leaves the position at the end. C also
    // requires repositioning between writing and reading.
    std::rewind(f);
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
        s.append(buf.data(), n);
    std::fclose(f);
    return s;
}

// Gives each test its own folder and a store path inside it. No store is created up front, so a
// test starts with a path where no file exists.
struct PrefsCli : testing::Test {
    std::string dir;
    std::string store;
    PrefsCli() {
        dir = (fs::path(testing::TempDir()) / "pocketrace-cli-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so the store path may only be built from dir
        // after this call.
        EXPECT_TRUE(mkdtemp(dir.data()));
        store = dir + "/prefs.sqlite";
    }
    // Clears the whole folder, including damaged stores moved aside next to the original.
    ~PrefsCli() override { fs::remove_all(dir); }

    // Runs the command in this process with the test's store put in front: {"get", "jar"} becomes
    // --prefs STORE get jar. The arguments are taken by value because of that insertion.
    CliRun cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--prefs", store});
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        int status = app::runPrefsCommand(args, out, err);
        return {status, slurp(out), slurp(err)};
    }
    // Reads the store directly rather than through the command under test. A store that cannot be
    // opened gives an empty list, just like one without entries.
    std::vector<pr::Prefs::Entry> contents() {
        pr::Log log;
        auto s = pr::SqlitePrefs::open(store, log);
        return s ? s->entries() : std::vector<pr::Prefs::Entry>{};
    }
};

// Runs the real program through the shell, with errors merged into the returned text and the exit
// status dropped. The arguments are not quoted, so a space in a path would split it.
std::string program(const std::string& args) {
    std::string cmd = std::string(POCKETRACE_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 512> buf;
    while (p && fgets(buf.data(), int(buf.size()), p))
        out += buf.data();
    if (p) pclose(p);
    return out;
}

// Compares position by position and floats exactly, since a refused command must leave each entry
// as it was, not merely close to it.
bool sameEntries(const std::vector<pr::Prefs::Entry>& a, const std::vector<pr::Prefs::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].kind != b[i].kind || a[i].intValue != b[i].intValue ||
            a[i].floatValue != b[i].floatValue || a[i].stringValue != b[i].stringValue)
            return false;
    return true;
}

}  // namespace

TEST_F(PrefsCli, SetsListsGetsAndDeletes) {
    // The keys are set out of order and one value holds a tab, which the listing below has to deal
    // with. A successful set prints nothing on either stream.
    for (auto args :
         std::vector<std::vector<std::string>>{{"set", "HowManyPlayers", "--int", "-2"},
                                               {"set", "GlobalVolume", "--float", "0.75"},
                                               {"set", "Which_GameMode", "--string", "Time\tTrial"},
                                               {"set", "jar", "--string", "AAAAgD8AACBA"},
                                               {"set", "cords", "--string", "AAAAgD8="}}) {
        CliRun r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
    }
    // Keys come out in byte order, capitals before small letters, whatever order they were set in.
    // The tab inside a value is printed as a backslash and a t, so each entry stays one line of
    // three tab-separated fields.
    CliRun list = cli({"list"});
    EXPECT_EQ(list.out,
              "GlobalVolume\tfloat\t0.75\nHowManyPlayers\tint\t-2\nWhich_GameMode\tstring\tTime\\tTrial\n"
              "cords\tstring\tAAAAgD8=\njar\tstring\tAAAAgD8AACBA\n");
    EXPECT_EQ(cli({"get", "HowManyPlayers"}).out, "int\t-2\n");
    // For these two keys get adds a second line with the array the string stands for. Text that
    // does not fit the array type still prints raw, followed by the reason.
    EXPECT_EQ(cli({"get", "jar"}).out, "string\tAAAAgD8AACBA\nfloat array [1, 2.5]\n");
    EXPECT_EQ(cli({"get", "cords"}).out,
              "string\tAAAAgD8=\nvector3 array unusable: Corrupt preference file for cords\n");

    EXPECT_EQ(cli({"delete", "jar"}).status, 0);
    // Five entries were set and one deleted.
    EXPECT_EQ(contents().size(), 4u);
    EXPECT_EQ(cli({"reset"}).status, 0);
    EXPECT_TRUE(contents().empty());
}

TEST_F(PrefsCli, BadInputIsOneLineAndChangesNothing) {
    ASSERT_EQ(cli({"set", "k", "--int", "7"}).status, 0);
    ASSERT_EQ(cli({"set", "name", "--string", "Ann"}).status, 0);
    // Two entries, so that a row such as delete k name, which names two existing keys, would show
    // if either one were lost.
    const auto before = contents();
    // The number rows sit at the edges of the types: 2147483648 is one more than the largest
    // 32-bit int, and 1e99 is far above the largest float, about 3.4e38. The last row becomes
    // --prefs STORE --prefs, leaving the second one without a value.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frob"},
        {"set", "k", "--int", "3.5"},
        {"set", "k", "--int", "2147483648"},
        {"set", "k", "--int", ""},
        {"set", "k", "--float", "abc"},
        {"set", "k", "--float", "nan"},
        {"set", "k", "--float", "1e99"},
        {"set", "k", "--bool", "1"},
        {"set", "k", "--int"},
        {"set", "", "--int", "1"},
        {"get"},
        {"get", "missing"},
        {"delete", "missing"},
        {"delete", "k", "name"},
        {"list", "extra"},
        {"reset", "now"},
        {"--prefs"},
    };
    for (const auto& args : bad) {
        std::string shown;
        // The quotes make an empty argument visible in the trace as ''.
        for (auto& a : args)
            shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        CliRun r = cli(args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("pocketrace prefs: ", 0), 0u) << r.err;
        // Checked after each row, so a change is blamed on the command that made it.
        EXPECT_TRUE(sameEntries(contents(), before));
    }
}

// On a full disk an intact store still lists and reads, says the disk is full (not that the file cannot
// be read), and refuses changes.
TEST_F(PrefsCli, OnAFullDiskAnIntactStoreIsReadAndChangesAreRefused) {
    ASSERT_EQ(cli({"set", "rate", "--int", "4"}).status, 0);
    // The store was written in this process, where the limit does not apply. With 0 bytes allowed,
    // the child cannot write to a regular file, but its output still arrives because pipes have no
    // such limit. The helper splits at spaces, so the store path must hold none.
    const programtest::ProgramStreams list = programtest::runOnAFillingDisk("prefs --prefs " + store + " list", 0);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "rate\tint\t4\n");
    // The notice goes to the error stream even though the listing succeeds with status 0.
    EXPECT_NE(list.err.find("the disk is full"), std::string::npos) << list.err;
    EXPECT_EQ(list.err.find("cannot read the file"), std::string::npos) << list.err;
    const programtest::ProgramStreams get = programtest::runOnAFillingDisk("prefs --prefs " + store + " get rate", 0);
    EXPECT_EQ(get.out, "int\t4\n") << get.err;
    const programtest::ProgramStreams set =
        programtest::runOnAFillingDisk("prefs --prefs " + store + " set rate --int 5", 0);
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("cannot change " + store + ": the disk is full"), std::string::npos) << set.err;
    EXPECT_EQ(cli({"get", "rate"}).out, "int\t4\n");
}

// A store the command cannot change is said to be so, naming the file and the reason; a store it had to
// move aside is no success either.
TEST_F(PrefsCli, AReadOnlyStoreIsListedButNotChangedAndADamagedOneFailsTheList) {
    ASSERT_EQ(cli({"set", "rate", "--int", "4"}).status, 0);
    ::chmod(store.c_str(), 0444);
    // Root ignores file permissions, so the read-only mode only counts for an ordinary user. The
    // lambda returns its findings as text, and an empty text means that every command behaved.
    const std::string problem = prefstest::asUnprivilegedUser(dir, [&]() -> std::string {
        std::string out;
        const CliRun list = cli({"list"});
        if (list.status != 0 || list.out != "rate\tint\t4\n") out += "list: " + list.out + list.err;
        for (const std::vector<std::string>& change :
             {std::vector<std::string>{"set", "rate", "--int", "5"}, {"delete", "rate"}, {"reset"}}) {
            const CliRun r = cli(change);
            if (r.status != 1 || r.err.find("cannot change " + store) == std::string::npos ||
                r.err.find("Permission denied") == std::string::npos)
                out += change[0] + ": " + std::to_string(r.status) + " " + r.err;
        }
        return out;
    });
    EXPECT_EQ(problem, "");
    ::chmod(store.c_str(), 0644);
    EXPECT_EQ(cli({"get", "rate"}).out, "int\t4\n");

    // Replaces the whole store with text that is no SQLite file. The list must then fail and name
    // the place the file was moved to.
    std::FILE* f = std::fopen(store.c_str(), "w");
    std::fputs("not a database", f);
    std::fclose(f);
    const CliRun damaged = cli({"list"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("moved it to " + store + ".damaged-"), std::string::npos) << damaged.err;
}

// With no store, list and reset have nothing to do and succeed, while get and delete fail because
// the key is missing.
TEST_F(PrefsCli, ReadingAStoreThatDoesNotExistCreatesNone) {
    EXPECT_EQ(cli({"list"}).status, 0);
    EXPECT_EQ(cli({"get", "k"}).status, 1);
    EXPECT_EQ(cli({"delete", "k"}).status, 1);
    EXPECT_EQ(cli({"reset"}).status, 0);
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(PrefsCli, TheProgramUsesTheSameStoreAsTheGame) {
    // The errors are merged in, so an empty text means the program complained about nothing.
    EXPECT_EQ(program("prefs --prefs " + store + " set rate --int 4"), "");
    // The environment variable names the store when --prefs does not.
    setenv("POCKETRACE_PREFS", store.c_str(), 1);
    EXPECT_EQ(program("prefs get rate"), "int\t4\n");
    // Later runs of the program inherit this process's environment and would otherwise pick up
    // this store.
    unsetenv("POCKETRACE_PREFS");

    // The game itself opens the store at start-up.
    const std::string gameStore = dir + "/game/prefs.sqlite";
    // The game folder does not exist yet, so the program has to create it along with the store.
    program("--headless --frames 1 --prefs " + gameStore);
    EXPECT_TRUE(fs::exists(gameStore));
    EXPECT_NE(program("--help").find("pocketrace prefs"), std::string::npos);
}
