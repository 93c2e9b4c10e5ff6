/*
 * Expands a 64-bit seed into the generator's two state words, and maps raw 32-bit draws onto
 * ranges. A named stream gets its seed from the base seed and a hash of its name, and keeps its
 * position until the base seed changes.
 */
#include "platform/core/random.h"

namespace pr {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::setSeed(uint64_t seed) {
    seed_ = seed;
    s_[0] = splitmix(seed);
    s_[1] = splitmix(seed);
    // An all-zero state would make next return 0 forever.
    if (s_[0] == 0 && s_[1] == 0) s_[1] = 1;
}

uint32_t Random::next() {
    // xoroshiro128+, upper 32 bits
    uint64_t s0 = s_[0], s1 = s_[1];
    uint64_t result = s0 + s1;
    s1 ^= s0;
    s_[0] = ((s0 << 24) | (s0 >> 40)) ^ s1 ^ (s1 << 16);
    s_[1] = (s1 << 37) | (s1 >> 27);
    return uint32_t(result >> 32);
}

float Random::range(float a, float b) {
    // Written as a negation so that a NaN bound also returns a.
    if (!(a < b)) return a;
    double u = double(next()) / 4294967295.0;  // [0, 1] inclusive
    float r = float(double(a) + (double(b) - double(a)) * u);
    return r > b ? b : (r < a ? a : r);
}

int Random::range(int a, int b) {
    if (a >= b) return a;
    uint64_t span = uint64_t(int64_t(b) - int64_t(a));
    // The high half of the product scales the draw without reaching span: for 0 to 6, a draw of
    // 2^31 gives 3.
    return int(int64_t(a) + int64_t((uint64_t(next()) * span) >> 32));
}

Random& RandomStreams::stream(std::string_view name, uint64_t baseSeed) {
    auto it = streams_.find(name);
    // A new entry skips the comparison below, so it is seeded even when baseSeed equals the
    // placeholder 0.
    if (it == streams_.end()) it = streams_.emplace(std::string(name), Entry{0, Random(1)}).first;
    else if (it->second.baseSeed == baseSeed) return it->second.random;
    // FNV-1a of the name, mixed with the base seed.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    uint64_t x = baseSeed ^ h;
    it->second.baseSeed = baseSeed;
    it->second.random.setSeed(splitmix(x));
    return it->second.random;
}

}  // namespace pr
