// ZNK_carV1: the car's physics step. Order: networked guard, pause, respawn request, throttle, steering,
// body roll, suspension, landing, then grip and drive (grounded) or airborne handling, reverse factor,
// centre of mass and wheel spin, yaw and speed limit, slow-car grip, stuck timer.
#include <algorithm>
#include <cmath>

#include "ai/car_ai.h"
#include "vehicle/car_controller.h"
#include "vehicle/game_mode.h"

// The surface is applied before the driving model so that grip and drive share match the ground of
// this step. The ray counter is cleared ahead of both.
void CarController::onPhysicsStep() {
    if (b_UseSlidingSystem) return;
    raysLastStep = 0;
    if (!b_Pause && !(IsMultiplayer && !b_IsMine)) CheckSurface();
    ZNK_carV1();
}

std::optional<pr::RaycastHit> CarController::ray(const pr::Vec3& from, const pr::Vec3& dir, float length,
                                                 uint32_t mask) {
    // Without a physics world the cast reads as a miss and is not counted, so the wheels behave as
    // if in the air.
    if (!world_) return std::nullopt;
    ++raysLastStep;
    // Every ray of the car starts inside its own colliders, which it could never hit: it passes over them.
    return world_->raycast(from, dir, length, pr::RayFilter{mask, rb.get()});
}

// Velocity and speed are sampled once and handed to the stages, so they all judge the same state.
// Commands come first because the later stages read the throttle and steering they set, and
// suspension precedes traction because it counts the wheels in contact. While paused, only the
// slow-car stage runs.
void CarController::ZNK_carV1() {
    if (IsMultiplayer && !b_IsMine) return;  // 0. another device drives this car
    pr::RigidBody* body = rb.get();
    if (!body) return;
    const float dt = runtime().time().deltaTime();
    const pr::Vec3 velocity = body->velocity();
    const float speed = glm::length(velocity);
    if (!b_Pause) {
        pr::Input& in = pr::inputOf(runtime());
        // 2. Respawn request.
        // Held, or tapped since the last step (a tap can fall between two steps).
        const bool asked = in.getKey(key_Respawn) || in.getKeyDownSinceStep(key_Respawn) || b_RespawnMobile ||
                           (playerNumber <= 2 && (in.getButton(Respawn) || in.getButtonDownSinceStep(Respawn)));
        // The touch latch is cleared only on acceptance, so a request refused here stays pending.
        // Cars with b_AutoAcceleration are left out; the stuck timer recovers them instead.
        if (asked && !raceIsFinished && !b_CountdownActivate && !b_CarIsRespawning && !b_AutoAcceleration) {
            b_RespawnMobile = false;
            // In an online game the request is used up without starting a respawn from here.
            if (!gameModeIsOnline(runtime())) RespawnTheCar();
        }
        stepCommands(dt, speed);
        stepBodyRoll(speed);
        // In the car's own frame z is forward, y is up and x is sideways; the later thresholds on
        // lv depend on this.
        const pr::Vec3 lv = transform().inverseTransformDirection(velocity);
        stepSuspension(dt, speed, lv);
        // 7. Landing trigger (the ray only matters while falling).
        if (lv.y < -0.2f && NumberOfWheelThatTouchGround > 2 && b_allowRandomCarValue &&
            ray(transform().position(), pr::kVecDown, 0.3f, myLayerMask))
            startRoutine("I_AllowRandomCarValue", I_AllowRandomCarValue());
        stepTraction(dt, speed, lv);
    }
    stepSlowGripAndStuck(dt, speed);
}

// 3 and 4: throttle and steering commands.
void CarController::stepCommands(float dt, float speed) {
    pr::Input& in = pr::inputOf(runtime());
    const bool player = !b_AutoAcceleration;
    auto axis = [&](const std::string& name) { return in.getAxisRaw(name); };
    bool accelerate = false, brake = false;
    // Different names mean separate throttle and brake controls. Equal names mean one shared axis,
    // where below -0.5 accelerates and above 0.5 brakes; that mode leaves Force and
    // b_CarMoveForward untouched.
    if (Input_Accelerator != Input_Break) {
        if (b_btn_Acce || (player && (axis(Input_Accelerator) == 1.0f || in.getKey(key_Up)))) {
            accelerate = true;
            // Throttle builds at 8 per second, so 0 to 1 takes 0.125 s. Braking moves at 4 per
            // second, so going from full throttle to full reverse takes 0.5 s.
            Input_Acceleration = pr::moveTowards(Input_Acceleration, 1.0f, 8.0f * dt);
            // Recomputed on each accelerating step, so the nitro boost ends on the first such step
            // after b_btn_Nos drops.
            Force = b_btn_Nos ? 120.0f + NitroBoost : 120.0f;
            b_CarMoveForward = true;
        } else if (b_btn_Break || (player && (axis(Input_Break) > 0.0f || in.getKey(key_Down)))) {
            brake = true;
            Input_Acceleration = pr::moveTowards(Input_Acceleration, -1.0f, 4.0f * dt);
            b_CarMoveForward = false;
        }
    } else {
        if (b_btn_Acce || (player && (axis(Input_Accelerator) < -0.5f || in.getKey(key_Up)))) {
            accelerate = true;
            Input_Acceleration = pr::moveTowards(Input_Acceleration, 1.0f, 8.0f * dt);
        } else if (b_btn_Break || (player && (axis(Input_Accelerator) > 0.5f || in.getKey(key_Down)))) {
            brake = true;
            Input_Acceleration = pr::moveTowards(Input_Acceleration, -1.0f, 4.0f * dt);
        }
    }
    if (!accelerate && !brake) Input_Acceleration = pr::moveTowards(Input_Acceleration, 0.0f, 4.0f * dt);
    b_CarAccelerate = accelerate || brake;

    // 4. Steering.
    const bool separate = Input_Left != Input_Right;
    const float leftValue = player ? axis(Input_Left) : 0.0f;
    const float rightValue = player ? (separate ? axis(Input_Right) : leftValue) : 0.0f;
    // On a shared axis left is the negative side; with separate names each side reports a positive
    // value. The 0.4 threshold keeps small stick movements from steering.
    const bool leftAxis = separate ? leftValue >= 0.4f : leftValue <= -0.4f;
    const bool rightAxis = rightValue >= 0.4f;
    int s = 0;
    bool digital = false;  // a key, a touch button, or an axis at its stop (a d-pad, a stick pushed fully)
    if (player) {
        const bool keyLeft = b_btn_Left || in.getKey(key_Left), keyRight = b_btn_Right || in.getKey(key_Right);
        // The direction already being steered keeps priority while both are held. Changing
        // straight from right to left passes through one step with s at 0, which clears
        // turnDirection and lets the new side in.
        if ((keyLeft || leftAxis) && turnDirection != 1) {
            s = -1;
            digital = keyLeft || std::fabs(leftValue) >= 1.0f;
        } else if ((keyRight || rightAxis) && turnDirection != -1) {
            s = 1;
            digital = keyRight || std::fabs(rightValue) >= 1.0f;
        }
    } else {
        // Computer cars steer through the touch flags alone, so keys and pads cannot disturb them.
        s = b_btn_Left ? -1 : (b_btn_Right ? 1 : 0);
    }
    // The steering assist: all-or-nothing steering of a local player's car gets less lock the faster the
    // car goes, so that a held key takes a fast bend instead of spinning the car round it.
    const float top = topSpeed();
    // With the default curve the lock is 1 up to 30% of top speed and falls to 0.45 at top speed.
    // The 0.05 floor keeps some steering whatever the curve says, and testing top first avoids
    // dividing by zero.
    steeringLock = player && b_SteeringAssist && digital && top > 0.0f
                       ? std::clamp(curveSteeringAssist(pr::clamp01(speed / top)), 0.05f, 1.0f)
                       : 1.0f;
    if (s != 0) {
        // This ramp is the time axis of curveRotation, so the curve shapes how steering speed
        // builds while a direction is held.
        ReachMaxRotation = pr::moveTowards(ReachMaxRotation, 1.0f, (CarRotationSpeed + offsetRotationForMobile) * dt);
        // With less lock to reach, the key reaches it sooner: a quick, small steer at speed.
        const float rate = 1.0f + 0.6f * (1.0f - steeringLock);
        // At a lock of 0.45 the rate factor is 1.33. With a flat curve of 1 that is about 8 per
        // second, reaching the lock in roughly 0.06 s, against 0.17 s for full lock at the plain
        // rate.
        btn_Rotation = pr::moveTowards(btn_Rotation, float(s), rate * 6.0f * curveRotation(ReachMaxRotation) * dt);
        // Also pulls the steering in at once when the lock shrinks below the angle already
        // reached, as happens while speeding up with a key held.
        btn_Rotation = std::clamp(btn_Rotation, -steeringLock, steeringLock);
        turnDirection = s;
        return;
    }
    bool hold = false;
    if (player) {
        const bool touch = b_btn_Left || b_btn_Right;
        const bool axisNonZero = separate ? (leftValue != 0.0f || rightValue != 0.0f) : leftValue != 0.0f;
        // Touch steering combined with a key and a live axis keeps the current angle instead of
        // centring it.
        hold = touch && axisNonZero && (in.getKey(key_Left) || in.getKey(key_Right));
    }
    if (!hold) {
        // Centring takes 0.2 s from full lock. Clearing turnDirection below is what allows the
        // opposite side to be chosen on the next step.
        btn_Rotation = pr::moveTowards(btn_Rotation, 0.0f, 5.0f * dt);
        ReachMaxRotation = pr::moveTowards(ReachMaxRotation, 0.0f, 5.0f * dt);
        turnDirection = 0;
    }
}

// 5. Body roll.
void CarController::stepBodyRoll(float speed) {
    const float dt = runtime().time().deltaTime();
    if (!onlineNoFakeRotation) {
        const bool player = !b_AutoAcceleration;
        // A computer car leans only when its AI's steering angle passes 10 degrees, so small path
        // corrections do not rock the body.
        const bool carTurns = player || (carAI && std::fabs(carAI->angle) > 10.0f);
        // With BodyRotationValue at 5, a player's car leans 5 degrees in 0.05 s, while a computer
        // car leans 7 degrees in 0.7 s.
        const float rate = player ? 100.0f : 10.0f;
        const float roll = player ? BodyRotationValue : BodyRotationValue + 2.0f;
        float goal = 0.0f;
        if (speed > 0.2f && turnDirection == 1 && carTurns)
            goal = -roll;
        else if (speed > 0.2f && turnDirection == -1 && carTurns)
            goal = roll;
        tmpFakeBodyRotation = pr::moveTowards(tmpFakeBodyRotation, goal, rate * dt);
    }
    // Only the drawn body group tilts; the rigid body is not rotated. With onlineNoFakeRotation
    // set, the last roll is still written but no longer changes.
    if (pr::GameObject* g = Grp_BodyPlusBlobShadow.get()) {
        pr::Vec3 e = g->transform().localEulerAngles();
        g->transform().setLocalEulerAngles(pr::Vec3(e.x, e.y, tmpFakeBodyRotation));
    }
}

// 6. Suspension, wheel by wheel.
void CarController::stepSuspension(float dt, float speed, const pr::Vec3&) {
    pr::RigidBody& body = *rb;
    // Rebuilt on each step: traction uses the count to tell ground from air, and StopAcceleration
    // to withhold the drive force.
    NumberOfWheelThatTouchGround = 0;
    StopAcceleration = false;
    bool slopeKnown = false;
    float slopeAngle = 0.0f;
    for (size_t i = 0; i < RayCastWheels.size(); ++i) {
        pr::GameObject* wheel = RayCastWheels[i].get();
        if (!wheel) continue;
        const pr::Transform& wt = wheel->transform();
        const pr::Vec3 origin = wt.position();
        const pr::Vec3 wheelUp = wt.up();
        pr::GameObject* holder = i < Wheel_X_Rotate.size() ? Wheel_X_Rotate[i].get() : nullptr;
        const float rest = i < Wheel_X_RefLocalPosition.size() ? Wheel_X_RefLocalPosition[i] : 0.0f;
        auto hit = ray(origin, -wheelUp, dis, myLayerMask);
        // A wheel in the air gets no force and its spring state stays as it was, so the first
        // contact afterwards measures spring velocity from the last contact's length. The drawn
        // wheel eases to its rest height at 1 unit per second.
        if (!hit) {
            if (holder) {
                float y = pr::moveTowards(holder->transform().localPosition().y, rest, dt);
                holder->transform().setLocalPosition(pr::Vec3(0.0f, y, 0.0f));
            }
            continue;
        }
        // 6.2 spring state
        previous_Length2[i] = current_Length2[i];
        // Length here is compression: with restLength 0.15 and a hit at 0.10 it is 0.05. If the
        // previous value was 0.04 and dt is 0.02, the spring velocity is 0.5. A hit beyond
        // restLength makes it negative, and the spring then pulls down. The division requires a dt
        // above zero.
        current_Length2[i] = restLength - hit->distance;
        springVelocity2[i] = (current_Length2[i] - previous_Length2[i]) / dt;
        springforce2[i] = springConstant * current_Length2[i];
        damperForce2[i] = damperConstant * springVelocity2[i];
        // 6.3 slope hold
        if (speed < 2.0f && Input_Acceleration == 0.0f) {
            if (speed < 0.5f) {
                Slide_03 = pr::moveTowards(Slide_03, 1.0f, dt);
                // This runs once per touching wheel, so four wheels in contact move the shares
                // four times as far in a step.
                const float r = 0.1f * curve_01(Slide_03) * dt;
                Slide_01 = pr::moveTowards(Slide_01, 0.0f, r);
                Slide_02 = pr::moveTowards(Slide_02, 1.0f, r);
            } else {
                // Only this branch reads the slope, and the body does not move within a step: one slope
                // ray, cast when first needed, serves every wheel. It reaches as far as the wheels' rays
                // twice over (a miss reads as flat ground, as does flat ground far below).
                if (!slopeKnown) {
                    slopeKnown = true;
                    if (auto ground = ray(transform().position(), -transform().up(), 2.0f * dis, myLayerMask)) {
                        const pr::Vec3 n = ground->normal;
                        // World up projected onto the ground plane points uphill. Its angle to
                        // straight down is 90 degrees plus the slope, and its length vanishes on
                        // level ground, where normalizing would divide by zero.
                        const pr::Vec3 u = pr::kVecUp - n * glm::dot(n, pr::kVecUp);
                        slopeAngle = glm::dot(u, u) < 1e-12f ? 0.0f : pr::angle(glm::normalize(u), pr::kVecDown);
                    }
                }
                // A 30 degree slope gives an angle of 120 and x of 0.33, so the goals are 0.67 and
                // 0.33. Level ground gives x of -1 and goals of 2 and -1, which still sum to 1 and
                // so leave the force the same when wheelUp is vertical.
                const float x = (slopeAngle - 90.0f) / 90.0f;
                Slide_01 = pr::moveTowards(Slide_01, 1.0f - x, 0.1f * dt);
                Slide_02 = pr::moveTowards(Slide_02, x, 0.1f * dt);
                Slide_03 = 0.0f;
            }
        } else {
            // Once the car moves or has throttle, the force returns to wheelUp, five times faster
            // than the hold builds up for the same curve value.
            Slide_03 = pr::moveTowards(Slide_03, 1.0f, dt);
            const float r = 0.5f * curve_01(Slide_03) * dt;
            Slide_01 = pr::moveTowards(Slide_01, 1.0f, r);
            Slide_02 = pr::moveTowards(Slide_02, 0.0f, r);
        }
        // 6.4 spring force
        const pr::Vec3 f = (wheelUp * Slide_01 + pr::kVecUp * Slide_02) * (springforce2[i] + damperForce2[i]);
        // Applied at the wheel rather than the centre, so uneven compression also pitches and
        // rolls the body.
        body.addForceAtPosition(f, origin);
        // 6.5 a wall under a wheel ends the loop
        if (hit->gameObject && hit->gameObject->compareTag("Wall")) {
            StopAcceleration = true;
            break;
        }
        // 6.6 visual wheel
        if (holder) {
            pr::Transform& ht = holder->transform();
            if (hit->distance > 0.1f) {
                const float offset = i < 2 ? offsetWheelFront : offsetWheelRear;
                pr::Vec3 p = ht.position();
                // The height is set in world space from the hit point, then x and z are zeroed in
                // local space so the wheel stays on its own axis. The local height is capped at 0,
                // and at or below the rest height it eases towards rest.
                p.y = hit->point.y - 0.03f + offset;
                ht.setPosition(p);
                ht.setLocalPosition(pr::Vec3(0.0f, ht.localPosition().y, 0.0f));
                if (ht.localPosition().y > 0.0f) ht.setLocalPosition(pr::Vec3(0.0f));
                float y = ht.localPosition().y;
                if (y <= rest) ht.setLocalPosition(pr::Vec3(0.0f, pr::moveTowards(y, rest, dt), 0.0f));
            } else {
                ht.setLocalPosition(pr::Vec3(0.0f));
            }
        }
        ++NumberOfWheelThatTouchGround;  // 6.7
    }
}

// 8 to 12: grip, drive, drift, engine pitch, reverse factor, centre of mass, yaw and speed limit.
void CarController::stepTraction(float dt, float speed, const pr::Vec3& lv) {
    pr::RigidBody& body = *rb;
    pr::Input& in = pr::inputOf(runtime());
    const bool player = !b_AutoAcceleration;
    // Fewer than two touching wheels counts as airborne: grip, drive and drift are skipped, while
    // the reverse factor, yaw and speed limit below still run.
    const int n = NumberOfWheelThatTouchGround;
    const float top = topSpeed();
    pr::AudioSource* engine = audio_.get();
    pr::AudioSource* squeal = objSkid_Sound.get();

    if (n < 2) {  // 8. airborne
        if (engine) engine->pitch = pr::moveTowards(engine->pitch, 0.5f, dt);
        // Once is true while the tyre squeal is unmuted, so the sound is switched only on a
        // change.
        if (Once && squeal) {
            squeal->mute = true;
            Once = false;
        }
    } else {  // 9. grounded
        const pr::Vec3 lo = transform().inverseTransformDirection(-body.velocity());
        // Resistance differs by direction: CoeffZ acts on sideways motion (x) and Coeff on forward
        // motion (z). With the defaults, 1 unit/s sideways meets a force of 52.5, but 1 unit/s
        // forward only 5.25, which is what makes the car follow its nose.
        body.addRelativeForce(pr::Vec3(lo.x * CoeffZ, lo.y, lo.z * Coeff) * BrakeForce);
        const pr::Vec3 forcePoint = t_ApplyForce ? t_ApplyForce->transform().position() : transform().position();
        if (Input_Acceleration < 0.0f)
            tmpmulti = pr::lerp(tmpmulti, 0.25f, 4.0f * dt);
        else if (Input_Acceleration > 0.0f)
            tmpmulti = pr::lerp(tmpmulti, 1.0f, 4.0f * dt);
        // Reads the controls directly rather than Input_Acceleration, so the drive force stops as
        // soon as the pedal is released, while the smoothed throttle is still falling.
        // b_AccelerationImpact blocks only the accelerator key in this test.
        const bool pedal = b_btn_Acce || b_btn_Break ||
                           (player && (std::fabs(in.getAxisRaw(Input_Accelerator)) > 0.5f ||
                                       std::fabs(in.getAxisRaw(Input_Break)) > 0.5f ||
                                       (in.getKey(key_Up) && !b_AccelerationImpact) || in.getKey(key_Down)));
        if (!pedal) {
            ReachMaxRotationAcc = 0.0f;
        } else if (!StopAcceleration) {
            // Climbs from 0 to 1 in 0.5 s as the time axis of curveAcceleration. Against a wall it
            // is neither raised nor reset, so the car resumes from the same point.
            ReachMaxRotationAcc = pr::moveTowards(ReachMaxRotationAcc, 1.0f, 2.0f * dt);
            if (!raceIsFinished && !b_CountdownActivate) {
                // Runs once per computer car, on its first driven step after the countdown: it
                // skips the throttle, strength and curve ramps so the car leaves the line at full
                // force.
                if (!player && b_MaxAccelerationAfterCountdown) {
                    b_MaxAccelerationAfterCountdown = false;
                    Input_Acceleration = 1.0f;
                    tmpmulti = 1.0f;
                    CoeffZ = refCoeffZ_Max;
                    ReachMaxRotationAcc = 1.0f;
                }
                // The sign comes from Input_Acceleration. With Force at 120, a flat curve and a
                // road surface, full throttle settles at 120 and full reverse at -30, since
                // tmpmulti is then 0.25.
                if (b_IsMine)
                    body.addForceAtPosition(transform().forward() * tmpmulti * Force * groundDriveShare(speed) *
                                                curveAcceleration(ReachMaxRotationAcc) * Input_Acceleration,
                                            forcePoint);
            }
        }
        // Damps spinning in proportion to its rate, by a factor of 0.35 with the default
        // BrakeForce.
        if (b_IsMine) body.addTorque(-body.angularVelocity() * BrakeForce * 0.01f);
        // 9.6 drift at full lock
        if (btn_Rotation == 1.0f || btn_Rotation == -1.0f) {
            const float goal = btn_Rotation == 1.0f ? 20.0f : -20.0f;
            // Acts as a delay before the grip loosens: from centre, a right turn takes 0.2 s and a
            // left turn about 0.29 s.
            tmpAngle[0] = pr::moveTowards(tmpAngle[0], goal, (goal > 0.0f ? 100.0f : 70.0f) * dt);
            if (tmpAngle[0] == goal) {
                // Side grip drops fast, from 1.5 to 0.5 in 0.025 s with the defaults, and returns
                // at a quarter of that rate once full lock ends.
                CoeffZ = pr::moveTowards(CoeffZ, refCoeffZ_Min, 40.0f * dt);
                if (player) {
                    if (!Once && squeal && std::fabs(lv.z) > 0.4f) {
                        squeal->mute = false;
                        Once = true;
                    } else if (Once && squeal && std::fabs(lv.z) <= 0.4f) {
                        squeal->mute = true;
                        Once = false;
                    }
                }
            }
        } else {
            tmpAngle[0] = pr::moveTowards(tmpAngle[0], 0.0f, 100.0f * dt);
            CoeffZ = pr::moveTowards(CoeffZ, refCoeffZ_Max, 10.0f * dt);
            if (Once && squeal && std::fabs(lv.z) > 0.4f) {
                squeal->mute = true;
                Once = false;
            }
        }
        const float wheelGoal = btn_Rotation > 0.0f ? 20.0f : (btn_Rotation < 0.0f ? -20.0f : 0.0f);
        // Separate from tmpAngle[0], which times the drift: this one is the angle drawn on the
        // front wheels, and it is tracked even when nothing is drawn.
        tmpAngle[1] = pr::moveTowards(tmpAngle[1], wheelGoal, 100.0f * dt);
        for (size_t i = 0; i < 2 && drawn_; ++i)
            if (pr::GameObject* w = Wheel_X_Rotate[i].get())
                w->transform().setLocalEulerAngles(pr::Vec3(0.0f, tmpAngle[1], 0.0f));
        // 9.7 engine pitch
        if (engine) {
            float goal;
            // During the countdown the car stands still, so the pitch follows the throttle and
            // lets the engine rev. Afterwards it follows speed: 0.5 at rest and 1.4 at top speed
            // with the default MaxAudioPitch.
            if (b_CountdownActivate)
                goal = Input_Acceleration >= 0.0f ? Input_Acceleration * MaxAudioPitch * MaxSpeed / top + 0.5f : 0.5f;
            else
                goal = speed * MaxAudioPitch / top + 0.5f;
            engine->pitch = pr::moveTowards(engine->pitch, goal, dt);
        }
    }

    // 10. Reverse factor.
    const float a = pr::angle(body.velocity(), transform().forward());
    float k = 1.0f;
    // Picks the sign of the yaw, so that steering is mirrored in reverse. Coasting counts as
    // forward while the velocity is within 90 degrees of the nose.
    if (Input_Acceleration > 0.0f || (Input_Acceleration == 0.0f && a < 90.0f)) {
        DirBackward_ = pr::moveTowards(DirBackward_, 1.0f, 7.0f * dt);
    } else {
        // Passing from 1 to -1 takes 0.67 s and turning back 0.29 s, so the yaw fades through zero
        // instead of snapping over.
        DirBackward_ = pr::moveTowards(DirBackward_, -1.0f, 3.0f * dt);
        // Recomputed on each step rather than accumulated: at a dt of 0.02 it is 1.48, a stronger
        // yaw while reversing.
        k = pr::lerp(1.0f, 7.0f, 4.0f * dt);
    }

    // 11. Centre of mass and wheel spin.
    if (std::fabs(lv.z) < 0.4f) {
        body.setCenterOfMass(pr::Vec3(com.x, com.y, 0.0f));
        // tmprotate scales the steering yaw, so turning fades out within 0.25 s as the car nearly
        // stops and it does not pivot on the spot.
        tmprotate = pr::moveTowards(tmprotate, 0.0f, 4.0f * dt);
    } else {
        body.setCenterOfMass(com);
        tmprotate = pr::moveTowards(tmprotate, 1.0f, 4.0f * dt);
        static constexpr float spin[4] = {1.0f, -1.0f, 1.0f, -1.0f};
        for (size_t i = 0; i < Wheel_Z_Rotate.size() && drawn_; ++i)
            if (pr::GameObject* w = Wheel_Z_Rotate[i].get())
                w->transform().rotate(pr::Vec3(dt * spin[i] * 1000.0f * lv.z, 0.0f, 0.0f));
    }

    // 12. Yaw and speed limit.
    const float g = n > 0 ? 1.0f : (player ? 1.0f : 0.7f);
    if (b_IsMine) {
        // Both turns are composed into one move, so the wall rotation adds to the steering yaw.
        pr::Quat r = body.rotation();
        if (std::fabs(lv.z) > 0.1f && !b_CountdownActivate)
            r = r * pr::eulerToQuat(eulerAngleVelocity * k * tmprotate * dt * btn_Rotation * DirBackward_ * g);
        // Not scaled by dt, unlike the steering yaw: offsetRotationWall is an amount per physics
        // step.
        if (offsetRotationWall != 0.0f) r = r * pr::eulerToQuat(eulerAngleVelocity * offsetRotationWall);
        if (r != body.rotation()) body.moveRotation(r);
    }
    const pr::Vec3 v = body.velocity();
    const float vlen = glm::length(v);
    // Scales the whole vector, keeping its direction, so falling speed counts too. With a top of
    // 3, (0, -3, 4) has length 5 and becomes (0, -1.8, 2.4).
    if (vlen > top) body.setVelocity(v / vlen * top);
}

// 13 and 14: slow-car side grip (also while paused) and the stuck timer.
void CarController::stepSlowGripAndStuck(float dt, float speed) {
    // Extra side grip holds a car standing without pedals. On the ground, away from full lock,
    // stepTraction pulls CoeffZ back at 10 per second, so the net rise is 30 per second.
    if (!b_CarAccelerate && speed < 0.5f) CoeffZ = pr::moveTowards(CoeffZ, CoeffZWhenCarIsSlow, 40.0f * dt);
    // A pause freezes the stuck timer rather than resetting it.
    if (b_Pause || raceIsFinished || b_CountdownActivate) return;
    // A computer car counts as stuck whenever it stands still; a player's car only with no wheel
    // touching, so a player may park. After 3 s a respawn is requested, and the next step fails
    // the 3.0 test and resets the timer, giving one request per 3 s.
    if (speed < 0.1f && timerBeforeRespawn < 3.0f && (b_AutoAcceleration || NumberOfWheelThatTouchGround == 0)) {
        timerBeforeRespawn = pr::moveTowards(timerBeforeRespawn, 3.0f, dt);
        if (timerBeforeRespawn == 3.0f) RespawnTheCar();
    } else {
        timerBeforeRespawn = 0.0f;
    }
}
