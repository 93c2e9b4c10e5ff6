/*
 * Builds curves from keys and reads values off them with cubic Hermite segments. The JSON reader,
 * linear and constant all end in the constructor that sorts by time, the order evaluate's search
 * depends on. Malformed JSON throws before a curve is made.
 */
#include "platform/core/curve.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/data_error.h"

namespace pr {

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    // Stable, so keys sharing an inner time keep their given order: the value jumps there from the
    // first one's to the last one's.
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

Curve Curve::linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so the slope becomes 0.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::constant(float v) { return Curve({{0.0f, v, 0.0f, 0.0f}}); }

float Curve::evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // A t strictly between the first and last times lands on neither begin nor end, so both
    // neighbours exist.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float x, const CurveKey& k) { return x < k.time; });
    const CurveKey& b = *it;
    const CurveKey& a = *(it - 1);
    float dt = b.time - a.time;
    if (dt <= 0.0f) return b.value;
    // Must precede the blend: at s = 0 an infinite tangent times a zero weight would give NaN.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    float s = (t - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per unit of time, so dt scales them to the segment's 0..1 range. With
    // flat keys (0, 0) and (2, 10), t = 0.5 gives s = 0.25, h01 = 0.15625 and a result of 1.5625.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

Curve Curve::fromJson(const nlohmann::json& j, const std::string& file, const std::string& field) {
    if (!j.is_array()) throw DataError(file, field, "expected an array of curve keys");
    std::vector<CurveKey> keys;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& k = j[i];
        std::string where = field + "[" + std::to_string(i) + "]";
        auto num = [&](const nlohmann::json& v, const char* what) {
            if (!v.is_number()) throw DataError(file, where, std::string("'") + what + "' must be a number");
            // Times, values and slopes of a curve; a step (an infinite slope) has no JSON form.
            constexpr double kMax = 1.0e6;
            const double d = v.get<double>();
            // Negating the in-range test makes NaN fail too, and checking happens before narrowing
            // to float.
            if (!(d >= -kMax && d <= kMax))
                throw DataError(file, where, std::string("'") + what + "' must be a number from -1e+06 to 1e+06");
            return float(d);
        };
        CurveKey key;
        if (k.is_array()) {
            if (k.size() != 2 && k.size() != 4)
                throw DataError(file, where, "a key is [time, value] or [time, value, in, out]");
            key.time = num(k[0], "time");
            key.value = num(k[1], "value");
            // A two-element key keeps zero tangents, so the curve is flat as it passes through.
            if (k.size() == 4) {
                key.inTangent = num(k[2], "in");
                key.outTangent = num(k[3], "out");
            }
        } else if (k.is_object()) {
            if (!k.contains("t") || !k.contains("v")) throw DataError(file, where, "a key needs \"t\" and \"v\"");
            key.time = num(k["t"], "t");
            key.value = num(k["v"], "v");
            if (k.contains("in")) key.inTangent = num(k["in"], "in");
            if (k.contains("out")) key.outTangent = num(k["out"], "out");
        } else {
            throw DataError(file, where, "a key is an array or an object");
        }
        keys.push_back(key);
    }
    return Curve(std::move(keys));
}

}  // namespace pr
