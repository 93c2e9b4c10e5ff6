#pragma once
// A PNG written by the game, read back for checks by content: the share of pixels of a kind (sky, road,
// a car's body colour, text) in a region given in fractions of the picture, and how far two regions
// differ. Regions are {x0, y0, x1, y1} with y from the top.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

/// A colour with channels in 0..1.
struct Rgb {
    float r = 0, g = 0, b = 0;
};

/// A rectangle in fractions of the picture's width and height, rows from the top.
struct Region {
    float x0, y0, x1, y1;
};

/// Which pixels count.
using PixelTest = std::function<bool(const Rgb&)>;

/// A screenshot in memory.
class Screenshot {
  public:
    /// Reads a PNG; false (with `error`) when it cannot.
    bool load(const std::string& path, std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgb_[(size_t(y) * size_t(width_) + size_t(x)) * 3];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    /// Share of the region's pixels that pass the test.
    float share(const Region& r, const PixelTest& test) const;
    /// Mean absolute channel difference between two regions of the same size (0 the same, 1 opposite).
    float difference(const Region& a, const Region& b) const;
    /// Standard deviation of the brightness over the region (0 for a single flat colour).
    float brightnessSpread(const Region& r) const;

  private:
    void pixels(const Region& r, int& x0, int& y0, int& x1, int& y1) const;
    std::vector<uint8_t> rgb_;
    int width_ = 0, height_ = 0;
};

// ---- Pixel kinds ----

/// The clear blue of the race sky.
inline bool isSky(const Rgb& c) {
    return c.b > 0.8f && c.b - c.r > 0.2f && c.g > 0.6f && c.g < c.b;
}
/// Asphalt: a mid grey with a slight blue cast, darker than walls and lines.
inline bool isRoad(const Rgb& c) {
    const float hi = std::fmax(c.r, std::fmax(c.g, c.b)), lo = std::fmin(c.r, std::fmin(c.g, c.b));
    return hi < 0.62f && lo > 0.25f && hi - lo < 0.12f && c.b >= c.r - 0.02f;
}
/// Grass: clearly green.
inline bool isGrass(const Rgb& c) {
    return c.g > c.r + 0.15f && c.g > c.b + 0.15f;
}
/// A lit surface of colour `body`: nearly the same colour direction (hue and saturation; the ambient
/// light tints shaded faces a little) at any light level from 0.4 to 1.4 times its own.
inline PixelTest isLitColour(Rgb body) {
    return [body](const Rgb& c) {
        const float dot = c.r * body.r + c.g * body.g + c.b * body.b;
        const float lc = std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b);
        const float lb = std::sqrt(body.r * body.r + body.g * body.g + body.b * body.b);
        if (lc <= 0.0f || lb <= 0.0f) return false;
        return dot / (lc * lb) > 0.97f && lc > 0.4f * lb && lc < 1.4f * lb;
    };
}
/// White text (and nothing much else on a dark panel).
inline bool isWhite(const Rgb& c) {
    return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f;
}
/// The yellow accent of the display's big figures.
inline bool isYellow(const Rgb& c) {
    return c.r > 0.85f && c.g > 0.6f && c.g < 0.88f && c.b < 0.4f;
}
/// Near black: the split-screen divider, the cars' windows and tyres.
inline bool isNearBlack(const Rgb& c) {
    return c.r < 0.1f && c.g < 0.1f && c.b < 0.12f;
}
/// The dark translucent panel of the in-race display over the scene.
inline bool isPanel(const Rgb& c) {
    return c.r < 0.25f && c.g < 0.3f && c.b < 0.3f;
}

}  // namespace e2e
