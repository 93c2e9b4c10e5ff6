#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context. It owns the SDL event loop: each
// event goes to the listeners (the SDL input backend is one) and a close request is reported to the
// program. F11 and Alt+Enter toggle fullscreen. For the program and the platform only; game code
// never sees the window.
//
// Use: open() once, then per frame pollEvents(), Runtime::frame() (the Renderer draws in it and, by
// default, presents at the end of the frame), until quitRequested().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/quality.h"

union SDL_Event;
struct SDL_Window;

namespace pr {

/// How to open the window.
struct WindowOptions {
    std::string title = "pocketrace";
    /// Size of a windowed window in pixels (the --size WxH option).
    int width = 1280;
    int height = 720;
    /// Start fullscreen (desktop resolution); F11 or Alt+Enter switch back.
    bool fullscreen = false;
    bool resizable = true;
    /// Wait for the display's refresh when presenting.
    bool vsync = true;
    /// Never present more often than this (frames per second; 0 = no cap). Holds the 60 fps target
    /// when vsync is off or the display runs faster.
    double maxFps = 60.0;
    /// Multisampled edges (0 = none). Falls back to none when the display cannot do it. None by default:
    /// the renderer smooths edges with its post pass at every level that smooths (only Medium would use
    /// the window's samples), and a multisampled window costs start-up and every frame on software
    /// rasterisers (about 0.15 s to open and 30 ms a frame on llvmpipe at 1280 × 720).
    int msaaSamples = 0;
    /// Keep the window off screen (tests that only read pixels back).
    bool hidden = false;
    /// Ask for an OpenGL ES 3.0 context instead of desktop OpenGL 3.3 (mobile-style; the renderer's
    /// shaders work with both).
    bool gles = false;
};

/// An SDL2 window with its OpenGL context.
class Window {
  public:
    using EventListener = std::function<void(const SDL_Event&)>;

    /// Opens a window with an OpenGL 3.3 core (or ES 3.0) context. Null when that is impossible, with a
    /// one-line reason in `error` that starts with "no display" when there is no display to open it on.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Takes every pending event: handles the window's own (close, F11, Alt+Enter) and offers each to
    /// the listeners in the order they were added. False once quitting has been asked for.
    bool pollEvents();
    /// Adds a listener; returns an id for removeEventListener.
    int addEventListener(EventListener listener);
    void removeEventListener(int id);
    /// The window was closed (or requestQuit was called).
    bool quitRequested() const { return quit_; }
    void requestQuit() { quit_ = true; }
    void clearQuitRequest() { quit_ = false; }

    /// The drawable size in pixels (what the renderer draws to).
    int width() const;
    int height() const;
    /// Resizes a windowed window.
    void setSize(int width, int height);
    bool fullscreen() const { return fullscreen_; }
    /// Switches between fullscreen (desktop resolution) and the window size it had before.
    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!fullscreen_); }
    /// The sizes of the display's modes (the display the window is on), smallest first, without repeats.
    std::vector<Resolution> displayResolutions() const;
    /// Switches to exactly width × height: fullscreen in that display mode (the nearest the display
    /// has), or a window of that size.
    void setResolution(int width, int height, bool fullscreen);

    /// Changes the frame cap (frames per second; 0 = no cap).
    void setMaxFps(double fps) { options_.maxFps = fps < 0.0 ? 0.0 : fps; }
    double maxFps() const { return options_.maxFps; }
    /// Shows the finished frame and waits as the frame cap asks.
    void present();
    /// Frames presented so far.
    uint64_t framesPresented() const { return presented_; }
    /// The current back buffer (what has been drawn since the last present) as RGBA rows from the top.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
    /// Writes the back buffer to a PNG file; false with a reason in `error`.
    bool saveScreenshot(const std::string& path, std::string* error = nullptr) const;

    /// Makes the window's OpenGL context current on this thread (the renderer does so each frame).
    void makeCurrent() const;
    /// The OpenGL renderer and version strings (for logs: "llvmpipe (LLVM 15...)", "3.3 (Core...)").
    const std::string& glRenderer() const { return glRenderer_; }
    const std::string& glVersion() const { return glVersion_; }
    /// The multisample count the window got (0 = none).
    int msaaSamples() const { return samples_; }

  private:
    Window() = default;
    void handleOwnEvent(const SDL_Event& e);

    ::SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    WindowOptions options_;
    bool fullscreen_ = false;
    int windowedWidth_ = 0, windowedHeight_ = 0;  // the size to return to from fullscreen
    bool quit_ = false;
    int samples_ = 0;
    uint64_t presented_ = 0;
    double nextPresent_ = 0.0;  // seconds on SDL's performance clock
    std::string glRenderer_, glVersion_;
    std::vector<std::pair<int, EventListener>> listeners_;
    int nextListener_ = 1;
    bool dispatching_ = false;
};

/// The game's Screen (quality.h) for a window; register it with rt.setService<Screen>.
class WindowScreen final : public Screen {
  public:
    explicit WindowScreen(Window& window) : window_(window) {}
    std::vector<Resolution> resolutions() const override;
    Resolution current() const override { return {window_.width(), window_.height()}; }
    void setResolution(int width, int height, bool fullscreen) override { window_.setResolution(width, height, fullscreen); }

  private:
    Window& window_;
};

/// Writes RGBA rows (from the top) to a PNG file.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height);

}  // namespace pr
