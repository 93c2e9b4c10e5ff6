#pragma once
// Uniform random numbers from one seedable source.

#include <cstdint>

namespace pr {

/// The runtime's random source. The same seed gives the same sequence on every machine.
class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }
    void setSeed(uint64_t seed);
    /// Uniform float in [a, b] (both ends included); a when a ≥ b.
    float range(float a, float b);
    /// Uniform integer in [a, b) (b excluded); a when a ≥ b.
    int range(int a, int b);
    /// Uniform float in [0, 1].
    float value() { return range(0.0f, 1.0f); }
    /// The next raw 32 bits.
    uint32_t next();

private:
    uint64_t s_[2];
};

}  // namespace pr
