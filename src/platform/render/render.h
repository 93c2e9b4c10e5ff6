#pragma once
// Rendering, the public face: cameras with viewport rectangles, meshes and materials on scene objects, the
// directional light, sky, ambient and fog settings, particle effects and the UI drawing primitives.
//
// Nothing here touches OpenGL: game code sets this state and the renderer (renderer.h, a runtime System
// owned by the program) draws it with the window's context (window.h).
//
// Sections: viewports and cameras · light and scene settings · mesh renderers · statistics.

#include <cstdint>
#include <memory>

#include "platform/core/core.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/quality.h"
#include "platform/render/ui_draw.h"

namespace pr {

// ---- Viewports and cameras ----------------------------------------------------------------------------

/// A rectangle in screen fractions: (0, 0) bottom left, (1, 1) top right.
struct ViewportRect {
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
    bool operator==(const ViewportRect&) const = default;
};

/// A rectangle in pixels with the origin at the bottom left (OpenGL's window convention).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

/// A viewport rectangle in pixels: the whole rectangle and the part of it inside the screen.
struct ViewportPixels {
    PixelRect full;     // may reach outside the screen
    PixelRect visible;  // clipped to the screen; empty when nothing of the rectangle is on screen
};

/// Converts a fractional rectangle to pixels on a screen of width × height. Edges are rounded to the
/// nearest pixel, so neighbouring rectangles ((0, 0, 0.5, 1) and (0.5, 0, 0.5, 1)) share their edge.
ViewportPixels viewportPixels(const ViewportRect& r, int screenWidth, int screenHeight);

/// How a camera whose rectangle reaches outside the screen fills the part that is on screen.
enum class OffscreenViewport {
    /// The visible part shows the camera's whole view, framed for the visible part's shape: the view of
    /// a (0, −0.5, 1, 1) camera fills the bottom half of the screen. The default.
    Fit,
    /// The view keeps the framing of the whole rectangle and only the on-screen part of it is drawn.
    Crop,
};

/// A camera on a scene object; it looks along its object's forward direction (+z), +x to the right of
/// the picture and +y up. Cameras draw in increasing depth order, each into its own viewport.
class Camera : public Component {
  public:
    ViewportRect rect;
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.05f;
    float farClip = 500.0f;
    /// Cameras draw in increasing depth order.
    float depth = 0.0f;
    /// The sky: the colour the camera's viewport is cleared to (and, by default, the fog colour).
    Vec4 clearColor{0.55f, 0.75f, 0.95f, 1.0f};
    /// False: draws over what earlier cameras drew (only the depth is cleared).
    bool clearsColor = true;
    /// Layers (bit n = layer n) whose objects this camera draws.
    uint32_t cullingMask = 0xFFFFFFFFu;
    OffscreenViewport offscreen = OffscreenViewport::Fit;
    /// Draws a sky dome behind the scene: the clear colour at the horizon (where the fog meets it),
    /// deeper towards the zenith, the sun's disc and glow and drifting clouds. False: the flat clear colour.
    bool skyDome = false;
    /// When set (Texture::target), the camera draws into this picture instead of the screen, before
    /// the screen's cameras, over its whole size (`rect` is ignored); a RawImage shows it in the UI.
    std::shared_ptr<Texture> targetTexture;

    void onEnable() override;
    void onDisable() override;

    /// World-to-camera matrix (our left-handed frame: +z into the picture).
    Mat4 viewMatrix() const;
    /// Camera-to-clip matrix for a viewport of this width / height; `farScale` stretches or shortens the
    /// far clip (the quality level's draw distance).
    Mat4 projectionMatrix(float aspect, float farScale = 1.0f) const;
    /// Where the camera draws on a screen of this size: the OpenGL viewport (`full`, may lie partly off
    /// the screen) and the scissor (`visible`) that keeps it on the screen.
    ViewportPixels drawArea(int screenWidth, int screenHeight) const;
    /// A world point in screen pixels (x right, y up from the bottom left) and its depth in front of the
    /// camera (negative behind it), on a screen of this size.
    Vec3 worldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const;
};

// ---- Light and scene settings -------------------------------------------------------------------------

/// The sun: one directional light shining along its object's forward direction.
class DirectionalLight : public Component {
  public:
    Vec3 color{1.0f, 0.97f, 0.9f};
    float intensity = 0.75f;

    void onEnable() override;
    void onDisable() override;
};

/// Scene-wide settings of the picture: soft ambient light and distance fog. One per runtime.
struct RenderSettings {
    /// Ambient light from above and from below; a surface gets a blend by how much it faces up.
    Vec3 ambientSky{0.62f, 0.66f, 0.74f};
    Vec3 ambientGround{0.46f, 0.43f, 0.40f};
    /// Where the light comes from when the scene has no DirectionalLight (the direction it shines in).
    Vec3 defaultLightDirection{-0.35f, -0.8f, 0.45f};
    Vec3 defaultLightColor{1.0f, 0.97f, 0.9f};
    float defaultLightIntensity = 0.75f;
    bool fog = true;
    /// Linear fog from fogStart to fogEnd (distance from the camera).
    float fogStart = 40.0f;
    float fogEnd = 160.0f;
    /// True: objects fade into each camera's clear colour (the sky); false: into fogColor.
    bool fogUsesClearColor = true;
    Vec3 fogColor{0.55f, 0.75f, 0.95f};
    /// The sky dome (Camera::skyDome): how much of the sky clouds cover (0 none … 1 overcast) and the
    /// zenith's colour as a factor on the horizon's.
    float cloudCover = 0.4f;
    Vec3 zenithTint{0.55f, 0.72f, 1.0f};
};

/// The runtime's render settings, created on first use.
RenderSettings& renderSettings(Runtime& rt);

// ---- Mesh renderers -----------------------------------------------------------------------------------

/// Draws a mesh with a material at its object's transform.
class MeshRenderer : public Component {
  public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    /// Scenery built from many similar items one after another (trees, rocks): at a quality level with a
    /// scenery density below 1 only that leading share of the mesh's triangles is drawn, so a mesh
    /// should put what must always show first. Cut into cells (a large mesh), it also thins out far from
    /// each camera, where its items are a few pixels high, unless `sceneryThinsFar` is off.
    bool scenery = false;
    /// Off for scenery of a few large items (a grandstand, a bridge), where a cell's leading share could end
    /// inside an item that is still large on the screen.
    bool sceneryThinsFar = true;
    /// Casts a shadow in the sun's shadow map (ground and road only receive: leave it off for them).
    bool castsShadows = true;
    /// Never moves or changes (the track and its scenery): its shadow is drawn into a map that is kept
    /// from frame to frame while the camera stays within a step of it. A stationary object that does
    /// move still casts correctly, only at the cost of drawing its map again.
    bool stationary = false;
    /// A lighter mesh of the same thing, drawn instead by cameras farther than `distantFrom` units (times
    /// the quality level's draw distance) from it: detail too small to see there costs the rasteriser
    /// all the same.
    std::shared_ptr<Mesh> distantMesh;
    float distantFrom = 0.0f;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
};

// ---- Statistics ---------------------------------------------------------------------------------------

/// What the renderer did in the last frame it drew.
struct RenderStats {
    int drawCalls = 0;     // every glDraw* call: meshes, particles and UI
    int cameras = 0;       // cameras that drew something on screen
    int meshesDrawn = 0;   // mesh draws summed over cameras
    int meshesCulled = 0;  // mesh renderers outside a camera's view (summed over cameras)
    int triangles = 0;     // mesh triangles submitted
    int particles = 0;     // particle billboards drawn (summed over cameras)
    int uiQuads = 0;       // UI rectangles, images and glyphs
    int glErrors = 0;      // OpenGL errors raised while drawing (0 unless something is wrong)
    int shadowCasters = 0; // mesh draws into the shadow map (summed over cameras; part of drawCalls)
    int postPasses = 0;    // full-screen passes after the cameras (anti-aliasing, bloom; part of drawCalls)
    int shadowMapsDrawn = 0;  // kept maps of the stationary casters drawn again (0 while every camera's is kept)
};

}  // namespace pr
