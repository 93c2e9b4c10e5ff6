#pragma once
// Inside the render module: a TrueType font read with stb_truetype and baked into one atlas texture per
// pixel size on first use (one coverage channel, drawn as white with that alpha), so UI text is crisp at
// every scale.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/mesh.h"

namespace pr {

/// A TrueType font and its baked sizes.
class Font {
  public:
    /// One glyph of an atlas: its box relative to the pen on the baseline (pixels, y down), its place in
    /// the atlas (0..1) and how far it moves the pen.
    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        float advance = 0;
    };
    /// Every glyph of the font's character set at one pixel height.
    struct Atlas {
        int pixelSize = 0;
        float ascent = 0, descent = 0, lineGap = 0;  // pixels; descent is negative
        std::shared_ptr<Texture> texture;
        std::unordered_map<uint32_t, Glyph> glyphs;
        /// The glyph for a code point: the font's '?' for one it lacks.
        const Glyph& glyph(uint32_t codepoint) const;
        float lineHeight() const { return ascent - descent + lineGap; }
    };

    Font();
    ~Font();
    /// Reads a .ttf file; false when it cannot be read or is not a font.
    bool load(const std::string& path);
    bool loaded() const { return !data_.empty(); }
    /// The largest atlas; larger text is drawn from it, scaled.
    static constexpr int kMaxPixelSize = 128;
    /// The atlas for a pixel height (1..kMaxPixelSize), baked on first use. The last few sizes used
    /// are kept.
    const Atlas* atlas(int pixelSize);
    /// Extra advance between two code points at a pixel height (kerning), in pixels.
    float kerning(int pixelSize, uint32_t a, uint32_t b) const;

  private:
    std::vector<unsigned char> data_;
    struct Info;
    std::unique_ptr<Info> info_;
    std::list<Atlas> atlases_;  // most recently used first
};

/// Decodes one UTF-8 code point at s[i] and moves i past it; malformed bytes give U+FFFD.
uint32_t decodeUtf8(std::string_view s, size_t& i);

}  // namespace pr
