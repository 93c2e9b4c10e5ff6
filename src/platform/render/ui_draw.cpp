// UI drawing primitives: colour tags, the font lookup, and the quads of rectangles, images and texts.

#include "platform/render/ui_draw.h"

#if !defined(__EMSCRIPTEN__)
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/render/font.h"

namespace pr {

// ---- Colour tags ----

bool parseHexColor(std::string_view s, Vec4& out) {
    // Only the two lengths the digit loop can consume pass: 7 characters for three channels, 9 for
    // four.
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Alpha keeps its 1.0 when the string has only six digits. The channels collect here, so a bad
    // digit further on leaves out as it was.
    float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // With 7 characters k runs 0 to 2, reading the pairs at 1, 3 and 5; with 9 it also reads the
    // pair at 7.
    for (size_t k = 0; k * 2 + 1 < s.size(); ++k) {
        int hi = hex(s[1 + k * 2]), lo = hex(s[2 + k * 2]);
        if (hi < 0 || lo < 0) return false;
        v[k] = float(hi * 16 + lo) / 255.0f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// Scans for tags while runStart marks the first byte not yet emitted. A recognised tag closes the
// run before it and moves runStart past itself; anything else stays inside the current run.
void parseColorTags(std::string_view text, const Vec4& base, std::vector<TextRun>& out) {
    out.clear();
    constexpr size_t kMaxDepth = 16;  // deeper tags still parse; they reuse the innermost colour slot
    Vec4 stack[kMaxDepth];
    size_t depth = 0, extra = 0;
    stack[0] = base;
    size_t runStart = 0;
    auto flush = [&](size_t end) {
        // Empty stretches give no run, so adjacent tags or a tag at the very start add nothing.
        if (end > runStart) out.push_back({text.substr(runStart, end - runStart), stack[depth]});
    };
    constexpr std::string_view kOpen = "<color=", kClose = "</color>";
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            if (text.substr(i, kOpen.size()) == kOpen) {
                size_t end = text.find('>', i);
                Vec4 c;
                if (end != std::string_view::npos &&
                    parseHexColor(text.substr(i + kOpen.size(), end - i - kOpen.size()), c)) {
                    // Must come before the depth changes, because flush takes the colour from
                    // stack[depth] and this text still belongs to the outer tag.
                    flush(i);
                    // Slot 0 holds base, so 15 nested tags get slots of their own. From the 16th
                    // on only extra grows, which keeps the closing tags paired with the opening
                    // ones.
                    if (depth + 1 < kMaxDepth)
                        ++depth;
                    else
                        ++extra;
                    stack[depth] = c;
                    i = runStart = end + 1;
                    continue;
                }
            } else if (text.substr(i, kClose.size()) == kClose && depth + extra > 0) {
                // Reached only while a tag is open; a stray closing tag fails the test above and
                // is kept as plain text.
                flush(i);
                if (extra > 0)
                    --extra;
                else
                    --depth;
                i = runStart = i + kClose.size();
                continue;
            }
        }
        // Stepping by single bytes is enough for UTF-8, since '<' never occurs inside a multi-byte
        // character.
        ++i;
    }
    flush(text.size());
}

std::vector<TextRun> parseColorTags(std::string_view text, const Vec4& base) {
    std::vector<TextRun> runs;
    parseColorTags(text, base, runs);
    return runs;
}

// ---- The font ----

std::string findDefaultFontPath() {
    const char* kDebianPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (std::filesystem::is_regular_file(kDebianPath, ec)) return kDebianPath;
    std::string found;
#if !defined(__EMSCRIPTEN__)  // the browser build packs the Debian font at that same path
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        for (const char* name : {"DejaVu Sans", "sans-serif"}) {
            FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
            if (!pat) continue;
            // The format steers the match towards TrueType files. It and both substitutions have
            // to be in the pattern before FcFontMatch ranks the fonts.
            FcPatternAddString(pat, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
            FcConfigSubstitute(config, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(config, pat, &result)) {
                FcChar8* file = nullptr;
                // The string belongs to match, so it is copied into found before the pattern is
                // destroyed.
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                    found = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pat);
            if (!found.empty()) break;
        }
        FcConfigDestroy(config);
    }
#endif
    return found;
}

// ---- UiDraw ----

UiDraw::UiDraw() {
    vertices_.reserve(6 * 512);
    batches_.reserve(32);
}

// Defined here, where Font is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
UiDraw::~UiDraw() = default;

// Loads into a new Font and swaps it in only on success, so a failed call keeps the earlier font
// and path. Setting fontTried_ even on failure stops ensureFont from then searching for the
// default font.
bool UiDraw::loadFont(const std::string& path) {
    fontTried_ = true;
    auto f = std::make_unique<Font>();
    if (!f->load(path)) return false;
    font_ = std::move(f);
    fontPath_ = path;
    return true;
}

// Runs the default search at most once, so a system without a font does not repeat the lookup for
// each text. A later loadFont can still supply one.
bool UiDraw::ensureFont() {
    if (font_) return true;
    if (fontTried_) return false;
    fontTried_ = true;
    std::string path = findDefaultFontPath();
    return !path.empty() && loadFont(path);
}

void UiDraw::setScreenSize(int width, int height) {
    screenW_ = std::max(width, 1);
    screenH_ = std::max(height, 1);
    // The scale depends on the screen size too; the stored reference values are already clamped,
    // so passing them again changes nothing else.
    setReferenceResolution(refW_, refH_, match_);
}

void UiDraw::setReferenceResolution(float width, float height, float match) {
    refW_ = std::max(width, 1.0f);
    refH_ = std::max(height, 1.0f);
    match_ = clamp01(match);
    // Blend the two ratios in log space, so that 0.5 treats a wider and a taller screen alike.
    float lw = std::log(float(screenW_) / refW_), lh = std::log(float(screenH_) / refH_);
    // Match 0 gives the width ratio and 1 the height ratio. A 2560 × 720 screen against 1280 × 720
    // has ratios 2 and 1, so match 0.5 gives about 1.41.
    scale_ = std::exp(lw + (lh - lw) * match_);
}

// Saves the old product rather than dividing it out later, so popAlpha restores it exactly even
// after a push of 0. Nested pushes of 0.5 and 0.5 draw at 0.25.
void UiDraw::pushAlpha(float a) {
    alphaStack_.push_back(alpha_);
    alpha_ *= clamp01(a);
}

void UiDraw::popAlpha() {
    if (alphaStack_.empty()) return;
    alpha_ = alphaStack_.back();
    alphaStack_.pop_back();
}

void UiDraw::clear() {
    vertices_.clear();
    batches_.clear();
    alphaStack_.clear();
    alpha_ = 1.0f;
    clipOn_ = false;
}

// Converts to pixels with the scale at the time of the call. A new clip replaces the previous one;
// they do not nest.
void UiDraw::setClip(const UiRect& r) {
    clipOn_ = true;
    clip_[0] = r.x * scale_;
    clip_[1] = r.y * scale_;
    clip_[2] = (r.x + r.width) * scale_;
    clip_[3] = (r.y + r.height) * scale_;
}

void UiDraw::clearClip() {
    clipOn_ = false;
}

// Every shape ends here, in pixels: alpha and clip are applied, then six vertices go to the batch
// of their texture.
void UiDraw::quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                  const Vec4& c, const std::shared_ptr<Texture>& tex) {
    Vec4 col{c.r, c.g, c.b, c.a * alpha_};
    // Invisible or empty quads are dropped before they can open a batch. This also keeps w and h
    // above zero for the divisions below.
    if (col.a <= 0.0f || x1 <= x0 || y1 <= y0) return;
    if (clipOn_) {
        // Cut the quad to the clip rectangle, moving its texture coordinates with the edges.
        const float w = x1 - x0, h = y1 - y0, du = u1 - u0, dv = v1 - v0;
        const float cx0 = std::max(x0, clip_[0]), cx1 = std::min(x1, clip_[2]);
        const float cy0 = std::max(y0, clip_[1]), cy1 = std::min(y1, clip_[3]);
        if (cx1 <= cx0 || cy1 <= cy0) return;
        // A quad from 0 to 100 with u from 0 to 1, clipped at 25, starts at u 0.25. The same
        // formula holds for flipped coordinates, where dv is negative.
        const float nu0 = u0 + du * (cx0 - x0) / w, nu1 = u0 + du * (cx1 - x0) / w;
        const float nv0 = v0 + dv * (cy0 - y0) / h, nv1 = v0 + dv * (cy1 - y0) / h;
        x0 = cx0, x1 = cx1, y0 = cy0, y1 = cy1;
        u0 = nu0, u1 = nu1, v0 = nv0, v1 = nv1;
    }
    // Only the last batch may grow, which preserves the drawing order: textures A, B, A give three
    // batches.
    if (batches_.empty() || batches_.back().texture != tex)
        batches_.push_back({tex, uint32_t(vertices_.size()), 0});
    // Two triangles; the UI pass draws without culling, so their winding does not matter.
    UiVertex a{{x0, y0}, {u0, v0}, col}, b{{x1, y0}, {u1, v0}, col};
    UiVertex d{{x0, y1}, {u0, v1}, col}, e{{x1, y1}, {u1, v1}, col};
    vertices_.insert(vertices_.end(), {a, b, e, a, e, d});
    batches_.back().count += 6;
}

void UiDraw::fillRect(const UiRect& r, const Vec4& color) {
    float s = scale_;
    quad(r.x * s, r.y * s, (r.x + r.width) * s, (r.y + r.height) * s, 0, 0, 1, 1, color, nullptr);
}

void UiDraw::image(const UiRect& r, const std::shared_ptr<Texture>& texture, const Vec4& color,
                   float fillAmount, FillOrigin origin) {
    float f = clamp01(fillAmount);
    if (f <= 0.0f) return;
    float s = scale_;
    float x0 = r.x * s, x1 = (r.x + r.width) * s;
    float u0 = 0.0f, u1 = 1.0f;
    // For a picture from 0 to 200 at fill 0.25, Left keeps 0 to 50 with u 0 to 0.25, and Right
    // keeps 150 to 200 with u 0.75 to 1.
    if (origin == FillOrigin::Left) {
        x1 = x0 + (x1 - x0) * f;
        u1 = f;
    } else {
        x0 = x1 - (x1 - x0) * f;
        u0 = 1.0f - f;
    }
    const bool upsideDown = texture && texture->renderTarget;  // its rows run from the bottom
    quad(x0, r.y * s, x1, (r.y + r.height) * s, u0, upsideDown ? 1.0f : 0.0f, u1, upsideDown ? 0.0f : 1.0f,
         color, texture);
}

// Walks the text with the same advances and kerning as text(), so the two loops must change
// together. The height assumes a line spacing of 1.
Vec2 UiDraw::measureText(std::string_view text, float size) {
    if (!ensureFont()) return {0.0f, 0.0f};
    int px = std::max(1, int(std::lround(size * scale_)));
    const Font::Atlas* atlas = font_->atlas(px);
    if (!atlas) return {0.0f, 0.0f};
    float k = float(px) / float(atlas->pixelSize);
    parseColorTags(text, Vec4(1.0f), runs_);
    float width = 0.0f, line = 0.0f;
    int lines = 1;
    // Zero means no left neighbour, as at a line start. It lives outside the run loop, so kerning
    // also applies across a colour tag.
    uint32_t prev = 0;
    for (const TextRun& run : runs_)
        for (size_t i = 0; i < run.text.size();) {
            uint32_t cp = decodeUtf8(run.text, i);
            if (cp == '\n') {
                width = std::max(width, line);
                line = 0.0f;
                ++lines;
                prev = 0;
                continue;
            }
            if (prev) line += font_->kerning(atlas->pixelSize, prev, cp) * k;
            line += atlas->glyph(cp).advance * k;
            prev = cp;
        }
    width = std::max(width, line);
    float height = atlas->lineHeight() * k * float(lines - 1) + (atlas->ascent - atlas->descent) * k;
    return {width / scale_, height / scale_};
}

void UiDraw::text(const UiRect& r, std::string_view text, const TextStyle& style) {
    if (text.empty() || !ensureFont()) return;
    int px = std::max(1, int(std::lround(style.size * scale_)));
    const Font::Atlas* atlas = font_->atlas(px);
    if (!atlas) return;
    // Sizes above the largest atlas are drawn from it, scaled.
    float k = float(px) / float(atlas->pixelSize);
    const std::shared_ptr<Texture>& tex = atlas->texture;
    parseColorTags(text, style.color, runs_);

    // First pass: line widths, for the alignment.
    float lineWidths[64];
    int lines = 0;
    float line = 0.0f;
    uint32_t prev = 0;
    for (const TextRun& run : runs_)
        for (size_t i = 0; i < run.text.size();) {
            uint32_t cp = decodeUtf8(run.text, i);
            if (cp == '\n') {
                if (lines < 64) lineWidths[lines] = line;
                ++lines;
                line = 0.0f;
                prev = 0;
                continue;
            }
            if (prev) line += font_->kerning(atlas->pixelSize, prev, cp) * k;
            line += atlas->glyph(cp).advance * k;
            prev = cp;
        }
    // The last line has no newline to close it, so it is stored here; "a\nb" gives two lines.
    if (lines < 64) lineWidths[lines] = line;
    ++lines;

    float s = scale_;
    float left = r.x * s, top = r.y * s, width = r.width * s, height = r.height * s;
    float lineH = atlas->lineHeight() * k * std::max(style.lineSpacing, 0.1f);
    float blockH = lineH * float(lines - 1) + (atlas->ascent - atlas->descent) * k;
    float y = top;
    // A block taller than the rectangle makes the offset negative, so it overflows equally above
    // and below.
    if (style.valign == TextVAlign::Middle) y = top + (height - blockH) * 0.5f;
    if (style.valign == TextVAlign::Bottom) y = top + height - blockH;
    auto lineStart = [&](int n) {
        float w = n < 64 ? lineWidths[n] : 0.0f;
        if (style.align == TextAlign::Center) return left + (width - w) * 0.5f;
        if (style.align == TextAlign::Right) return left + width - w;
        return left;
    };
    int n = 0;
    float baseline = std::round(y + atlas->ascent * k);
    float pen = std::round(lineStart(0));
    prev = 0;
    for (const TextRun& run : runs_)
        for (size_t i = 0; i < run.text.size();) {
            uint32_t cp = decodeUtf8(run.text, i);
            if (cp == '\n') {
                ++n;
                baseline = std::round(y + atlas->ascent * k + lineH * float(n));
                pen = std::round(lineStart(n));
                prev = 0;
                continue;
            }
            if (prev) pen += font_->kerning(atlas->pixelSize, prev, cp) * k;
            const Font::Glyph& g = atlas->glyph(cp);
            // Glyphs at the atlas's own size snap to whole pixels. The pen itself keeps its
            // fraction, so the spacing error does not grow along the line.
            float gx = k == 1.0f ? std::round(pen) : pen;
            quad(gx + g.x0 * k, baseline + g.y0 * k, gx + g.x1 * k, baseline + g.y1 * k, g.u0, g.v0, g.u1,
                 g.v1, run.color, tex);
            pen += g.advance * k;
            prev = cp;
        }
}

}  // namespace pr
