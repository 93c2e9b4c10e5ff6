// CarAI: set-up · the physics step (obstacle scan, car alongside, steering, pedals, stuck check) · the bump
// by a player car · timed sequences · random values and difficulty. CheckOtherCarCollision at the end.
#include "ai/car_ai.h"

#include <cmath>

#include "ai/car_path_follow.h"
#include "ai/difficulty_manager.h"
#include "persistence/keys.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "vehicle/car_controller.h"

namespace {

/// The car a collider belongs to: the object of its rigid body (a car's colliders sit on its parts), or
/// its own object when static; null unless that object is tagged "Car".
pr::GameObject* carOf(pr::Collider* c) {
    if (!c) return nullptr;
    pr::RigidBody* body = c->attachedRigidBody();
    pr::GameObject& o = body ? body->gameObject() : c->gameObject();
    return o.compareTag("Car") ? &o : nullptr;
}

/// Runs its function when it goes out of scope: at a sequence's end, and also when the sequence is
/// stopped (a respawn stops every sequence of the AI), so that what the sequence changed is put back.
template <class F>
struct OnExit {
    F f;
    ~OnExit() { f(); }
};
template <class F>
OnExit(F) -> OnExit<F>;

/// A sequence timer rising towards `goal` at 1 per second. Within a rounding error of the goal it is the
/// goal, so that a one-second timer takes 50 frames of 0.02 s and not 51.
float rise(float timer, float goal, float dt) {
    const float t = pr::moveTowards(timer, goal, dt);
    return std::fabs(goal - t) < 1.0e-4f ? goal : t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Set-up

void CarAI::onStart() {
    carController = getComponent<CarController>();
    if (CarController* car = carController.get()) scanIn_ = car->playerNumber % kGiveWayScanEvery;
    overlaps_.reserve(32);  // a pack's worth, so that the search never allocates in a race
    candidates_.reserve(16);
    if (CarController* car = carController.get())
        if (pr::GameObject* t = runtime().find(pathTargetName(car->playerNumber, true))) Target = t;
    initRandomValue();
    warmRoutines();
}

void CarAI::warmRoutines() {
    // Every car of a field may run its three sequences at once: room for them in the runtime's lists,
    // and one fresh frame of each for the frame pool (made and dropped unstarted: nothing of them runs).
    runtime().reserveRoutines(3);
    pr::frame_pool::Growth grow;
    pr::Routine backward = WaitBeforeGoBackward();
    pr::Routine contact = WaitAfterContact();
    pr::Routine decision = Take_Decision_Because_Car_Touch_Other_Car_On_His_Right();
}

float CarAI::AngleDir(const pr::Vec3& forward, const pr::Vec3& targetDir, const pr::Vec3& up) {
    // The sign of the triple product gives the side. Forward (0,0,1), target (1,0,0) and up
    // (0,1,0) give a cross product of (0,1,0) and so 1, which steering takes as right. A target
    // straight ahead, straight behind or at zero distance gives 0.
    const float dir = glm::dot(glm::cross(forward, targetDir), up);
    if (dir > 0.0f) return 1.0f;
    if (dir < 0.0f) return -1.0f;
    return 0.0f;
}

std::optional<pr::RaycastHit> CarAI::ray(const pr::Vec3& from, const pr::Vec3& dir, float length,
                                         uint32_t mask) {
    pr::PhysicsWorld* world = pr::physicsOf(runtime());
    if (!world) return std::nullopt;
    ++raysLastStep;
    // The rays start on or inside the car's own colliders: they pass over its body.
    CarController* car = carController.get();
    return world->raycast(from, dir, length, pr::RayFilter{mask, car ? car->rb.get() : nullptr});
}

// ---------------------------------------------------------------------------------------------------
// The physics step

void CarAI::onPhysicsStep() {
    raysLastStep = 0;
    if (b_Impact) return;
    CarController* car = carController.get();
    if (!car) return;
    if (car->b_CarIsRespawning || car->b_CountdownActivate) {
        car->b_btn_Acce = false;
        car->b_btn_Break = false;
        return;
    }
    obstacleScan(*car);
    carAlongsideOnTheRight();
    steering(*car);
    pedals(*car);
    giveWayToSlowCar(*car);
    stuckCheck(*car);
}

void CarAI::obstacleScan(CarController& car) {
    // Names the side to turn away from; "Null" means the way is clear. It is reset even when a
    // part is missing and no ray is cast. ObstacleDistance keeps its old value, which steering
    // reads only when a side is set.
    Obstacles = "Null";

    pr::GameObject* nose = car.frontCapsuleCollider.get();
    pr::GameObject* w0 = car.RayCastWheels[0].get();
    pr::GameObject* w1 = car.RayCastWheels[1].get();
    if (!nose || !w0 || !w1) return;
    const pr::Transform& F = nose->transform();
    const pr::Vec3 f = F.forward(), r = F.right();
    const pr::Vec3 p0 = w0->transform().position(), p1 = w1->transform().position();
    // A, B and B' form one chain that stops at the first hit, so with C and D a step casts three
    // rays here when A hits and five when A and B both miss.
    const float L = raycastLength;
    // A: straight ahead from the nose; the side of the hit normal decides.
    if (auto a = ray(F.position(), f, L, myLayerMask)) {
        ObstacleDistance = a->distance;
        angleObstacle = pr::signedAngle2D(pr::Vec2(a->normal.x, a->normal.z), pr::Vec2(f.x, f.z));
        Obstacles = angleObstacle < 0.0f ? "Left" : "Right";
    } else if (auto b = ray(p1, f, 0.5f * L, myLayerMask)) {  // B: ahead of the front-left wheel
        ObstacleDistance = b->distance;
        Obstacles = "Left";
    } else if (auto b2 = ray(p0, f, 0.5f * L, myLayerMask)) {  // B': ahead of the front-right wheel
        ObstacleDistance = b2->distance;
        Obstacles = "Right";
    }
    // C and D always, angled outwards; D is cast last and so decides over C.
    if (auto c = ray(p0, f + 0.4f * r, 0.7f * L, myLayerMask)) {
        // A hit here replaces both the side and the distance found above, even when that obstacle
        // was nearer.
        ObstacleDistance = c->distance;
        Obstacles = "Right";
    }
    if (auto d = ray(p1, f - 0.4f * r, 0.7f * L, myLayerMask)) {
        ObstacleDistance = d->distance;
        Obstacles = "Left";
    }
}

void CarAI::carAlongsideOnTheRight() {
    pr::GameObject* P = obj_pivotCheckCarCollisionFrontRight.get();
    pr::GameObject* Q = obj_pivotCheckCarCollisionRearRight.get();
    if (!P || !Q) return;
    const pr::Transform& pt = P->transform();
    const pr::Transform& qt = Q->transform();
    // The front pivot looks backwards and the rear one forwards, both about 11 degrees to the
    // right (0.2 to 1). Both have to meet a car; the second ray is cast only when the first did.
    auto e = ray(pt.position(), -pt.forward() + 0.2f * pt.right(), 0.45f, pr::kAllLayers);
    if (e && carOf(e->collider)) {
        auto f = ray(qt.position(), qt.forward() + 0.2f * qt.right(), 0.45f, pr::kAllLayers);
        if (f && carOf(f->collider)) {
            IsTouchingCar_OnHisRight = true;
            // The timer alone is not enough: it stays at 0 if the game is paused when the sequence
            // starts, so the running check is needed to prevent a second one. SecondCarOnRight is
            // set first because the sequence reads it.
            if (WaitBeforeTakingDecision == 0.0f &&
                !isRoutineRunning("Take_Decision_Because_Car_Touch_Other_Car_On_His_Right")) {
                SecondCarOnRight = carOf(f->collider);
                startRoutine("Take_Decision_Because_Car_Touch_Other_Car_On_His_Right",
                             Take_Decision_Because_Car_Touch_Other_Car_On_His_Right());
            }
            return;
        }
    }
    IsTouchingCar_OnHisRight = false;
}

void CarAI::steering(CarController& car) {
    pr::GameObject* nose = car.frontCapsuleCollider.get();
    pr::GameObject* target = Target.get();
    const pr::Vec3 p = nose ? nose->transform().position() : transform().position();
    const pr::Vec3 d = (target ? target->transform().position() : p) - p;
    const pr::Vec3 h = transform().forward();
    // Measured on the ground plane, from the nose to the target. Without a target d is zero, so
    // AngleDir gives 0 and, driving forwards with no obstacle, neither turn button is held.
    angle = pr::angle2D(pr::Vec2(d.x, d.z), pr::Vec2(h.x, h.z));
    const float s = AngleDir(h, d, transform().up());
    if (b_contactWithOtherCar) return;

    float k;
    auto steer = [&](bool right) {
        car.b_btn_Right = right;
        car.b_btn_Left = !right;
    };
    if (b_DisableRotation) {
        // Backing up turns the buttons round: towards the obstacle's side, and left when there is
        // none. k is a fixed 2, the value that 30 degrees give in forward driving.
        steer(Obstacles == "Right");
        k = 2.0f;
    } else {
        // Turns harder the further the aim is off: 7.5 degrees give 0.5, 30 give 2. Within 2
        // degrees both buttons are released, but the turn rate below still follows k.
        k = angle / 15.0f;
        if (Obstacles == "Null") {
            if (s == 1.0f && angle > 2.0f) {
                steer(true);
            } else if (s == -1.0f && angle > 2.0f) {
                steer(false);
            } else {
                car.b_btn_Left = false;
                car.b_btn_Right = false;
            }
        } else {
            steer(Obstacles == "Left");
        }
    }
    const float rate = float(CarAIEulerRotation) + offsetRandomEulerAngle;
    if (Obstacles == "Null") {
        // After an obstacle the pull towards the target returns over 2 seconds, as smoothAvoid
        // climbs from 0 by 0.5 per second. With k = 2, one second after the way is clear the
        // factor is 0.5 * 2 = 1.
        smoothAvoid = pr::moveTowards(smoothAvoid, 1.0f, 0.5f * frameTime());
        car.eulerAngleVelocity.y = smoothAvoid * k * rate;
    } else {
        smoothAvoid = 0.0f;
        const float m = car.b_UseSlidingSystem ? 0.1f : 9.0f;
        // The curve is read at 0 for an obstacle at full ray length and closer to 1 as it nears:
        // at a quarter of raycastLength it is read at 0.75. raycastLength must not be 0.
        car.eulerAngleVelocity.y = curveOvaidObstacle(1.0f - ObstacleDistance / raycastLength) * rate * m;
    }
}

void CarAI::pedals(CarController& car) {
    if (b_Pause || b_contactWithOtherCar) return;
    // WaitBeforeGoBackward flips CarMoveForward to back the car up, which is done by holding the
    // brake. b_DisableRotation takes effect in the next step's steering.
    if (CarMoveForward) {
        b_DisableRotation = false;
        car.b_btn_Acce = true;
        car.b_btn_Break = false;
    } else {
        b_DisableRotation = true;
        car.b_btn_Acce = false;
        car.b_btn_Break = true;
    }
}

void CarAI::giveWayToSlowCar(CarController& car) {
    givingWay_ = false;
    const bool wasBackingUp = backingUp_;
    backingUp_ = false;
    if (!giveWayToSlowCars) return;
    const pr::RigidBody* mine = car.rb.get();
    pr::PhysicsWorld* world = pr::physicsOf(runtime());
    if (!mine || !world || b_DisableRotation || b_contactWithOtherCar || b_Pause) return;
    const pr::Transform& t = transform();
    const pr::Vec3 h = t.forward(), right = t.right();
    // The nearest slow car whose centre lies in our path ahead. The obstacle rays are too narrow for
    // this: a car half across our line, its centre a car width to one side, slips between them. The box
    // ahead is searched every few steps (staggered between the cars) and reaches a little further than
    // the give-way reach; the cars it found are weighed every step.
    // Before its launch (the first pedal after the countdown) a car looks every step: it must know at
    // once whether to forgo the launch.
    if (--scanIn_ <= 0 || car.b_MaxAccelerationAfterCountdown) {
        scanIn_ = kGiveWayScanEvery;
        const float length = kGiveWayReach + 0.5f;
        world->overlapBox(t.position() + h * (0.5f * length), pr::Vec3(kGiveWayHalfPath + 0.15f, 0.25f, 0.5f * length),
                          t.rotation(), myLayerMask, overlaps_, false);
        candidates_.clear();
        for (pr::Collider* c : overlaps_)
            if (pr::GameObject* o = carOf(c); o && o != &gameObject())
                if (auto* cc = o->getComponent<CarController>()) {
                    bool known = false;
                    for (const auto& k : candidates_) known = known || k.get() == cc;
                    if (!known) candidates_.emplace_back(cc);
                }
    }
    const CarController* other = nullptr;
    float ahead = kGiveWayReach, side = 0.0f, theirSpeed = 0.0f;
    for (const pr::Ref<CarController>& ref : candidates_) {
        const CarController* cc = ref.get();
        const pr::RigidBody* body = cc ? cc->rb.get() : nullptr;
        if (!body) continue;
        const pr::Vec3 rel = cc->transform().position() - t.position();
        const float a = glm::dot(rel, h), sd = glm::dot(rel, right), v = glm::dot(body->velocity(), h);
        // A car racing on ahead, or a computer car getting going (its throttle down: the pack at the
        // start), is left to the obstacle rays. A player's car is given way to while slow, throttle or not.
        if (a <= 0.0f || a >= ahead || std::fabs(sd) > kGiveWayHalfPath || v > kSlowCarSpeed) continue;
        if (cc->b_AutoAcceleration && cc->Input_Acceleration > 0.5f && v >= 0.0f) continue;
        other = cc;
        ahead = a;
        side = sd;
        theirSpeed = v;
    }
    if (!other) return;
    givingWay_ = true;
    const float mySpeed = glm::dot(mine->velocity(), h);
    // The start's launch puts the throttle to full on the first pedal, brake or not: a car starting
    // close behind a standing one forgoes it.
    if (ahead < kGiveWayCreepGap) car.b_MaxAccelerationAfterCountdown = false;
    // Too close to turn out (a car turns only above 0.4 units/s, and the pedals are smoothed): back up
    // straight until there is room to go round.
    if ((wasBackingUp && ahead < kGiveWayRoomGap) || (ahead < kGiveWayBackUpGap && mySpeed < 0.3f)) {
        backingUp_ = true;
        car.b_btn_Acce = false;
        car.b_btn_Break = true;
        car.b_btn_Left = car.b_btn_Right = false;
        return;
    }
    // Round the side with more room: away from the slow car's centre; dead behind it, towards the target.
    bool goRight = side < 0.0f;
    if (std::fabs(side) < 0.03f)
        if (pr::GameObject* target = Target.get())
            goRight = glm::dot(target->transform().position() - t.position(), right) >= 0.0f;
    car.b_btn_Right = goRight;
    car.b_btn_Left = !goRight;
    const float near = pr::clamp01(1.0f - ahead / kGiveWayReach);
    car.eulerAngleVelocity.y = (float(CarAIEulerRotation) + offsetRandomEulerAngle) * (1.0f + 2.0f * near);
    // Close behind it, only creep while turning out; further back, brake while the gap closes too fast
    // to steer out of.
    const float closing = mySpeed - theirSpeed;
    if (ahead < kGiveWayBackUpGap) {
        car.b_btn_Acce = false;
        car.b_btn_Break = mySpeed > 0.15f;
    } else if (ahead < kGiveWayCreepGap) {
        car.b_btn_Acce = mySpeed < kGiveWayCreepSpeed;
        car.b_btn_Break = mySpeed > 2.0f * kGiveWayCreepSpeed;
    } else if (closing > 0.0f && ahead < closing * kGiveWayBrakeTime + 0.45f) {
        car.b_btn_Acce = false;
        car.b_btn_Break = mySpeed > 0.3f;
    }
}

void CarAI::stuckCheck(CarController& car) {
    if (b_Pause || car.raceIsFinished) return;
    const float v = car._localVelovity();
    // b_endBackward is true while WaitBeforeGoBackward runs, so a slow car does not start it
    // twice. Once the sequence ends the flag is false again, and a car still below 0.2 starts the
    // next round here.
    if (v < 0.2f && !CheckCarVelocity && !b_endBackward && !car.b_CarIsRespawning) {
        startRoutine("WaitBeforeGoBackward", WaitBeforeGoBackward());
    } else if (v >= 0.2f && CheckCarVelocity) {
        stopRoutine("WaitBeforeGoBackward");
        CarMoveForward = true;
        b_endBackward = false;
        b_DisableRotation = false;
    }
}

// ---------------------------------------------------------------------------------------------------
// The bump by a player car

void CarAI::onContactBegin(const pr::Collision& collision) {
    const float speed = glm::length(collision.relativeVelocity);
    const pr::GameObject* other = carOf(collision.collider);
    // Ignored are bumps up to 1.5, contacts with anything but a car, the car's own parts, and a
    // new bump during recovery.
    if (speed <= 1.5f || !other || other == &gameObject() || b_contactWithOtherCar) return;
    const CarAI* otherAI = other->getComponent<CarAI>();
    // A car whose CarAI is switched off is treated as a player's car.
    if (otherAI && otherAI->isActiveAndEnabled()) return;  // another computer car
    CarController* car = carController.get();
    if (!car) return;
    b_contactWithOtherCar = true;
    car->b_btn_Acce = false;
    car->b_btn_Break = false;
    impact = speed;
    startRoutine("WaitAfterContact", WaitAfterContact());
}

// ---------------------------------------------------------------------------------------------------
// Timed sequences

pr::Routine CarAI::WaitBeforeGoBackward() {
    // One round: wait, then respawn, drive on, or back up for carBackwardDuration.
    // HowManyTimeCarCantMove counts the rounds that backed up. From 0, three such rounds bring it
    // to 3, and the next wait to run out calls RespawnTheCar and sets it to 0.
    b_endBackward = true;
    // Finishing, however it happens, drives forwards again.
    OnExit finish{[this] {
        CarMoveForward = true;
        b_endBackward = false;
        b_DisableRotation = false;
    }};
    float timer = 0.0f;
    while (timer < carWaitBeforeBackwardDuration) {
        co_await pr::nextFrame();
        if (!b_Pause) timer = rise(timer, carWaitBeforeBackwardDuration, frameTime());
    }
    CarController* car = carController.get();
    if (HowManyTimeCarCantMove == 3) {
        runtime().log().write("Car need to be respawn");
        if (car) car->RespawnTheCar();
        HowManyTimeCarCantMove = 0;
        co_return;
    }
    // Moving again, or without a controller, the count starts over, so it takes rounds in a row to
    // reach 3.
    if (!car || car->_localVelovity() >= 0.2f) {
        HowManyTimeCarCantMove = 0;
        co_return;
    }
    runtime().log().write("Car need to go Backward");
    ++HowManyTimeCarCantMove;
    CarMoveForward = false;
    timer = 0.0f;
    while (timer < carBackwardDuration) {
        co_await pr::nextFrame();
        if (!b_Pause) timer = rise(timer, carBackwardDuration, frameTime());
    }
}

pr::Routine CarAI::WaitAfterContact() {
    OnExit done{[this] { b_contactWithOtherCar = false; }};  // never left frozen by a stopped recovery
    // From speed to seconds: 6 gives 1 s, while 5 or 3 gives 0.5 s. onContactBegin ignores further
    // bumps in that time.
    impact = impact > 5.0f ? 1.0f : 0.5f;
    float timer = 0.0f;
    while (timer < impact) {
        co_await pr::nextFrame();
        if (!b_Pause) timer = rise(timer, impact, frameTime());  // towards 1, stopping at impact
    }
}

pr::Routine CarAI::Take_Decision_Because_Car_Touch_Other_Car_On_His_Right() {
    // Two phases share one timer: from 0 to 1 the sequence only waits, from 1 to 4 the car makes
    // room and slows. A pause holds the timer in both.
    WaitBeforeTakingDecision = 0.0f;
    OnExit ready{[this] { WaitBeforeTakingDecision = 0.0f; }};
    // The timer rises before the first wait, so that it reads non-zero while the sequence runs.
    while (WaitBeforeTakingDecision < 1.0f) {
        if (!b_Pause) WaitBeforeTakingDecision = rise(WaitBeforeTakingDecision, 1.0f, frameTime());
        co_await pr::nextFrame();
    }
    auto otherCheck = [this]() -> CheckOtherCarCollision* {
        pr::GameObject* other = SecondCarOnRight.get();
        return other ? other->getComponent<CheckOtherCarCollision>() : nullptr;
    };
    if (allowRandomValues) {
        // The two aims are shifted in opposite directions, this car's to -0.15 and the other's to
        // 0.15 on the local x axis. No wait lies between this and `restore`, so stopping the
        // sequence cannot leave them shifted.
        if (pr::GameObject* t = Target.get()) t->transform().setLocalPosition(pr::Vec3(-0.15f, 0.0f, 0.0f));
        if (CheckOtherCarCollision* o = otherCheck()) o->ChangeCarTargetPosition(0.15f);
    }
    const float reference = carController ? carController->Force : 0.0f;
    // The drive force and the aims are put back at the end, and also when the sequence is stopped.
    OnExit restore{[this, reference, otherCheck] {
        // Runs before `ready`, being declared later: force and aims are back before the timer
        // reads 0 and a new sequence may start.
        if (CarController* car = carController.get()) car->Force = reference;
        if (allowRandomValues) {
            if (pr::GameObject* t = Target.get()) t->transform().setLocalPosition(pr::Vec3(0.0f));
            if (CheckOtherCarCollision* o = otherCheck()) o->ChangeCarTargetPosition(0.0f);
        }
    }};
    while (WaitBeforeTakingDecision < 4.0f) {
        if (!b_Pause) {
            WaitBeforeTakingDecision = rise(WaitBeforeTakingDecision, 4.0f, frameTime());
            // Falls by 80 per second to 80 below the reference: from 500 it reaches 420 when the
            // timer reads 2 and is held there until 4.
            if (CarController* car = carController.get())
                car->Force = pr::moveTowards(car->Force, reference - 80.0f, 80.0f * frameTime());
        }
        co_await pr::nextFrame();
    }
}

// ---------------------------------------------------------------------------------------------------
// Random values and difficulty

void CarAI::initRandomValue() {
    if (pr::GameObject* gm = runtime().find("Game_Manager"))
        if (auto* dm = gm->getComponent<DifficultyManager>()) difficultyManager = dm;
    DifficultyManager* dm = difficultyManager.get();
    CarController* car = carController.get();
    if (!dm || !car || car->playerNumber == 1) return;
    const int level = pr::prefsOf(runtime()).getInt(keys::DifficultyChoise);
    // Car 1 has left above, so the columns begin with car 2: car 2 uses column 0, car 4 column 2.
    const int c = car->playerNumber - 2;
    // The level is checked before its row is asked for its columns. On a bad level or car the
    // earlier values stay and nothing is drawn.
    if (level < 0 || size_t(level) >= dm->difficulties.size() || c < 0 ||
        size_t(c) >= dm->difficulties[size_t(level)].columns()) {
        runtime().log().write("ZNK Creator : the difficulty table has no column for car " +
                              std::to_string(car->playerNumber) + std::string(" at level ") +
                              std::to_string(level));
        return;
    }
    const _difficulties& d = dm->difficulties[size_t(level)];
    const size_t i = size_t(c);
    // The table gives both ends of the target range but only the lower ends of the speed and
    // rotation ranges; their upper ends are left as they were.
    car->offsetSpeedDifficultyManager = d.addGlobalSpeedOffset[i];
    successRate_BestTargetPos = d.waypointSuccesRate[i];
    TargetPosMin = d.waypointMinTarget[i];
    TargetPosMax = d.waypointMaxTarget[i];
    successRate_BestOffsetSpeed = d.speedSuccesRate[i];
    offsetSpeedMin = d.speedOffset[i];
    successRate_BestOffsetRandomEulerAngle = d.rotationSuccesRate[i];
    offsetRandomEulerAngleMin = d.rotationOffset[i];
    F_RandomCarValues();
}

void CarAI::F_RandomCarValues() {
    if (!allowRandomValues) return;
    pr::Random& rnd = runtime().random("drivers");
    // Each of the three values has its own draw. At a success rate of 70, a 70 still gives the
    // best value (aim in the middle, no offset) and a 71 picks from the range. That second draw is
    // made only on a miss, so the count taken from the "drivers" stream varies.
    int r = rnd.range(0, 101);
    if (pr::GameObject* t = Target.get())
        t->transform().setLocalPosition(r <= successRate_BestTargetPos
                                            ? pr::Vec3(0.0f)
                                            : pr::Vec3(rnd.range(TargetPosMin, TargetPosMax), 0.0f, 0.0f));
    r = rnd.range(0, 101);
    if (CarController* car = carController.get())
        car->randomSpeedOffset =
            r <= successRate_BestOffsetSpeed ? 0.0f : rnd.range(offsetSpeedMin, offsetSpeedMax);
    r = rnd.range(0, 101);
    offsetRandomEulerAngle = r <= successRate_BestOffsetRandomEulerAngle
                                 ? 0.0f
                                 : rnd.range(offsetRandomEulerAngleMin, offsetRandomEulerAngleMax);
}

// ---------------------------------------------------------------------------------------------------
// CheckOtherCarCollision

void CheckOtherCarCollision::onStart() {
    // Values already set are kept. The target is looked up by the same name as in CarAI::onStart,
    // so both components move the same object.
    if (!car) car = getComponent<CarAI>();
    if (!CarTarget)
        if (const CarController* c = getComponent<CarController>())
            if (pr::GameObject* t = runtime().find(pathTargetName(c->playerNumber, true))) CarTarget = t;
}

void CheckOtherCarCollision::ChangeCarTargetPosition(float NewPosX) {
    // Called from the other car's sequence with 0.15 and later with 0. The whole local position is
    // set, so y and z become 0 too.
    if (pr::GameObject* t = CarTarget.get()) t->transform().setLocalPosition(pr::Vec3(NewPosX, 0.0f, 0.0f));
}
