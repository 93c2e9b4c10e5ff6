// Respawn: the car's request and its sequence (glide to the checkpoint, waits, reactivation), the queue
// "RespawnOrderList", and the roof's upside-down detector.
#include "vehicle/respawn.h"

#include <charconv>
#include <cmath>

#include "ai/car_ai.h"
#include "ai/car_path_follow.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "vehicle/car_controller.h"

namespace {

/// The car object a collider belongs to (its body's object, tagged "Car"), or null.
const pr::GameObject* carOf(const pr::Collider& c) {
    const pr::RigidBody* body = c.attachedRigidBody();
    const pr::GameObject& o = body ? body->gameObject() : c.gameObject();
    return o.compareTag("Car") ? &o : nullptr;
}

/// The distance along `route` of the route point nearest to `p` (measured on the waypoint segments).
float routeDistanceOf(const Route& route, const pr::Vec3& p) {
    const auto& w = route.waypoints();
    float best = 0.0f, bestGap = 1.0e30f;
    for (size_t i = 0; i < w.size(); ++i) {
        const pr::Vec3 a = w[i], b = w[(i + 1) % w.size()];
        const pr::Vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float f = len2 > 0.0f ? pr::clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
        const pr::Vec3 d = a + ab * f - p;
        const float gap = glm::dot(d, d);
        if (gap < bestGap) {
            bestGap = gap;
            best = route.distanceOf(i) + f * std::sqrt(len2);
        }
    }
    return best;
}

/// A sequence timer rising towards `goal` at 1 per second; within a rounding error of the goal it is
/// the goal, so that one second takes 50 frames of 0.02 s.
float rise(float timer, float goal, float dt) {
    const float t = pr::moveTowards(timer, goal, dt);
    return std::fabs(goal - t) < 1.0e-4f ? goal : t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The car's side

void CarController::RespawnTheCar() {
    if (b_CarIsRespawning) return;
    if (respawnOrder* queue = respawnManager.get())
        queue->ZNK_AddCarToRespawnList(this, FindClosestCheckpoint());
    b_CarIsRespawning = true;
    stopRoutine("RepawnInitialization");
    startRoutine("RepawnInitialization", RepawnInitialization());
}

pr::GameObject* CarController::FindClosestCheckpoint() const {
    // Measured from the path target, so the car comes back where its progress along the route is. The
    // target runs ahead of the progress, so only checkpoints at or behind the progress count: a
    // checkpoint ahead of it would let repeated respawns walk the car forward round the lap.
    pr::Vec3 from = transform().position();
    const Route* route = nullptr;
    float progress = 0.0f;
    if (CarPathFollow* follow = carPathFollow.get()) {
        if (pr::GameObject* target = follow->target.get()) from = target->transform().position();
        if (WaypointCircuit* circuit = follow->Track.get(); circuit && circuit->Length() > 0.0f) {
            route = &circuit->route;
            progress = follow->progressDistance;
        }
    }
    // Two passes over the tagged objects rather than a list of them: a respawn allocates nothing.
    const pr::Runtime& rt = runtime();
    auto behindProgress = [&](const pr::GameObject& cp) {
        if (!route) return true;
        const float L = route->length();
        const float behind = std::fmod(progress - routeDistanceOf(*route, cp.transform().position()) + 2.0f * L, L);
        return behind <= 0.5f * L || behind >= L - 0.01f;  // within half a lap behind (or right at it)
    };
    bool anyBehind = false;
    rt.forEachWithTag("Checkpoint", [&](const pr::GameObject& cp) { anyBehind = anyBehind || behindProgress(cp); });
    pr::GameObject* best = nullptr;
    float bestDistance = 0.0f;
    rt.forEachWithTag("Checkpoint", [&](pr::GameObject& cp) {
        if (anyBehind && !behindProgress(cp)) return;
        const pr::Vec3 d = cp.transform().position() - from;
        const float d2 = glm::dot(d, d);
        if (!best || d2 < bestDistance) {
            best = &cp;
            bestDistance = d2;
        }
    });
    return best;
}

void CarController::prepareRespawnCloud() {
    // Made with the car and switched off, so that a respawn creates no object.
    if (!RespawnCloud || cloud_) return;
    pr::GameObject& c = runtime().instantiate(*RespawnCloud, transform().position(), pr::kQuatIdentity);
    if (auto* fx = c.getComponent<pr::ParticleEffect>()) fx->clear();
    c.setActive(false);
    cloud_ = &c;
}

void CarController::onDestroy() {
    if (pr::GameObject* c = cloud_.get()) runtime().destroy(*c);
}

pr::Routine CarController::RepawnInitialization() {
    if (aiEnabled()) {
        carAI->StopCo();
        carAI->CarMoveForward = true;
        carAI->b_endBackward = false;
    }
    DeactivateCar();
    // One cloud per car, played again at every respawn.
    pr::Ref<pr::GameObject> cloud;
    if (pr::GameObject* c = cloud_.get(); c && !c->destroyRequested()) {
        c->transform().setPositionAndRotation(transform().position(), pr::kQuatIdentity);
        c->setActive(true);
        if (auto* fx = c->getComponent<pr::ParticleEffect>()) {
            fx->clear();
            fx->play();
        }
        cloud = c;
    } else if (RespawnCloud) {
        cloud = &runtime().instantiate(*RespawnCloud, transform().position(), pr::kQuatIdentity);
        cloud_ = cloud;
    }
    pr::Vec3 S = transform().position();
    pr::Vec3 T = S;
    pr::Quat R = transform().rotation();
    if (pr::GameObject* cp = FindClosestCheckpoint()) {
        T = cp->transform().position();
        R = cp->transform().rotation();
    }
    const auto dt = [this] { return runtime().time().deltaTime(); };

    // Our turn at the checkpoint (at once without a queue).
    co_await pr::waitUntil([this] {
        respawnOrder* queue = respawnManager.get();
        return !queue || queue->carCanGoToRespawnPosition(this);
    });
    // One second hidden where the car vanished.
    t = 0.0f;
    while (t < 1.0f) {
        if (!b_Pause) t = rise(t, 1.0f, dt());
        co_await pr::nextFrame();
    }
    // One second of glide to half a unit above the checkpoint, accelerating towards its end.
    t = 0.0f;
    const pr::Vec3 goal = T + pr::Vec3(0.0f, 0.5f, 0.0f);
    for (;;) {
        if (!b_Pause) {
            t = rise(t, 1.0f, dt());
            const float e = 1.0f - std::cos(t * pr::kPi * 0.5f);
            S = pr::lerp(S, goal, e);
            transform().setPosition(S);
            transform().setRotation(pr::nlerp(transform().rotation(), R, e));
        }
        if (t >= 1.0f) break;
        co_await pr::nextFrame();
    }
    if (pr::GameObject* c = cloud.get()) c->setActive(false);
    // Hover unseen until the spot is free, then leave the queue.
    while (respawnSpotTaken(*this))
        co_await pr::nextFrame();
    if (respawnOrder* queue = respawnManager.get()) queue->UpdateCarToRespawn(this);
    ActivateCar();
    t = 0.0f;
    if (b_AutoAcceleration) {
        b_CarIsRespawning = false;
        co_return;
    }
    // A player's respawn controls stay locked for one more second. This timer is the sequence's own: the
    // car lands from half a unit just now, and the landing re-roll restarts `t`, which would cut the
    // locked second short.
    for (float lock = 0.0f; lock < 1.0f;) {
        if (!b_Pause) lock = rise(lock, 1.0f, dt());
        co_await pr::nextFrame();
    }
    b_CarIsRespawning = false;
}

// ---------------------------------------------------------------------------------------------------
// The queue

int respawnOrder::checkpointNumber(const pr::GameObject* checkpoint) {
    if (!checkpoint) return -1;
    const std::string& name = checkpoint->name();
    int value = -1;
    auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (err != std::errc() || end != name.data() + name.size() || value < 0) return -1;
    return value;
}

void respawnOrder::ZNK_AddCarToRespawnList(CarController* newCar, pr::GameObject* checkpoint) {
    carList.push_back(newCar);
    checkPointNumber.push_back(checkpoint);
    canMove.push_back(true);
    if (!checkpoint) return;  // nowhere to go: nothing to share
    const int number = checkpointNumber(checkpoint);
    if (number < 0)
        runtime().log().write("ZNK Creator : checkpoint \"" + checkpoint->name() +
                              "\" is not named by a number");
    const bool taken = std::find(listNumber.begin(), listNumber.end(), number) != listNumber.end();
    if (taken)
        canMove.back() = false;
    else
        listNumber.push_back(number);
}

bool respawnOrder::carCanGoToRespawnPosition(const CarController* car) const {
    for (size_t i = 0; i < carList.size(); ++i)
        if (carList[i].get() == car && canMove[i]) return true;
    return false;
}

bool respawnOrder::carCanRespawn(const CarController* car) const {
    return car && respawnSpotTaken(*car);
}

bool respawnOrder::UpdateCarToRespawn(const CarController* car) {
    bool had = false;
    int number = -1;
    for (size_t i = carList.size(); i-- > 0;) {
        if (carList[i].get() != car) continue;
        if (checkPointNumber[i]) {
            had = true;
            number = checkpointNumber(checkPointNumber[i].get());
        }
        carList.erase(carList.begin() + ptrdiff_t(i));
        checkPointNumber.erase(checkPointNumber.begin() + ptrdiff_t(i));
        canMove.erase(canMove.begin() + ptrdiff_t(i));
    }
    if (!had) return true;
    std::erase(listNumber, number);
    for (size_t i = 0; i < carList.size(); ++i)
        if (checkPointNumber[i] && checkpointNumber(checkPointNumber[i].get()) == number) {
            canMove[i] = true;
            listNumber.push_back(number);
            break;
        }
    return true;
}

bool respawnSpotTaken(const CarController& car) {
    pr::PhysicsWorld* world = pr::physicsOf(car.runtime());
    if (!world) return false;
    thread_local std::vector<pr::Collider*> found;
    const pr::Transform& t = car.transform();
    world->overlapBox(t.position(), pr::Vec3(0.1f, 0.5f, 0.5f), t.rotation(), pr::kAllLayers, found);
    for (const pr::Collider* c : found) {
        const pr::GameObject* other = carOf(*c);
        if (!other || other == &car.gameObject()) continue;
        // A car that has finished coasts out of the way of the race and never holds up a respawn.
        const CarController* otherCar = other->getComponent<CarController>();
        if (!otherCar || !otherCar->raceIsFinished) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Upside-down detector

void CheckCarOnHisBack::onStart() {
    boxCollider = getComponent<pr::BoxCollider>();
}

void CheckCarOnHisBack::onTriggerEnter(pr::Collider& other) {
    pr::BoxCollider* box = boxCollider.get();
    if (!box || !box->enabled() || !gameObject().activeInHierarchy()) return;
    if (other.gameObject().compareTag("TriggerStart") || other.gameObject().compareTag("TriggerAI")) return;
    // Not another car (its body or its own roof) that the roof brushes: two upright cars side by side
    // after the finish would otherwise respawn each other every two seconds.
    if (pr::RigidBody* b = other.attachedRigidBody(); b && b->gameObject().compareTag("Car")) return;
    startRoutine("CarOnBackTimer", CarOnBackTimer());
}

void CheckCarOnHisBack::onTriggerExit(pr::Collider&) {
    stopRoutine("CarOnBackTimer");
}

pr::Routine CheckCarOnHisBack::CarOnBackTimer() {
    for (float timer = 0.0f;;) {
        // Its own flag, or the car's: the race's pause reaches the car.
        const CarController* car = carController.get();
        if (!b_Pause && !(car && car->b_Pause)) timer = rise(timer, 2.0f, runtime().time().deltaTime());
        if (timer >= 2.0f) break;
        co_await pr::nextFrame();
    }
    if (CarController* car = carController.get()) car->RespawnTheCar();
}
