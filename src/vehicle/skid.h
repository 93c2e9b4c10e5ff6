#pragma once
// Skid marks: `ZNK_Skid` lays a new trail behind every wheel each time the car's squeal starts; a trail
// follows its wheel while the wheel and the nose touch the ground and the squeal lasts, and is left in
// the world otherwise. A `SkidTrail` is a dark strip on the road that stays for `holdSeconds` once
// left behind, fades over `fadeSeconds` and then goes; each car keeps at most `ZNK_Skid::maxTrails`
// trails alive, so however long a race runs the number of marks stays bounded. A car's trails are its
// own pool, made with the car (before its first frame: `maxTrails` switched-off trails): one that has
// faded out is switched off and laid again at a later squeal (its points and mesh arrays kept), so
// laying marks during the race creates no objects and allocates nothing. A trail has room for a set
// number of points (a player's for `maxPoints`, a computer car's, whose squeals are short, for 48):
// a squeal that outlasts a computer car's room goes on as a fresh trail from the pool, starting at the
// full one's last point, so the strips join and look as one, and no trail ever grows — a fixed room
// rather than a player's for every car keeps a 256-car field's trails at about 0.2 MB a car instead
// of 0.7 MB.

#include <array>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

class CarAI;
class CarController;

/// The switch a championship manager offers for skid marks (its `b_GlobalSkidMark`). The championship
/// manager on the object "championshipManager" implements it.
class GlobalSkidMarkOption {
  public:
    virtual ~GlobalSkidMarkOption() = default;
    /// False: the game lays no skid marks.
    virtual bool globalSkidMark() const = 0;
};

/// Whether the game lays skid marks: false only when a championship manager exists and its
/// `b_GlobalSkidMark` is off. Without a championship manager skid marks are on.
bool globalSkidMarkOn(pr::Runtime& rt);

/// One skid mark: a strip along the points the car's skid component gives it while it is attached.
class SkidTrail : public pr::Component {
  public:
    float width = 0.04f;       ///< across the strip
    float minSpacing = 0.04f;  ///< a new point once the wheel has moved this far
    int maxPoints = 160;       ///< the oldest points go beyond this
    float holdSeconds = 4.0f;  ///< full strength once left behind
    float fadeSeconds = 2.0f;  ///< then fades out and goes (switched off for reuse, or destroyed)
    pr::Vec4 color{0.07f, 0.07f, 0.08f, 0.55f};
    bool b_Pause = false;

    void onCreate() override;
    void onFrame() override;

    /// Adds a point on the ground (world space) where the wheel touches it.
    void mark(const pr::Vec3& groundPoint, const pr::Vec3& normal);
    /// Leaves the trail where it is: it starts to age from now. One without points goes at once.
    void detach();
    /// Makes a trail that has gone (switched off) a fresh, attached one without points, at full strength.
    void reuse();
    /// Room for `points` points (at most maxPoints), so that a squeal that long grows no arrays.
    void reservePoints(int points);
    /// The points it holds without growing its arrays.
    int room() const { return room_; }
    /// Its room is used up short of maxPoints: the car goes on with the mark on a fresh trail
    /// (ZNK_Skid), so a trail never grows during a race and a long squeal leaves the same strip.
    bool full() const { return int(points_.size()) >= room_ && room_ < maxPoints; }
    /// A fresh trail's first point: where `previous` ends, so the two strips join.
    void continueFrom(const SkidTrail& previous);
    /// The car that lays this trail: a trail that goes is switched off for it to reuse while it lives,
    /// destroyed otherwise.
    pr::Ref<pr::Component> pool;
    /// Toggles the pause (the fade stands still).
    void Pause() { b_Pause = !b_Pause; }

    bool attached() const { return attached_; }
    /// Seconds since it was left behind (0 while attached).
    float age() const { return age_; }
    size_t pointCount() const { return points_.size(); }
    /// Point i along the strip's middle, in the world.
    pr::Vec3 point(size_t i) const { return points_.at(i).position; }

  private:
    void rebuild();
    void retire();
    struct Point {
        pr::Vec3 position;
        pr::Vec3 normal;
    };
    std::vector<Point> points_;
    std::shared_ptr<pr::Mesh> mesh_;
    std::shared_ptr<pr::Material> material_;
    bool attached_ = true;
    float age_ = 0.0f;
    int room_ = 0;
};

/// The skid-mark layer of a car, on its root object.
class ZNK_Skid : public pr::Component {
  public:
    bool Auto = true;
    float rayDistance = 0.3f;      ///< the car's SpringHeight when Auto
    float OffsetYPosition = 0.16f;  ///< height of a new trail above the ray's reach
    pr::Ref<pr::AudioSource> carSkidSound;  ///< the audio source of the child "a_Skid"
    const pr::ObjectTemplate* ObjTrail = nullptr;
    bool lastFrameSkid = false;
    std::vector<pr::Ref<pr::GameObject>> Grp_Wheels;
    std::vector<pr::Ref<pr::GameObject>> listCurrentTrail;
    pr::Ref<CarController> carController;
    pr::Ref<CarAI> carAI;
    pr::Ref<pr::GameObject> Front_Ray;  ///< the child "Front_Ray_SlowCar"; optional
    /// At most this many of the car's trails live at once; the oldest go first.
    int maxTrails = 48;

    void onStart() override;
    void onPhysicsStep() override;

    /// The trails of this car in the world, oldest first; until the next squeal this includes those that
    /// have faded out (switched off, `activeSelf()` false).
    const std::vector<pr::Ref<pr::GameObject>>& trails() const { return trails_; }
    /// The car's switched-off trails waiting to be laid: the pool made before its first frame, then
    /// also those that have gone.
    size_t spareTrails() const { return spare_.size(); }

    void onDestroy() override;

  private:
    void newTrails();
    /// Takes the oldest trails off the road until `incoming` more fit under maxTrails.
    void makeRoom(size_t incoming);
    /// Wheel i's trail is full: the mark goes on from its end on a fresh trail, which is returned.
    SkidTrail* continueTrail(size_t i, SkidTrail& full);
    void fillPool();
    pr::GameObject* takeTrail(pr::GameObject& wheel);
    std::vector<pr::Ref<pr::GameObject>> trails_;
    std::vector<pr::Ref<pr::GameObject>> spare_;
};
