// Contacts: the collision sound's volume rule, the impact response (normal and big), its restore values,
// arming a big impact, the nose ray and the bursts a contact throws.
#include <gtest/gtest.h>

#include "car_fixture.h"
#include "platform/render/render.h"
#include "vehicle/impact.h"

using namespace pr;
using K = KeyCode;

namespace {

/// A contact begun against `other` (its body's object, or a static object) at relative speed `v`.
Collision contactWith(GameObject& other, float v, const Vec3& at = Vec3(0.0f)) {
    // Built by hand so that a test can give a handler an exact speed without two bodies meeting.
    // The whole speed lies on x, so the length of relativeVelocity equals v for the positive
    // speeds used here.
    Collision c;
    c.gameObject = &other;
    c.transform = &other.transform();
    c.rigidBody = other.getComponent<RigidBody>();
    c.relativeVelocity = Vec3(v, 0.0f, 0.0f);
    c.contactCount = 1;
    c.contacts[0].point = at;
    return c;
}

// Bursts that have ended drop out of this tag search although their objects stay in the scene, so
// the result is the number of bursts in play.
int countNamed(Runtime& rt, const std::string& name) {
    int n = 0;
    for (GameObject* o : rt.findAllWithTag("ParticleSystem"))
        if (o->name() == name) ++n;
    return n;
}

}  // namespace

TEST(CollisionSound, VolumeFollowsTheSpeedAndWhatWasHit) {
    // The wall rows enclose the cut-off: at 4 the hit still sounds, at 5 it is already silent.
    // Between cars the rule differs: 6 plays at the full share and 2 at 0.4.
    struct Case {
        const char* what;
        bool car;
        float v;
        bool plays;
        float volumeShare;  // of impactVolumeMax
    } cases[] = {
        {"wall at 4", false, 4.0f, true, 0.4f}, {"wall at 6", false, 6.0f, false, 0.0f},
        {"car at 6", true, 6.0f, true, 1.0f},   {"car at 2", true, 2.0f, true, 0.4f},
        {"wall at 5", false, 5.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveWorld w;
        CarController& car = w.car();
        CarController& other = w.car(testdrive::kStart + Vec3(3, 0, 0));
        w.steps(2);
        GameObject& wall = *w.rt.find("Wall");
        AudioSource& sound = *car.obj_CarImpact_Sound;
        // 0.77 is a marker: a silent contact must leave the volume untouched as well as not start
        // the sound.
        sound.volume = 0.77f;
        car.onContactBegin(contactWith(c.car ? other.gameObject() : wall, c.v));
        EXPECT_EQ(sound.isPlaying(), c.plays);
        if (c.plays) {
            EXPECT_NEAR(sound.volume, car.impactVolumeMax * c.volumeShare, 1e-5f);
        } else {
            EXPECT_EQ(sound.volume, 0.77f);
        }
    }
}

TEST(ImpactResponse, NormalAndBigImpactsPushBackAndTakeTheGripForTheirWindow) {
    struct Case {
        const char* what;
        bool rammedFlatOutInATurn;
        float power, window, volume;
    } cases[] = {{"normal", false, 0.5f, 0.25f, 0.05f}, {"big", true, 0.75f, 1.0f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveWorld w;
        CarController& hit = w.car(testdrive::kStart, 0.0f, true);
        CarController& rammer = w.car(testdrive::kStart + Vec3(3, 0, 0));
        // The twin is the control: same template, AI and speed, with its grip taken away by hand,
        // but no push. Whatever else a step does to both cars cancels out in the difference of
        // their z speeds, which leaves the push: about 0.5 for the normal row and 0.75 for the big
        // one.
        CarController& twin = w.car(testdrive::kStart + Vec3(-3, 0, 0), 0.0f, true);  // not hit
        w.steps(20);
        impact& response = *hit.getComponent<impact>();
        ASSERT_TRUE(response.carAI);  // taken once the AI runs
        // The rammer's armed flag decides the size of the impact, not the contact speed, which is
        // 1 in both rows.
        rammer.getComponent<impact>()->b_CheckBigImpactStep_Two = c.rammedFlatOutInATurn;
        hit.rb->setVelocity(Vec3(0, 0, 2));
        twin.rb->setVelocity(Vec3(0, 0, 2));
        response.onContactBegin(contactWith(rammer.gameObject(), 1.0f));
        twin.BrakeForce = twin.Coeff = twin.CoeffZ = 0.0f;  // the same grip as the hit car, no push
        EXPECT_EQ(response.power, c.power);
        EXPECT_EQ(response.timerDisableAccelerationAndRotation, c.window);
        EXPECT_NEAR(response.audioSource->volume, c.volume, 1e-6f);
        EXPECT_TRUE(hit.b_AccelerationImpact);
        EXPECT_TRUE(hit.carAI->b_Impact);
        EXPECT_EQ(hit.BrakeForce, 0.0f);
        EXPECT_EQ(hit.Coeff, 0.0f);
        EXPECT_EQ(hit.CoeffZ, 0.0f);
        w.steps(1);
        // Pushed back against its motion.
        EXPECT_NEAR(twin.rb->velocity().z - hit.rb->velocity().z, c.power, 0.02f);
        // A second car contact inside the window changes nothing more, but still sounds.
        hit.obj_CarImpact_Sound->stop();
        hit.onContactBegin(contactWith(rammer.gameObject(), 1.0f));
        response.onContactBegin(contactWith(rammer.gameObject(), 1.0f));
        EXPECT_TRUE(hit.obj_CarImpact_Sound->isPlaying());
        w.steps(1);
        // The difference is still one push; a second one would have doubled it, to 1.0 or 1.5.
        EXPECT_NEAR(twin.rb->velocity().z - hit.rb->velocity().z, c.power, 0.03f);
        // With the two steps already run, this ends at about 0.19 s of the 0.25 s window, or 0.94
        // s of the 1 s one. The further 0.15 s goes past the end in both rows.
        w.seconds(c.window - 0.1);
        EXPECT_TRUE(hit.b_AccelerationImpact);
        EXPECT_EQ(hit.BrakeForce, 0.0f);
        w.seconds(0.15);
        EXPECT_FALSE(hit.b_AccelerationImpact);
        EXPECT_FALSE(hit.carAI->b_Impact);
        EXPECT_EQ(hit.BrakeForce, 35.0f);  // Car_01's own values (data/cars.json)
        EXPECT_EQ(hit.Coeff, 0.8f);
    }
}

TEST(ImpactResponse, GivesBackTheCarsOwnRoadValuesUntilTheSurfaceChanges) {
    DriveWorld w;
    CarController& car = w.car(testdrive::kGrassPatch);
    CarController& other = w.car(testdrive::kStart);
    const float tunedBrake = 35.0f, tunedCoeff = 0.8f;  // data/cars.json, Car_01
    w.steps(5);
    ASSERT_EQ(car.BrakeForce, 20.0f);  // the grass record
    impact& response = *car.getComponent<impact>();
    // The stored road values are the template's 35 and 0.8, although the car is already running on
    // the grass record's 20.
    EXPECT_EQ(response.roadBrakeForce, tunedBrake);
    EXPECT_EQ(response.roadCoeff, tunedCoeff);
    response.onContactBegin(contactWith(other.gameObject(), 1.0f));
    w.seconds(0.4);
    EXPECT_EQ(car.BrakeForce, tunedBrake);  // not the grass value: that comes back on a surface change
    EXPECT_EQ(car.Coeff, tunedCoeff);
    // Ten more steps on the same grass change nothing, because a surface record is applied when
    // the surface under the car changes. Until then the car stands on grass with its own values.
    w.steps(10);
    EXPECT_EQ(car.BrakeForce, tunedBrake);
    car.transform().setPosition(testdrive::kDirtPatch + Vec3(0, 0.08f, 0));
    w.steps(2);
    EXPECT_EQ(car.BrakeForce, 25.0f);  // the dirt record
}

TEST(ImpactResponse, IgnoresNonCarsAndFinishedCars) {
    DriveWorld w;
    CarController& car = w.car();
    CarController& other = w.car(testdrive::kStart + Vec3(3, 0, 0));
    w.steps(2);
    impact& response = *car.getComponent<impact>();
    response.onContactBegin(contactWith(*w.rt.find("Wall"), 1.0f));
    EXPECT_FALSE(car.b_AccelerationImpact);
    car.raceIsFinished = true;
    response.onContactBegin(contactWith(other.gameObject(), 1.0f));
    EXPECT_FALSE(car.b_AccelerationImpact);
    EXPECT_NE(car.BrakeForce, 0.0f);
}

TEST(ImpactArming, FlatOutForHalfASecondThenTurningArmsOneWindow) {
    DriveWorld w;
    CarController& car = w.car();
    car.randomSpeedOffset = 0.6f;  // room above MaxSpeed, so the test can hold it there
    impact& arm = *car.getComponent<impact>();
    w.steps(5);
    auto flatOut = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            // The speed is written before each frame, because the step's own forces and limits
            // change it. Using the car's current forward keeps it flat out through a turn.
            car.rb->setVelocity(car.transform().forward() * 3.5f);
            w.steps(1);
        }
    };
    // Twenty frames are 0.4 s and ten more make 0.6 s, on either side of the half second needed.
    flatOut(20);
    EXPECT_FALSE(arm.b_CheckBigImpactStep_One);
    flatOut(10);
    EXPECT_TRUE(arm.b_CheckBigImpactStep_One);
    EXPECT_FALSE(arm.b_CheckBigImpactStep_Two);
    w.keys->press(K::RightArrow);
    flatOut(2);
    EXPECT_TRUE(arm.b_CheckBigImpactStep_Two);
    flatOut(30);  // the window has passed: disarmed
    EXPECT_FALSE(arm.b_CheckBigImpactStep_Two);
    EXPECT_FALSE(arm.b_CheckBigImpactStep_One);
    w.keys->release(K::RightArrow);
    // The speed is held up here, so this still belongs to the first run even though the key was
    // let go. Stopping the car further down puts both gauges back to 0.
    flatOut(30);
    w.keys->press(K::RightArrow);
    flatOut(2);  // a second turn in the same flat-out run does not arm again
    EXPECT_FALSE(arm.b_CheckBigImpactStep_Two);
    w.keys->release(K::RightArrow);
    car.rb->setVelocity(Vec3(0.0f));
    w.steps(2);
    EXPECT_EQ(arm.BigImpactGauge, 0.0f);
    EXPECT_EQ(arm.TurnGauge, 0.0f);
}

TEST(ImpactArming, ComputerCarsNeverArm) {
    DriveWorld w;
    CarController& car = w.car(testdrive::kStart, 0.0f, true);
    car.randomSpeedOffset = 0.6f;
    impact& arm = *car.getComponent<impact>();
    // Forty frames are 0.8 s, longer than the 0.6 s that takes a player's car through the first
    // stage, so the zero gauge is not for lack of time.
    for (int i = 0; i < 40; ++i) {
        car.rb->setVelocity(car.transform().forward() * 3.5f);
        w.steps(1);
    }
    EXPECT_EQ(arm.BigImpactGauge, 0.0f);
    EXPECT_FALSE(arm.b_CheckBigImpactStep_One);
}

TEST(NoseRay, APressingCarLosesTenPercentPerStepOnlyAgainstAnObstacle) {
    DriveWorld w;
    // Facing the wall (at z = −18, 0.1 thick each side) with the nose 0.05 from it.
    CarController& car = w.car(Vec3(0, 0, testdrive::kWallZ + 0.1f + 0.2f + 0.05f), 180.0f);
    CarController& free = w.car();
    w.steps(3);
    SlowDownCar& nose = *car.gameObject().getComponentInChildren<SlowDownCar>();
    SlowDownCar& freeNose = *free.gameObject().getComponentInChildren<SlowDownCar>();
    ASSERT_EQ(nose.carControl.get(), &car);  // found three levels up
    struct Case {
        SlowDownCar* ray;
        CarController* car;
        bool forward;
        float share;
    } cases[] = {{&nose, &car, true, 0.9f}, {&nose, &car, false, 1.0f}, {&freeNose, &free, true, 1.0f}};
    for (const Case& c : cases) {
        c.car->b_CarMoveForward = c.forward;
        c.car->rb->setVelocity(Vec3(0.3f, 0.0f, -1.0f));
        // The ray's step is called directly, without a world step, so no other force touches the
        // velocity. The whole vector is scaled: x 0.3 and z −1 become 0.27 and −0.9 in the first
        // row.
        c.ray->onPhysicsStep();
        EXPECT_NEAR(c.car->rb->velocity().z, -c.share, 1e-5f);
        EXPECT_NEAR(c.car->rb->velocity().x, 0.3f * c.share, 1e-5f);
    }
}

TEST(ImpactBursts, SparksOffWallsAndCarsDustOffTheRoadAndTheyGoByThemselves) {
    DriveWorld w;
    CarController& car = w.car();
    CarController& other = w.car(testdrive::kStart + Vec3(3, 0, 0));
    w.steps(2);
    impact& fx = *car.getComponent<impact>();
    const size_t made = w.rt.activeScene()->objects().size();  // the cars' bursts are made with them
    fx.onContactBegin(contactWith(*w.rt.find("Wall"), 3.0f));
    w.steps(1);
    EXPECT_EQ(countNamed(w.rt, "Impact_Sparks(Clone)"), 1);
    EXPECT_EQ(w.rt.activeScene()->objects().size(), made);
    fx.onContactBegin(contactWith(other.gameObject(), 3.0f));  // too soon after the last
    w.seconds(0.3);
    fx.onContactBegin(contactWith(*w.rt.find("Ground"), 3.0f));  // the road itself: nothing
    w.seconds(0.3);
    // A refused contact does not start the waiting time: the hit at 0.5 is dropped, and the one at
    // 3 right after it still throws dust.
    fx.onContactBegin(contactWith(*w.rt.find("GrassPatch"), 0.5f));  // too gentle
    fx.onContactBegin(contactWith(*w.rt.find("GrassPatch"), 3.0f));
    w.steps(1);
    EXPECT_EQ(countNamed(w.rt, "Impact_Dust(Clone)"), 1);
    // Of the five contacts so far, the wall and the second grass hit are the two that threw a
    // burst.
    EXPECT_EQ(fx.burstsThrown, 2);
    w.seconds(2.0);
    EXPECT_EQ(countNamed(w.rt, "Impact_Sparks(Clone)") + countNamed(w.rt, "Impact_Dust(Clone)"), 0);
    // The next sparks are the car's old burst, thrown again from the new contact, particles and all.
    const size_t objects = w.rt.activeScene()->objects().size();
    const Vec3 at(1.0f, 0.2f, 2.0f);
    // No step runs before the checks below, so the burst has to be placed at the contact point
    // within this call.
    fx.onContactBegin(contactWith(other.gameObject(), 3.0f, at));
    EXPECT_EQ(w.rt.activeScene()->objects().size(), objects);
    ASSERT_EQ(countNamed(w.rt, "Impact_Sparks(Clone)"), 1);
    for (GameObject* o : w.rt.findAllWithTag("ParticleSystem")) {
        if (o->name() != "Impact_Sparks(Clone)") continue;
        EXPECT_LT(glm::length(o->transform().position() - at), 1e-4f);
        // A full burst, no more and no fewer, shows that the particles of the earlier throw were
        // replaced and not added to.
        EXPECT_EQ(o->getComponent<ParticleEffect>()->particles().size(), size_t(ParticleSettings::sparks().burst));
    }
    w.seconds(2.0);
    EXPECT_EQ(countNamed(w.rt, "Impact_Sparks(Clone)"), 0);
}

TEST(ImpactBursts, TwoCarsMeetingForRealSoundAndRespond) {
    DriveWorld w;
    CarController& a = w.car(testdrive::kStart, 0.0f);
    CarController& b = w.car(testdrive::kStart + Vec3(0, 0, 1.2f), 180.0f, true);
    w.steps(10);
    // Each car covers 0.04 a step, so the centres close by 0.08 and the 1.2 between them would be
    // gone in 15 steps; 40 leave a margin.
    a.rb->setVelocity(Vec3(0, 0, 2.0f));
    b.rb->setVelocity(Vec3(0, 0, -2.0f));
    bool responded = false, sounded = false;
    for (int i = 0; i < 40 && !(responded && sounded); ++i) {
        w.steps(1);
        // Both results are latched, since the response or the sound may be over again before the
        // other has been seen.
        responded = responded || b.b_AccelerationImpact;
        sounded = sounded || a.obj_CarImpact_Sound->isPlaying();
    }
    EXPECT_TRUE(responded);
    EXPECT_TRUE(sounded);
}
