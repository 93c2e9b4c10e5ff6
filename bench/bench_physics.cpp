// The physics layer against the floor of the same work done straight on Bullet, in one run:
//   - ray casts against a road-like static mesh (4096 triangles) with 4 and 256 car-sized boxes about;
//   - one world step with 4 to 1024 awake boxes resting on that road, and how it grows;
//   - a car-like step (9 rays and 4 spring forces per box, then the step) with 256 cars of one box, and
//     of a box and two capsules;
//   - heap allocations per step after warm-up (every call of the malloc family: alloc_counter.h).
// At the end a table prints each of our figures as a ratio to its floor.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/physics/physics.h"

// Allocations: alloc_counter.h counts every call of the malloc family, so operator new, the C++ library
// and Bullet (through the game's own Bullet allocator, which the physics layer installs) all count.
#include "alloc_counter.h"

namespace {

using pr::Vec3;

// ---------------------------------------------------------------------------------------------------
// The scene: a ring road with hills, boxes the size of cars in four lanes

constexpr float kRadius = 30.0f;
// 512 segments of 4 quads with 2 triangles each make the 4096 triangles of the road.
constexpr int kSegments = 512;
constexpr int kAcross = 4;
// Full edge lengths; Bullet's box takes half of them.
const Vec3 kCarSize(0.3f, 0.15f, 0.45f);
constexpr float kDt = 0.02f;
constexpr float kBumperZ = 0.2f, kBumperY = -0.02f, kBumperRadius = 0.05f, kBumperLength = 0.3f;

// Three hills of half a unit round the ring. The whole number of waves makes the end meet the
// start without a step. placeCar() uses the same function, so the cars start above the surface.
float roadHeight(float angle) {
    return 0.5f * std::sin(3.0f * angle);
}

pr::CollisionMesh makeRoad() {
    pr::CollisionMesh m;
    const float width = 3.0f;
    for (int i = 0; i < kSegments; ++i) {
        const float a = 2.0f * pr::kPi * float(i) / float(kSegments);
        for (int j = 0; j <= kAcross; ++j) {
            // Five vertices across, from 28.5 to 31.5 in steps of 0.75.
            const float r = kRadius - 0.5f * width + width * float(j) / float(kAcross);
            // Every second vertex across is raised by 0.03, so the surface has slight ridges along
            // the road.
            m.vertices.push_back({r * std::cos(a), roadHeight(a) + 0.03f * float(j % 2), r * std::sin(a)});
        }
    }
    // The modulo closes the ring: segment 512 maps back to 0, so at(512, 0) is 0, while at(511, 4)
    // is the last vertex, 2559.
    auto at = [](int i, int j) { return uint32_t((i % kSegments) * (kAcross + 1) + j); };
    for (int i = 0; i < kSegments; ++i)
        for (int j = 0; j < kAcross; ++j) {
            // Both triangles of a quad share the diagonal from (i, j) to (i + 1, j + 1) and wind
            // the same way, so their normals point up.
            m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return m;
}

struct Placement {
    Vec3 position;
    pr::Quat rotation;
};

/// Car k of n: four lanes, spread evenly round the ring, facing along the road.
Placement placeCar(int k, int n) {
    // Rounded up, so that a count not divisible by four still fits: 5 cars give 2 places per lane,
    // 256 give 64.
    const int perLane = (n + 3) / 4;
    const int lane = k % 4;
    // Each lane is shifted by a quarter of the spacing, so neighbours aren't level with each
    // other. Car 5 of 256 is second in lane 1, at 1.25/64 of a turn.
    const float a = 2.0f * pr::kPi * (float(k / 4) + 0.25f * float(lane)) / float(perLane);
    // The lanes run at 28.95, 29.65, 30.35 and 31.05, inside the road's edges.
    const float r = kRadius - 1.05f + 0.7f * float(lane);
    // Starts a little above the road and drops onto it; the settling steps in both worlds'
    // constructors take care of the fall.
    const Vec3 p(r * std::cos(a), roadHeight(a) + 0.25f, r * std::sin(a));
    const Vec3 tangent(-std::sin(a), 0.0f, std::cos(a));
    return {p, pr::lookRotation(tangent)};
}

/// The nine rays of a car step (four wheel rays, four slope rays, the landing ray), from a car's pose.
struct Ray {
    // The direction has unit length, so that a length or hit distance is in world units and the
    // end point is origin + direction * length.
    Vec3 origin, direction;
    float length;
};
// Appends without clearing. The order matters: the car steps treat the first four rays as wheels
// and apply spring forces for those alone.
void carRays(const Vec3& p, const pr::Quat& q, std::vector<Ray>& out) {
    const Vec3 down = q * pr::kVecDown;
    for (float x : {-0.12f, 0.12f})
        for (float z : {-0.18f, 0.18f})
            out.push_back({p + q * Vec3(x, 0.0f, z), down, 0.3f});
    // Four equal rays from the centre; only their cost matters here, their hits aren't used.
    for (int i = 0; i < 4; ++i)
        out.push_back({p, down, 10.0f});
    // Straight down in the world, whereas the others follow the car's tilt.
    out.push_back({p, pr::kVecDown, 0.3f});
}

// ---------------------------------------------------------------------------------------------------
// Our layer

constexpr int kRoadLayer = 0;
// Separate from the road's layer, because the rays start inside the car and their mask has to
// leave cars out.
constexpr int kCarLayer = 1;

// rt owns the scene; physics and cars merely point into it, so they are valid as long as this
// object is.
struct OurWorld {
    pr::Runtime rt;
    pr::PhysicsWorld* physics = nullptr;
    std::vector<pr::RigidBody*> cars;

    /// `parts`: cars of one box, or of a box and two capsules (front and rear bumpers) on children.
    explicit OurWorld(int n, bool parts = false) : rt(sceneList()) {
        physics = &pr::installPhysics(rt);
        rt.loadSceneNow(0);
        auto& road = rt.createObject("Road");
        road.setLayer(kRoadLayer);
        road.addComponent<pr::MeshCollider>().setMesh(std::make_shared<pr::CollisionMesh>(makeRoad()));
        for (int k = 0; k < n; ++k) {
            const Placement at = placeCar(k, n);
            auto& car = rt.createObject("Car");
            car.setLayer(kCarLayer);
            car.transform().setPositionAndRotation(at.position, at.rotation);
            car.addComponent<pr::BoxCollider>().setSize(kCarSize);
            if (parts)
                for (float z : {-kBumperZ, kBumperZ}) {
                    // The bumpers get colliders but no body of their own. The one RigidBody sits
                    // on the car, as the compound shape in BulletWorld also has one body.
                    auto& bumper = rt.createObject("Bumper", &car.transform());
                    bumper.setLayer(kCarLayer);
                    bumper.transform().setLocalPosition(Vec3(0.0f, kBumperY, z));
                    auto& cap = bumper.addComponent<pr::CapsuleCollider>();
                    // Direction 0 lays the capsule across the car, like btCapsuleShapeX on the
                    // Bullet side.
                    cap.setDirection(0);
                    cap.setRadius(kBumperRadius);
                    cap.setHeight(kBumperLength);
                }
            auto& rb = car.addComponent<pr::RigidBody>();
            rb.setSleepThreshold(0.0f);  // cars on springs never sleep
            cars.push_back(&rb);
        }
        // One simulated second; raysOf() depends on the cars having come to rest by then.
        for (int i = 0; i < 50; ++i)
            rt.frame(kDt);  // settle
    }
    // Static because it runs in the initializer list, before the object exists. The scene has no
    // builder: the constructor adds the objects itself, since it knows n and parts.
    static pr::SceneList sceneList() {
        pr::SceneList l;
        l.add("bench", nullptr);
        return l;
    }
};

// ---------------------------------------------------------------------------------------------------
// The floor: the same scene straight on Bullet

struct BulletWorld {
    // The declaration order counts, since the dispatcher is built from config and world from the
    // four members above it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet's mesh array keeps pointers to the vertices and indices instead of copying them, so
    // both are members and must stay unchanged as long as the shape is used.
    pr::CollisionMesh road = makeRoad();
    std::vector<int> indices;
    btTriangleIndexVertexArray mesh;
    std::unique_ptr<btBvhTriangleMeshShape> roadShape;
    btCollisionObject roadObject;
    btBoxShape carShape{btVector3(0.5f * kCarSize.x, 0.5f * kCarSize.y, 0.5f * kCarSize.z)};
    // Bullet wants the length between the cap centres, our layer the length over all: 0.3 minus
    // two radii of 0.05 leaves 0.2.
    btCapsuleShapeX bumperShape{kBumperRadius, kBumperLength - 2.0f * kBumperRadius};
    // Without a bounding tree for the children, as there are just three.
    btCompoundShape carParts{false};
    std::vector<std::unique_ptr<btRigidBody>> cars;

    explicit BulletWorld(int n, bool parts = false) {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0.0f;  // as our layer sets it
        indices.assign(road.indices.begin(), road.indices.end());
        btIndexedMesh part;
        part.m_numTriangles = int(indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = int(road.vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(road.vertices.data());
        // The stride takes the step from vertex to vertex from the type itself, so it stays right
        // if Vec3 carries padding.
        part.m_vertexStride = sizeof(Vec3);
        mesh.addIndexedMesh(part, PHY_INTEGER);
        // The constructor builds the bounding volume tree from the triangles, so the mesh must
        // have been filled before.
        roadShape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true, true);
        roadObject.setCollisionShape(roadShape.get());
        roadObject.setFriction(std::sqrt(0.6f));
        // Road in group 1, cars in group 2. Bullet tests a pair only if each side's mask includes
        // the other's group, so the road names 2 and the cars name 1 | 2.
        world.addCollisionObject(&roadObject, 1, 2);
        carShape.setMargin(0.0075f);  // what our layer picks for this box
        btVector3 inertia;
        // Computed for the box alone and used for both kinds of car, so the bumpers change the
        // collision work but not the mass properties.
        carShape.calculateLocalInertia(1.0f, inertia);
        carParts.addChildShape(btTransform::getIdentity(), &carShape);
        for (float z : {-kBumperZ, kBumperZ})
            carParts.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, kBumperY, z)),
                                   &bumperShape);
        for (int k = 0; k < n; ++k) {
            const Placement at = placeCar(k, n);
            // One shape serves all cars, which Bullet permits because the pose belongs to the
            // body.
            btCollisionShape* shape = parts ? static_cast<btCollisionShape*>(&carParts) : &carShape;
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, inertia);
            info.m_startWorldTransform =
                btTransform(btQuaternion(at.rotation.x, at.rotation.y, at.rotation.z, at.rotation.w),
                            btVector3(at.position.x, at.position.y, at.position.z));
            auto rb = std::make_unique<btRigidBody>(info);
            // With thresholds of zero no speed counts as slow enough to sleep, as in OurWorld.
            rb->setSleepingThresholds(0.0f, 0.0f);
            // Our defaults, so both worlds behave alike: friction 0.6 against the road (Bullet multiplies
            // the two sides' values, we average them) and angular drag 0.05.
            rb->setFriction(std::sqrt(0.6f));
            // Bullet scales the angular velocity by (1 - damping)^dt each step. Solved for a
            // per-step factor of 1 / (1 + 0.05 * dt), here 1 / 1.001, this gives a damping of
            // about 0.049.
            rb->setDamping(0.0f, 1.0f - std::pow(1.0f / (1.0f + 0.05f * kDt), 1.0f / kDt));
            world.addRigidBody(rb.get(), 2, 1 | 2);
            cars.push_back(std::move(rb));
        }
        // Zero substeps make Bullet advance by exactly the given time in one step, without its own
        // accumulator or interpolation.
        for (int i = 0; i < 50; ++i)
            world.stepSimulation(kDt, 0, kDt);
    }
};

/// The rays of every car of our world, once settled, so that both sides cast exactly the same rays.
std::vector<Ray> raysOf(OurWorld& w) {
    // Nine rays per car, 2304 for 256 cars. They are copies, and the ray benchmarks don't step the
    // world, so they go on matching the poses.
    std::vector<Ray> rays;
    for (pr::RigidBody* rb : w.cars)
        carRays(rb->position(), rb->rotation(), rays);
    return rays;
}

// ---------------------------------------------------------------------------------------------------
// Benchmarks

void BM_RaycastOurs(benchmark::State& state) {
    OurWorld w(int(state.range(0)));
    const std::vector<Ray> rays = raysOf(w);
    size_t i = 0, hits = 0;
    const long before = benchalloc::now();
    for (auto _ : state) {
        const Ray& r = rays[i];
        i = i + 1 == rays.size() ? 0 : i + 1;
        auto hit = w.physics->raycast(r.origin, r.direction, r.length, pr::layerBit(kRoadLayer));
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["hit_share"] = double(hits) / double(state.iterations());
    state.counters["allocs_per_step"] = double(benchalloc::now() - before) / double(state.iterations());
}
BENCHMARK(BM_RaycastOurs)->Arg(4)->Arg(256);

void BM_RaycastBullet(benchmark::State& state) {
    const int n = int(state.range(0));
    BulletWorld b(n);
    OurWorld w(n);  // for the same rays
    const std::vector<Ray> rays = raysOf(w);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = rays[i];
        i = i + 1 == rays.size() ? 0 : i + 1;
        const btVector3 from(r.origin.x, r.origin.y, r.origin.z);
        // Bullet takes two end points instead of a direction and a length.
        const Vec3 e = r.origin + r.direction * r.length;
        const btVector3 to(e.x, e.y, e.z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        // Rays are filtered from both sides like bodies: the road's mask accepts group 2, so the
        // ray has to pose as a car.
        cb.m_collisionFilterGroup = 2;
        cb.m_collisionFilterMask = 1;  // the road only
        b.world.rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RaycastBullet)->Arg(4)->Arg(256);

void BM_StepOurs(benchmark::State& state) {
    const int n = int(state.range(0));
    OurWorld w(n);
    for (int i = 0; i < 20; ++i)
        w.rt.frame(kDt);  // warm-up
    const long before = benchalloc::now();
    for (auto _ : state)
        w.rt.frame(kDt);  // one frame = one fixed step
    state.counters["allocs_per_step"] = double(benchalloc::now() - before) / double(state.iterations());
    state.counters["us_per_body"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepOurs)->RangeMultiplier(4)->Range(4, 1024)->Unit(benchmark::kMicrosecond);

void BM_StepBullet(benchmark::State& state) {
    const int n = int(state.range(0));
    BulletWorld b(n);
    for (int i = 0; i < 20; ++i)
        b.world.stepSimulation(kDt, 0, kDt);
    const long before = benchalloc::now();
    for (auto _ : state)
        b.world.stepSimulation(kDt, 0, kDt);
    state.counters["allocs_per_step"] = double(benchalloc::now() - before) / double(state.iterations());
    state.counters["us_per_body"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepBullet)->RangeMultiplier(4)->Range(4, 1024)->Unit(benchmark::kMicrosecond);

/// What 256 cars do every step: nine rays and four spring forces each, then the world step. Second
/// argument: 0 for one-box cars, 1 for cars of a box and two capsules.
void BM_CarStepOurs(benchmark::State& state) {
    const int n = int(state.range(0));
    OurWorld w(n, state.range(1) != 0);
    std::vector<Ray> rays;
    rays.reserve(9);
    auto drive = [&] {
        for (pr::RigidBody* rb : w.cars) {
            rays.clear();
            carRays(rb->position(), rb->rotation(), rays);
            for (size_t k = 0; k < rays.size(); ++k) {
                auto hit = w.physics->raycast(rays[k].origin, rays[k].direction, rays[k].length,
                                              pr::layerBit(kRoadLayer));
                if (k < 4 && hit)
                    rb->addForceAtPosition(-rays[k].direction * (0.3f - hit->distance) * 40.0f,
                                           rays[k].origin);
            }
        }
        w.rt.frame(kDt);
    };
    for (int i = 0; i < 50; ++i)
        drive();  // warm-up
    const long before = benchalloc::now();
    for (auto _ : state)
        drive();
    state.counters["allocs_per_step"] = double(benchalloc::now() - before) / double(state.iterations());
}
BENCHMARK(BM_CarStepOurs)->Args({256, 0})->Args({256, 1})->Unit(benchmark::kMicrosecond);

void BM_CarStepBullet(benchmark::State& state) {
    const int n = int(state.range(0));
    BulletWorld b(n, state.range(1) != 0);
    std::vector<Ray> rays;
    rays.reserve(9);
    auto drive = [&] {
        for (auto& rb : b.cars) {
            const btTransform& t = rb->getWorldTransform();
            const btQuaternion r = t.getRotation();
            rays.clear();
            carRays(Vec3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z()),
                    pr::Quat(r.w(), r.x(), r.y(), r.z()), rays);
            for (size_t k = 0; k < rays.size(); ++k) {
                const Ray& ray = rays[k];
                const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
                const Vec3 e = ray.origin + ray.direction * ray.length;
                const btVector3 to(e.x, e.y, e.z);
                btCollisionWorld::ClosestRayResultCallback cb(from, to);
                cb.m_collisionFilterGroup = 2;
                cb.m_collisionFilterMask = 1;
                b.world.rayTest(from, to, cb);
                if (k < 4 && cb.hasHit()) {
                    const float push = (1.0f - cb.m_closestHitFraction) * ray.length * 40.0f;
                    const btVector3 f(-ray.direction.x * push, -ray.direction.y * push,
                                      -ray.direction.z * push);
                    rb->applyForce(f, from - rb->getCenterOfMassPosition());
                    rb->activate();
                }
            }
        }
        b.world.stepSimulation(kDt, 0, kDt);
    };
    for (int i = 0; i < 50; ++i)
        drive();
    const long before = benchalloc::now();
    for (auto _ : state)
        drive();
    state.counters["allocs_per_step"] = double(benchalloc::now() - before) / double(state.iterations());
}
BENCHMARK(BM_CarStepBullet)->Args({256, 0})->Args({256, 1})->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------------
// Reporting: every figure of ours next to its floor

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keeps the usual console output; what follows only collects figures for the tables.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With --benchmark_repetitions, the medians stand for the runs.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            std::string name = r.benchmark_name();
            // The name of an aggregate ends in its kind, so "BM_StepOurs/256_median" is cut at the
            // last underscore to match the plain name.
            if (r.run_type == Run::RT_Aggregate) name = name.substr(0, name.rfind('_'));
            // A later entry for the same name replaces the earlier one, so with repetitions the
            // median, reported after the single runs, is what stays.
            Figure& f = figures_[name];
            // Times come in each benchmark's own unit, and dividing by units per second makes them
            // comparable: 512 us becomes 0.000512 s.
            f.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto a = r.counters.find("allocs_per_step");
            // A benchmark without this counter, such as BM_RaycastBullet, keeps 0.
            if (a != r.counters.end()) f.allocs = a->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nfloor of each ratio: the same scene, queries and forces built straight on Bullet "
                    "(btDiscreteDynamicsWorld, ClosestRayResultCallback), without our layer\n");
        std::printf("%-28s %14s %14s %8s %10s\n", "ours vs Bullet", "ours", "bullet", "ratio", "allocs");
        for (const auto& [name, f] : figures_) {
            const auto pos = name.find("Ours");
            if (pos == std::string::npos) continue;
            std::string floorName = name;
            // "BM_StepOurs/256" becomes "BM_StepBullet/256", arguments included, so equal sizes
            // are compared. Pairs without a floor, for instance after filtering, are left out.
            floorName.replace(pos, 4, "Bullet");
            auto it = figures_.find(floorName);
            if (it == figures_.end()) continue;
            // The last column shows our allocations; the floor's appear only in the normal output.
            std::printf("%-28s %12.3f us %12.3f us %8.2f %10.2f\n", name.c_str(), f.seconds * 1e6,
                        it->second.seconds * 1e6, f.seconds / it->second.seconds, f.allocs);
        }
        // Growth of the step with the number of bodies: time per body at each size against 4 bodies.
        for (const char* side : {"BM_StepOurs", "BM_StepBullet"}) {
            // Without the run at 4 bodies there is nothing to relate to, so that side's table is
            // skipped.
            auto base = figures_.find(std::string(side) + "/4");
            if (base == figures_.end()) continue;
            std::printf("\n%s: time per body, relative to 4 bodies\n", side);
            for (int n : {4, 16, 64, 256, 1024}) {
                auto it = figures_.find(std::string(side) + "/" + std::to_string(n));
                if (it == figures_.end()) continue;
                // Below x1 a body gets cheaper in a larger scene: 20 us for 4 bodies is 5 each,
                // 640 us for 256 is 2.5 each, printed as x0.50.
                std::printf("  %5d bodies: %10.3f us per step, %7.3f us per body, x%.2f\n", n,
                            it->second.seconds * 1e6, it->second.seconds * 1e6 / n,
                            (it->second.seconds / n) / (base->second.seconds / 4));
            }
        }
    }

  private:
    struct Figure {
        double seconds = 0.0;
        double allocs = 0.0;
    };
    // Keyed by benchmark name, without an aggregate suffix. The map is sorted, so the table
    // follows the names rather than the order of the runs.
    std::map<std::string, Figure> figures_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
