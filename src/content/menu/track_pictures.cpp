#include "content/menu/track_pictures.h"

#include <algorithm>
#include <cmath>

#include "content/track_geometry.h"
#include "platform/ui/sprites.h"

namespace content::menu {
namespace {

struct Canvas {
    Picture& pic;
    void put(int x, int y, const pr::Vec3& c) {
        if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) return;
        uint8_t* p = &pic.rgba[(size_t(y) * size_t(pic.width) + size_t(x)) * 4];
        p[0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[3] = 255;
    }
};

/// Distance from p to the segment ab, and where along it (0..1) the nearest point lies.
float segmentDistance(pr::Vec2 p, pr::Vec2 a, pr::Vec2 b, float& t) {
    const pr::Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

/// A cheap repeatable hash in 0..1.
float hash01(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return float(v & 0xffffff) / float(0x1000000);
}

/// The colour of the road at centre-line coordinate u: its own, or that of the surface stretch there.
pr::Vec3 surfaceColour(const TrackDef& def, float u) {
    for (const TrackSurface& s : def.surfaces) {
        const bool inside = s.range.from < s.range.to ? (u >= s.range.from && u < s.range.to)
                                                      : (u >= s.range.from || u < s.range.to);
        if (inside) return s.color;
    }
    return def.look.road;
}

}  // namespace

std::string thumbnailName(const TrackDef& def) { return "Track_" + def.sceneName + "_Thumbnail"; }
std::string backgroundName(const TrackDef& def) { return "Track_" + def.sceneName + "_Background"; }

Picture drawTrackPicture(const TrackDef& def, int width, int height, float dim) {
    Picture pic;
    pic.width = width;
    pic.height = height;
    pic.rgba.assign(size_t(width) * size_t(height) * 4, 255);
    Canvas c{pic};
    const TrackLook& look = def.look;

    // Grass, with faint mown stripes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float stripe = ((x + y) / 12) % 2 ? 1.0f : 0.93f;
            c.put(x, y, look.grass * stripe * dim);
        }
    if (def.points.size() < 2) return pic;

    const trackgeo::CentreLine line(def);
    const auto& samples = line.samples();
    pr::Vec2 lo(1e9f), hi(-1e9f);
    float maxWidth = def.roadWidth;
    for (const auto& s : samples) {
        lo = glm::min(lo, pr::Vec2(s.p.x, s.p.z));
        hi = glm::max(hi, pr::Vec2(s.p.x, s.p.z));
        maxWidth = std::max(maxWidth, s.width);
    }
    lo -= pr::Vec2(maxWidth);
    hi += pr::Vec2(maxWidth);
    const float margin = 0.08f;
    const float scale = std::min(float(width) * (1.0f - 2 * margin) / std::max(hi.x - lo.x, 0.01f),
                                 float(height) * (1.0f - 2 * margin) / std::max(hi.y - lo.y, 0.01f));
    const pr::Vec2 mid = (lo + hi) * 0.5f;
    // World x to the right, world z up the picture (as the track is seen from above, north up).
    auto toPixel = [&](const pr::Vec3& p) {
        return pr::Vec2(float(width) * 0.5f + (p.x - mid.x) * scale, float(height) * 0.5f - (p.z - mid.y) * scale);
    };

    // Trees scattered off the road, from the track's own scenery seed.
    const int trees = std::min(def.trees, 400);
    for (int i = 0; i < trees * 2; ++i) {
        const uint32_t seed = uint32_t(def.scenerySeed) * 7919u + uint32_t(i) * 104729u;
        const pr::Vec2 px(hash01(seed) * float(width), hash01(seed + 1) * float(height));
        const float r = std::max(1.5f, scale * 0.35f);
        for (int dy = -int(r); dy <= int(r); ++dy)
            for (int dx = -int(r); dx <= int(r); ++dx)
                if (float(dx * dx + dy * dy) <= r * r)
                    c.put(int(px.x) + dx, int(px.y) + dy, look.grass * 0.55f * dim);
    }

    // The road: kerb, then asphalt, then the dashed centre line, segment by segment.
    const float kerb = trackgeo::kKerbWidth;
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto& sa = samples[i];
            const auto& sb = samples[(i + 1) % samples.size()];
            const pr::Vec2 a = toPixel(sa.p), b = toPixel(sb.p);
            // At least a few pixels of road, so a long track still reads in a small picture.
            const float half = std::max(0.5f * std::max(sa.width, sb.width) * scale, 1.6f);
            const float reach = pass == 0 ? half + kerb * scale * 1.6f : pass == 1 ? half : std::max(0.8f, scale * 0.05f);
            if (pass == 2 && (i / 2) % 2) continue;  // dashes
            const pr::Vec3 colour = pass == 0 ? look.kerb : pass == 1 ? surfaceColour(def, sa.u) : look.line;
            const int x0 = int(std::floor(std::min(a.x, b.x) - reach)), x1 = int(std::ceil(std::max(a.x, b.x) + reach));
            const int y0 = int(std::floor(std::min(a.y, b.y) - reach)), y1 = int(std::ceil(std::max(a.y, b.y) + reach));
            for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
                for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) {
                    float t = 0.0f;
                    if (segmentDistance(pr::Vec2(float(x) + 0.5f, float(y) + 0.5f), a, b, t) <= reach)
                        c.put(x, y, colour * dim);
                }
        }
    }

    // The chequered start line across the road at control point 0.
    const auto& s0 = samples.front();
    const int cells = 6;
    for (int k = 0; k < cells; ++k) {
        const float f = (float(k) + 0.5f) / float(cells) - 0.5f;
        const pr::Vec2 p = toPixel(s0.p + s0.right * (f * s0.width));
        const float cell = std::max(1.0f, 0.5f * s0.width * scale / float(cells));
        for (int dy = -int(cell); dy <= int(cell); ++dy)
            for (int dx = -int(cell); dx <= int(cell); ++dx)
                c.put(int(p.x) + dx, int(p.y) + dy, (k % 2 ? pr::Vec3(0.05f) : pr::Vec3(1.0f)) * dim);
    }
    return pic;
}

void registerTrackPictures(pr::Runtime& rt, const std::vector<TrackDef>& tracks) {
    pr::Sprites& sprites = pr::spritesOf(rt);
    for (const TrackDef& def : tracks) {
        if (!sprites.has(thumbnailName(def))) {
            Picture p = drawTrackPicture(def, 320, 200);
            sprites.set(thumbnailName(def), p.width, p.height, std::move(p.rgba));
        }
    }
}

void registerTrackBackground(pr::Runtime& rt, const TrackDef& def) {
    pr::Sprites& sprites = pr::spritesOf(rt);
    if (sprites.has(backgroundName(def))) return;
    // Drawn at the size it fills on a 720-line window, so it stays clean behind the page.
    Picture p = drawTrackPicture(def, 1280, 720, 0.38f);
    sprites.set(backgroundName(def), p.width, p.height, std::move(p.rgba));
}

void registerMenuPictures(pr::Runtime& rt) {
    pr::Sprites& sprites = pr::spritesOf(rt);
    if (!sprites.has("Menu_Backdrop")) {
        // A deep blue gradient with faint diagonal speed lines.
        const int w = 256, h = 144;
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float t = float(y) / float(h - 1);
                pr::Vec3 col = glm::mix(pr::Vec3(0.09f, 0.13f, 0.27f), pr::Vec3(0.03f, 0.04f, 0.09f), t);
                if (((x + 2 * y) / 6) % 9 == 0) col *= 1.18f;
                uint8_t* p = &px[(size_t(y) * w + size_t(x)) * 4];
                p[0] = uint8_t(std::min(col.r, 1.0f) * 255.0f);
                p[1] = uint8_t(std::min(col.g, 1.0f) * 255.0f);
                p[2] = uint8_t(std::min(col.b, 1.0f) * 255.0f);
                p[3] = 255;
            }
        sprites.set("Menu_Backdrop", w, h, std::move(px));
    }
    if (!sprites.has("Menu_Coin")) {
        const int n = 64;
        std::vector<uint8_t> px(size_t(n) * n * 4, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = float(x) + 0.5f - n / 2.0f, dy = float(y) + 0.5f - n / 2.0f;
                const float d = std::sqrt(dx * dx + dy * dy) / (n / 2.0f);
                if (d > 1.0f) continue;
                const float shade = d > 0.78f ? 0.78f : 0.87f - 0.13f * (dy / (n / 2.0f));
                uint8_t* p = &px[(size_t(y) * n + size_t(x)) * 4];
                p[0] = uint8_t(255 * shade);
                p[1] = uint8_t(200 * shade);
                p[2] = uint8_t(50 * shade);
                p[3] = 255;
            }
        sprites.set("Menu_Coin", n, n, std::move(px));
    }
}

}  // namespace content::menu
