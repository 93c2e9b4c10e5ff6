#pragma once
// A fresh folder per test, removed afterwards; and a log that records its lines.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace prefstest {

/// A unique temporary folder that lives as long as the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::path(testing::TempDir()) / "pocketrace-prefs-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

/// A Log whose lines (diagnostic and errors) are kept in `lines`.
struct RecordingLog {
    pr::Log log;
    std::vector<std::string> lines;
    RecordingLog() {
        log.setSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    std::string all() const {
        std::string s;
        for (auto& l : lines)
            s += l + "\n";
        return s;
    }
};

/// Runs `check` in a child process and returns what it returns (empty when nothing went wrong), so that
/// what the check does to the process (a full disk, below) ends with it. With `dropRoot`, a child run by
/// root first becomes "nobody", a user whom file permissions bind.
inline std::string inChild(const std::function<std::string()>& check, bool dropRoot = false) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFd[0]);
        std::string problem;
        if (dropRoot && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            problem = "cannot become nobody";
        if (problem.empty()) problem = check();
        if (::write(pipeFd[1], problem.data(), problem.size()) < 0) {}
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (the child did not end normally)";
    return out;
}

/// Runs `check` in a child process as a user whom file permissions bind (root passes every permission
/// check, so a root test drops to "nobody" first; the folder `dir` is opened to that user). `check`
/// returns what went wrong, empty when nothing did; so does this.
inline std::string asUnprivilegedUser(const std::filesystem::path& dir, const std::function<std::string()>& check) {
    if (::geteuid() == 0) ::chmod(dir.c_str(), 0777);
    return inChild(check, true);
}

/// From now on this process finds the disk full: no write to any file goes through (the process's
/// file-size limit, set to 0, makes every write fail as a full disk does). Only for inChild checks.
inline void fillTheDisk() {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim;
    ::getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &lim);
}

}  // namespace prefstest
