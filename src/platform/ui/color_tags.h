#pragma once
// Colour tags in UI texts: "<color=#RRGGBBAA>…</color>" (or "#RRGGBB"), nested. A tag that is not
// well-formed is ordinary text, and so is a "</color>" with nothing open. Part of the UI's public face
// (include platform/ui/ui.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace pr {

/// A slice of a text between its colour tags, with the colour it shows in.
struct ColorSpan {
    std::string_view text;  ///< a slice of the parsed text (valid while that text lives)
    Vec4 color;
};

/// Reads "#RRGGBB" or "#RRGGBBAA" (hex digits of either case; alpha 1 when absent); empty otherwise.
std::optional<Vec4> readHexColor(std::string_view s);
/// Splits a text at its colour tags into spans (empty spans are left out); text outside every tag has
/// the `base` colour. Reuses `out`.
void splitColorSpans(std::string_view text, const Vec4& base, std::vector<ColorSpan>& out);
/// The same, returning a new list.
std::vector<ColorSpan> splitColorSpans(std::string_view text, const Vec4& base);
/// The text as it reads on screen: every well-formed colour tag removed.
std::string stripColorTags(std::string_view text);

}  // namespace pr
