#pragma once
// Runs pocketrace-server as a separate process and reads its log.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net_test_support.h"

namespace nettest {

struct ChildProcess {
    pid_t pid = -1;
    int out = -1;
    std::string output;  // stdout and stderr so far

    explicit ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            for (auto& e : env)
                putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(POCKETRACE_SERVER_BINARY)};
            for (auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
    }
    ~ChildProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    /// Reads output until it contains `text`; false after `limit` seconds or at the end of output.
    bool waitForOutput(const std::string& text, double limit = 20.0) {
        double start = nowSeconds();
        while (output.find(text) == std::string::npos) {
            if (nowSeconds() - start > limit) return false;
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buf[4096];
                ssize_t n = read(out, buf, sizeof buf);
                if (n <= 0) return output.find(text) != std::string::npos;
                output.append(buf, static_cast<size_t>(n));
            }
        }
        return true;
    }
    /// The port from the "listening on ADDR:PORT" line.
    uint16_t listeningPort() {
        if (!waitForOutput(" with the ")) return 0;
        auto at = output.find("listening on ");
        auto colon = output.find(':', at + 13);
        return static_cast<uint16_t>(std::stoi(output.substr(colon + 1)));
    }
    /// Waits for the process to end; its exit code (or -1 if it was killed or did not end).
    int wait(double limit = 20.0) {
        double start = nowSeconds();
        while (nowSeconds() - start < limit) {
            waitForOutput("\x01", 0.05);  // keep draining the pipe
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                waitForOutput("\x01", 0.2);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }
};

}  // namespace nettest
