// Contacts: the collision sound of CarController, the impact response and contact bursts of `impact`,
// and the nose ray of SlowDownCar.
#include "vehicle/impact.h"

#include <cmath>

#include "ai/car_ai.h"
#include "platform/render/render.h"
#include "vehicle/car_controller.h"
#include "vehicle/skid.h"

namespace {

/// The object a contact's other side belongs to: the other body's object, or the static collider's.
pr::GameObject* otherObject(const pr::Collision& c) {
    if (c.transform) return &c.transform->gameObject();
    return c.gameObject;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Collision sound

void CarController::onContactBegin(const pr::Collision& collision) {
    // The volume follows the relative speed of the contact, and without an impact source the
    // method does nothing.
    pr::AudioSource* src = obj_CarImpact_Sound.get();
    if (!src) return;
    const float v = glm::length(collision.relativeVelocity);
    const pr::GameObject* other = otherObject(collision);
    float volume;
    if (other && other->compareTag("Car")) {
        // Against a car the volume grows in step with speed and meets the ceiling without a jump:
        // at 2.5 it is half of impactVolumeMax, at 5 the factor 0.2 gives exactly impactVolumeMax.
        volume = v >= 5.0f ? impactVolumeMax : impactVolumeMax * v * 0.2f;
    } else {
        if (v >= 5.0f) return;
        volume = impactVolumeMax * v * 0.1f;
    }
    src->volume = volume;
    // A sound already playing is not restarted; a further contact only changes its volume.
    if (!src->isPlaying()) src->play();
}

// ---------------------------------------------------------------------------------------------------
// Impact response

void impact::onStart() {
    if (!carControl) carControl = getComponent<CarController>();
    CarController* car = carControl.get();
    if (!audioSource) {
        if (auto* own = getComponent<pr::AudioSource>())
            audioSource = own;
        else if (car)
            audioSource = car->obj_CarImpact_Sound;
    }
    // No skid marks in the game when the championship manager's switch is off.
    if (!globalSkidMarkOn(runtime()))
        if (auto* skid = getComponent<ZNK_Skid>()) {
            skid->setEnabled(false);
            runtime().destroy(*skid);
        }
    if (car) {
        roadBrakeForce = car->BrakeForce;
        roadCoeff = car->Coeff;
        roadCoeffZ = car->CoeffZ;
    }
    // A driven car (not one on display) has its bursts made now, so contacts never create objects.
    if (car && car->enabled()) {
        fillBursts(Sparks);
        fillBursts(Dust);
        // Every car of a field may be hit at once: room for its impact sequence and a frame for it.
        runtime().reserveRoutines(1);
        pr::frame_pool::Growth grow;
        pr::Routine frame = StopAcceleration(pr::Vec3(0.0f));
    }
}

// Makes one burst and records it in bursts_ under the address of its template, which throwBurst
// later uses to find a burst of the right kind.
pr::GameObject& impact::makeBurst(const pr::ObjectTemplate& kind, const pr::Vec3& at) {
    pr::GameObject& o = runtime().instantiate(kind, at, pr::kQuatIdentity);
    if (auto* fx = o.getComponent<pr::ParticleEffect>()) {
        // The effect must switch its object off rather than destroy it, since an inactive object
        // is what throwBurst takes as free for reuse.
        fx->destroyWhenDone = false;
        fx->deactivateWhenDone = true;
    }
    bursts_.push_back({&kind, &o});
    return o;
}

void impact::fillBursts(const pr::ObjectTemplate* kind) {
    if (!kind) return;
    // As many as can play at once: one per burstInterval for as long as one lasts (its emission and
    // its longest-lived particle), and one more for the frame in which the oldest switches itself off.
    pr::GameObject& first = makeBurst(*kind, transform().position());
    // The first burst is made before the count is known, because its own effect holds the
    // durations the count is worked out from.
    const auto* fx = first.getComponent<pr::ParticleEffect>();
    const float lasts = fx ? fx->settings.duration + fx->settings.lifetime * (1.0f + fx->settings.lifetimeVariation)
                           : 0.0f;
    // With a duration of 0.2, a lifetime of 0.5 and a variation of 0.2, a burst lasts 0.8 s; at an
    // interval of 0.25 s that is 3.2, rounded up to 4, plus 1, so 5 bursts. The floor of 0.02
    // prevents a division by zero, and a template without an effect gets a single object.
    const int count = fx ? 1 + int(std::ceil(lasts / std::max(burstInterval, 0.02f))) : 1;
    for (int i = 1; i < count; ++i) makeBurst(*kind, transform().position());
    // Only the last `count` entries are new; the dust call finds the sparks already in the list
    // and must leave them alone.
    for (auto it = bursts_.end() - count; it != bursts_.end(); ++it) {
        if (auto* e = it->object->getComponent<pr::ParticleEffect>()) e->clear();
        it->object->setActive(false);
    }
}

// Arms the strong impact for a player's car in two steps: holding top speed sets step one, then
// steering sets step two for a limited time. The other car's onContactBegin reads step two when
// the two collide.
void impact::onFrame() {
    CarController* car = carControl.get();
    if (!carAI)
        if (auto* ai = getComponent<CarAI>(); ai && ai->enabled()) carAI = ai;
    if (carAI || !car) return;  // computer cars never arm a big impact
    if (car->raceIsFinished) return;
    const float dt = runtime().time().deltaTime();
    pr::RigidBody* body = car->rb.get();
    if (body && glm::length(body->velocity()) >= car->MaxSpeed) {
        // moveTowards stops exactly on its target, so the comparison with == below is reliable. At
        // the default of 0.5 s, step one is set after half a second at MaxSpeed or more.
        BigImpactGauge = pr::moveTowards(BigImpactGauge, TimeToEnableBigImpact, dt);
        if (BigImpactGauge == TimeToEnableBigImpact)
            b_CheckBigImpactStep_One = true;
        else if (!b_CheckBigImpactStep_One)
            return;
        if (car->turnDirection != 0) {
            b_CheckBigImpactStep_Two = true;
            // Starting from zero, the gauge limits the strong hit to the first 0.5 s of steering;
            // after that both steps are cleared and top speed must be held again.
            TurnGauge = pr::moveTowards(TurnGauge, TimeToTurnBeforeImpact, dt);
            if (TurnGauge == TimeToTurnBeforeImpact) {
                b_CheckBigImpactStep_One = b_CheckBigImpactStep_Two = false;
                BigImpactGauge = 0.0f;
            }
        } else if (TurnGauge != 0.0f) {
            b_CheckBigImpactStep_One = b_CheckBigImpactStep_Two = false;
            BigImpactGauge = 0.0f;
        }
    } else {
        BigImpactGauge = 0.0f;
        TurnGauge = 0.0f;
        b_CheckBigImpactStep_One = false;
    }
}

// Each car handles the contact for itself: this one loses grip and is pushed, while the strength
// depends on the state of the car that hit it. The burst comes first, so it is thrown even when
// the response below is skipped.
void impact::onContactBegin(const pr::Collision& collision) {
    throwBurst(collision);
    CarController* car = carControl.get();
    // While the grip-loss window is open, further contacts neither restart it nor push the car
    // again.
    if (!car || car->b_AccelerationImpact) return;
    pr::GameObject* other = otherObject(collision);
    if (!other || !other->compareTag("Car") || car->raceIsFinished) return;
    if (CarAI* ai = carAI.get()) ai->b_Impact = true;
    car->BrakeForce = 0.0f;
    car->Coeff = 0.0f;
    car->CoeffZ = 0.0f;
    const CarController* otherCar = other->getComponent<CarController>();
    const impact* otherImpact = other->getComponent<impact>();
    // A car counts as a player's when it has no AI or its AI is disabled.
    const bool otherIsPlayer = otherCar && !(otherCar->carAI && otherCar->carAI->enabled());
    float volume;
    if (otherIsPlayer && otherImpact && otherImpact->b_CheckBigImpactStep_Two) {
        // A strong hit pushes harder and takes grip away for 1 s instead of 0.25 s. Both branches
        // set power and the timer, so values set beforehand do not survive a car contact.
        power = 0.75f;
        timerDisableAccelerationAndRotation = 1.0f;
        volume = 0.1f;
    } else {
        power = 0.5f;
        timerDisableAccelerationAndRotation = 0.25f;
        volume = 0.05f;
    }
    pr::AudioSource* src = audioSource.get();
    if (src) src->volume = volume;
    if (pr::RigidBody* body = car->rb.get()) {
        // The push opposes this car's own motion, not the direction of the contact. As a velocity
        // change, a power of 0.5 takes a car from 20 to about 19.5.
        const pr::Vec3 dir = pr::safeNormalize(body->velocity());
        body->addForceAtPosition(-dir * power, car->transform().position(), pr::ForceMode::VelocityChange);
    }
    if (src) src->play();
    startRoutine("StopAcceleration", StopAcceleration(pr::Vec3(0.0f)));
}

pr::Routine impact::StopAcceleration(pr::Vec3) {
    if (CarController* car = carControl.get()) car->b_AccelerationImpact = true;
    co_await waitCarSeconds(runtime(), carControl, timerDisableAccelerationAndRotation);
    if (CarAI* ai = carAI.get()) ai->b_Impact = false;
    if (CarController* car = carControl.get()) {
        car->b_AccelerationImpact = false;
        // The car's own road values; a surface's values come back when the car changes surface record.
        car->BrakeForce = roadBrakeForce;
        car->Coeff = roadCoeff;
        car->CoeffZ = roadCoeffZ;
    }
}

void impact::throwBurst(const pr::Collision& collision) {
    CarController* car = carControl.get();
    // Without contact points there is no place for the burst, and the average below would divide
    // by zero.
    if (!car || car->b_Pause || collision.contactCount <= 0) return;
    if (glm::length(collision.relativeVelocity) < burstMinSpeed) return;
    const double now = runtime().time().time();
    // Sparks and dust share this interval. lastBurst_ starts far in the past, so the first contact
    // passes.
    if (now - lastBurst_ < burstInterval) return;
    const pr::GameObject* other = otherObject(collision);
    if (!other) return;
    const pr::ObjectTemplate* tmpl = nullptr;
    if (other->compareTag("Car") || other->compareTag("Wall")) {
        tmpl = Sparks;
    } else {
        // The first entry of the surface list stands for the road, with the tag "Asphalt" as the
        // fallback. Touching the road leaves tmpl null, so nothing is thrown and the interval is
        // not used up.
        const bool road = car->gripSurface && !car->gripSurface->listOfSurface.empty()
                              ? other->compareTag(car->gripSurface->listOfSurface[0]._Tag)
                              : other->compareTag("Asphalt");
        if (!road) tmpl = Dust;
    }
    if (!tmpl) return;
    // The burst appears at the mean of the contact points: points at x = 1 and x = 3 place it at x
    // = 2.
    pr::Vec3 at(0.0f);
    for (int i = 0; i < collision.contactCount; ++i)
        at += collision.contacts[size_t(i)].point;
    at /= float(collision.contactCount);
    // Dead entries must go first, because the search below dereferences each object of the
    // matching kind without a null check.
    std::erase_if(bursts_, [](const Burst& b) { return !b.object || b.object->destroyRequested(); });
    pr::GameObject* burst = nullptr;
    for (const Burst& b : bursts_)
        if (b.kind == tmpl && !b.object->activeSelf()) burst = b.object.get();
    if (burst) {
        burst->transform().setPositionAndRotation(at, pr::kQuatIdentity);
        burst->setActive(true);
        if (auto* fx = burst->getComponent<pr::ParticleEffect>()) {
            // A reused effect is emptied and started anew, so no particles of its previous throw
            // remain.
            fx->clear();
            fx->play();
        }
    } else {
        // Reached when no burst of this kind is idle, or none was made at the start; the new one
        // joins the list and is reused later.
        burst = &makeBurst(*tmpl, at);
    }
    lastBurst_ = now;
    ++burstsThrown;
}

void impact::onDestroy() {
    // The car's bursts go with it: those still playing once they have died out.
    for (const Burst& b : bursts_) {
        pr::GameObject* o = b.object.get();
        if (!o) continue;
        auto* fx = o->getComponent<pr::ParticleEffect>();
        if (o->activeSelf() && fx) {
            // Reverses the setting from makeBurst: with the car gone nobody would reuse the burst,
            // so it now destroys itself when done. An inactive one is destroyed directly.
            fx->deactivateWhenDone = false;
            fx->destroyWhenDone = true;
        } else {
            runtime().destroy(*o);
        }
    }
    bursts_.clear();
}

// ---------------------------------------------------------------------------------------------------
// Nose ray

void SlowDownCar::onStart() {
    if (!refObj) refObj = &gameObject();
    if (!carControl) {
        // The climb stops early if the hierarchy is shallower; carControl then stays empty and
        // onPhysicsStep does nothing.
        pr::Transform* t = transform().parent();
        for (int i = 0; i < 2 && t; ++i)
            t = t->parent();
        if (t) carControl = t->gameObject().getComponent<CarController>();
    }
}

void SlowDownCar::onPhysicsStep() {
    CarController* car = carControl.get();
    pr::GameObject* from = refObj.get();
    // Only a car moving forwards is braked, so one that is reversing away from an obstacle keeps
    // its speed.
    if (!car || !from || car->b_Pause || !car->b_CarMoveForward) return;
    pr::RigidBody* body = car->rb.get();
    pr::PhysicsWorld* world = pr::physicsOf(runtime());
    if (!body || !world) return;
    // The braking compounds over the steps in which the ray hits: a speed of 10 becomes 9, then
    // 8.1, then 7.29. It scales the whole velocity, including any sideways or vertical part.
    const pr::Transform& t = from->transform();
    // From the car's nose, which may sit inside its own colliders: the ray passes over its body.
    if (world->raycast(t.position(), t.forward(), rayDistance, pr::RayFilter{myLayer, body}))
        body->setVelocity(body->velocity() * 0.9f);
}
