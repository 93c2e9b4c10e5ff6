#pragma once
// Procedural surface detail, made at load from a surface's own colour (nothing is downloaded or read):
// tileable pictures that Material::detail multiplies into the colour, so grass, asphalt, dirt, sand, ice,
// snow, kerbs and concrete each read as what they are. Mid-grey (128) leaves a colour as it is; each
// channel scales it from 0 to 2. A picture's mean is mid-grey, except for a pale colour (brightest
// channel above 0.8), whose mean is lowered so that the colour times it is 0.8 at most: the sun and sky
// together light a flat surface past white, and pale snow would otherwise show as one white.

#include <cstdint>
#include <memory>

#include "platform/render/mesh.h"

namespace pr {

/// The kinds of surface with a pattern of their own.
enum class SurfacePattern {
    Grass,     ///< colour patches, lush and thin stretches, tufts and mown stripes (stripes run along v)
    Asphalt,   ///< grain and stones, weathered patches, two darker tyre-worn bands along v
    Dirt,      ///< clumps, pebbles and ruts along v
    Sand,      ///< soft ripples across v and fine grain
    Ice,       ///< smooth with pale streaks along v and a few cracks
    Snow,      ///< drifts with blue hollows, wind ripples across v, glazed crust and sparkle
    Kerb,      ///< worn paint: grain and scuffs
    Concrete,  ///< slabs with joints and stains
};

/// A tileable detail picture of `size` × `size` (a power of two, 16 to 1024) for a surface of
/// `baseColor`: the colour decides how strongly hues shift (a green grass turns yellow in patches, a
/// pale one less). The same arguments make the same picture.
std::shared_ptr<Texture> surfaceDetail(SurfacePattern pattern, const Vec3& baseColor, uint32_t seed = 1,
                                       int size = 256);

/// The mean of a detail picture's channels as factors (1 = leaves the colour as it is on average).
Vec3 detailMean(const Texture& detail);

}  // namespace pr
