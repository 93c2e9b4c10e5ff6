#pragma once
// Base64 as RFC 4648 section 4 defines it: the "+" and "/" alphabet, "=" padding, no line breaks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The Base64 text of `bytes` (padded to a multiple of four characters).
std::string base64Encode(std::span<const uint8_t> bytes);

/// The bytes of a Base64 text, or nothing when the text is not canonical Base64: a length that is not
/// a multiple of four, a character outside the alphabet (line breaks and spaces included), padding
/// anywhere but at the end, or padding bits that are not zero.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);
