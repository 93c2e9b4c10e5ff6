#pragma once
// A recorded time-trial run (the ghost) and its stored form.
//
// The stored form ("ghost data"), all numbers little-endian:
//   "PRGH"  version (u8, 1)  step rate (u8, Hz)  track name length (u16)  track name
//   time (u32, ms)  sample count (u32)  origin (3 × f32)
//   per sample: position − origin (3 × i16, 1/128 unit)  rotation (4 × i16, quaternion × 32767)
//   CRC-32 of everything before it (u32)
// Data that does not read back exactly so (another track's, another version's, damaged, truncated) is
// refused with a reason and never used.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

/// One recorded physics step of a car.
struct GhostSample {
    pr::Vec3 position{0.0f};
    pr::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// A recorded run.
struct GhostRun {
    std::string track;  ///< the track's scene name
    int stepRate = 50;  ///< physics steps per second the samples were taken at
    int timeMs = 0;     ///< the run's time
    std::vector<GhostSample> samples;
};

/// The stored form of a run (see the file comment). Positions further than 255 units from the first
/// sample are clamped to that reach.
std::vector<uint8_t> encodeGhost(const GhostRun& run);
/// Reads a stored run made for `track`. False with a reason in `why` when the data is not a sound ghost
/// of that track at this step rate.
bool decodeGhost(const std::vector<uint8_t>& data, std::string_view track, int stepRate, GhostRun& out,
                 std::string& why);
/// The run-record name of a track's ghost.
std::string ghostRecordName(std::string_view track);

