/*
 * Parses colour tags in one pass over the text, keeping a stack of the colours now open. Each
 * accepted tag ends the current span and begins the next one just after itself, so the tags never
 * appear in the output. Spans are views into the caller's text, not copies. Stripping tags runs
 * the same parser and joins the pieces, so both agree on what counts as a tag.
 */
#include "platform/ui/color_tags.h"

#include <array>

namespace pr {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";

}  // namespace

std::optional<Vec4> readHexColor(std::string_view s) {
    // Only 7 or 9 characters pass, so the loop below always finds complete digit pairs.
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return std::nullopt;
    Vec4 c{1.0f, 1.0f, 1.0f, 1.0f};
    // "#FF8000" gives 255/255, 128/255 and 0, and alpha keeps its initial 1. A ninth-character
    // form runs a fourth round that sets alpha.
    for (size_t k = 0; 1 + 2 * k < s.size(); ++k) {
        const int hi = hexDigit(s[1 + 2 * k]), lo = hexDigit(s[2 + 2 * k]);
        if (hi < 0 || lo < 0) return std::nullopt;
        c[int(k)] = float(hi * 16 + lo) / 255.0f;
    }
    return c;
}

void splitColorSpans(std::string_view text, const Vec4& base, std::vector<ColorSpan>& out) {
    out.clear();
    // Deeper nesting than the stack holds still parses: the extra levels reuse the innermost colour.
    constexpr size_t kDepth = 16;
    std::array<Vec4, kDepth> stack;
    stack[0] = base;
    // depth + overflow is the number of open tags. Slot 0 holds the base colour and is never
    // popped; overflow counts levels beyond the array so that closing tags still pair up.
    size_t depth = 0, overflow = 0;
    size_t spanStart = 0;
    // Reads stack[depth], so it must run before a tag changes the depth.
    auto flush = [&](size_t end) {
        if (end > spanStart) out.push_back({text.substr(spanStart, end - spanStart), stack[depth]});
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            if (text.substr(i, kOpen.size()) == kOpen) {
                const size_t end = text.find('>', i);
                if (end != std::string_view::npos) {
                    // A bad colour or a missing '>' falls through to ++i, which leaves the
                    // characters in the current span.
                    if (auto c = readHexColor(text.substr(i + kOpen.size(), end - i - kOpen.size()))) {
                        flush(i);
                        if (depth + 1 < kDepth)
                            ++depth;
                        else
                            ++overflow;
                        stack[depth] = *c;
                        i = spanStart = end + 1;
                        continue;
                    }
                }
            } else if (text.substr(i, kClose.size()) == kClose && depth + overflow > 0) {
                flush(i);
                if (overflow > 0)
                    --overflow;
                else
                    --depth;
                i = spanStart = i + kClose.size();
                continue;
            }
        }
        ++i;
    }
    // Emits the tail. A tag left open simply colours everything up to the end.
    flush(text.size());
}

std::vector<ColorSpan> splitColorSpans(std::string_view text, const Vec4& base) {
    std::vector<ColorSpan> spans;
    splitColorSpans(text, base, spans);
    return spans;
}

std::string stripColorTags(std::string_view text) {
    std::vector<ColorSpan> spans;
    splitColorSpans(text, Vec4(1.0f), spans);
    std::string out;
    out.reserve(text.size());
    for (const ColorSpan& s : spans)
        out += s.text;
    return out;
}

}  // namespace pr
