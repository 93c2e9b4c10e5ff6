#pragma once
// UI drawing primitives: filled rectangles, images with a fill amount and TrueType text with colour tags,
// recorded as an immediate list of textured quads that the renderer draws after every camera.
//
// Coordinates are reference units with the origin at the top left of the screen and y going down. A
// reference resolution (default 1280 × 720) sets the scale: scale = widthRatio^(1 − match) ·
// heightRatio^match, so with match 0.5 a 2560 × 1440 window draws everything twice as large; the
// canvas (screen in reference units) is screen size / scale.
//
// Texts may hold <color=#RRGGBB> or <color=#RRGGBBAA> … </color> (nested); a tag that is not
// well-formed is drawn as it stands. "\n" starts a new line.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace pr {

/// A rectangle in reference units, origin top left, y down.
struct UiRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

/// How a text is drawn; `size` is the font's pixel height at the reference resolution.
struct TextStyle {
    float size = 24.0f;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Top;
    /// Line advance as a multiple of the font's natural line height.
    float lineSpacing = 1.0f;
};

/// Which end of an image stays when its fill amount is below 1.
enum class FillOrigin { Left, Right };

/// A run of text in one colour: a slice of the parsed text between its colour tags.
struct TextRun {
    std::string_view text;
    Vec4 color;
};

/// Splits a text at its colour tags into runs (slices of `text`, valid while it lives); text outside
/// every tag has the `base` colour.
std::vector<TextRun> parseColorTags(std::string_view text, const Vec4& base);
/// The same into a reused list (no allocation once it has grown).
void parseColorTags(std::string_view text, const Vec4& base, std::vector<TextRun>& out);
/// Reads "#RRGGBB" or "#RRGGBBAA" (hex, either case); false (and `out` untouched) otherwise.
bool parseHexColor(std::string_view s, Vec4& out);
/// The UI font: DejaVu Sans at its Debian path, else what fontconfig matches for "DejaVu Sans", else
/// any sans-serif font fontconfig knows; empty when there is none.
std::string findDefaultFontPath();

/// A UI vertex in screen pixels (origin top left, y down).
struct UiVertex {
    Vec2 position;
    Vec2 uv;
    Vec4 color;
};

/// Consecutive vertices drawn with one texture (null: plain colour).
struct UiBatch {
    std::shared_ptr<Texture> texture;
    uint32_t first = 0;
    uint32_t count = 0;
};

class Font;

/// The immediate UI list of one frame: record shapes, the renderer draws and clears them.
class UiDraw {
  public:
    UiDraw();
    ~UiDraw();
    UiDraw(const UiDraw&) = delete;
    UiDraw& operator=(const UiDraw&) = delete;

    /// Loads the text font (a TrueType file); false and no text drawn when it cannot be read. Without a
    /// call the default font (findDefaultFontPath) is loaded on first use.
    bool loadFont(const std::string& path);
    /// The loaded font's path (empty when none could be loaded).
    const std::string& fontPath() const { return fontPath_; }

    /// The screen in pixels (the renderer sets it at the start of each frame).
    void setScreenSize(int width, int height);
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    void setReferenceResolution(float width, float height, float match = 0.5f);
    /// Pixels per reference unit.
    float scale() const { return scale_; }
    /// The screen's size in reference units.
    Vec2 canvasSize() const { return {float(screenW_) / scale_, float(screenH_) / scale_}; }

    /// A filled rectangle (alpha in color.a).
    void fillRect(const UiRect& r, const Vec4& color);
    /// A picture stretched over r and tinted by color; with fillAmount < 1 only that fraction of it is
    /// drawn, from the `origin` side (the picture is cut, not squeezed). Null texture: a plain rectangle.
    /// A render target (Texture::renderTarget) is drawn the right way up.
    void image(const UiRect& r, const std::shared_ptr<Texture>& texture, const Vec4& color,
               float fillAmount = 1.0f, FillOrigin origin = FillOrigin::Left);
    /// A text placed in r by the style's alignment (it may overflow r; nothing is clipped).
    void text(const UiRect& r, std::string_view text, const TextStyle& style);
    /// Width and height of a text in reference units (colour tags not counted).
    Vec2 measureText(std::string_view text, float size);

    /// Clips everything recorded from now on to r (scroll views, text fields), until clearClip.
    void setClip(const UiRect& r);
    void clearClip();

    /// Multiplies the alpha of everything recorded until the matching popAlpha (canvas-group fades).
    void pushAlpha(float alpha);
    void popAlpha();

    /// The recorded vertices (six per quad) and their batches.
    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<UiBatch>& batches() const { return batches_; }
    int quadCount() const { return int(vertices_.size() / 6); }
    /// Forgets what was recorded (the renderer calls it after drawing).
    void clear();

  private:
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Vec4& c,
              const std::shared_ptr<Texture>& tex);
    bool ensureFont();

    int screenW_ = 1280, screenH_ = 720;
    float refW_ = 1280.0f, refH_ = 720.0f, match_ = 0.5f;
    float scale_ = 1.0f;
    bool clipOn_ = false;
    float clip_[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 in pixels
    std::vector<float> alphaStack_;
    float alpha_ = 1.0f;
    std::vector<UiVertex> vertices_;
    std::vector<UiBatch> batches_;
    std::unique_ptr<Font> font_;
    std::string fontPath_;
    bool fontTried_ = false;
    std::vector<TextRun> runs_;  // scratch, kept to avoid allocations
};

}  // namespace pr
