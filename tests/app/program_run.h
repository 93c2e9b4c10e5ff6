#pragma once
// What the program tests share: a temporary folder per test and running the game program with its
// output read back.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace programtest {

/// A fresh folder under the test's temporary folder, removed with the object.
struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& prefix = "pocketrace") {
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / (prefix + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

/// How a run of the program ended and what it printed.
struct ProgramRun {
    int status = -1;
    std::string out;
};

/// Runs the program; `streams` picks what is read ("2>/dev/null": the output, "2>&1 >/dev/null": the
/// errors, "2>&1": both).
inline ProgramRun run(const std::string& args, const char* streams = "2>/dev/null") {
    const std::string cmd = std::string(POCKETRACE_BINARY) + " " + args + " " + streams;
    ProgramRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace programtest
