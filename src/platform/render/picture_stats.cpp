/*
 * Measures how far a few colours dominate a picture by counting pixels in a coarse colour
 * histogram and summing its largest bins.
 */
#include "platform/render/picture_stats.h"

#include <algorithm>
#include <functional>

namespace pr {

double commonColourShare(const std::vector<uint8_t>& rgba, int width, int height, int top) {
    if (width <= 0 || height <= 0 || top <= 0) return 0.0;
    const size_t pixels = size_t(width) * size_t(height);
    if (rgba.size() < pixels * 4) return 0.0;
    std::vector<uint32_t> counts(32u * 32u * 32u, 0u);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &rgba[i * 4];
        // Five bits per channel make a 15-bit index, matching the 32768 bins; alpha is ignored.
        ++counts[(uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | uint32_t(p[2] >> 3)];
    }
    const size_t n = std::min(size_t(top), counts.size());
    // Only the n largest counts need ordering; the rest stay unsorted.
    std::partial_sort(counts.begin(), counts.begin() + std::ptrdiff_t(n), counts.end(), std::greater<>());
    uint64_t covered = 0;
    for (size_t i = 0; i < n; ++i)
        covered += counts[i];
    return double(covered) / double(pixels);
}

}  // namespace pr
