#pragma once
// Picture quality and the screen, the game's face: named quality levels of the renderer (what a frame
// draws and so what it costs) and the screen's supported resolutions. Nothing here touches OpenGL or
// SDL; the renderer reads the current level every frame and the program registers the window's screen.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace pr {

// ---- Quality levels -----------------------------------------------------------------------------------

/// What one quality level draws.
struct QualityLevel {
    std::string name;
    bool shadowMap = true;       ///< sun shadows from a shadow map with soft edges: cars and props cast them
    bool blobShadows = false;    ///< blob decals under cars and objects (Material::shadowDecal), without a map
    bool antiAliasing = true;    ///< smoothed edges: multisampling where the window has samples, else a post pass
    float particleDensity = 1.0f;  ///< share of live particles drawn (the simulation is the same at every level)
    float drawDistance = 1.0f;   ///< factor on every camera's far clip and on the fog distances
    float sceneryDensity = 1.0f; ///< share of a scenery mesh's items drawn (MeshRenderer::scenery)
    bool surfaceDetail = true;   ///< materials' detail textures (Material::detail): grass, asphalt, sand, ...
    bool bloom = true;           ///< a light bloom and a tone curve over the finished picture
    int shadowMapSize = 2048;    ///< the shadow map's side in texels
    float shadowDistance = 30.0f;  ///< how far from the camera the shadow map reaches
};

/// The runtime's quality level: Low, Medium, High (the default) or Ultra.
class QualitySettings {
  public:
    /// The levels, cheapest first.
    static const std::vector<QualityLevel>& levels();
    static int levelCount() { return int(levels().size()); }
    /// The level a first start uses.
    static constexpr int kDefaultLevel = 2;

    int level() const { return level_; }
    const QualityLevel& current() const { return levels()[size_t(level_)]; }
    /// Switches to `level` (clamped to the levels). The renderer applies it from the next frame it draws;
    /// `applyExpensiveChanges` is accepted for the callers' sake, every change here is applied at once.
    void setLevel(int level, bool applyExpensiveChanges = true);

  private:
    int level_ = kDefaultLevel;
};

/// The runtime's quality settings, created on first use.
QualitySettings& qualityOf(Runtime& rt);

// ---- The screen ---------------------------------------------------------------------------------------

/// A screen size in pixels.
struct Resolution {
    int width = 0, height = 0;
    bool operator==(const Resolution&) const = default;
};

/// The screen the game draws on: its supported sizes and switching between them.
class Screen {
  public:
    virtual ~Screen() = default;
    /// The supported sizes (from the display's modes), smallest first, without repeats.
    virtual std::vector<Resolution> resolutions() const = 0;
    /// The current drawing size.
    virtual Resolution current() const = 0;
    /// Switches to width × height, fullscreen or in a window.
    virtual void setResolution(int width, int height, bool fullscreen) = 0;
};

/// A screen without a display (headless runs and tests): a fixed list of sizes; setResolution only
/// records the new size.
class FixedScreen final : public Screen {
  public:
    explicit FixedScreen(std::vector<Resolution> sizes = {{800, 480}, {1280, 720}, {1920, 1080}},
                         Resolution current = {1280, 720})
        : sizes_(std::move(sizes)), current_(current) {}
    std::vector<Resolution> resolutions() const override { return sizes_; }
    Resolution current() const override { return current_; }
    void setResolution(int width, int height, bool fullscreen) override {
        current_ = {width, height};
        fullscreen_ = fullscreen;
    }
    bool fullscreen() const { return fullscreen_; }

  private:
    std::vector<Resolution> sizes_;
    Resolution current_;
    bool fullscreen_ = false;
};

/// The runtime's screen: the one the program registered (rt.setService<Screen>), else a FixedScreen.
Screen& screenOf(Runtime& rt);

}  // namespace pr
