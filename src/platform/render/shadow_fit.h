#pragma once
// Inside the render module: where the sun's shadow map lies for one camera. The map covers a sphere
// round the nearest `distance` units of the camera's view (a sphere, so the map keeps its size and
// texel grid as the camera turns), reaches back towards the sun far enough to catch tall casters,
// and moves in whole texels so that shadow edges do not crawl as the camera moves.

#include "platform/core/math.h"

namespace pr {

/// The view a shadow map is fitted to: the camera's place, axes and lens.
struct ShadowView {
    Vec3 position{0.0f};
    Vec3 forward{0.0f, 0.0f, 1.0f};
    Vec3 right{1.0f, 0.0f, 0.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float aspect = 1.0f;
    float nearClip = 0.05f;
    float distance = 30.0f;  ///< how far along the view the map reaches
};

/// The sun's view-projection for a shadow map of `mapSize` texels a side covering `view`; `toLight`
/// points at the sun. Clip space as OpenGL's (−1..1 on every axis). With `snapSteps` above 0 the map's
/// square moves in steps of its side / `snapSteps` (whole texels still) and is grown to cover the view
/// from anywhere within a step, and its size changes only in whole steps: the map stays the same while
/// the camera moves and turns a little, so what is drawn into it can be kept.
Mat4 fitSunShadow(const ShadowView& view, const Vec3& toLight, int mapSize, float casterReach = 40.0f,
                  int snapSteps = 0);

/// Clip space to the map's texture coordinates and depth (0..1).
Mat4 shadowTextureMatrix(const Mat4& sunViewProj);

}  // namespace pr
