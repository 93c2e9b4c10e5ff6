// End to end: a real pocketrace-server on loopback and headless online clients as separate programs,
// racing one lap of the online ring. The clients keep pace with the clock, as the service does, so a
// loaded machine slows nothing a player would not see slowed; every wait is on a program's output with
// a generous bound.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Uses the steady clock, so a change of the system time during a run cannot shorten or stretch a
// limit.
double now() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

/// A program started by the test, its standard output and error read through one pipe.
struct Program {
    pid_t pid = -1;
    int out = -1;
    std::string output;

    Program(const std::string& binary, const std::vector<std::string>& args) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid = fork();
        if (pid == 0) {
            // Sends output and errors into the same pipe, which keeps them in one text in the
            // order they were written.
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            std::vector<char*> argv{const_cast<char*>(binary.c_str())};
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit ends the child at once, without running the exit
            // handlers or flushing the buffers it inherited from the test program, and keeps it
            // from going on as a second test run.
            _exit(127);
        }
        // The parent has to close its copy of the write end, or read would not report the end of
        // output once the program is gone.
        close(fds[1]);
        out = fds[0];
    }
    ~Program() {
        stop(SIGKILL);
        if (out >= 0) close(out);
    }
    void stop(int sig) {
        // Does nothing once the program has been collected, so the destructor may call it after an
        // earlier stop or exitStatus.
        if (pid <= 0) return;
        kill(pid, sig);
        // Blocks until the process has ended and collects it, so that it does not linger as a
        // zombie.
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    /// Reads until the output holds `text`; false at the end of output or after `limit` seconds.
    bool waitFor(const std::string& text, double limit) {
        const double start = now();
        // Searches everything read so far, so a text that arrived during an earlier wait is found
        // at once.
        while (output.find(text) == std::string::npos) {
            if (now() - start > limit) return false;
            pollfd p{out, POLLIN, 0};
            // Waits at most 50 ms at a time, so the limit is still checked while the program is
            // silent.
            if (::poll(&p, 1, 50) > 0) {
                char buf[4096];
                const ssize_t n = read(out, buf, sizeof buf);
                if (n <= 0) return output.find(text) != std::string::npos;
                output.append(buf, size_t(n));
            }
        }
        return true;
    }
    /// The exit status once the program ends (−1 if it did not within `limit` seconds or was killed).
    int exitStatus(double limit) {
        const double start = now();
        while (now() - start < limit) {
            // Waits for a byte not expected in the output, which turns waitFor into a timed read.
            // Emptying the pipe matters here: a program that fills it would block on its next
            // write and never exit.
            waitFor("\x01", 0.05);
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                // Collects what the program wrote just before it ended, so the tests can search
                // the complete output.
                waitFor("\x01", 0.2);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }
};

struct OnlineRace : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<Program> server;
    std::string address;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("pocketrace-online-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        startServer({});
    }
    void startServer(std::vector<std::string> extra) {
        extra.insert(extra.begin(), {"--port", "0"});
        server = std::make_unique<Program>(POCKETRACE_SERVER_BINARY, extra);
        ASSERT_TRUE(server->waitFor(" with the ", 30.0)) << server->output;
        const size_t at = server->output.find("listening on ");
        const size_t end = server->output.find(' ', at + 13);
        address = server->output.substr(at + 13, end - at - 13);
    }
    void TearDown() override {
        server.reset();
        std::filesystem::remove_all(dir);
    }
    std::unique_ptr<Program> client(const std::string& id, const std::string& at = "") {
        return std::make_unique<Program>(
            POCKETRACE_BINARY, std::vector<std::string>{"--headless", "--online", "--server", at.empty() ? address : at,
                                                        "--player-id", id, "--laps", "1", "--timeout", "240",
                                                        "--prefs", (dir / (id + ".sqlite")).string()});
    }
    /// The race time printed by a client that finished.
    static double raceTime(const std::string& output) {
        const size_t at = output.find("race time ");
        return at == std::string::npos ? -1.0 : std::stod(output.substr(at + 10));
    }
};

TEST_F(OnlineRace, TwoPlayersRaceAndExactlyOneIsFirst) {
    auto a = client("anna");
    auto b = client("ben");
    EXPECT_EQ(a->exitStatus(300.0), 0) << a->output;
    EXPECT_EQ(b->exitStatus(300.0), 0) << b->output;
    const bool aFirst = a->output.find("online race: 1st, 1/1 laps") != std::string::npos;
    const bool bFirst = b->output.find("online race: 1st, 1/1 laps") != std::string::npos;
    const bool aSecond = a->output.find("online race: 2nd, 1/1 laps") != std::string::npos;
    const bool bSecond = b->output.find("online race: 2nd, 1/1 laps") != std::string::npos;
    // The places have to complement each other: two firsts or two seconds fail, as does a player
    // without a result.
    EXPECT_TRUE((aFirst && bSecond) || (bFirst && aSecond)) << a->output << "\n---\n" << b->output;
    for (auto* p : {a.get(), b.get()}) EXPECT_NE(p->output.find("back at: Boot"), std::string::npos) << p->output;
}

TEST_F(OnlineRace, APlayerWhoseOpponentDropsFinishesFirstWithoutBeingHeldUp) {
    auto a = client("cara");
    auto b = client("dev");
    ASSERT_TRUE(b->waitFor("online: race started", 240.0)) << b->output;
    b->stop(SIGKILL);
    EXPECT_EQ(a->exitStatus(300.0), 0) << a->output;
    EXPECT_NE(a->output.find("online race: 1st, 1/1 laps"), std::string::npos) << a->output;
    EXPECT_NE(a->output.find("back at: Boot"), std::string::npos) << a->output;
    // A lap of the ring takes about 6 s; the dropped car leaves the track within a second of its
    // last update instead of standing in the way until the service notices.
    EXPECT_GT(raceTime(a->output), 0.0) << a->output;
    EXPECT_LT(raceTime(a->output), 12.0) << a->output;
}

TEST_F(OnlineRace, LosingTheServiceMidRaceEndsBothClientsWithStatusThree) {
    for (int sig : {SIGKILL, SIGTERM}) {
        if (!server) startServer({});
        auto a = client(sig == SIGKILL ? "eve" : "gil");
        auto b = client(sig == SIGKILL ? "fay" : "hal");
        ASSERT_TRUE(a->waitFor("online: race started", 240.0)) << a->output;
        ASSERT_TRUE(b->waitFor("online: race started", 240.0)) << b->output;
        server->stop(sig);
        server.reset();
        for (auto* p : {a.get(), b.get()}) {
            EXPECT_EQ(p->exitStatus(30.0), 3) << sig << ": " << p->output;
            EXPECT_NE(p->output.find("pocketrace: connection lost: the game server at "), std::string::npos)
                << p->output;
        }
    }
}

TEST_F(OnlineRace, ARefusedOrUnreachableCheckInEndsAtOnceWithStatusTwoAndTheReason) {
    auto first = client("ida");
    ASSERT_TRUE(server->waitFor("checked in ida", 60.0)) << server->output;
    auto twin = client("ida");
    EXPECT_EQ(twin->exitStatus(60.0), 2) << twin->output;
    EXPECT_NE(twin->output.find("pocketrace: check-in refused: player id \"ida\" is already checked in"),
              std::string::npos)
        << twin->output;
    first.reset();

    // A service that wants a key refuses a client without one.
    server.reset();
    std::filesystem::path key = dir / "key";
    { std::FILE* f = std::fopen(key.c_str(), "w"); std::fputs("sesame\n", f); std::fclose(f); }
    startServer({"--secret-file", key.string()});
    auto keyless = client("jo");
    EXPECT_EQ(keyless->exitStatus(60.0), 2) << keyless->output;
    EXPECT_NE(keyless->output.find("pocketrace: check-in refused: wrong service key"), std::string::npos)
        << keyless->output;

    // Nothing listening.
    const std::string nowhere = address;
    server.reset();
    auto lonely = client("kit", nowhere);
    EXPECT_EQ(lonely->exitStatus(60.0), 2) << lonely->output;
    EXPECT_NE(lonely->output.find("pocketrace: cannot reach the online service"), std::string::npos)
        << lonely->output;
}

}  // namespace
