#pragma once
// Inside the render module: a picture's smaller levels made on the CPU. A driver's own mipmap generation
// draws each level with a shader, which a software rasteriser first has to compile: on llvmpipe that
// was about 0.15 s on the first frame that showed a smooth picture (the menu's first frame), and more on
// each new format. Averaging 2 × 2 texels here costs well under a millisecond for the game's pictures.

#include <cstdint>
#include <vector>

namespace pr {

/// The next mipmap level of an RGBA8 picture of `width` × `height` (at least 1 × 1): max(1, width / 2) ×
/// max(1, height / 2) texels, each the rounded mean of the 2 × 2 block it covers (a picture one texel
/// wide or high averages pairs along the other side). `out` is resized to fit.
void halveRgba8(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out);

}  // namespace pr
