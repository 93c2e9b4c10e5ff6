// Xvfb started with -displayfd, so it picks a free display number and tells us once it accepts clients.

#include "platform/render/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace pr {

bool VirtualDisplay::installed() {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to two standard directories. Empty entries are skipped, and passing
    // `ec` to exists() makes a directory that cannot be examined count as not holding Xvfb instead
    // of throwing.
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    std::error_code ec;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / "Xvfb", ec)) return true;
    return false;
}

// Forks Xvfb and blocks for up to 20 seconds until it reports its display number through a pipe.
// The environment is changed only after that report, so a failed start leaves DISPLAY as it was.
bool VirtualDisplay::start(int width, int height, std::string& error) {
    if (running()) return true;
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    std::string fdArg = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // Taken before the fork so the child can compare: if the parent died before prctl took effect,
    // no death signal would come, and the changed getppid() makes the child exit.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The server dies with us, even if we crash.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        close(fds[0]);
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fdArg.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", "+extension", "GLX", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With our copy of the write end open, read() would never see end of file when Xvfb exits
    // early, and the loop would wait out the whole deadline.
    close(fds[1]);
    // Set before waiting, because the failure path below relies on stop() to end and reap the
    // child.
    pid_ = pid;
    // Xvfb writes the display number and a newline when it is ready.
    std::string number;
    // One deadline covers all reads, since the number and its newline may arrive in pieces.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) break;
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        stop();
        error = "Xvfb did not start";
        return false;
    }
    // "99\n" becomes "99", and the display name ":99".
    number.resize(number.find('\n'));
    display_ = ":" + number;
    const char* prev = std::getenv("DISPLAY");
    // Kept apart from the text so that stop() can tell an unset DISPLAY from an empty one.
    hadDisplay_ = prev != nullptr;
    previousDisplay_ = prev ? prev : "";
    setenv("DISPLAY", display_.c_str(), 1);
    // Keep SDL on X11 and Mesa on its software rasteriser, whatever the desktop around us uses.
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return true;
}

// Does nothing without a server, so a repeated call is harmless. waitpid() blocks until the child
// is gone and leaves no zombie. An empty display_ means start() never reached the point of
// changing DISPLAY.
void VirtualDisplay::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (!display_.empty()) {
        if (hadDisplay_)
            setenv("DISPLAY", previousDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    display_.clear();
}

}  // namespace pr
