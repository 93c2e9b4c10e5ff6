#include "platform/net/transform_codec.h"

#include <algorithm>
#include <cmath>

namespace pr::net {

namespace {

constexpr int32_t kMax24 = (1 << 23) - 1;
constexpr float kInvSqrt2 = 0.70710678118f;
constexpr int kRotBits = 10;
constexpr int kRotMax = (1 << (kRotBits - 1)) - 1;  // 511: components map to 0..1022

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
    if (!std::isfinite(len) || len < 1e-6f) {
        q[0] = 1.0f;
        q[1] = q[2] = q[3] = 0.0f;
        len = 1.0f;
    }
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(q[i]) > std::fabs(q[largest])) largest = i;
    float sign = q[largest] < 0.0f ? -1.0f : 1.0f;
    uint32_t packed = static_cast<uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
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
        q[i] = static_cast<float>(std::min(v, 2 * kRotMax) - kRotMax) / kRotMax * kInvSqrt2;
        sum += q[i] * q[i];
    }
    q[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    Quat rot{q[0], q[1], q[2], q[3]};
    t.rotation = glm::normalize(rot);
    return t;
}

void TransformBuffer::push(double serverTime, const NetTransform& t, double localNow) {
    if (!samples_.empty() && serverTime <= samples_.back().time) return;
    double offset = localNow - serverTime;
    // The smallest offset seen is the quickest delivery; relax it a little each time so that a clock
    // drifting the other way is followed too.
    offset_ = samples_.empty() ? offset : std::min(offset_ + 0.0005, offset);
    samples_.push_back({serverTime, t});
    while (samples_.size() > 32)
        samples_.pop_front();
}

std::optional<NetTransform> TransformBuffer::sample(double localNow) const {
    std::optional<NetTransform> t = sampleAsSent(localNow);
    if (t && lead > 0.0) t->position += t->velocity * static_cast<float>(lead);
    return t;
}

std::optional<NetTransform> TransformBuffer::sampleAsSent(double localNow) const {
    if (samples_.empty()) return std::nullopt;
    double view = localNow - offset_ - delay;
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
