// Procedural surface detail. Sections: tileable noise · the patterns · the picture.

#include "platform/render/surfaces.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pr {
namespace {

// ---- Tileable noise ----

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
float cell(int x, int y, int periodX, int periodY, uint32_t seed) {
    const int px = ((x % periodX) + periodX) % periodX, py = ((y % periodY) + periodY) % periodY;
    return float(hash(uint32_t(px), uint32_t(py), seed) & 0xFFFFu) / 65535.0f;
}
float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}
/// Value noise in 0..1 that repeats every `periodX` cells along u and `periodY` along v; (u, v) in cells.
float noise(float u, float v, int periodX, int periodY, uint32_t seed) {
    const float fu = std::floor(u), fv = std::floor(v);
    const int x = int(fu), y = int(fv);
    const float tx = smooth(u - fu), ty = smooth(v - fv);
    const float a = cell(x, y, periodX, periodY, seed), b = cell(x + 1, y, periodX, periodY, seed);
    const float c = cell(x, y + 1, periodX, periodY, seed), d = cell(x + 1, y + 1, periodX, periodY, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}
/// Octaves of noise over the unit square (s, t in 0..1), repeating at its edges; `base` cells along t
/// and `base` × `stretch` across s (a stretch above 1 draws streaks along t).
float fbm(float s, float t, int base, int octaves, uint32_t seed, int stretch = 1) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    int period = base;
    for (int o = 0; o < octaves; ++o) {
        const int across = period * stretch;
        sum += amp * noise(s * float(across), t * float(period), across, period, seed + uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.5f;
        period *= 2;
    }
    return sum / norm;
}

// ---- The patterns: each gives a factor per channel for a point (s, t) of the unit square ----

Vec3 pattern(SurfacePattern p, float s, float t, const Vec3& base, uint32_t seed) {
    const float grain = fbm(s, t, 64, 2, seed) - 0.5f;
    const float blotch = fbm(s, t, 4, 4, seed + 7u) - 0.5f;
    const float sat = std::clamp(std::max({base.r, base.g, base.b}) - std::min({base.r, base.g, base.b}), 0.0f, 1.0f);
    switch (p) {
        case SurfacePattern::Grass: {
            // Mown stripes (two per tile), patches that turn towards yellow, and blade grain.
            // Broad lush (darker, bluer) and thin (lighter) stretches under the patches, and clover-dark
            // tufts in the grain.
            const float stripe = std::sin(t * 2.0f * kPi * 2.0f) > 0.0f ? 0.09f : -0.09f;
            const float dry = std::max(0.0f, blotch) * (0.6f + sat);
            const float lush = fbm(s, t, 2, 3, seed + 47u) - 0.5f;
            const float tuft = fbm(s, t, 32, 2, seed + 53u) < 0.3f ? -0.1f : 0.0f;
            const float lum = 1.0f + stripe + 0.25f * blotch + 0.26f * grain + 0.3f * lush + tuft;
            return Vec3(lum * (1.0f + 0.45f * dry + 0.1f * lush), lum * (1.0f + 0.08f * dry),
                        lum * (1.0f - 0.35f * dry - 0.15f * lush));
        }
        case SurfacePattern::Asphalt: {
            // Stones of the aggregate, light and dark, in a fine grain; broad weathered patches; and two
            // worn bands where the tyres run (across s), darker and smoother.
            const float fine = fbm(s, t, 128, 2, seed + 2u) - 0.5f;
            const float stone = fbm(s, t, 128, 1, seed + 3u);
            const float speck = stone > 0.8f ? 0.2f : (stone < 0.16f ? -0.14f : 0.0f);
            const float weather = fbm(s, t, 2, 3, seed + 4u) - 0.5f;
            const auto band = [](float x, float c) { return std::exp(-((x - c) * (x - c)) / 0.006f); };
            const float worn = band(s, 0.3f) + band(s, 0.7f);
            const float wear = 0.16f * worn * (0.7f + 0.6f * fbm(s, t, 8, 2, seed + 5u));
            const float rough = 1.0f - 0.35f * std::min(worn, 1.0f);  // the worn bands are polished smooth
            const float lum = 1.0f + rough * (0.4f * grain + 0.35f * fine + speck) + 0.2f * blotch + 0.22f * weather - wear;
            // Aged asphalt greys towards brown in its weathered patches.
            const float warm = 0.05f * weather;
            return Vec3(lum * (1.0f + warm), lum, lum * (1.0f - warm));
        }
        case SurfacePattern::Dirt: {
            const float clump = fbm(s, t, 16, 3, seed + 11u) - 0.5f;
            const float pebble = fbm(s, t, 96, 1, seed + 13u) > 0.78f ? 0.18f : 0.0f;
            const float rut = 0.12f * std::exp(-((s - 0.35f) * (s - 0.35f)) / 0.006f) +
                              0.12f * std::exp(-((s - 0.65f) * (s - 0.65f)) / 0.006f);
            const float lum = 1.0f + 0.45f * clump + 0.25f * grain + pebble - rut;
            return Vec3(lum * (1.0f + 0.06f * blotch), lum, lum * (1.0f - 0.08f * blotch));
        }
        case SurfacePattern::Sand: {
            const float ripple = 0.08f * std::sin((t * 6.0f + 0.6f * fbm(s, t, 4, 2, seed + 17u)) * 2.0f * kPi);
            const float lum = 1.0f + ripple + 0.15f * grain + 0.2f * blotch;
            return Vec3(lum * 1.02f, lum, lum * 0.96f);
        }
        case SurfacePattern::Ice: {
            const float streak = fbm(s, t, 4, 3, seed + 19u, 4);  // streaks along t, four times finer across
            const float crack = std::fabs(fbm(s, t, 8, 3, seed + 23u) - 0.5f) < 0.012f ? -0.2f : 0.0f;
            const float lum = 1.0f + 0.22f * (streak - 0.5f) + 0.06f * grain + crack;
            return Vec3(lum * 0.96f, lum, lum * 1.05f);
        }
        case SurfacePattern::Snow: {
            // Soft drifts whose hollows turn blue (lit by the sky, not the sun) while their crests stay a
            // warm white; wind ripples across the drifts, bent by them; patches of glazed crust, a little
            // greyer and smoother; and sparkle, sharp points of light.
            const float drift = fbm(s, t, 4, 4, seed + 29u) - 0.5f;
            const float hollow = std::clamp(-drift * 4.0f, 0.0f, 1.0f), crest = std::clamp(drift * 4.0f, 0.0f, 1.0f);
            const float wave = std::sin((t * 14.0f + 2.5f * fbm(s, t, 4, 2, seed + 41u)) * 2.0f * kPi);
            const float ripple = 0.5f + 0.5f * wave;
            const float rippleShade = 0.09f * (ripple * ripple * ripple) - 0.05f * (1.0f - ripple);
            const float crust = std::clamp((fbm(s, t, 8, 3, seed + 43u) - 0.56f) * 12.0f, 0.0f, 1.0f);
            const float sparkle = fbm(s, t, 128, 1, seed + 31u) > 0.88f ? 0.28f : 0.0f;
            const float lum = 1.0f + 0.34f * drift + (1.0f - 0.6f * crust) * (rippleShade + 0.08f * grain) -
                              0.07f * crust + sparkle;
            return Vec3(lum * (1.0f - 0.15f * hollow + 0.03f * crest), lum * (1.0f - 0.09f * hollow + 0.01f * crest),
                        lum * (1.0f + 0.03f * hollow - 0.03f * crest - 0.02f * crust));
        }
        case SurfacePattern::Kerb: {
            const float scuff = fbm(s, t, 8, 3, seed + 37u) > 0.62f ? -0.16f : 0.0f;
            return Vec3(1.0f + 0.18f * grain + scuff);
        }
        case SurfacePattern::Concrete: {
            const float joint = (std::fmod(s * 4.0f, 1.0f) < 0.02f || std::fmod(t * 4.0f, 1.0f) < 0.02f) ? -0.22f : 0.0f;
            const float lum = 1.0f + 0.16f * grain + 0.22f * blotch + joint;
            return Vec3(lum);
        }
    }
    return Vec3(1.0f);
}

/// The brightest mean a surface's colour keeps under its detail: above it the sun and the sky's light
/// together take a surface past white.
constexpr float kPaleCeiling = 0.8f;

}  // namespace

// ---- The picture ----

std::shared_ptr<Texture> surfaceDetail(SurfacePattern p, const Vec3& baseColor, uint32_t seed, int size) {
    size = std::clamp(size, 16, 1024);
    int pow2 = 16;
    while (pow2 < size)
        pow2 *= 2;
    size = pow2;
    auto tex = std::make_shared<Texture>();
    tex->width = tex->height = size;
    tex->channels = 4;
    tex->smooth = true;
    tex->repeat = true;
    tex->pixels.resize(size_t(size) * size_t(size) * 4u);
    std::vector<Vec3> factors(size_t(size) * size_t(size));
    Vec3 sum(0.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec3 f = pattern(p, (float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size), baseColor, seed);
            factors[size_t(y) * size_t(size) + size_t(x)] = f;
            sum += f;
        }
    // Each channel's mean is brought to 1, so the detail changes a surface's look, not its colour --
    // except on a pale surface (snow, ice), whose sunlit parts would all clip to the same white: its
    // mean is brought down to leave room above it for the brighter half of its detail.
    const Vec3 mean = sum / float(factors.size());
    const float brightest = std::max({baseColor.r, baseColor.g, baseColor.b});
    const float level = brightest > kPaleCeiling ? kPaleCeiling / brightest : 1.0f;
    const Vec3 gain = Vec3(level) / glm::max(mean, Vec3(0.05f));
    for (size_t i = 0; i < factors.size(); ++i) {
        uint8_t* px = &tex->pixels[i * 4u];
        for (int c = 0; c < 3; ++c)
            px[c] = uint8_t(std::clamp(std::lround(factors[i][c] * gain[c] * 128.0f), 0l, 255l));
        px[3] = 255;
    }
    return tex;
}

Vec3 detailMean(const Texture& detail) {
    if (detail.channels != 4 || detail.pixels.empty()) return Vec3(1.0f);
    double sum[3] = {0, 0, 0};
    const size_t n = detail.pixels.size() / 4u;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += detail.pixels[i * 4u + size_t(c)];
    return Vec3(float(sum[0] / double(n) / 128.0), float(sum[1] / double(n) / 128.0), float(sum[2] / double(n) / 128.0));
}

}  // namespace pr
