#pragma once
// Inside the physics module only: the ray cast's walk through the world. Meshes are tested with our own
// trees, which compute to the bit what Bullet's test of a triangle mesh does. Boxes, capsules, spheres
// and bodies made of them (a track's ground box, the cars) are tested exactly, in closed form: where the
// ray truly meets the shape (its margin included). Bullet's own test of such a shape is an iterative
// convex cast, the dearest part of a ray, that stops within about a millimetre short of the surface; so
// a hit on a car or a box lies up to a millimetre or so further than Bullet's rayTest would put it. Any
// other shape (a convex hull) goes through Bullet's own test.

#include "platform/physics/bullet_world.h"

namespace pr::physics_detail {

/// Casts the ray from `from` to `to` into `cb` (which filters and keeps the nearest hit), as
/// btCollisionWorld::rayTest does: the static meshes first, through our own trees (mesh_rays.h), then
/// the other solids the ray meets before the nearest hit so far (static colliders that are not meshes
/// through WorldImpl's tree of them, bodies through its grid). A convex shape the ray starts inside is not hit.
void castRay(WorldImpl& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb);

}  // namespace pr::physics_detail
