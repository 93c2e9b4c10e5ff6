#pragma once
// The ghost of a track's best time-trial run. `GhostRecorder` samples the player's car on every physics
// step from the start of the race clock to the finish and, when the run beats the stored ghost's time,
// stores the new ghost (one record per track in the run records, written in one go). `GhostCar` drives
// a translucent copy of the player's car along the stored ghost: it has no collider and no rigid body,
// so nothing touches it and no ray sees it.
//
// The stored form is ghost_data.h.

#include "platform/core/core.h"
#include "race/ghost_data.h"

class CarController;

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
    float opacity = 0.45f;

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
