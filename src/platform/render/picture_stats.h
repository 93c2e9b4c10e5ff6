#pragma once
// Figures about a finished picture (a screenshot's RGBA rows), for tests and benchmarks that judge the
// look by content rather than by pixels.

#include <cstdint>
#include <vector>

namespace pr {

/// The share (0..1) of a picture's pixels covered by its `top` most common colours, each channel cut
/// to 5 bits (32 levels). A picture of flat fills scores near 1; lit, shaded and textured surfaces far
/// less. `rgba` holds width × height pixels of four bytes; an empty picture scores 0.
double commonColourShare(const std::vector<uint8_t>& rgba, int width, int height, int top = 8);

}  // namespace pr
