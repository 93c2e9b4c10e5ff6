/*
 * Box-filters an RGBA picture to half size in integer arithmetic, building each output row from at
 * most two source rows.
 */
#include "platform/render/mipmaps.h"

#include <algorithm>
#include <cstddef>

namespace pr {

void halveRgba8(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out) {
    const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    out.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        // A source one texel high (or wide) reads its one row (column) twice.
        const uint8_t* row0 = pixels + size_t(std::min(2 * y, height - 1)) * size_t(width) * 4;
        const uint8_t* row1 = pixels + size_t(std::min(2 * y + 1, height - 1)) * size_t(width) * 4;
        uint8_t* dst = out.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            // An odd width above 1 leaves its last column unread: width 5 gives w = 2, reading
            // columns 0 to 3.
            const size_t a = size_t(std::min(2 * x, width - 1)) * 4, b = size_t(std::min(2 * x + 1, width - 1)) * 4;
            // Adding 2 rounds to nearest: a sum of 7 gives 2, not 1.
            for (int c = 0; c < 4; ++c)
                dst[x * 4 + c] = uint8_t((row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c] + 2) / 4);
        }
    }
}

}  // namespace pr
