#pragma once
// The ghost of a track's best time-trial run. `GhostRecorder` samples the player's car on every physics
// step from the start of the race clock to the finish and, when the run beats the stored ghost's time,
// stores the new ghost (one record per track in the run records, written in one go). `GhostCar` drives
// a translucent copy of the player's car along the stored ghost: it has no collider and no rigid body,
// so nothing touches it and no ray sees it.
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

#include "platform/core/core.h"

class CarController;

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

/// Records the player's run and keeps it when it is the track's best.
class GhostRecorder : public pr::Component {
  public:
    void onPhysicsStep() override;
    /// Keeps the run in the frame the player finishes (the race may end with that frame).
    void onFrame() override;
    /// What has been recorded so far.
    const GhostRun& run() const { return run_; }
    /// Whether this run was stored as the track's new ghost.
    bool stored() const { return stored_; }

  private:
    void finish();
    GhostRun run_;
    bool done_ = false, stored_ = false;
};

/// Drives the translucent ghost along the stored best run, one sample per physics step of the race clock.
class GhostCar : public pr::Component {
  public:
    /// Opacity of the ghost's look.
    float opacity = 0.35f;

    void onStart() override;
    void onPhysicsStep() override;
    /// The run being shown (empty when there is none).
    const GhostRun& run() const { return run_; }
    /// The sample the ghost shows now (−1 before the start).
    int step() const { return step_; }
    /// Whether a ghost was loaded.
    bool hasGhost() const { return !run_.samples.empty(); }

  private:
    void buildLook(const CarController& car);
    GhostRun run_;
    int step_ = -1;
    bool looked_ = false;
};

/// The ghost's switch: on unless the player switched it off ("GhostEnabled" 0).
bool ghostEnabled(pr::Runtime& rt);
