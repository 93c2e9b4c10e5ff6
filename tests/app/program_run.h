#pragma once
// What the program tests share: a temporary folder per test and running the game program with its
// output read back.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

/// How a run ended, with its two streams apart.
struct ProgramStreams {
    int status = -1;
    std::string out, err;
};

/// Runs the program (arguments split at spaces) on a disk that is full from the moment its files reach
/// `fileBytes`: the child's file-size limit makes every write past it fail as a full disk does.
inline ProgramStreams runOnAFillingDisk(const std::string& args, long fileBytes) {
    ProgramStreams r;
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return r;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim;
        ::getrlimit(RLIMIT_FSIZE, &lim);
        lim.rlim_cur = rlim_t(fileBytes);
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::vector<std::string> words;
        std::string word;
        for (char c : args + " ") {
            if (c != ' ') {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        std::vector<char*> argv{const_cast<char*>(POCKETRACE_BINARY)};
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(POCKETRACE_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, size_t(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int st = 0;
    ::waitpid(child, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace programtest
