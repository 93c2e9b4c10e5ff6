#pragma once
// Uniform random numbers: one seedable source, and named streams derived from its seed so that each
// consumer draws from its own sequence (one consumer's draws never shift another's).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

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
    /// The seed last given.
    uint64_t seed() const { return seed_; }

private:
    uint64_t s_[2];
    uint64_t seed_ = 1;
};

/// Named random streams, each seeded from a base seed and its name: the same base seed and name give the
/// same sequence, whatever any other stream has drawn.
class RandomStreams {
public:
    /// The stream `name`, derived from `baseSeed`; started afresh when the base seed has changed since
    /// the stream was last asked for.
    Random& stream(std::string_view name, uint64_t baseSeed);

private:
    struct Entry {
        uint64_t baseSeed = 0;
        Random random{1};
    };
    std::map<std::string, Entry, std::less<>> streams_;
};

}  // namespace pr
