#pragma once
// Quantising transforms for the realtime channel, and the receiver's interpolation buffer.

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/core/math.h"
#include "platform/net/protocol.h"

namespace pr::net {

/// A networked object's pose and velocity as the game sees it.
struct NetTransform {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 velocity{0.0f};
};

/// Largest position error of a round trip (half a step of 1/1024 units) inside the ±8192 range.
inline constexpr float kPositionStep = 1.0f / 1024.0f;
/// Velocity step (1/256 units per second) inside ±128 units per second.
inline constexpr float kVelocityStep = 1.0f / 256.0f;

/// Packs a transform into its 20-byte record; values outside the ranges are clamped.
TransformRecord quantise(uint8_t identity, const NetTransform& t);
/// Unpacks a record (the rotation comes back normalised).
NetTransform dequantise(const TransformRecord& r);

/// The snapshots of one remote object. The view runs `delay` seconds behind the newest snapshot
/// and interpolates between the two snapshots around it; when packets stop coming it carries the
/// object on along its last velocity for at most `maxExtrapolation` seconds, then holds it there.
///
/// With a `lead`, the object is shown where it is now rather than where it was: the newest snapshot
/// is carried ahead by its age (the lead when it arrives as snapshots usually do, more as time
/// passes) along an arc, at the speed it had and the rate its heading was turning at (taken from
/// the last fifth of a second of snapshots), so a car on a curve stays on the curve. Each new
/// snapshot moves that estimate; the step is blended out over about a tenth of a second
/// (`blendSeconds`) so the drawn object glides rather than jumps. `delay` plays no part then.
class TransformBuffer {
  public:
    /// How far behind the newest received snapshot the view runs (two snapshots at 20 Hz).
    double delay = 0.1;
    /// How long the view may run past the newest snapshot on its velocity.
    double maxExtrapolation = 0.25;
    /// How old a snapshot's pose usually is when the snapshot arrives: the owner's way to the
    /// service, the wait there for the snapshot tick and the way here (the client sets it from the
    /// link's round trip). Above 0 the object is shown where it is now, carried ahead by that and
    /// by the time since; 0 shows the snapshots as they were, interpolated `delay` behind.
    double lead = 0.0;
    /// Time constant of the blend that hides the step a new snapshot makes in the led estimate (0:
    /// none); steps longer than `snapDistance` are shown at once.
    double blendSeconds = 0.1;
    float snapDistance = 2.0f;

    /// Adds a snapshot taken at `serverTime` (seconds) and received at local time `localNow`.
    /// Snapshots older than the newest one are ignored.
    void push(double serverTime, const NetTransform& t, double localNow);
    /// The pose to show at local time `localNow`; empty before the first snapshot.
    std::optional<NetTransform> sample(double localNow) const;
    /// The rate (radians a second, about +y, positive turning +z towards +x) the heading of the last
    /// half second of snapshots turned at; 0 when too slow or too few to say.
    double turnRate() const;
    bool empty() const { return samples_.empty(); }
    void clear() {
        samples_.clear();
        correction_ = Vec3(0.0f);
    }

  private:
    struct Sample;
    /// The oldest snapshot at most `seconds` before the newest (null with fewer than two).
    const Sample* windowStart(double seconds) const;
    std::optional<NetTransform> unblended(double localNow) const;
    std::optional<NetTransform> sampleAsSent(double view) const;
    Vec3 correctionAt(double localNow) const;
    struct Sample {
        double time;
        NetTransform t;
    };
    std::deque<Sample> samples_;
    double offset_ = 0.0;      ///< local time minus server time, smallest seen (relaxed slowly)
    double meanOffset_ = 0.0;  ///< local time minus server time, on average lately
    Vec3 correction_{0.0f};    ///< what the shown pose still owes the estimate, as of correctedAt_
    double correctedAt_ = 0.0;
};

/// Carries a pose `seconds` ahead at its speed, its heading turning at `turnRate` (radians a second
/// about +y; 0: a straight line): position along the arc, velocity and rotation turned with it.
NetTransform carryAhead(const NetTransform& t, double turnRate, double seconds);

}  // namespace pr::net
