#include <gtest/gtest.h>

#include "car_fixture.h"
#include "persistence/keys.h"
#include "platform/ui/ui.h"
#include "vehicle/update_car_setting_in_ui.h"

using namespace pr;
using K = KeyCode;

// ---- Commands -----------------------------------------------------------------------------------

TEST(CarCommands, SteeringKeepsPriorityAndPassesThroughOneStepOfNeutral) {
    DriveWorld w;
    CarController& car = w.car();
    w.steps(5);
    w.keys->press(K::RightArrow);
    w.steps(3);
    EXPECT_EQ(car.turnDirection, 1);
    w.keys->press(K::LeftArrow);  // both held: right keeps priority
    w.steps(3);
    EXPECT_EQ(car.turnDirection, 1);
    EXPECT_GT(car.btn_Rotation, 0.0f);
    w.keys->release(K::RightArrow);
    w.steps(1);
    EXPECT_EQ(car.turnDirection, 0);  // one step of centring
    w.steps(1);
    EXPECT_EQ(car.turnDirection, -1);
}

TEST(CarCommands, ThrottleAxisMustReadExactlyOneAndASharedAxisSplitsAtAHalf) {
    DriveWorld w;
    CarController& car = w.car();
    w.keys->connectPad("pad");
    w.steps(2);
    car.Input_Accelerator = "Joystick1Axis6";
    car.Input_Break = "Joystick1Axis5";
    w.keys->setAxis(1, 6, 0.99f);
    w.steps(5);
    EXPECT_FALSE(car.b_CarAccelerate);
    EXPECT_EQ(car.Input_Acceleration, 0.0f);
    w.keys->setAxis(1, 6, 1.0f);
    // The throttle value climbs by 8 × 0.02 = 0.16 a step, so five steps with the axis at 1 reach
    // 0.8.
    w.steps(5);
    EXPECT_TRUE(car.b_CarAccelerate);
    EXPECT_NEAR(car.Input_Acceleration, 5 * 8 * 0.02f, 1e-4f);
    // One shared axis: below −0.5 accelerates, above 0.5 brakes, and Force is left alone.
    w.keys->setAxis(1, 6, 0.0f);
    car.InitPlayerButton(car.Input_Left, car.Input_Right, "Joystick1Axis2", "Joystick1Axis2", car.Respawn);
    // 77 is only a marker: a write to Force during the shared-axis steps would show up in the last
    // check.
    car.Force = 77.0f;
    w.keys->setAxis(1, 2, 0.6f);
    // Forty steps are more than the ramp needs, so the value rests exactly on its lower limit of
    // −1 and the next step can be measured from there: −1 + 0.16 = −0.84.
    w.steps(40);
    EXPECT_EQ(car.Input_Acceleration, -1.0f);
    w.keys->setAxis(1, 2, -0.6f);
    w.steps(1);
    EXPECT_NEAR(car.Input_Acceleration, -1.0f + 8 * 0.02f, 1e-5f);
    EXPECT_EQ(car.Force, 77.0f);
}

TEST(CarCommands, TouchButtonsSetOnlyTheirFlags) {
    DriveWorld w;
    CarController& car = w.car();
    w.steps(1);
    car.Btn_AccelerationActivate();
    car.Btn_BreakActivate();  // throttle is tested first: still accelerating
    w.steps(3);
    EXPECT_GT(car.Input_Acceleration, 0.0f);
    car.Btn_BreakDeactivate();  // clears the throttle too
    EXPECT_FALSE(car.b_btn_Acce);
    // A press during the countdown is dropped, not remembered: the flag stays false until the
    // button is pressed again after the countdown.
    car.b_CountdownActivate = true;
    car.Btn_Respawn();
    EXPECT_FALSE(car.b_RespawnMobile);
    car.b_CountdownActivate = false;
    car.Btn_Respawn();
    EXPECT_TRUE(car.b_RespawnMobile);
    w.steps(1);
    EXPECT_FALSE(car.b_RespawnMobile);  // consumed by the step
    EXPECT_TRUE(car.b_CarIsRespawning);
}

TEST(CarCommands, BindingsComeFromThePlayersKeysAndUnknownNamesGiveNone) {
    DriveWorld w;
    CarController& car = w.car();
    w.steps(1);
    EXPECT_EQ(car.key_Left, K::LeftArrow);
    EXPECT_EQ(car.key_Respawn, K::H);
    EXPECT_EQ(car.FindTheKeyCodeUpdate(""), K::None);
    EXPECT_EQ(car.FindTheKeyCodeUpdate("leftarrow"), K::None);  // case matters
    // The reload overwrites player 1's bindings instead of keeping them: player 3 yields empty
    // names, and an empty name resolves to no key.
    car.playerNumber = 3;  // no stored keys for a third player
    car.UpdateCarInputs();
    EXPECT_EQ(car.key_Left, K::None);
    EXPECT_EQ(car.Input_Left, "");
    // Leaving the controls page reloads every car: player 1's new left key reaches the car.
    car.playerNumber = 1;
    // The car holds its keys in its own fields, so a newly stored binding has to be read again
    // through the menu's exit call.
    prefsOf(w.rt).setString(bindingKey(1, BindingDevice::Desktop, BindingAction::Left), "A");
    w.rt.createObject("Controls").addComponent<UpdateCarSettingInUI>().updateAllCarInputsWhenExitInputMenu();
    EXPECT_EQ(car.key_Left, K::A);
}

// ---- Suspension and slope --------------------------------------------------------------------------

TEST(CarSuspension, SettlesOnItsSpringsAndRestsStill) {
    DriveWorld w;
    CarController& car = w.car();
    w.seconds(1.5);
    EXPECT_EQ(car.NumberOfWheelThatTouchGround, 4);
    float y = car.transform().position().y;
    w.seconds(1.0);
    EXPECT_NEAR(car.transform().position().y, y, 1e-3f);
    EXPECT_LT(glm::length(car.rb->velocity()), 0.01f);
    EXPECT_GT(car.transform().up().y, 0.999f);
}

TEST(CarSuspension, HoldsStillOnTheSlopeWithoutThrottle) {
    DriveWorld w;
    float a = testdrive::kSlopeDegrees * kDegToRad;
    // Three units up the slope, measured along its surface: sin gives the rise and cos the forward
    // distance. The pitch of minus the slope angle below lays the car parallel to that surface.
    Vec3 onSlope = testdrive::kSlopeFoot + Vec3(0, std::sin(a) * 3.0f, std::cos(a) * 3.0f);
    CarController& car = w.car(onSlope);
    car.transform().setRotation(eulerToQuat(Vec3(-testdrive::kSlopeDegrees, 0, 0)));
    w.seconds(5.0);  // what it slid while the hold set in dies away with the rolling resistance
    Vec3 p = car.transform().position();
    w.seconds(2.0);
    EXPECT_LT(glm::length(car.transform().position() - p), 0.02f);
    EXPECT_LT(glm::length(car.rb->velocity()), 0.01f);
    EXPECT_LT(car.Slide_01, 0.5f);  // the springs push straight up
    EXPECT_GT(car.Slide_02, 0.5f);
}

TEST(CarSuspension, AWallUnderTheFirstWheelSkipsTheOtherWheels) {
    DriveWorld w;
    CarController& car = w.car();
    w.seconds(1.0);
    ASSERT_EQ(car.NumberOfWheelThatTouchGround, 4);
    const float rearLength = car.current_Length2[3];
    GameObject& block = w.rt.createObject("Kerb");
    block.setTag("Wall");
    block.setLayer(layers::Wall);
    Vec3 under = car.RayCastWheels[0]->transform().position();
    // A block 0.02 high centred at y = 0.01 spans 0 to 0.02, and its 0.04 width keeps it under the
    // first wheel alone.
    block.transform().setPosition(Vec3(under.x, 0.01f, under.z));
    block.addComponent<BoxCollider>().setSize(Vec3(0.04f, 0.02f, 0.04f));
    w.steps(1);  // the block joins the world in this step
    // The step that adds the block may still measure the wheels, so the rear length is put back
    // before the step that counts. Equality afterwards then means that wheel index 3 was left out.
    car.current_Length2[3] = rearLength;
    w.steps(1);
    EXPECT_TRUE(car.StopAcceleration);
    EXPECT_EQ(car.NumberOfWheelThatTouchGround, 0);
    EXPECT_EQ(car.current_Length2[3], rearLength);  // not processed
}

// ---- Traction, drift, limits ---------------------------------------------------------------------------

TEST(CarTraction, DriftStartsAfterTheLockTimerAndLeftIsSlower) {
    DriveWorld w;
    CarController& car = w.car();
    w.seconds(1.0);
    car.b_SteeringAssist = false;  // the car's own drift, at any speed
    w.keys->press(K::UpArrow);  // throttle keeps the slow-car grip out of the way
    w.seconds(1.0);
    car.CoeffZ = car.refCoeffZ_Max;
    // Full lock held by hand, so that only the drift timer decides.
    auto holdLock = [&](float lock, int steps) {
        std::vector<float> coeff;
        for (int i = 0; i < steps; ++i) {
            car.btn_Rotation = lock;
            car.ReachMaxRotation = 1.0f;
            w.steps(1);
            coeff.push_back(car.CoeffZ);
        }
        return coeff;
    };
    car.Btn_RightActivate();
    auto right = holdLock(1.0f, 12);
    // 20 / 100 per second = 0.2 s = 10 steps before the grip falls
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(right[size_t(i)], 1.5f) << i;
    EXPECT_LT(right[9], 1.5f);
    EXPECT_FLOAT_EQ(right[11], car.refCoeffZ_Min);  // 1 at 40/s: 0.025 s later
    car.Btn_RightDeactivate();
    car.btn_Rotation = 0.0f;
    w.steps(20);
    EXPECT_FLOAT_EQ(car.CoeffZ, car.refCoeffZ_Max);  // back at 10/s
    car.Btn_LeftActivate();
    auto left = holdLock(-1.0f, 16);
    // 20 / 70 per second ≈ 0.286 s: 15 steps
    EXPECT_FLOAT_EQ(left[13], 1.5f);
    EXPECT_LT(left[14], 1.5f);
}

TEST(CarSteeringAssist, KeysGetLessLockAtSpeedFullLockWhenSlowAndNothingChangesWithItOff) {
    // Right held at a steady speed: the most steering the key reaches, and the yaw rate it gives.
    struct Case {
        float speedShare;  // of top speed
        bool assist;
        bool computer;
        float lockLo, lockHi;
    } cases[] = {
        {0.2f, true, false, 1.0f, 1.0f},    // slow: full lock for hairpins
        {1.0f, true, false, 0.4f, 0.5f},    // top speed: under half
        {0.65f, true, false, 0.6f, 0.9f},   // in between
        {1.0f, false, false, 1.0f, 1.0f},   // the setting off: the car as it always steered
        {1.0f, true, true, 1.0f, 1.0f},     // computer cars never use it
    };
    float yawAssist = 0.0f, yawOff = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speedShare << " of top speed, assist " << c.assist << ", computer "
                                        << c.computer);
        DriveWorld w;
        CarController& car = w.car(testdrive::kStart, 0.0f, c.computer);
        w.seconds(1.0);
        car.b_SteeringAssist = c.assist;
        if (c.computer) {
            car.getComponent<CarAI>()->setEnabled(false);  // the touch flag stands in for its AI
            car.Btn_RightActivate();
        } else {
            w.keys->press(K::RightArrow);
        }
        const float speed = c.speedShare * car.topSpeed();
        float most = 0.0f, yaw = 0.0f;
        for (int i = 0; i < 60; ++i) {
            car.rb->setVelocity(car.transform().forward() * speed);
            const Quat before = car.rb->rotation();
            w.steps(1);
            most = std::max(most, car.btn_Rotation);
            if (i >= 50) yaw += signedAngle(before * kVecForward, car.rb->rotation() * kVecForward, kVecUp);
        }
        EXPECT_GE(most, c.lockLo);
        EXPECT_LE(most, c.lockHi);
        if (!c.computer && c.speedShare == 1.0f) (c.assist ? yawAssist : yawOff) = yaw;
    }
    EXPECT_GT(yawAssist, 0.0f);
    EXPECT_LT(yawAssist, 0.6f * yawOff);  // a held key turns the car far less at top speed
}

TEST(CarSteeringAssist, TheSettingIsStoredAndReadWithTheBindings) {
    DriveWorld w;
    CarController& car = w.car();
    w.steps(2);
    EXPECT_TRUE(car.b_SteeringAssist);  // on by default
    prefsOf(w.rt).setInt(keys::SteeringAssist, 0);
    car.UpdateCarInputs();
    EXPECT_FALSE(car.b_SteeringAssist);
    prefsOf(w.rt).setInt(keys::SteeringAssist, 1);
    car.UpdateCarInputs();
    EXPECT_TRUE(car.b_SteeringAssist);
}

TEST(CarTraction, ReverseTurnsFasterAndMirrored) {
    DriveWorld w;
    CarController& car = w.car();
    w.seconds(1.0);
    w.keys->press(K::DownArrow);
    w.seconds(1.5);
    EXPECT_LT(car._localVelovity(), -0.4f);
    EXPECT_FLOAT_EQ(car.DirBackward_, -1.0f);
    // yaw per step while reversing at full lock: 1.48 × the forward rate, mirrored
    car.btn_Rotation = 1.0f;
    car.tmprotate = 1.0f;
    Quat before = car.rb->rotation();
    w.steps(1);
    float yaw = signedAngle(before * kVecForward, car.rb->rotation() * kVecForward, kVecUp);
    float expected = car.eulerAngleVelocity.y * 1.48f * 0.02f * -1.0f;
    // The step's yaw falls about 10 % short of the model's rate (the ground's contacts resist the turn):
    // −3.9986° against −4.44° with Bullet's iterative ray casts on the ground box, −3.9960° with the
    // exact ones that put the wheels' hits a fraction of a millimetre further down.
    EXPECT_NEAR(yaw, expected, std::fabs(expected) * 0.12f);
    EXPECT_LT(yaw, 0.0f);  // mirrored
}

TEST(CarTraction, EnginePitchAtRestTopSpeedAndInTheAir) {
    DriveWorld w;
    CarController& car = w.car();
    car.audio_->pitch = 1.0f;
    w.seconds(1.5);
    EXPECT_NEAR(car.audio_->pitch, 0.5f, 0.005f);  // what is left of settling on the springs
    w.keys->press(K::UpArrow);
    w.seconds(4.0);
    EXPECT_NEAR(glm::length(car.rb->velocity()), car.topSpeed(), 0.1f);
    EXPECT_NEAR(car.audio_->pitch, 0.5f + car.MaxAudioPitch, 0.02f);
    w.keys->release(K::UpArrow);
    // From 3 units up, 0.3 s is too short to land again, so the pitch is read with the wheels off
    // the ground.
    car.transform().setPosition(car.transform().position() + Vec3(0, 3, 0));  // lifted into the air
    w.seconds(0.3);
    EXPECT_LT(car.NumberOfWheelThatTouchGround, 2);
    EXPECT_LT(car.audio_->pitch, 0.5f + car.MaxAudioPitch - 0.25f);
}

TEST(CarTraction, SpeedIsClippedToTheTopSpeedInTheSameStep) {
    DriveWorld w;
    CarController& car = w.car();
    w.seconds(1.0);
    car.b_IsMine = false;  // also for cars driven by another device
    // Only one step follows this jump to 10, so a limit that took hold gradually would leave the
    // car too fast for the check.
    car.rb->setVelocity(Vec3(0, 0, 10));
    w.rt.time();
    w.steps(1);
    // the clip happens before the world step; the step's own forces change it only slightly
    EXPECT_LT(glm::length(car.rb->velocity()), car.topSpeed() + 0.2f);
}

TEST(CarTraction, StuckTimerRespawnsComputerCarsAndPlayerCarsOnlyOffTheirWheels) {
    DriveWorld w;
    CarController& cpu = w.car(testdrive::kStart, 0, true);
    cpu.carAI->b_Impact = true;  // its driver holds no pedal: the computer car stands
    CarController& player = w.car(testdrive::kStart + Vec3(3, 0, 0));
    w.seconds(0.5);
    w.seconds(3.0);
    EXPECT_TRUE(cpu.b_CarIsRespawning);
    // The player's car has stood just as long, but with its wheels on the ground its timer stays
    // at 0.
    EXPECT_FALSE(player.b_CarIsRespawning);
    EXPECT_EQ(player.timerBeforeRespawn, 0.0f);
    // on its roof: no wheel on the ground
    player.transform().setRotation(eulerToQuat(Vec3(0, 0, 180)));
    w.seconds(4.0);
    EXPECT_TRUE(player.b_CarIsRespawning);
}

TEST(CarTraction, CountdownRevsTheEngineButNeitherDrivesNorTurns) {
    DriveWorld w;
    CarController& car = w.car();
    w.seconds(1.0);
    car.b_CountdownActivate = true;
    Vec3 p = car.transform().position();
    w.keys->press(K::UpArrow);
    w.keys->press(K::RightArrow);
    w.seconds(1.0);
    // A second of throttle and steering moves the car by less than 0.01, while the engine pitch
    // climbs above 0.9. The stuck timer stays at 0 too, so waiting at the start does not count as
    // being stuck.
    EXPECT_LT(glm::length(car.transform().position() - p), 0.01f);
    EXPECT_GT(car.audio_->pitch, 0.9f);
    EXPECT_FLOAT_EQ(car.timerBeforeRespawn, 0.0f);
}

// ---- Speeds, pause, audio -------------------------------------------------------------------------

TEST(CarSpeeds, KmhRoundsHalvesToEvenAndDropsBelowOne) {
    DriveWorld w;
    CarController& car = w.car();
    struct Case { float speed, kmh; } cases[] = {{0.01f, 0}, {0.02f, 1}, {5.0f, 220}, {0.125f, 6}, {0.0625f, 2}};
    // 0.125 → 5.5 → 6 (even); 0.0625 → 2.75 → 3? no: 0.0625 / 5 × 220 = 2.75 → 3
    cases[4].kmh = 3;
    car.rb->setKinematic(false);
    // No step runs between setting and reading, so forces cannot alter the speed. The value is
    // speed / 5 × 220, rounded: 0.01 gives 0.44 and so 0, 0.02 gives 0.88 and so 1.
    for (auto c : cases) {
        car.rb->setVelocity(Vec3(0, 0, c.speed));
        EXPECT_EQ(car.ZNK_KMH(), c.kmh) << c.speed;
    }
    car.rb->setVelocity(Vec3(0, 0, 0.1136364f));  // 4.9999…: a half case would be 5 → stays 5
    EXPECT_EQ(car.ZNK_KMH(), 5.0f);
}

TEST(CarPause, PauseFreezesAndRestoresVelocityButStaysKinematicWhileRespawning) {
    DriveWorld w;
    CarController& car = w.car();
    w.seconds(1.0);
    car.rb->setVelocity(Vec3(0, 0, 1.0f));
    car.Pause();
    EXPECT_TRUE(car.rb->isKinematic());
    EXPECT_FALSE(car.audio_->isPlaying());
    // Pause is a toggle: the first call stores the velocity and makes the body kinematic, this
    // second one undoes both.
    car.Pause();
    EXPECT_FALSE(car.rb->isKinematic());
    EXPECT_NEAR(car.rb->velocity().z, 1.0f, 1e-5f);
    car.b_CarIsRespawning = true;
    car.DeactivateCar();
    // Two more toggles would normally end with a moving body. While the car is respawning it has
    // to stay kinematic until ActivateCar releases it.
    car.Pause();
    car.Pause();
    EXPECT_TRUE(car.rb->isKinematic());
    car.ActivateCar();
    EXPECT_FALSE(car.rb->isKinematic());
}

TEST(CarAudio, EngineFadesInOverFiveSecondsAndNotWhilePaused) {
    DriveWorld w;
    CarController& car = w.car();
    w.steps(1);
    EXPECT_TRUE(car.audio_->isPlaying());
    EXPECT_FALSE(car.audio_->mute);
    // The first step plus 2.5 s makes 2.52 s of a 5 s fade, so the volume should be about 0.504.
    w.seconds(2.5);
    const float half = car.audio_->volume;
    EXPECT_NEAR(half, 0.5f, 0.01f);
    car.Pause();
    w.seconds(2.0);
    EXPECT_EQ(car.audio_->volume, half);
    car.Pause();
    // The 2 s of pause do not count: 2.52 + 2.6 = 5.12 s of running time is past the end of the
    // fade, so the volume is exactly 1 and the routine has ended.
    w.seconds(2.6);
    EXPECT_EQ(car.audio_->volume, 1.0f);
    EXPECT_FALSE(car.isRoutineRunning("ZNK_I_audioFadeIn"));
}

// ---- Surfaces and nitro --------------------------------------------------------------------------

TEST(CarSurfaces, RecordZeroCountsAsAppliedAndPatchesSwapTheGrip) {
    DriveWorld w;
    CarController& car = w.car();
    w.seconds(0.5);
    EXPECT_EQ(car.BrakeForce, 35.0f);  // asphalt is record 0: the car keeps its own values
    EXPECT_EQ(car.CoeffZWhenCarIsSlow, 10.0f);
    car.transform().setPosition(testdrive::kGrassPatch + Vec3(0, 0.08f, 0));
    w.steps(2);
    EXPECT_EQ(car.LastSuface, 1);
    EXPECT_EQ(car.BrakeForce, 20.0f);
    EXPECT_EQ(car.CoeffZWhenCarIsSlow, 4.0f);
    EXPECT_EQ(car.GripForward, 0.6f);  // on grass the car drives itself to 60 % of its top speed
    car.transform().setPosition(testdrive::kStart + Vec3(0, 0.08f, 0));
    w.steps(2);
    EXPECT_EQ(car.LastSuface, 0);
    EXPECT_EQ(car.BrakeForce, 35.0f);
    EXPECT_EQ(car.GripForward, 1.0f);
    car.transform().setPosition(Vec3(0, 30, 0));  // nothing below: values stay
    // The record number set by hand is a marker: at height 30 no surface is found, and a lookup
    // that fell back to record 0 would overwrite it.
    car.LastSuface = 2;
    w.steps(2);
    EXPECT_EQ(car.LastSuface, 2);
}

TEST(CarNitro, BurnCoolAndRechargeCycle) {
    DriveWorld w;
    CarController& car = w.car();
    GameObject& btnObj = w.rt.createObject("NosButton");
    auto& btn = btnObj.addComponent<Button>();
    auto& img = btnObj.addComponent<Image>();
    car.MaxNosTime = 2.0f;
    car.ReduceNosTime = 1.0f;
    const float base = car.MaxSpeed;
    w.steps(1);
    car.Btn_NosActivate(&btnObj);
    EXPECT_TRUE(car.b_btn_Nos);
    EXPECT_FALSE(btn.interactable);
    EXPECT_EQ(car.MaxSpeed, base + 1.0f);
    EXPECT_TRUE(car.Nos->activeSelf());
    EXPECT_FALSE(car.Exaust->activeSelf());
    car.Btn_NosActivate(&btnObj);  // not ready: nothing more
    // 2.02 s is one step more than the 2 s burn, so the extra speed has been taken off again, back
    // to the exact base value.
    w.seconds(2.02);
    EXPECT_FALSE(car.b_btn_Nos);
    EXPECT_EQ(car.MaxSpeed, base);
    w.seconds(1.0);
    EXPECT_FALSE(car.CanUseNos);
    // After 1 s of cooling the gauge refills in ten parts of 0.2 s. One second into that is five
    // parts, or 0.5, and the tolerance of 0.11 allows one part more or less.
    w.seconds(1.0);
    EXPECT_NEAR(img.fillAmount, 0.5f, 0.11f);
    w.seconds(1.1);
    EXPECT_TRUE(car.CanUseNos);  // 1 + 10 × 0.2 s after the burn
    EXPECT_TRUE(btn.interactable);
    EXPECT_EQ(img.fillAmount, 1.0f);
}

TEST(CarNitro, ThePlayersOtherKeyOrPadButtonStartsTheCycleOncePerPress) {
    struct Case {
        BindingDevice device;
        const char* binding;
        KeyCode code;
    } cases[] = {{BindingDevice::Desktop, "RightShift", KeyCode::RightShift},
                 {BindingDevice::Pad, "Joystick1Button18", joystickButton(1, 18)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        DriveWorld w;
        if (c.device == BindingDevice::Pad) w.keys->connectPad("pad");
        prefsOf(w.rt).setString(bindingKey(1, c.device, BindingAction::Other), c.binding);
        CarController& car = w.car();
        car.MaxNosTime = 1.0f;
        car.ReduceNosTime = 1.0f;
        w.steps(1);
        const float base = car.MaxSpeed;
        EXPECT_EQ(car.NosCharge(), 1.0f);
        w.keys->press(c.code);
        w.rt.frame(0.1);  // one frame of five physics steps: one start
        EXPECT_TRUE(car.b_btn_Nos);
        EXPECT_TRUE(car.Nos->activeSelf()) << "the flame shows";
        EXPECT_EQ(car.MaxSpeed, base + 1.0f);
        w.seconds(0.5);  // the burn counts from the frame after the press, as its wait does
        EXPECT_NEAR(car.NosCharge(), 0.5f, 0.03f) << "half burnt";
        car.Pause();  // a paused race holds the burn and its gauge
        w.seconds(0.5);
        EXPECT_NEAR(car.NosCharge(), 0.5f, 0.03f);
        EXPECT_TRUE(car.b_btn_Nos);
        car.Pause();
        w.seconds(0.6);
        EXPECT_FALSE(car.b_btn_Nos);
        EXPECT_EQ(car.NosCharge(), 0.0f) << "cooling";
        w.seconds(2.0);
        EXPECT_NEAR(car.NosCharge(), 0.55f, 0.1f) << "about half recharged";
        w.seconds(1.1);  // the key is still held: a held key does not start it again
        EXPECT_TRUE(car.CanUseNos);
        EXPECT_EQ(car.NosCharge(), 1.0f);
        w.steps(5);
        EXPECT_FALSE(car.b_btn_Nos);
        w.keys->release(c.code);
        w.steps(1);
        w.keys->press(c.code);
        w.steps(1);
        EXPECT_TRUE(car.b_btn_Nos) << "a new press starts it again";
    }
}

TEST(CarNitro, TheKeyDoesNothingUnboundDuringTheCountdownOrForAComputerCar) {
    DriveWorld w;
    CarController& unbound = w.car();
    CarController& waiting = w.car(testdrive::kStart + Vec3(2, 0, 0));
    CarController& computer = w.car(testdrive::kStart + Vec3(-2, 0, 0), 0.0f, true);
    w.steps(1);
    prefsOf(w.rt).setString(bindingKey(1, BindingDevice::Desktop, BindingAction::Other), "RightShift");
    waiting.UpdateCarInputs();
    computer.UpdateCarInputs();
    waiting.b_CountdownActivate = true;
    w.keys->press(KeyCode::RightShift);
    w.steps(2);
    EXPECT_FALSE(unbound.b_btn_Nos);
    EXPECT_FALSE(waiting.b_btn_Nos);
    EXPECT_FALSE(computer.b_btn_Nos);
    EXPECT_TRUE(unbound.CanUseNos && waiting.CanUseNos && computer.CanUseNos);
}

TEST(CarSliding, TheSlidingSystemAppliesNoForces) {
    DriveWorld w;
    CarController& car = w.car();
    car.b_UseSlidingSystem = true;
    car.transform().setPosition(Vec3(0, 5, 0));
    w.seconds(0.3);
    // No wheel rays are cast and no springs act, so gravity alone gives the downward speed of more
    // than 2 after 0.3 s.
    EXPECT_EQ(car.raysLastStep, 0);
    EXPECT_LT(car.rb->velocity().y, -2.0f);  // just falls
}
