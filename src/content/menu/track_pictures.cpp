#include "content/menu/track_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>

#include "content/track_geometry.h"
#include "platform/ui/sprites.h"

namespace content::menu {
namespace {

// Writes opaque pixels without blending. Points outside the picture are dropped here, so the
// drawing loops may run over the edges. It refers to the caller's Picture and must not outlive it.
struct Canvas {
    Picture& pic;
    void put(int x, int y, const pr::Vec3& c) {
        if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) return;
        uint8_t* p = &pic.rgba[(size_t(y) * size_t(pic.width) + size_t(x)) * 4];
        // Clamping keeps the byte from overflowing, and the added half rounds to nearest: 0.5
        // becomes 128.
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
    // Clamping measures to the segment's ends rather than to the endless line through them. When a
    // and b coincide, t is 0 and the result is the distance to that point, without a division by
    // zero.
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
    // Keeps 24 bits, which a float holds exactly, so the result can be 0 but never reaches 1.
    return float(v & 0xffffff) / float(0x1000000);
}

/// The colour of the road at centre-line coordinate u: its own, or that of the surface stretch there.
pr::Vec3 surfaceColour(const TrackDef& def, float u) {
    for (const TrackSurface& s : def.surfaces) {
        // A stretch may run across the start of the lap: from 9 to 2 covers u = 10 and u = 1 but
        // not 5. The end is exclusive, equal ends cover the whole lap, and the first matching
        // surface wins where several overlap.
        const bool inside = s.range.from < s.range.to ? (u >= s.range.from && u < s.range.to)
                                                      : (u >= s.range.from || u < s.range.to);
        if (inside) return s.color;
    }
    return def.look.road;
}

}  // namespace

// Scene names must differ between tracks: a second track with the same one would find these names
// taken and show the first track's picture.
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
            // Integer division makes diagonal bands 12 pixels wide: x + y from 0 to 11 gives the
            // darker 0.93, 12 to 23 gives 1.
            const float stripe = ((x + y) / 12) % 2 ? 1.0f : 0.93f;
            c.put(x, y, look.grass * stripe * dim);
        }
    // Fewer than two control points make no line to draw, so such a track gets plain grass.
    if (def.points.size() < 2) return pic;

    const trackgeo::CentreLine line(def);
    const auto& samples = line.samples();
    // The bounds start inside out, so the first sample sets both. The x and y of these 2D vectors
    // hold world x and z.
    pr::Vec2 lo(1e9f), hi(-1e9f);
    float maxWidth = def.roadWidth;
    for (const auto& s : samples) {
        lo = glm::min(lo, pr::Vec2(s.p.x, s.p.z));
        hi = glm::max(hi, pr::Vec2(s.p.x, s.p.z));
        maxWidth = std::max(maxWidth, s.width);
    }
    // The samples lie on the centre line, so the box grows by the greatest road width on each side
    // to take in the road's edges.
    lo -= pr::Vec2(maxWidth);
    hi += pr::Vec2(maxWidth);
    const float margin = 0.08f;
    // The smaller scale fits both directions. For a 320 by 200 picture and a box of 400 by 200
    // units, the usable 268.8 by 168 pixels give 0.672 and 0.84, so 0.672 is used. The floor of
    // 0.01 prevents a division by zero.
    const float scale = std::min(float(width) * (1.0f - 2 * margin) / std::max(hi.x - lo.x, 0.01f),
                                 float(height) * (1.0f - 2 * margin) / std::max(hi.y - lo.y, 0.01f));
    const pr::Vec2 mid = (lo + hi) * 0.5f;
    // World x to the right, world z up the picture (as the track is seen from above, north up).
    auto toPixel = [&](const pr::Vec3& p) {
        return pr::Vec2(float(width) * 0.5f + (p.x - mid.x) * scale, float(height) * 0.5f - (p.z - mid.y) * scale);
    };

    // Trees scattered off the road, from the track's own scenery seed.
    const int trees = std::min(def.trees, 400);
    // Places are fractions of the picture, not world positions, so they do not match the trees on
    // the track. Dots that land on the road are painted over by it later.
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
    // The passes form the outer loop so that all kerbs are down before any asphalt; otherwise each
    // segment's kerb would cover the end of the road before it.
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto& sa = samples[i];
            // The remainder joins the last sample to the first, closing the lap.
            const auto& sb = samples[(i + 1) % samples.size()];
            const pr::Vec2 a = toPixel(sa.p), b = toPixel(sb.p);
            // At least a few pixels of road, so a long track still reads in a small picture.
            const float half = std::max(0.5f * std::max(sa.width, sb.width) * scale, 1.6f);
            const float reach = pass == 0 ? half + kerb * scale * 1.6f : pass == 1 ? half : std::max(0.8f, scale * 0.05f);
            // Draws segments 0 and 1, skips 2 and 3, and so on, so the length of a dash follows
            // the spacing of the samples.
            if (pass == 2 && (i / 2) % 2) continue;  // dashes
            const pr::Vec3 colour = pass == 0 ? look.kerb : pass == 1 ? surfaceColour(def, sa.u) : look.line;
            // Only pixels in the segment's box, widened by `reach`, are tested, which spares a
            // scan of the whole picture for every segment.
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
        // Gives the middle of each square as a fraction of the road's width from the centre line:
        // for six squares, from -0.417 to 0.417. `cell` below is half a square's side in pixels,
        // at least 1.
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
    // Drawn when a page first shows them (the track page, a race's results): the hub shows none.
    pr::Sprites& sprites = pr::spritesOf(rt);
    std::shared_ptr<const std::vector<TrackDef>> defs;
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (sprites.has(thumbnailName(tracks[i]))) continue;
        if (!defs) defs = std::make_shared<const std::vector<TrackDef>>(tracks);
        sprites.setDrawn(thumbnailName(tracks[i]), 320, 200,
                         [defs, i] { return drawTrackPicture((*defs)[i], 320, 200).rgba; });
    }
}

void registerTrackBackground(pr::Runtime& rt, const TrackDef& def) {
    pr::Sprites& sprites = pr::spritesOf(rt);
    if (sprites.has(backgroundName(def))) return;
    // Drawn at the size it fills on a 720-line window, so it stays clean behind the page; drawn when a
    // page first shows it (the menu opens on the hub, which does not).
    sprites.setDrawn(backgroundName(def), 1280, 720,
                     [def] { return drawTrackPicture(def, 1280, 720, 0.38f).rgba; });
}

namespace {

/// A picture drawn by a coverage function: for each pixel, the colour (alpha 0: nothing) at its centre,
/// four samples a pixel so edges stay smooth.
std::vector<uint8_t> drawShape(int w, int h, const std::function<pr::Vec4(pr::Vec2)>& at) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            pr::Vec4 sum(0.0f);
            for (int k = 0; k < 4; ++k) {
                const pr::Vec2 p((float(x) + 0.25f + 0.5f * float(k % 2)) / float(w),
                                 (float(y) + 0.25f + 0.5f * float(k / 2)) / float(h));
                const pr::Vec4 c = at(p);
                sum += pr::Vec4(pr::Vec3(c) * c.a, c.a);
            }
            uint8_t* o = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            const float a = sum.a / 4.0f;
            const pr::Vec3 rgb = sum.a > 0.0f ? pr::Vec3(sum) / sum.a : pr::Vec3(0.0f);
            for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f + 0.5f);
            o[3] = uint8_t(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return px;
}

/// A trophy cup in `metal`, seen from the front (p: 0..1, y down).
pr::Vec4 cupAt(pr::Vec2 p, pr::Vec3 metal) {
    const pr::Vec3 dark = metal * 0.62f, light = glm::min(metal * 1.35f + 0.08f, pr::Vec3(1.0f));
    const float x = p.x - 0.5f, y = p.y;
    // The bowl: a half ellipse from y 0.12 to 0.6, a highlight stripe on its left.
    if (y > 0.12f && y < 0.6f) {
        const float t = (y - 0.12f) / 0.48f, half = 0.3f * std::sqrt(std::max(0.0f, 1.0f - t * t));
        if (std::fabs(x) < half) return pr::Vec4(x < -0.5f * half && x > -0.8f * half ? light : metal, 1.0f);
    }
    if (y > 0.1f && y < 0.15f && std::fabs(x) < 0.32f) return pr::Vec4(light, 1.0f);  // the rim
    // The handles: rings either side of the bowl.
    for (float side : {-1.0f, 1.0f}) {
        const float d = glm::length(pr::Vec2(x - side * 0.3f, (y - 0.3f) * 0.9f));
        if (d > 0.09f && d < 0.14f && x * side > 0.25f) return pr::Vec4(dark, 1.0f);
    }
    if (y >= 0.6f && y < 0.76f && std::fabs(x) < 0.05f + 0.06f * (y - 0.6f) / 0.16f) return pr::Vec4(dark, 1.0f);
    if (y >= 0.76f && y < 0.84f && std::fabs(x) < 0.2f) return pr::Vec4(metal, 1.0f);  // the base
    if (y >= 0.84f && y < 0.92f && std::fabs(x) < 0.26f) return pr::Vec4(dark, 1.0f);
    return pr::Vec4(0.0f);
}

/// A small car from the side in `paint` (p: 0..1, y down).
pr::Vec4 carAt(pr::Vec2 p, pr::Vec3 paint) {
    const float x = p.x, y = p.y;
    for (float wx : {0.25f, 0.76f}) {
        const float d = glm::length(pr::Vec2((x - wx) * 1.7f, y - 0.72f));
        if (d < 0.07f) return pr::Vec4(0.75f, 0.77f, 0.8f, 1.0f);
        if (d < 0.17f) return pr::Vec4(0.08f, 0.08f, 0.09f, 1.0f);
    }
    if (y > 0.45f && y < 0.72f && x > 0.06f && x < 0.95f) {  // the body, rounded at the nose
        if (x > 0.88f && y < 0.5f) return pr::Vec4(0.0f);
        return pr::Vec4(y < 0.52f ? glm::min(paint * 1.25f, pr::Vec3(1.0f)) : paint, 1.0f);
    }
    // The cabin, its windows light.
    if (y > 0.22f && y <= 0.45f) {
        const float t = (y - 0.22f) / 0.23f;
        const float x0 = 0.3f - 0.1f * t, x1 = 0.68f + 0.12f * t;
        if (x > x0 && x < x1) {
            const bool glass = y > 0.27f && x > x0 + 0.04f && x < x1 - 0.04f && std::fabs(x - 0.5f) > 0.02f;
            return pr::Vec4(glass ? pr::Vec3(0.65f, 0.82f, 0.95f) : paint, 1.0f);
        }
    }
    return pr::Vec4(0.0f);
}

}  // namespace

std::string cupName(int championship) { return "Cup_" + std::to_string(championship); }

pr::Vec3 cupColour(int championship) {
    // Bronze, silver, gold, then ruby: the cups grow finer as the championships open.
    static const pr::Vec3 metals[] = {{0.78f, 0.5f, 0.26f}, {0.74f, 0.77f, 0.84f}, {1.0f, 0.78f, 0.22f},
                                      {0.85f, 0.2f, 0.32f}};
    return metals[size_t(std::max(0, championship)) % std::size(metals)];
}

void registerPromoPictures(pr::Runtime& rt, int championships) {
    // Drawn when a page first shows them: the boot screen, which registers them, shows none.
    pr::Sprites& sprites = pr::spritesOf(rt);
    for (int i = 0; i < std::max(championships, 1); ++i)
        if (!sprites.has(cupName(i))) {
            const pr::Vec3 metal = cupColour(i);
            sprites.setDrawn(cupName(i), 128, 128, [metal] {
                return drawShape(128, 128, [metal](pr::Vec2 p) { return cupAt(p, metal); });
            });
        }
    if (!sprites.has("Promo_Cup"))
        sprites.setDrawn("Promo_Cup", 320, 200, [] {
            return drawShape(320, 200, [](pr::Vec2 p) {
                // A gold cup on a deep stage, wider than tall like a track picture.
                const pr::Vec4 c = cupAt(pr::Vec2((p.x - 0.5f) * 1.6f + 0.5f, p.y), cupColour(2));
                return c.a > 0.0f ? c : pr::Vec4(0.16f, 0.1f, 0.04f, 1.0f);
            });
        });
    if (!sprites.has("Promo_Car"))
        sprites.setDrawn("Promo_Car", 320, 200, [] {
            return drawShape(320, 200, [](pr::Vec2 p) {
                const pr::Vec4 c = carAt(p, pr::Vec3(0.95f, 0.78f, 0.15f));
                return c.a > 0.0f ? c : pr::Vec4(p.y > 0.82f ? pr::Vec3(0.22f) : pr::Vec3(0.3f, 0.1f, 0.12f), 1.0f);
            });
        });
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
                // Lights 6 of every 54 steps of x + 2y, and the line moves two pixels left with
                // each row down.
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
        // Starts fully transparent, so the corners that the loop skips outside the circle stay
        // clear.
        std::vector<uint8_t> px(size_t(n) * n * 4, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = float(x) + 0.5f - n / 2.0f, dy = float(y) + 0.5f - n / 2.0f;
                const float d = std::sqrt(dx * dx + dy * dy) / (n / 2.0f);
                if (d > 1.0f) continue;
                // The outer 22 percent of the radius is a flat darker rim. Inside it the shade
                // falls from about 0.97 at the top to 0.77 at the bottom, as if lit from above.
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
