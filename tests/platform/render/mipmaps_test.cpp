/*
 * Checks pr::halveRgba8, which halves an RGBA8 picture by averaging blocks of texels. A table of
 * small grey pictures pins down the rounding and the odd or one-texel sides, a two-colour picture
 * shows that channels do not mix, and a loop feeds each result back in until one texel is left.
 */
#include "platform/render/mipmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct HalveCase {
    const char* name;
    int width, height;
    std::vector<uint8_t> grey;  // one value a texel, copied into all four channels
    int outWidth, outHeight;
    std::vector<uint8_t> expected;
};

std::vector<uint8_t> rgba(const std::vector<uint8_t>& grey) {
    std::vector<uint8_t> out;
    for (uint8_t g : grey)
        out.insert(out.end(), {g, g, g, g});
    return out;
}

TEST(Mipmaps, HalvingAveragesEachBlockRounded) {
    // Halves round up: in the 1x4 case 50 and 51 average 50.5 and give 51. In the 3x3 case (10 +
    // 20 + 30 + 40) / 4 = 25, so a 255 let in from the odd row or column would show.
    const HalveCase cases[] = {
        {"2x2 rounds to nearest", 2, 2, {0, 1, 1, 1}, 1, 1, {1}},
        {"4x2 keeps the blocks apart", 4, 2, {0, 0, 200, 200, 0, 0, 200, 200}, 2, 1, {0, 200}},
        {"3x3 drops the odd row and column", 3, 3, {10, 20, 255, 30, 40, 255, 255, 255, 255}, 1, 1, {25}},
        {"1x4 averages pairs down the column", 1, 4, {0, 100, 50, 51}, 1, 2, {50, 51}},
        {"4x1 averages pairs along the row", 4, 1, {255, 255, 0, 1}, 2, 1, {255, 1}},
    };
    for (const HalveCase& c : cases) {
        const std::vector<uint8_t> src = rgba(c.grey);
        std::vector<uint8_t> out{9, 9, 9};  // resized to fit, whatever it held
        pr::halveRgba8(src.data(), c.width, c.height, out);
        EXPECT_EQ(out, rgba(c.expected)) << c.name;
        EXPECT_EQ(out.size(), size_t(c.outWidth * c.outHeight * 4)) << c.name;
    }
}

TEST(Mipmaps, ChannelsStayApart) {
    const std::vector<uint8_t> src = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0};  // 2x2
    std::vector<uint8_t> out;
    pr::halveRgba8(src.data(), 2, 2, out);
    // Two of the four texels hold 255, so 510 / 4 = 127.5 rounds up to 128.
    EXPECT_EQ(out, (std::vector<uint8_t>{128, 0, 128, 128}));
}

TEST(Mipmaps, ChainOfAnOddPictureEndsAtOneTexelWithItsMean) {
    // A 5 × 3 picture of one colour stays that colour down to 1 × 1, through 2 × 1.
    std::vector<uint8_t> level(5 * 3 * 4, 77), next;
    int w = 5, h = 3, levels = 0;
    while (w > 1 || h > 1) {
        pr::halveRgba8(level.data(), w, h, next);
        // A side of 1 has to stay 1: halving 2 × 1 would otherwise leave a height of 0.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        level.swap(next);
        ++levels;
        ASSERT_EQ(level.size(), size_t(w * h * 4));
    }
    EXPECT_EQ(levels, 2);
    EXPECT_EQ(level, (std::vector<uint8_t>(4, 77)));
}

}  // namespace
