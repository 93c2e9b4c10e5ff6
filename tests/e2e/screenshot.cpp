// Screenshot reading and region statistics (stb_image from Debian's libstb decodes the PNG).
#include "screenshot.h"

#include <algorithm>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace e2e {

bool Screenshot::load(const std::string& path, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The final 3 makes stb_image deliver RGB whatever the file holds, which at() relies on when
    // it steps three bytes per pixel.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = "cannot read " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    rgb_.assign(data, data + size_t(w) * size_t(h) * 3);
    stbi_image_free(data);
    width_ = w;
    height_ = h;
    return true;
}

void Screenshot::pixels(const Region& r, int& x0, int& y0, int& x1, int& y1) const {
    // Clamping keeps at() inside the picture for fractions outside 0..1. The end pixel is
    // exclusive, so regions sharing an edge do not overlap.
    auto px = [](float f, int size) { return std::clamp(int(std::lround(f * float(size))), 0, size); };
    x0 = px(r.x0, width_);
    x1 = px(r.x1, width_);
    y0 = px(r.y0, height_);
    y1 = px(r.y1, height_);
}

float Screenshot::share(const Region& r, const PixelTest& test) const {
    int x0, y0, x1, y1;
    pixels(r, x0, y0, x1, y1);
    long hits = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++total)
            if (test(at(x, y))) ++hits;
    // An empty region gives 0, which passes a "less than" check.
    return total ? float(hits) / float(total) : 0.0f;
}

float Screenshot::difference(const Region& a, const Region& b) const {
    int ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    pixels(a, ax0, ay0, ax1, ay1);
    pixels(b, bx0, by0, bx1, by1);
    // Rounding can make equally sized regions differ by a pixel, so only the common size is
    // compared, aligned at the top left.
    const int w = std::min(ax1 - ax0, bx1 - bx0), h = std::min(ay1 - ay0, by1 - by0);
    double sum = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb p = at(ax0 + x, ay0 + y), q = at(bx0 + x, by0 + y);
            sum += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b);
        }
    return w > 0 && h > 0 ? float(sum / (3.0 * double(w) * double(h))) : 0.0f;
}

float Screenshot::brightnessSpread(const Region& r) const {
    int x0, y0, x1, y1;
    pixels(r, x0, y0, x1, y1);
    double sum = 0.0, sq = 0.0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const Rgb c = at(x, y);
            const double v = (c.r + c.g + c.b) / 3.0;
            sum += v;
            sq += v * v;
        }
    if (!n) return 0.0f;
    const double mean = sum / double(n);
    // Variance is the mean square minus the squared mean: half black and half white gives 0.5 -
    // 0.25, so a spread of 0.5. For a flat region rounding can push it just below zero, and max
    // keeps sqrt from returning NaN.
    return float(std::sqrt(std::max(0.0, sq / double(n) - mean * mean)));
}

}  // namespace e2e
