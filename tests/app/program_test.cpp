// The program itself, run as a child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// A status of -1 means that the program could not be started or did not exit by itself, for
// example because a signal ended it.
struct ProgramRun {
    int status;
    std::string out;
};

ProgramRun run(const std::string& args) {
    std::string cmd = std::string(POCKETRACE_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ProgramRun r{-1, {}};
    if (!p) return r;
    std::array<char, 512> buf;
    while (fgets(buf.data(), int(buf.size()), p)) r.out += buf.data();
    int st = pclose(p);
    // pclose returns a wait status, from which the exit code has to be taken out.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

TEST(Program, HeadlessStepsTheTestScene) {
    ProgramRun r = run("--headless --scene TestScene --frames 120 --frame-time 0.02 --verbose");
    EXPECT_EQ(r.status, 0) << r.out;
    // 120 frames of 0.02 s make the 2.400 s.
    EXPECT_NE(r.out.find("scene TestScene: 120 frames, 120 physics steps, 2.400 s simulated"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("test scene: 2 s, 101 frames, 101 physics steps"), std::string::npos) << r.out;
}

TEST(Program, BadOptionsAndScenesFailWithOneLine) {
    // A bad value, an unknown scene and an unknown option.
    for (const char* args : {"--frames x", "--headless --scene Nowhere --frames 1", "--what"}) {
        ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        // Both streams are joined, so this one line is all the program printed.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    ProgramRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}
