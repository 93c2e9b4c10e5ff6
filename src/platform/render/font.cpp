// TrueType fonts through stb_truetype (the implementation comes from Debian's libstb).

#include "platform/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace pr {

namespace {

// The characters baked into every atlas: ASCII, Latin-1, and the punctuation and symbols a game's texts use.
struct Range {
    // A start and a length, not a start and an end: {0x20, 0x5F} covers 0x20 to 0x7E.
    int first, count;
};
// Font::atlas walks this table once to pack and once to read the results, and matches them by
// position alone. An added range makes each atlas larger.
constexpr Range kRanges[] = {
    {0x20, 0x5F},                    // ASCII
    {0xA0, 0x60},                    // Latin-1
    {0x152, 0x02},                   // Œœ
    {0x2013, 0x02},                  // en and em dash
    {0x2018, 0x06},                  // quotes
    {0x2022, 0x01},                  // bullet
    {0x2026, 0x01},                  // ellipsis
    {0x20AC, 0x01},                  // euro
    {0x2190, 0x04},                  // arrows
    {0x2605, 0x02},                  // stars
    {0x25B2, 0x01},                  // triangles
    {0x25BC, 0x01}, {0xFFFD, 0x01},  // replacement character
};
// Baking one size more than this drops the least recently used atlas.
constexpr size_t kMaxAtlases = 10;
constexpr int kMaxPixelSize = Font::kMaxPixelSize;

}  // namespace

struct Font::Info {
    stbtt_fontinfo font{};
};

Font::Font() = default;
Font::~Font() = default;

bool Font::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // In blocks: a character iterator over the whole file is many times slower in the browser.
    std::vector<unsigned char> bytes;
    char block[16384];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.insert(bytes.end(), block, block + in.gcount());
    if (bytes.size() < 12) return false;
    auto info = std::make_unique<Info>();
    int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info->font, bytes.data(), offset)) return false;
    data_ = std::move(bytes);
    // stbtt_fontinfo points into the bytes; they moved with the vector's buffer, so initialise again.
    stbtt_InitFont(&info->font, data_.data(), offset);
    info_ = std::move(info);
    atlases_.clear();
    return true;
}

// Falls back from the code point to '?', and then to a static glyph with an empty box and no
// advance, so the reference is valid even for an empty atlas.
const Font::Glyph& Font::Atlas::glyph(uint32_t cp) const {
    static const Glyph kNone{};
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    it = glyphs.find('?');
    return it != glyphs.end() ? it->second : kNone;
}

const Font::Atlas* Font::atlas(int pixelSize) {
    if (!loaded()) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    for (auto it = atlases_.begin(); it != atlases_.end(); ++it)
        if (it->pixelSize == pixelSize) {
            atlases_.splice(atlases_.begin(), atlases_, it);
            return &atlases_.front();
        }

    int glyphCount = 0;
    for (const Range& r : kRanges)
        glyphCount += r.count;
    // The smallest power-of-two picture, twice as wide as high or square, that holds the glyphs with
    // room to spare; its shorter side doubled until the packer succeeds. (A large size's picture is
    // megabytes, cleared and uploaded on the frame that first shows that size.)
    int width = 64, height = 32;
    while (width * height < glyphCount * (pixelSize + 2) * (pixelSize + 2) / 2)
        (height < width ? height : width) *= 2;
    std::vector<stbtt_packedchar> packed(static_cast<size_t>(glyphCount));
    std::vector<unsigned char> coverage;
    for (;; (height < width ? height : width) *= 2) {
        coverage.assign(size_t(width) * size_t(height), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, coverage.data(), width, height, 0, 1, nullptr)) return nullptr;
        stbtt_PackSetSkipMissingCodepoints(&pc, 1);
        std::vector<stbtt_pack_range> ranges;
        size_t at = 0;
        for (const Range& r : kRanges) {
            stbtt_pack_range pr{};
            pr.font_size = float(pixelSize);
            pr.first_unicode_codepoint_in_range = r.first;
            pr.num_chars = r.count;
            pr.chardata_for_range = &packed[at];
            at += size_t(r.count);
            ranges.push_back(pr);
        }
        int ok = stbtt_PackFontRanges(&pc, data_.data(), 0, ranges.data(), int(ranges.size()));
        stbtt_PackEnd(&pc);
        if (ok || height >= 4096) break;
    }

    Atlas a;
    a.pixelSize = pixelSize;
    float scale = stbtt_ScaleForPixelHeight(&info_->font, float(pixelSize));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_->font, &asc, &desc, &gap);
    a.ascent = float(asc) * scale;
    a.descent = float(desc) * scale;
    a.lineGap = float(gap) * scale;
    size_t at = 0;
    for (const Range& r : kRanges)
        for (int k = 0; k < r.count; ++k, ++at) {
            const stbtt_packedchar& pc = packed[at];
            if (pc.x1 <= pc.x0 && pc.xadvance == 0.0f) continue;  // not in the font
            Glyph g;
            g.x0 = pc.xoff;
            g.y0 = pc.yoff;
            g.x1 = pc.xoff2;
            g.y1 = pc.yoff2;
            g.u0 = float(pc.x0) / float(width);
            g.v0 = float(pc.y0) / float(height);
            g.u1 = float(pc.x1) / float(width);
            g.v1 = float(pc.y1) / float(height);
            g.advance = pc.xadvance;
            a.glyphs.emplace(uint32_t(r.first + k), g);
        }
    auto tex = std::make_shared<Texture>();
    tex->width = width;
    tex->height = height;
    tex->smooth = true;
    tex->repeat = false;
    tex->channels = 1;
    tex->pixels = std::move(coverage);
    a.texture = std::move(tex);
    atlases_.push_front(std::move(a));
    if (atlases_.size() > kMaxAtlases) atlases_.pop_back();
    return &atlases_.front();
}

// Clamps the size as atlas does, so the kerning matches the glyphs it is used with.
float Font::kerning(int pixelSize, uint32_t a, uint32_t b) const {
    if (!loaded()) return 0.0f;
    float scale = stbtt_ScaleForPixelHeight(&info_->font, float(std::clamp(pixelSize, 1, kMaxPixelSize)));
    return float(stbtt_GetCodepointKernAdvance(&info_->font, int(a), int(b))) * scale;
}

// The index i must be inside s. Each path advances i, so a decoding loop ends; malformed input
// skips one byte, and decoding resumes at the next.
uint32_t decodeUtf8(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint32_t(static_cast<unsigned char>(s[k])); };
    uint32_t c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes. For
    // E2 82 AC it leaves 2, and the loop makes 0x82 and then 0x20AC, the euro sign.
    uint32_t cp = c & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        uint32_t b = byte(i + size_t(k));
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

}  // namespace pr
