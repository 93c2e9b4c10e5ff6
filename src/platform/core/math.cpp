/*
 * Scalar, vector and rotation helpers that share no state. Angle wrapping rests on repeat, which
 * deltaAngle, lerpAngle and quatToEuler go through. lookRotation and fromToRotation normalise with
 * safeNormalize and turn its zero result into the identity, so a zero direction does not spread
 * NaN.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pr {

float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    // The zero test matters for a negative maxDelta, which would otherwise reach the division with
    // len 0.
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }

float repeat(float t, float length) {
    // floor rounds down, so negative input wraps upwards: for -30 and 360 it gives -1, and r is
    // 330.
    float r = t - std::floor(t / length) * length;
    if (r >= length) r -= length;  // rounding can land exactly on length
    if (r < 0.0f) r = 0.0f;
    return r;
}

float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    // From 350 to 10, repeat turns -340 into 20, which stays; from 10 to 350 it gives 340, which
    // becomes -20. Exactly 180 stays positive.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float angle(const Vec3& from, const Vec3& to) {
    double denom = std::sqrt(double(glm::dot(from, from)) * double(glm::dot(to, to)));
    if (denom < 1e-15) return 0.0f;
    // Rounding can push the quotient just past 1, where acos would return NaN.
    double c = std::clamp(double(glm::dot(from, to)) / denom, -1.0, 1.0);
    return float(std::acos(c) * (180.0 / 3.14159265358979323846));
}

float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = angle(from, to);
    float s = glm::dot(axis, glm::cross(from, to));
    // A zero s counts as positive, so exactly opposite vectors give +180.
    return s < 0.0f ? -a : a;
}

float angle2D(const Vec2& from, const Vec2& to) { return angle(Vec3(from, 0.0f), Vec3(to, 0.0f)); }

float signedAngle2D(const Vec2& from, const Vec2& to) {
    float a = angle2D(from, to);
    float cross = from.x * to.y - from.y * to.x;
    return cross < 0.0f ? -a : a;
}

double roundHalfEven(double v) {
    // nearbyint uses the current rounding mode, which we never change from round-to-nearest-even.
    return std::nearbyint(v);
}

int roundToIntHalfEven(double v) { return int(roundHalfEven(v)); }

Quat angleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDegToRad, safeNormalize(axis));
}

Quat eulerToQuat(const Vec3& d) {
    return angleAxis(d.y, kVecUp) * angleAxis(d.x, kVecRight) * angleAxis(d.z, kVecForward);
}

namespace {
float wrap360(float deg) {
    float r = repeat(deg, 360.0f);
    // -0 compares equal to 0, so this test catches it too.
    return r == 0.0f ? 0.0f : r;  // no −0
}
}  // namespace

Vec3 quatToEuler(const Quat& q) {
    // R = Ry(y) Rx(x) Rz(z); with m(row, col): m12 = −sin x, m02 = sin y cos x, m22 = cos y cos x,
    // m10 = cos x sin z, m11 = cos x cos z.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm indexes the column first, hence the swap.
    auto at = [&](int row, int col) { return double(m[col][row]); };
    double sx = std::clamp(-at(1, 2), -1.0, 1.0);
    double x = std::asin(sx);
    double y, z;
    // Near ±90° pitch cos x vanishes, and with it both arguments of each atan2 below. The other
    // branch fixes roll at 0 and reads yaw from the first column.
    if (std::fabs(sx) < 0.9999995) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0;
    }
    constexpr double k = 180.0 / 3.14159265358979323846;
    return {wrap360(float(x * k)), wrap360(float(y * k)), wrap360(float(z * k))};
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = safeNormalize(forward);
    if (f == kVecZero) return kQuatIdentity;
    Vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) {
        // forward parallel to up: pick any right that is perpendicular
        r = glm::cross(std::fabs(f.x) < 0.9f ? kVecRight : kVecForward, f);
        // The second cross product keeps r perpendicular to f. For f = +y, the line above gives +z
        // and this one gives +x as right.
        r = glm::cross(f, r);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: local x, y, z in world
    return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = safeNormalize(from), b = safeNormalize(to);
    if (a == kVecZero || b == kVecZero) return kQuatIdentity;
    float c = glm::dot(a, b);
    // For opposite directions the cross product below vanishes and s nears 0, so no axis could be
    // recovered.
    if (c < -0.999999f) {
        // opposite: half a turn about any perpendicular axis
        Vec3 axis = glm::cross(std::fabs(a.x) < 0.9f ? kVecRight : kVecUp, a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    Vec3 axis = glm::cross(a, b);
    // s is twice the cosine of half the angle, so s / 2 is w, and the cross product's length, the
    // sine of the full angle, over s is the sine of half. A quarter turn has c = 0 and s ≈ 1.414,
    // giving w ≈ 0.707.
    float s = std::sqrt((1.0f + c) * 2.0f);
    return glm::normalize(Quat(s * 0.5f, axis.x / s, axis.y / s, axis.z / s));
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
    return glm::normalize(r);
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    t = clamp01(t);
    Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(glm::slerp(a, bb, t));
}

Vec3 projectOnPlane(const Vec3& v, const Vec3& n) {
    float nn = glm::dot(n, n);
    if (nn < 1e-15f) return v;
    // Dividing by nn makes the length of n cancel: v = (1, 2, 0) with n = (0, 2, 0) gives 4 / 4,
    // leaving (1, 0, 0).
    return v - n * (glm::dot(v, n) / nn);
}

Vec3 safeNormalize(const Vec3& v) {
    float l2 = glm::dot(v, v);
    if (l2 < 1e-20f) return kVecZero;
    return v / std::sqrt(l2);
}

bool approximately(float a, float b) {
    // The fixed floor, about 9.5e-7, keeps values near zero comparable; at magnitude 1000 the
    // relative part allows about 0.001.
    float scale = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::epsilon() * 8);
    return std::fabs(b - a) < scale;
}

}  // namespace pr
