#pragma once
// The test-drive scene: flat ground, a 15° slope, a ramp, a wall and two patches of other surfaces.

#include "content/car_templates.h"
#include "platform/core/core.h"

namespace testdrive {

/// Where things are (the ground's top is y = 0).
inline const pr::Vec3 kStart{0.0f, 0.0f, -10.0f};  ///< open asphalt, facing +z
inline constexpr float kSlopeDegrees = 15.0f;
inline const pr::Vec3 kSlopeFoot{-10.0f, 0.0f, -6.0f};  ///< foot of the slope, which rises towards +z
inline const pr::Vec3 kRampFoot{10.0f, 0.0f, -6.0f};    ///< foot of the ramp, rising towards +z
inline constexpr float kWallZ = -18.0f;                 ///< a wall across x −6..6 at this z
inline const pr::Vec3 kGrassPatch{-10.0f, 0.0f, 15.0f}; ///< centre of the "Grass" patch (x −20..0, z 10..20)
inline const pr::Vec3 kDirtPatch{10.0f, 0.0f, 15.0f};   ///< centre of the "Dirt" patch (x 0..20, z 10..20)

/// Builds the scene (ground, slope, ramp, wall, patches, light, Surface_Manager).
void build(pr::Scene& scene);

/// Creates a car from its template on the ground at `position` facing `yawDegrees`.
pr::GameObject& spawnCar(pr::Runtime& rt, const pr::ObjectTemplate& tmpl, const pr::Vec3& position,
                         float yawDegrees = 0.0f);

}  // namespace testdrive
