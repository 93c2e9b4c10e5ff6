#pragma once
// Keyframed curves: designer curves that map a time (usually 0..1) to a factor.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pr {

/// One key: time, value, and the slopes into and out of it.
struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

/// A curve through its keys with cubic Hermite segments; constant before the first key and after the
/// last. An infinite tangent makes a step (the segment holds its start value). An empty curve reads 0.
class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<CurveKey> keys);

    /// A straight line from (t0, v0) to (t1, v1).
    static Curve linear(float t0, float v0, float t1, float v1);
    /// A flat curve of one value.
    static Curve constant(float v);
    /// Reads a curve from JSON: an array of keys, each [time, value] or [time, value, in, out] or
    /// {"t": , "v": , "in": , "out": }. `file` and `field` name the place in error messages.
    /// Throws DataError on a malformed value.
    static Curve fromJson(const nlohmann::json& j, const std::string& file, const std::string& field);

    float evaluate(float t) const;
    float operator()(float t) const { return evaluate(t); }
    const std::vector<CurveKey>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

private:
    std::vector<CurveKey> keys_;
};

}  // namespace pr
