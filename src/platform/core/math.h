#pragma once
// Vector and angle helpers with the meanings the game code relies on.
//
// Conventions: +x right, +y up, +z forward; angles in degrees. Euler angles (x, y, z) apply roll about z
// first, then pitch about x, then yaw about y: rotation = yaw(y) · pitch(x) · roll(z). A positive yaw
// turns +z towards +x (a right turn seen from above); a positive pitch tips +z down.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pr {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

inline const Vec3 kVecZero{0.0f, 0.0f, 0.0f};
inline const Vec3 kVecOne{1.0f, 1.0f, 1.0f};
inline const Vec3 kVecUp{0.0f, 1.0f, 0.0f};
inline const Vec3 kVecDown{0.0f, -1.0f, 0.0f};
inline const Vec3 kVecRight{1.0f, 0.0f, 0.0f};
inline const Vec3 kVecForward{0.0f, 0.0f, 1.0f};
inline const Quat kQuatIdentity{1.0f, 0.0f, 0.0f, 0.0f};

/// Clamps v to [lo, hi].
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
/// Clamps v to [0, 1].
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

/// Moves current towards target by at most maxDelta; never overshoots. A negative maxDelta moves away.
float moveTowards(float current, float target, float maxDelta);
/// Moves a point towards target by at most maxDelta along the straight line; never overshoots.
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);

/// a + (b − a) · t with t clamped to 0..1.
float lerp(float a, float b, float t);
/// Component-wise lerp with t clamped to 0..1.
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
/// a + (b − a) · t without clamping.
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

/// t wrapped into [0, length).
float repeat(float t, float length);
/// Shortest signed difference from current to target in degrees, in (−180, 180].
float deltaAngle(float current, float target);
/// Lerp between two angles in degrees along the shorter way round, t clamped to 0..1. The result is not
/// wrapped: from 170 towards −170 it passes 180, not 0.
float lerpAngle(float a, float b, float t);

/// Unsigned angle in degrees between two vectors, 0..180; 0 when either is (nearly) zero.
float angle(const Vec3& from, const Vec3& to);
/// Angle from `from` to `to` in degrees, −180..180, positive when cross(from, to) points along axis.
float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
/// Unsigned angle in degrees between two 2-vectors.
float angle2D(const Vec2& from, const Vec2& to);
/// Signed angle in degrees from `from` to `to` in a 2-D plane, counter-clockwise (x towards y) positive.
float signedAngle2D(const Vec2& from, const Vec2& to);

/// Rounds to the nearest integer, halves to the even neighbour (2.5 → 2, 3.5 → 4, −0.5 → −0).
double roundHalfEven(double v);
/// roundHalfEven as an int.
int roundToIntHalfEven(double v);

/// Rotation from Euler angles in degrees (our z, x, y order).
Quat eulerToQuat(const Vec3& degrees);
/// Euler angles in degrees of a rotation, each in [0, 360). At ±90° pitch the roll is folded into yaw.
Vec3 quatToEuler(const Quat& q);
/// Rotation of `degrees` about `axis` (normalised here).
Quat angleAxis(float degrees, const Vec3& axis);
/// Rotation that turns +z to `forward` and +y as near to `up` as possible. Identity for a zero forward.
Quat lookRotation(const Vec3& forward, const Vec3& up = kVecUp);
/// Smallest rotation taking direction `from` to direction `to`.
Quat fromToRotation(const Vec3& from, const Vec3& to);
/// Normalised component-wise interpolation between two rotations, t clamped to 0..1. The second
/// rotation is negated when that is the shorter way (q and −q are the same rotation).
Quat nlerp(const Quat& a, const Quat& b, float t);
/// Spherical interpolation, t clamped to 0..1, the shorter way round.
Quat slerp(const Quat& a, const Quat& b, float t);

/// v with its component along the plane normal n removed (n need not be normalised).
Vec3 projectOnPlane(const Vec3& v, const Vec3& n);
/// v normalised, or zero when it is (nearly) zero.
Vec3 safeNormalize(const Vec3& v);
/// True when |a − b| is within a few float steps of the larger magnitude.
bool approximately(float a, float b);

}  // namespace pr
