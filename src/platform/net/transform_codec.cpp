#include "platform/net/transform_codec.h"

#include <algorithm>
#include <cmath>

namespace pr::net {

namespace {

constexpr int32_t kMax24 = (1 << 23) - 1;
constexpr float kInvSqrt2 = 0.70710678118f;
constexpr int kRotBits = 10;
constexpr int kRotMax = (1 << (kRotBits - 1)) - 1;  // 511: components map to 0..1022

// NaN and infinity become 0. Clamping happens in double, before the cast, because converting an
// out-of-range value to an integer is undefined.
int32_t quantiseClamped(float v, float step, int32_t limit) {
    if (!std::isfinite(v)) return 0;
    double q = std::nearbyint(static_cast<double>(v) / step);
    return static_cast<int32_t>(std::clamp(q, -static_cast<double>(limit), static_cast<double>(limit)));
}

}  // namespace

TransformRecord quantise(uint8_t identity, const NetTransform& t) {
    TransformRecord r;
    r.identity = identity;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = quantiseClamped(t.position[i], kPositionStep, kMax24);
        r.velocity[i] = static_cast<int16_t>(quantiseClamped(t.velocity[i], kVelocityStep, 32767));
    }
    // Smallest three: drop the largest component (sent as its index), keep it positive.
    float q[4] = {t.rotation.w, t.rotation.x, t.rotation.y, t.rotation.z};
    float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A zero or non-finite quaternion has no direction to normalise, so it is sent as no rotation.
    if (!std::isfinite(len) || len < 1e-6f) {
        q[0] = 1.0f;
        q[1] = q[2] = q[3] = 0.0f;
        len = 1.0f;
    }
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(q[i]) > std::fabs(q[largest])) largest = i;
    // q and -q are the same rotation, so flipping all signs lets the receiver take the dropped
    // component as positive.
    float sign = q[largest] < 0.0f ? -1.0f : 1.0f;
    uint32_t packed = static_cast<uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        // In a unit quaternion no component but the largest can exceed 1/√2, so that range is
        // stretched to ±1. A component of 0.5 scales to 0.7071, rounds to 361 and is stored as
        // 872, which decodes to about 0.4995.
        float c = std::clamp(sign * q[i] / len / kInvSqrt2, -1.0f, 1.0f);
        auto v = static_cast<uint32_t>(std::lround(c * kRotMax) + kRotMax);
        packed |= v << shift;
        shift -= kRotBits;
    }
    r.rotation = packed;
    return r;
}

NetTransform dequantise(const TransformRecord& r) {
    NetTransform t;
    for (int i = 0; i < 3; ++i) {
        t.position[i] = static_cast<float>(r.position[i]) * kPositionStep;
        t.velocity[i] = static_cast<float>(r.velocity[i]) * kVelocityStep;
    }
    int largest = static_cast<int>(r.rotation >> 30);
    float q[4];
    float sum = 0.0f;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        auto v = static_cast<int>((r.rotation >> shift) & 0x3ffu);
        shift -= kRotBits;
        // Ten bits can also hold 1023, which quantise never produces; it is read as 1022.
        q[i] = static_cast<float>(std::min(v, 2 * kRotMax) - kRotMax) / kRotMax * kInvSqrt2;
        sum += q[i] * q[i];
    }
    // Rebuilt from unit length. Rounding can push the sum above 1, hence the floor at 0 and the
    // normalise below.
    q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    Quat rot{q[0], q[1], q[2], q[3]};
    t.rotation = glm::normalize(rot);
    return t;
}

NetTransform carryAhead(const NetTransform& t, double turnRate, double seconds) {
    NetTransform out = t;
    if (seconds <= 0.0) return out;
    // Heading h = atan2(x, z); turning by a rotates (x, z) to (x cos a + z sin a, z cos a - x sin a).
    const double a = turnRate * seconds;
    const double vx = t.velocity.x, vz = t.velocity.z;
    double s, c;  // the integrals of cos and sin of the turn over the time
    if (std::fabs(a) < 1e-6) {
        s = seconds;
        c = 0.5 * a * seconds;
    } else {
        s = std::sin(a) / turnRate;
        c = (1.0 - std::cos(a)) / turnRate;
    }
    out.position.x += static_cast<float>(vx * s + vz * c);
    out.position.z += static_cast<float>(vz * s - vx * c);
    out.position.y += t.velocity.y * static_cast<float>(seconds);
    const double ca = std::cos(a), sa = std::sin(a);
    out.velocity.x = static_cast<float>(vx * ca + vz * sa);
    out.velocity.z = static_cast<float>(vz * ca - vx * sa);
    if (a != 0.0)
        out.rotation = glm::normalize(glm::angleAxis(static_cast<float>(a), Vec3(0.0f, 1.0f, 0.0f)) * t.rotation);
    return out;
}

void TransformBuffer::push(double serverTime, const NetTransform& t, double localNow) {
    if (!samples_.empty() && serverTime <= samples_.back().time) return;
    const std::optional<NetTransform> before = blendSeconds > 0.0 ? unblended(localNow) : std::nullopt;
    double offset = localNow - serverTime;
    // The smallest offset seen is the quickest delivery; relax it a little each time so that a clock
    // drifting the other way is followed too.
    offset_ = samples_.empty() ? offset : std::min(offset_ + 0.0005, offset);
    // The usual delivery, for the led pose: an average over the last second or so.
    meanOffset_ = samples_.empty() ? offset : meanOffset_ + 0.05 * (offset - meanOffset_);
    samples_.push_back({serverTime, t});
    while (samples_.size() > 32)
        samples_.pop_front();
    if (!before) return;
    // The shown pose stays where it was: the step the new snapshot makes is owed, and paid off
    // over the blend time.
    const Vec3 step = before->position - unblended(localNow)->position;
    correction_ = correctionAt(localNow) + step;
    correctedAt_ = localNow;
    if (glm::length(correction_) > snapDistance) correction_ = Vec3(0.0f);
}

Vec3 TransformBuffer::correctionAt(double localNow) const {
    if (blendSeconds <= 0.0) return Vec3(0.0f);
    const double age = std::max(0.0, localNow - correctedAt_);
    return correction_ * static_cast<float>(std::exp(-age / blendSeconds));
}

std::optional<NetTransform> TransformBuffer::sample(double localNow) const {
    std::optional<NetTransform> t = unblended(localNow);
    if (t) t->position += correctionAt(localNow);
    return t;
}

const TransformBuffer::Sample* TransformBuffer::windowStart(double seconds) const {
    if (samples_.size() < 2) return nullptr;
    const Sample& b = samples_.back();
    const Sample* a = &samples_[samples_.size() - 2];
    for (size_t i = samples_.size() - 1; i-- > 0;) {
        if (b.time - samples_[i].time > seconds) break;
        a = &samples_[i];
    }
    return a;
}

namespace {

float groundSpeed(const Vec3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

}  // namespace

double TransformBuffer::turnRate() const {
    // Half a second of snapshots: a driver weaves about the line, and the weave is not worth
    // following far ahead; the curve it follows is.
    const Sample* a = windowStart(0.5);
    if (!a) return 0.0;
    const Sample& b = samples_.back();
    const double dt = b.time - a->time;
    if (dt <= 0.0 || groundSpeed(a->t.velocity) < 0.3f || groundSpeed(b.t.velocity) < 0.3f) return 0.0;
    double turn = std::atan2(b.t.velocity.x, b.t.velocity.z) - std::atan2(a->t.velocity.x, a->t.velocity.z);
    constexpr double kPi = 3.14159265358979323846;
    if (turn > kPi) turn -= 2.0 * kPi;
    if (turn < -kPi) turn += 2.0 * kPi;
    // A car turns at a few radians a second at most; more is a spin or a glitch, not a curve.
    return std::clamp(turn / dt, -4.0, 4.0);
}

std::optional<NetTransform> TransformBuffer::unblended(double localNow) const {
    if (samples_.empty()) return std::nullopt;
    if (lead <= 0.0) return sampleAsSent(localNow - offset_ - delay);
    // Where the object is now: the newest snapshot carried on by its age, which is the lead when
    // it arrives as snapshots usually do, and grows from there (up to maxExtrapolation more when
    // snapshots stop). Its server time, not its own arrival, says when that is: a snapshot that
    // happened to come early or late does not move the estimate.
    const Sample& newest = samples_.back();
    const double sinceDue = localNow - (newest.time + meanOffset_);
    if (sinceDue + lead <= 0.0) return sampleAsSent(newest.time + sinceDue + lead);
    // At the speed it had: a change of speed is a driver's whim (a bump, a lift off the throttle),
    // which carried half a second ahead misleads more often than it helps.
    const double ahead = std::min(sinceDue + lead, lead + maxExtrapolation);
    // However long the wait, the arc is not followed round more than a quarter turn or so.
    const double turned = std::clamp(turnRate() * ahead, -1.5, 1.5);
    return carryAhead(newest.t, ahead > 0.0 ? turned / ahead : 0.0, ahead);
}

std::optional<NetTransform> TransformBuffer::sampleAsSent(double view) const {
    if (samples_.empty()) return std::nullopt;
    const Sample& newest = samples_.back();
    if (view >= newest.time) {
        NetTransform t = newest.t;
        double ahead = std::min(view - newest.time, maxExtrapolation);
        t.position += t.velocity * static_cast<float>(ahead);
        return t;
    }
    if (view <= samples_.front().time) return samples_.front().t;
    for (size_t i = samples_.size() - 1; i > 0; --i) {
        const Sample& a = samples_[i - 1];
        const Sample& b = samples_[i];
        if (view >= a.time) {
            auto f = static_cast<float>((view - a.time) / (b.time - a.time));
            NetTransform t;
            t.position = a.t.position + (b.t.position - a.t.position) * f;
            t.velocity = a.t.velocity + (b.t.velocity - a.t.velocity) * f;
            t.rotation = glm::slerp(a.t.rotation, b.t.rotation, f);
            return t;
        }
    }
    return samples_.front().t;
}

}  // namespace pr::net
