#pragma once
// Inside the physics module only: the ray cast's walk through the world. What a ray reports is Bullet's
// own ray test, object by object (for meshes, our own test that computes what Bullet's does); but
// boxes, capsules, spheres and bodies made of them (a track's ground box, the cars) are tested last,
// when the nearest mesh hit is known, and Bullet's iterative cast — the dearest part of a ray — is
// skipped for them when an exact closed-form test of the shape enlarged by a centimetre shows it could
// not report a nearer hit. Most of the game's rays meet the road first and the ground box below it, or
// pass beside a car.

#include "platform/physics/bullet_world.h"

namespace pr::physics_detail {

/// Casts the ray from `from` to `to` into `cb` (which filters and keeps the nearest hit), as
/// btCollisionWorld::rayTest does: the static meshes first, through our own trees (mesh_rays.h), then
/// the other solids (WorldImpl's tree of bodies and static colliders that are not meshes) the ray meets
/// before the nearest mesh hit. A convex shape the ray starts inside is not hit.
void castRay(WorldImpl& world, const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb);

}  // namespace pr::physics_detail
