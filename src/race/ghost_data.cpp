/*
 * Packs a recorded run into a compact, checksummed byte block and reads it back. Encoding pushes
 * the fields through Writer, stores positions as 16-bit offsets from the first sample, and ends
 * with a checksum over everything before it. Decoding goes the other way through Reader, testing
 * magic, checksum, version, header, track, step rate and length before it reads a sample. The two
 * functions must keep the same field order and scales, since the data holds no field tags.
 */
#include "race/ghost_data.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'P', 'R', 'G', 'H'};
constexpr uint8_t kVersion = 1;
constexpr float kPositionScale = 128.0f;
constexpr float kReach = 32767.0f / kPositionScale;
constexpr size_t kSampleBytes = 14;
/// More than an hour of samples at 50 Hz: anything longer is not ours.
constexpr uint32_t kMaxSamples = 50u * 3600u;

// Table-driven CRC-32 in its usual reflected form; the table is built on the first call and
// reused. Encoder and decoder both rely on it, so a changed result would make stored ghosts fail
// the checksum test.
uint32_t crc32(const uint8_t* p, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

struct Writer {
    std::vector<uint8_t>& out;
    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void f32(float v) {
        uint32_t b;
        std::memcpy(&b, &v, 4);
        u32(b);
    }
};

// A failed read clears ok for good, and later reads return 0 without advancing, so a caller can
// read several fields and test ok once. The position must never pass in.size(), or the unsigned
// subtraction in need() would wrap.
struct Reader {
    const std::vector<uint8_t>& in;
    size_t at = 0;
    bool ok = true;
    bool need(size_t n) {
        if (in.size() - at < n) ok = false;
        return ok;
    }
    uint8_t u8() { return need(1) ? in[at++] : 0; }
    uint16_t u16() {
        const uint16_t lo = u8();
        return uint16_t(lo | uint16_t(u8()) << 8);
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
    int16_t i16() { return int16_t(u16()); }
    float f32() {
        const uint32_t b = u32();
        float v;
        std::memcpy(&v, &b, 4);
        return v;
    }
};

// Clamping before rounding keeps the result within int16_t: 1.5 units at scale 128 gives 192, and
// 300 units stops at 32767.
int16_t quantise(float v, float scale) {
    return int16_t(std::lround(std::clamp(v * scale, -32767.0f, 32767.0f)));
}

}  // namespace

std::string ghostRecordName(std::string_view track) { return "ghost:" + std::string(track); }

std::vector<uint8_t> encodeGhost(const GhostRun& run) {
    std::vector<uint8_t> out;
    // The 32 covers the fixed fields: 8 bytes up to the name, 8 for time and count, 12 for the
    // origin and 4 for the checksum.
    out.reserve(32 + run.track.size() + run.samples.size() * kSampleBytes);
    Writer w{out};
    for (char c : kMagic) w.u8(uint8_t(c));
    w.u8(kVersion);
    w.u8(uint8_t(std::clamp(run.stepRate, 1, 255)));
    const size_t nameLength = std::min<size_t>(run.track.size(), 0xFFFF);
    w.u16(uint16_t(nameLength));
    out.insert(out.end(), run.track.begin(), run.track.begin() + std::ptrdiff_t(nameLength));
    w.u32(uint32_t(std::max(run.timeMs, 0)));
    const size_t count = std::min<size_t>(run.samples.size(), kMaxSamples);
    w.u32(uint32_t(count));
    const pr::Vec3 origin = count ? run.samples.front().position : pr::Vec3(0.0f);
    w.f32(origin.x);
    w.f32(origin.y);
    w.f32(origin.z);
    for (size_t i = 0; i < count; ++i) {
        const GhostSample& s = run.samples[i];
        const pr::Vec3 d = glm::clamp(s.position - origin, pr::Vec3(-kReach), pr::Vec3(kReach));
        w.i16(quantise(d.x, kPositionScale));
        w.i16(quantise(d.y, kPositionScale));
        w.i16(quantise(d.z, kPositionScale));
        const pr::Quat q = glm::normalize(s.rotation);
        w.i16(quantise(q.w, 32767.0f));
        w.i16(quantise(q.x, 32767.0f));
        w.i16(quantise(q.y, 32767.0f));
        w.i16(quantise(q.z, 32767.0f));
    }
    w.u32(crc32(out.data(), out.size()));
    return out;
}

bool decodeGhost(const std::vector<uint8_t>& data, std::string_view track, int stepRate, GhostRun& out,
                 std::string& why) {
    Reader r{data};
    // Twelve bytes hold the magic, the next four header bytes and the checksum; the test also
    // keeps data.size() - 4 below from wrapping.
    if (data.size() < 4 + 4 + 4 || std::memcmp(data.data(), kMagic, 4) != 0) {
        why = "not ghost data";
        return false;
    }
    if (crc32(data.data(), data.size() - 4) !=
        (uint32_t(data[data.size() - 4]) | uint32_t(data[data.size() - 3]) << 8 |
         uint32_t(data[data.size() - 2]) << 16 | uint32_t(data[data.size() - 1]) << 24)) {
        why = "damaged (its check sum does not match)";
        return false;
    }
    r.at = 4;
    if (const int v = r.u8(); v != kVersion) {
        why = "version " + std::to_string(v) + ", not " + std::to_string(kVersion);
        return false;
    }
    GhostRun run;
    run.stepRate = r.u8();
    const uint16_t nameLength = r.u16();
    if (!r.need(nameLength)) {
        why = "cut short";
        return false;
    }
    run.track.assign(reinterpret_cast<const char*>(data.data() + r.at), nameLength);
    r.at += nameLength;
    const uint32_t time = r.u32();
    const uint32_t count = r.u32();
    pr::Vec3 origin;
    origin.x = r.f32();
    origin.y = r.f32();
    origin.z = r.f32();
    if (!r.ok) {
        why = "cut short";
        return false;
    }
    if (run.track != track) {
        why = "recorded on " + run.track;
        return false;
    }
    if (run.stepRate != stepRate) {
        why = "recorded at " + std::to_string(run.stepRate) + " steps a second";
        return false;
    }
    if (time > uint32_t(INT32_MAX) || count == 0 || count > kMaxSamples || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z)) {
        why = "holds impossible values";
        return false;
    }
    // Exact equality means that the sample reads below all fit, and it bounds the resize: 100
    // samples need 1400 bytes. A header that ran into the checksum bytes makes the subtraction
    // wrap to a huge value, which fails here too.
    if (data.size() - 4 - r.at != size_t(count) * kSampleBytes) {
        why = "its length does not match its sample count";
        return false;
    }
    run.timeMs = int(time);
    run.samples.resize(count);
    for (GhostSample& s : run.samples) {
        // Declarators in one declaration are evaluated left to right, so these reads follow the
        // stored order; plain function arguments would not guarantee that.
        const float x = r.i16(), y = r.i16(), z = r.i16();
        s.position = origin + pr::Vec3(x, y, z) / kPositionScale;
        const float qw = r.i16(), qx = r.i16(), qy = r.i16(), qz = r.i16();
        pr::Quat q(qw / 32767.0f, qx / 32767.0f, qy / 32767.0f, qz / 32767.0f);
        const float len = glm::length(q);
        // Rounding leaves a stored unit quaternion close to length 1, while four zeros give 0,
        // which the division below could not take.
        if (!(len > 0.5f)) {
            why = "holds a sample without a rotation";
            return false;
        }
        s.rotation = q / len;
    }
    // The caller's run is replaced only here, so a refused ghost leaves it as it was.
    out = std::move(run);
    return true;
}

