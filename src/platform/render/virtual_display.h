#pragma once
// A private, invisible X display (Xvfb) for tests and benchmarks that need a real window: started on a
// free display number, made the process's DISPLAY, and stopped (with the process) when done. Mesa draws
// into it with its software OpenGL.

#include <sys/types.h>
#include <string>

namespace pr {

/// One Xvfb server owned by this process.
class VirtualDisplay {
  public:
    VirtualDisplay() = default;
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// True when an Xvfb program is on the PATH.
    static bool installed();
    /// Starts Xvfb with one screen of this size and sets DISPLAY (and software OpenGL) for this
    /// process. False with a reason in `error` when it cannot.
    bool start(int width, int height, std::string& error);
    /// Stops the server and restores DISPLAY.
    void stop();
    /// ":N" while running.
    const std::string& display() const { return display_; }
    bool running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    std::string display_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};

}  // namespace pr
