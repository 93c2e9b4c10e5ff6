// Procedural surface detail, the picture figure of flat fills, and the fit of the sun's shadow map.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/render/picture_stats.h"
#include "platform/render/shadow_fit.h"
#include "platform/render/surfaces.h"

using namespace pr;

TEST(SurfaceDetail, EachPatternVariesAroundTheSurfacesOwnColour) {
    const SurfacePattern all[] = {SurfacePattern::Grass, SurfacePattern::Asphalt, SurfacePattern::Dirt,
                                  SurfacePattern::Sand,  SurfacePattern::Ice,     SurfacePattern::Snow,
                                  SurfacePattern::Kerb,  SurfacePattern::Concrete};
    for (SurfacePattern p : all) {
        auto t = surfaceDetail(p, {0.45f, 0.6f, 0.35f}, 7, 64);
        ASSERT_EQ(t->width, 64);
        ASSERT_EQ(t->pixels.size(), 64u * 64u * 4u);
        EXPECT_TRUE(t->repeat);
        // On average the colour is left as it is, and the picture is not flat.
        const Vec3 mean = detailMean(*t);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(mean[c], 1.0f, 0.02f) << "pattern " << int(p) << " channel " << c;
        int lo = 255, hi = 0;
        for (size_t i = 0; i < t->pixels.size(); i += 4) {
            lo = std::min<int>(lo, t->pixels[i + 1]);
            hi = std::max<int>(hi, t->pixels[i + 1]);
        }
        EXPECT_GT(hi - lo, 12) << "pattern " << int(p);
        // The same arguments make the same picture; another seed another one.
        EXPECT_EQ(surfaceDetail(p, {0.45f, 0.6f, 0.35f}, 7, 64)->pixels, t->pixels);
        EXPECT_NE(surfaceDetail(p, {0.45f, 0.6f, 0.35f}, 8, 64)->pixels, t->pixels);
    }
}

TEST(SurfaceDetail, APaleSurfaceKeepsRoomBelowWhiteForItsDetail) {
    // Lit by the sun and the sky, a surface brighter than 0.8 passes white: its detail is darkened on
    // average so that colour times mean stays at 0.8, and the brighter half of the detail still shows.
    const struct {
        SurfacePattern pattern;
        Vec3 colour;
        float level;  // the mean each channel should have
    } cases[] = {
        {SurfacePattern::Snow, {0.9f, 0.93f, 0.97f}, 0.8f / 0.97f},
        {SurfacePattern::Ice, {0.78f, 0.9f, 0.98f}, 0.8f / 0.98f},
        {SurfacePattern::Snow, {0.7f, 0.75f, 0.8f}, 1.0f},  // not pale: left as it is
        {SurfacePattern::Grass, {0.45f, 0.6f, 0.35f}, 1.0f},
    };
    for (const auto& c : cases) {
        auto t = surfaceDetail(c.pattern, c.colour, 5, 64);
        const Vec3 mean = detailMean(*t);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(mean[k], c.level, 0.02f) << "pattern " << int(c.pattern) << " channel " << k;
    }
}

TEST(SurfaceDetail, SnowIsBluerInItsHollowsThanOnItsCrests) {
    // The darker half of the snow (the hollows, lit by the sky) has more blue for its red than the
    // lighter half (the sunlit crests).
    auto t = surfaceDetail(SurfacePattern::Snow, {0.9f, 0.93f, 0.97f}, 2, 128);
    std::vector<int> lum;
    for (size_t i = 0; i < t->pixels.size(); i += 4) lum.push_back(t->pixels[i] + t->pixels[i + 1] + t->pixels[i + 2]);
    std::vector<int> sorted = lum;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const int median = sorted[sorted.size() / 2];
    double dark[2] = {0, 0}, light[2] = {0, 0};
    for (size_t i = 0; i < lum.size(); ++i) {
        double* half = lum[i] < median ? dark : light;
        half[0] += t->pixels[i * 4];
        half[1] += t->pixels[i * 4 + 2];
    }
    EXPECT_GT(dark[1] / dark[0], light[1] / light[0] + 0.05);
}

TEST(SurfaceDetail, EveryPatternTilesWithoutASeam) {
    // Across the picture's edges (where it repeats) the mean step between neighbouring rows or columns is
    // no larger than inside it.
    const SurfacePattern all[] = {SurfacePattern::Grass, SurfacePattern::Asphalt, SurfacePattern::Dirt,
                                  SurfacePattern::Sand,  SurfacePattern::Ice,     SurfacePattern::Snow,
                                  SurfacePattern::Kerb,  SurfacePattern::Concrete};
    const int n = 128;
    for (SurfacePattern p : all) {
        auto t = surfaceDetail(p, {0.6f, 0.45f, 0.3f}, 5, n);
        auto g = [&](int x, int y) { return double(t->pixels[(size_t(y % n) * size_t(n) + size_t(x % n)) * 4u + 1u]); };
        // Mean step between column x and x + 1 (rows: between row y and y + 1), wrapping at the edge.
        auto columnStep = [&](int x) {
            double sum = 0;
            for (int y = 0; y < n; ++y) sum += std::fabs(g(x, y) - g(x + 1, y));
            return sum / n;
        };
        auto rowStep = [&](int y) {
            double sum = 0;
            for (int x = 0; x < n; ++x) sum += std::fabs(g(x, y) - g(x, y + 1));
            return sum / n;
        };
        // Against the step across the middle, where a stripe or a joint falls as on the border.
        EXPECT_LE(columnStep(n - 1), 1.5 * columnStep(n / 2 - 1) + 1.0) << "pattern " << int(p) << " across its side edge";
        EXPECT_LE(rowStep(n - 1), 1.5 * rowStep(n / 2 - 1) + 1.0) << "pattern " << int(p) << " across its top edge";
    }
}

TEST(SurfaceDetail, SizesAreWholePowersOfTwo) {
    EXPECT_EQ(surfaceDetail(SurfacePattern::Sand, Vec3(0.8f), 1, 100)->width, 128);
    EXPECT_EQ(surfaceDetail(SurfacePattern::Sand, Vec3(0.8f), 1, 1)->width, 16);
    EXPECT_EQ(surfaceDetail(SurfacePattern::Sand, Vec3(0.8f), 1, 100000)->width, 1024);
}

TEST(SurfaceDetail, GrassHasMownStripes) {
    // Rows of one stripe are lighter than rows of the other (stripes run along the picture's rows).
    auto t = surfaceDetail(SurfacePattern::Grass, {0.4f, 0.7f, 0.3f}, 3, 128);
    auto rowMean = [&](int y) {
        double s = 0;
        for (int x = 0; x < 128; ++x)
            s += t->pixels[(size_t(y) * 128u + size_t(x)) * 4u + 1u];
        return s / 128.0;
    };
    double first = 0, second = 0;
    for (int y = 4; y < 28; ++y)
        first += rowMean(y);  // inside the first quarter: one stripe
    for (int y = 36; y < 60; ++y)
        second += rowMean(y);  // the next
    EXPECT_GT(std::fabs(first - second) / 24.0, 8.0);
}

TEST(CommonColourShare, CountsTheCommonestColoursAtFiveBits) {
    auto picture = [](int w, int h, auto colour) {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4u);
        for (int i = 0; i < w * h; ++i) {
            const auto c = colour(i);
            px[size_t(i) * 4u] = c[0];
            px[size_t(i) * 4u + 1u] = c[1];
            px[size_t(i) * 4u + 2u] = c[2];
            px[size_t(i) * 4u + 3u] = 255;
        }
        return px;
    };
    using C = std::array<uint8_t, 3>;
    // One flat fill, with a little noise below five bits: all of it in one colour.
    auto flat = picture(40, 30, [](int i) { return C{uint8_t(96 + i % 8), 160, 40}; });
    EXPECT_DOUBLE_EQ(commonColourShare(flat, 40, 30), 1.0);
    // 32 five-bit reds in equal shares: eight of them cover a quarter, sixteen half.
    auto many = picture(64, 16, [](int i) { return C{uint8_t((i % 32) * 8), 0, 0}; });
    EXPECT_NEAR(commonColourShare(many, 64, 16), 0.25, 1e-9);
    EXPECT_NEAR(commonColourShare(many, 64, 16, 16), 0.5, 1e-9);
    // Nothing to count.
    EXPECT_EQ(commonColourShare({}, 0, 0), 0.0);
    EXPECT_EQ(commonColourShare(flat, 41, 30), 0.0);  // the buffer is too short for the size
}

TEST(SunShadowFit, TheMapCoversTheViewWithinItsDistanceFromEverySunHeadingAndLens) {
    // Shadows fade out by the distance from the camera: every point of the view nearer than `distance`
    // must be on the map, for a full screen's lens, a split screen's wide one and a narrow one.
    // In steps (the kept maps' fit) too, wherever within a step the camera stands.
    const Vec3 suns[] = {{0, 1, 0}, {0.4f, 0.8f, -0.3f}, {-0.7f, 0.3f, 0.6f}};
    for (int snap : {0, 16})
    for (float aspect : {16.0f / 9.0f, 32.0f / 9.0f, 0.8f})
        for (const Vec3& sun : suns)
            for (float heading = 0.0f; heading < 360.0f; heading += 45.0f)
                for (float pitch : {-30.0f, 0.0f, 15.0f}) {
                    ShadowView v;
                    const Quat q = eulerToQuat(Vec3(pitch, heading, 0.0f));
                    v.position = {3.0f, 1.2f, -7.0f};
                    v.forward = q * Vec3(0, 0, 1);
                    v.right = q * Vec3(1, 0, 0);
                    v.up = q * Vec3(0, 1, 0);
                    v.aspect = aspect;
                    v.distance = 25.0f;
                    v.position += Vec3(0.37f, 0.0f, -0.81f) * float(snap) * 0.1f;
                    const Mat4 m = shadowTextureMatrix(fitSunShadow(v, sun, 2048, 40.0f, snap));
                    const float ty = std::tan(0.5f * v.fieldOfView * kDegToRad), tx = ty * v.aspect;
                    for (float sx : {-1.0f, -0.5f, 0.0f, 1.0f})
                        for (float sy : {-1.0f, 0.0f, 1.0f})
                            for (float d : {v.nearClip, 0.5f * v.distance, v.distance}) {
                                const Vec3 dir = glm::normalize(v.forward + v.right * (sx * tx) + v.up * (sy * ty));
                                const Vec4 p = m * Vec4(v.position + dir * d, 1.0f);
                                for (int k = 0; k < 3; ++k) {
                                    EXPECT_GE(p[k], 0.0f) << "aspect " << aspect << " heading " << heading << " axis " << k;
                                    EXPECT_LE(p[k], 1.0f) << "aspect " << aspect << " heading " << heading << " axis " << k;
                                }
                            }
                    // A caster well above the view, towards the sun, still lands in front of the far side.
                    const Vec4 high = m * Vec4(v.position + glm::normalize(sun) * 20.0f, 1.0f);
                    EXPECT_GE(high.z, 0.0f);
                }
}

TEST(SunShadowFit, InStepsTheMapStaysWhileTheCameraMovesALittle) {
    const Vec3 sun{0.3f, 0.9f, 0.2f};
    ShadowView v;
    v.distance = 30.0f;
    const Mat4 a = fitSunShadow(v, sun, 2048, 40.0f, 16);
    int same = 0, moves = 0;
    for (int i = 1; i <= 100; ++i) {
        ShadowView w = v;
        w.position.x += 0.02f * float(i);   // two units in all, in small moves
        w.fieldOfView += 0.01f * float(i);  // and a lens that widens a degree
        const Mat4 b = fitSunShadow(w, sun, 2048, 40.0f, 16);
        same += b == a;
        moves += b != fitSunShadow(w, sun, 2048, 40.0f, 0);
    }
    EXPECT_GT(same, 30);    // most small moves keep the very same map
    EXPECT_EQ(moves, 100);  // where the texel-by-texel fit follows every one
}

TEST(SunShadowFit, AWideSplitScreenViewGetsNoLargerAMapThanItsDistance) {
    // The map's side in world units: two over the projection's x scale. Texels spent beyond the distance
    // at which shadows have faded are texels lost to blur (and casters drawn for nothing).
    const Vec3 sun{0.3f, 0.9f, 0.2f};
    for (float aspect : {16.0f / 9.0f, 32.0f / 9.0f}) {
        ShadowView v;
        v.aspect = aspect;
        v.distance = 42.0f;
        const Mat4 m = fitSunShadow(v, sun, 2048);
        const float side = 2.0f / glm::length(Vec3(m[0][0], m[1][0], m[2][0]));
        EXPECT_LE(side, 2.0f * v.distance + 0.2f) << "aspect " << aspect;
        EXPECT_GE(side, v.distance) << "aspect " << aspect;
    }
}

TEST(SunShadowFit, MovesInWholeTexelsSoEdgesDoNotCrawl) {
    const Vec3 sun{0.3f, 0.9f, 0.2f};
    const Vec4 p = Vec4(2.0f, 0.0f, 5.0f, 1.0f);
    ShadowView v;
    v.distance = 20.0f;
    const Vec4 a = shadowTextureMatrix(fitSunShadow(v, sun, 1024)) * p;
    // However the camera moves, a fixed world point moves over the map by whole texels only.
    for (const Vec3& move : {Vec3(0.0013f, 0.0f, 0.0007f), Vec3(0.31f, 0.0f, -0.17f), Vec3(-2.9f, 0.4f, 6.1f)}) {
        ShadowView w = v;
        w.position += move;
        const Vec4 b = shadowTextureMatrix(fitSunShadow(w, sun, 1024)) * p;
        for (int k = 0; k < 2; ++k) {
            const float texels = (b[k] - a[k]) * 1024.0f;
            EXPECT_NEAR(texels, std::round(texels), 2e-3f) << "axis " << k << " after " << move.x;
        }
    }
}
