// Cost of the car's physics step: per car with 1, 4, 64 and 256 cars on the test-drive scene, the ray
// casts per car per step, heap allocations per step after warm-up, and in the same run the floor: nine
// bare Bullet ray casts and the same six forces per car, without our layers. Figures only; no targets
// are asserted here.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <btBulletDynamicsCommon.h>

#include "ai/car_ai.h"
#include "content/car_templates.h"
#include "content/test_drive.h"
#include "input/input_bindings.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "vehicle/car_controller.h"

// ---- Heap allocation counter ----
static std::atomic<long> gAllocations{0};
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace pr;

struct Field {
    Runtime rt;
    CarTemplates templates;
    std::vector<CarController*> cars;

    explicit Field(int count) : rt(list()), templates(readCarDefs(std::string(POCKETRACE_DATA_DIR) + "/cars.json")) {
        installPhysics(rt);
        inputOf(rt);
        InputsNoData(prefsOf(rt), rt.log());
        rt.log().setEnabled(false);
        rt.loadSceneNow(0);
        const int side = 16;
        for (int i = 0; i < count; ++i) {
            Vec3 at(-7.0f + float(i % side) * 0.9f, 0.0f, -16.0f + float(i / side) * 1.6f);
            auto& car = *testdrive::spawnCar(rt, *templates.find("Car_0" + std::to_string(1 + i % 4)), at, 0)
                             .getComponent<CarController>();
            car.playerNumber = 3 + i;
            car.carAI->setEnabled(true);
            cars.push_back(&car);
        }
        for (int i = 0; i < 25; ++i) rt.frame(0.02);
        for (CarController* c : cars) {  // drive in circles: throttle and a little steering
            c->b_btn_Acce = true;
            c->b_btn_Right = (c->playerNumber % 2) == 0;
        }
        for (int i = 0; i < 100; ++i) rt.frame(0.02);
    }
    static SceneList list() {
        SceneList l;
        l.add("TestDrive", testdrive::build);
        return l;
    }
};

void BM_CarStep(benchmark::State& state) {
    Field f(int(state.range(0)));
    long rays = 0, steps = 0;
    long allocBefore = gAllocations.load();
    for (auto _ : state) {
        for (CarController* c : f.cars) {
            c->onPhysicsStep();
            rays += c->raysLastStep;
        }
        ++steps;
        state.PauseTiming();
        f.rt.frame(0.02);  // the world moves on (not timed)
        state.ResumeTiming();
    }
    long allocs = gAllocations.load() - allocBefore;
    state.counters["cars"] = double(f.cars.size());
    state.counters["rays_per_car_step"] = double(rays) / double(steps * long(f.cars.size()));
    state.counters["allocs_per_step_incl_world"] = double(allocs) / double(steps);
    state.SetItemsProcessed(state.iterations() * long(f.cars.size()));
}
BENCHMARK(BM_CarStep)->Arg(1)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_WholeFrame(benchmark::State& state) {
    Field f(int(state.range(0)));
    long allocBefore = gAllocations.load(), frames = 0;
    for (auto _ : state) {
        f.rt.frame(0.02);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(gAllocations.load() - allocBefore) / double(frames);
    state.SetItemsProcessed(state.iterations() * long(f.cars.size()));
}
BENCHMARK(BM_WholeFrame)->Arg(1)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// The floor: the same Bullet queries and forces straight on a Bullet world.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape groundShape{btVector3(20, 0.5f, 20)};
    btBoxShape carShape{btVector3(0.11f, 0.05f, 0.2f)};
    std::unique_ptr<btRigidBody> ground;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;

    explicit BareWorld(int count) {
        btRigidBody::btRigidBodyConstructionInfo gi(0, nullptr, &groundShape);
        gi.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        ground = std::make_unique<btRigidBody>(gi);
        world.addRigidBody(ground.get());
        btVector3 inertia;
        carShape.calculateLocalInertia(10, inertia);
        for (int i = 0; i < count; ++i) {
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(-7.0f + float(i % 16) * 0.9f, 0.08f, -16.0f + float(i / 16) * 1.6f));
            states.push_back(std::make_unique<btDefaultMotionState>(t));
            btRigidBody::btRigidBodyConstructionInfo ci(10, states.back().get(), &carShape, inertia);
            bodies.push_back(std::make_unique<btRigidBody>(ci));
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(bodies.back().get());
        }
    }
};

void BM_FloorBullet(benchmark::State& state) {
    BareWorld w(int(state.range(0)));
    for (auto _ : state) {
        for (auto& b : w.bodies) {
            const btTransform& t = b->getWorldTransform();
            btVector3 down = t.getBasis() * btVector3(0, -1, 0);
            for (int r = 0; r < 9; ++r) {
                btVector3 from = t(btVector3(r % 2 ? 0.1f : -0.1f, 0, r < 4 ? 0.14f : -0.14f));
                btCollisionWorld::ClosestRayResultCallback cb(from, from + down * 0.2f);
                w.world.rayTest(from, from + down * 0.2f, cb);
                benchmark::DoNotOptimize(cb.m_closestHitFraction);
            }
            for (int k = 0; k < 4; ++k) b->applyForce(btVector3(0, 25, 0), btVector3(0.1f, 0, 0.14f));
            b->applyCentralForce(btVector3(0, 0, 5));
            b->applyTorque(btVector3(0, 0.1f, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * long(w.bodies.size()));
}
BENCHMARK(BM_FloorBullet)->Arg(1)->Arg(4)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
