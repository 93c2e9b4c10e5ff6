#pragma once
// The renderer: a runtime System that draws, in its render() step, every enabled camera in depth order
// (sky, opaque meshes, transparent meshes and shadows, particles) and then the UI list, with the
// window's OpenGL context; it presents the frame at the end of the frame. For the program and tests;
// game code talks to render.h only.
//
// Shaders are GLSL 3.30 core written to compile unchanged as GLSL ES 3.00.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/render/window.h"

namespace pr {

class GlBackend;

/// Draws the runtime's cameras, meshes, particles and UI into a window.
class Renderer : public System {
  public:
    /// The window must outlive the renderer (and so the runtime it is added to).
    Renderer(Runtime& rt, Window& window);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void beginFrame() override;
    void render() override;
    void endFrame() override;

    /// The UI list of this frame: record during the frame, drawn after the cameras, then cleared.
    UiDraw& ui() { return ui_; }
    /// Adds a function that records UI each frame just before it is drawn; returns its id.
    int addOverlay(std::function<void(UiDraw&)> overlay);
    void removeOverlay(int id);

    /// Writes the next drawn frame to a PNG at the end of that frame, before it is presented; `done`
    /// (optional) hears whether that worked.
    void requestScreenshot(std::string path,
                           std::function<void(bool ok, const std::string& error)> done = {});
    /// Present the frame at the end of each frame (false: the caller presents, e.g. to read it back).
    bool presentAtEndOfFrame = true;

    /// What the last drawn frame did.
    const RenderStats& stats() const { return stats_; }
    Window& window() { return window_; }

  private:
    Runtime& rt_;
    Window& window_;
    std::unique_ptr<GlBackend> gl_;
    UiDraw ui_;
    RenderStats stats_;
    std::vector<std::pair<int, std::function<void(UiDraw&)>>> overlays_;
    int nextOverlay_ = 1;
    bool runningOverlays_ = false;
    struct Shot {
        std::string path;
        std::function<void(bool, const std::string&)> done;
    };
    std::vector<Shot> shots_;
    bool drewThisFrame_ = false;
    bool reportedGlError_ = false;
    bool reportedShaderError_ = false;
};

}  // namespace pr
