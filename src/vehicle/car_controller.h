#pragma once
// CarController: the per-car record that the race reads and writes, and its driving model.
//
// Sections of the implementation:
//   car_controller.cpp  creation, first-frame set-up, audio, pause, (de)activation, landing re-roll, speeds,
//                       respawn zones, surfaces and nitro
//   respawn.cpp         respawn request, closest checkpoint, the respawn sequence (with the queue and the
//                       roof's upside-down detector of respawn.h)
//   car_step.cpp        ZNK_carV1, the physics step: commands, body roll, suspension, landing (first half);
//                       grip, drive, drift, pitch, yaw, speed limit, slow-car grip, stuck timer (second half)
//   car_input.cpp       bindings from the preference store, key-name lookup, touch buttons
//   impact.cpp          the collision sound (the impact response and nose ray are impact.h, the skid
//                       marks skid.h)

#include <array>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/net/network_identity.h"
#include "platform/physics/physics.h"
#include "vehicle/surfaces.h"

class CarAI;
class CarPathFollow;
class respawnOrder;
namespace pr {
class Prefs;
}

/// The stored "Steering assist" setting: on unless the player switched it off.
bool steeringAssistEnabled(const pr::Prefs& prefs);

/// The car component. Fields keep the names the race code uses; see docs/vehicle.md for the step order.
class CarController : public pr::Component {
public:
    // ---- Identity and links ----
    int playerNumber = 0;
    pr::Ref<pr::RigidBody> rb;
    pr::Ref<CarAI> carAI;
    pr::Ref<CarPathFollow> carPathFollow;
    pr::Ref<pr::GameObject> camTarget;
    pr::Ref<pr::GameObject> pivotCarSelection;
    pr::Ref<pr::GameObject> frontCapsuleCollider;
    grip_Datas* gripSurface = nullptr;  ///< the scene's surface table (owned by its SurfaceManager)
    pr::Ref<respawnOrder> respawnManager;
    bool IsMultiplayer = false;
    pr::Ref<pr::net::NetworkIdentity> networkId;  ///< the car's identity in a networked race (read when IsMultiplayer)
    /// Fetches the network identity and, in an online race, takes ownership from it (b_IsMine).
    void ReadNetworkIdentity();
    bool raceIsFinished = false;
    bool b_CountdownActivate = false;
    pr::Vec3 tmpVelocity{0.0f};
    int LastSuface = 0;
    bool b_AccelerationImpact = false;
    bool b_AutoAcceleration = false;
    bool CanUseNos = true;
    bool b_IsMine = false;

    // ---- Tuning ----
    uint32_t myLayerMask = 0xFFFFFFFFu;
    float MaxSpeed = 3.0f;
    float offsetSpeedDifficultyManager = 0.0f;
    float offsetSpeedForMobile = 0.0f;
    float randomSpeedOffset = 0.0f;
    float CarRotationSpeed = 1.5f;
    float offsetRotationForMobile = 0.0f;
    pr::Curve curveRotation = pr::Curve::constant(1.0f);
    pr::Curve curveAcceleration = pr::Curve::constant(1.0f);
    pr::Curve curve_01 = pr::Curve::constant(1.0f);
    /// Steering assist: the most of full lock that digital steering (keys, touch buttons, a pad's d-pad or
    /// a stick pushed to its stop) reaches at a share of top speed (0..1), for local players' cars with
    /// the assist on. Full lock when slow, less at speed (docs/vehicle.md).
    pr::Curve curveSteeringAssist{std::vector<pr::CurveKey>{{0.0f, 1.0f}, {0.3f, 1.0f}, {1.0f, 0.45f}}};
    /// The player's "Steering assist" setting, read with the bindings (on unless switched off).
    bool b_SteeringAssist = true;
    float springConstant = 0.0f;
    float damperConstant = 0.0f;
    float restLength = 0.0f;
    float dis = 0.2f;
    float offsetWheelFront = 1.0f;
    float offsetWheelRear = 1.0f;
    float SpringHeight = 0.11f;
    pr::Vec3 eulerAngleVelocity{0.0f};
    float offsetRotationWall = 0.0f;
    float Force = 120.0f;
    float BrakeForce = 35.0f;
    pr::Ref<pr::GameObject> t_ApplyForce;
    float Coeff = 0.15f;
    float CoeffZ = 1.5f;
    float refCoeffZ_Min = 0.5f;
    float refCoeffZ_Max = 1.5f;
    float CoeffZWhenCarIsSlow = 10.0f;
    /// The share of its top speed the car can drive itself to on the ground under it (1 on the road, less
    /// off it): the surface table's `GripForward`, copied with the record's other values. Below that
    /// speed the drive force is whole, so a car can still climb a grass bank back to the road.
    float GripForward = 1.0f;
    /// The drive force's share at `speed` on the current ground (1 wherever GripForward is 1).
    float groundDriveShare(float speed) const {
        if (GripForward >= 1.0f) return 1.0f;
        const float top = topSpeed();
        return top > 0.0f ? pr::clamp01((GripForward * top - speed) / (0.1f * top)) : 1.0f;
    }
    pr::Vec3 com{0.0f};
    float BodyRotationValue = 5.0f;
    bool onlineNoFakeRotation = false;
    float MaxAudioPitch = 0.9f;
    float impactVolumeMax = 0.3f;
    float NitroBoost = 0.0f;
    float MaxNosTime = 0.0f;
    float ReduceNosTime = 0.0f;
    bool b_UseSlidingSystem = false;
    bool b_InitInputWhenGameStart = true;
    bool b_allowRandomCarValue = true;
    bool b_MaxAccelerationAfterCountdown = true;

    // ---- Linked parts ----
    std::array<pr::Ref<pr::GameObject>, 4> RayCastWheels;  ///< 0 front right, 1 front left, 2 rear right, 3 rear left
    std::array<pr::Ref<pr::GameObject>, 4> Wheel_X_Rotate;
    std::array<pr::Ref<pr::GameObject>, 4> Wheel_Z_Rotate;
    std::vector<float> Wheel_X_RefLocalPosition;
    pr::Ref<pr::GameObject> Grp_BodyPlusBlobShadow;
    pr::Ref<pr::GameObject> Capsule_Rear;
    pr::Ref<pr::GameObject> Capsule_Front;
    pr::Ref<pr::GameObject> BodyCollider;
    pr::Ref<pr::BoxCollider> ColliderCarOnBack;
    const pr::ObjectTemplate* RespawnCloud = nullptr;
    pr::Ref<pr::AudioSource> audio_;
    pr::Ref<pr::AudioSource> objSkid_Sound;
    pr::Ref<pr::AudioSource> obj_CarImpact_Sound;
    pr::Ref<pr::GameObject> Nos;
    pr::Ref<pr::GameObject> Exaust;
    pr::Ref<pr::GameObject> NOS_Btn;

    // ---- Commands ----
    std::string Input_Left = "Left";
    std::string Input_Right = "Right";
    std::string Input_Accelerator = "Vertical";
    std::string Input_Break;
    std::string Respawn;
    pr::KeyCode key_Left = pr::KeyCode::LeftArrow;
    pr::KeyCode key_Right = pr::KeyCode::RightArrow;
    pr::KeyCode key_Up = pr::KeyCode::UpArrow;
    pr::KeyCode key_Down = pr::KeyCode::DownArrow;
    pr::KeyCode key_Respawn = pr::KeyCode::H;
    /// The player's "Other" bindings, which start the nitro: a key and a pad button (empty: unbound).
    pr::KeyCode key_Nos = pr::KeyCode::None;
    std::string Input_Nos;
    bool b_btn_Acce = false;
    bool b_btn_Break = false;
    bool b_btn_Left = false;
    bool b_btn_Right = false;
    bool b_btn_Nos = false;
    bool b_RespawnMobile = false;

    // ---- Driving state ----
    bool b_Pause = false;
    float Input_Acceleration = 0.0f;
    bool b_CarAccelerate = false;
    bool b_CarMoveForward = true;
    float btn_Rotation = 0.0f;
    float ReachMaxRotation = 0.0f;
    float ReachMaxRotationAcc = 0.0f;
    int turnDirection = 0;
    /// The most of full lock the steering could reach on the last step: below 1 while the steering
    /// assist holds it back (1 for computer cars, analog steering and with the assist off).
    float steeringLock = 1.0f;
    float tmpFakeBodyRotation = 0.0f;
    int NumberOfWheelThatTouchGround = 0;
    std::array<float, 4> springforce2{};
    std::array<float, 4> damperForce2{};
    std::array<float, 4> previous_Length2{};
    std::array<float, 4> current_Length2{};
    std::array<float, 4> springVelocity2{};
    float Slide_01 = 1.0f;
    float Slide_02 = 0.0f;
    float Slide_03 = 0.0f;
    std::array<float, 4> tmpAngle{};
    bool StopAcceleration = false;
    float tmpmulti = 0.0f;
    float tmprotate = 0.0f;
    float DirBackward_ = 1.0f;
    bool Once = false;
    float timerBeforeRespawn = 0.0f;
    bool b_CarIsRespawning = false;
    float t = 0.0f;

    /// Ray casts made by the last physics step (at most nine).
    int raysLastStep = 0;

    // ---- Engine callbacks ----
    void onCreate() override;
    void onStart() override;
    void onPhysicsStep() override;
    /// A local player's nitro key or pad button starts the nitro (read per frame, so no press is missed
    /// or counted twice whatever the number of physics steps in the frame).
    void onFrame() override;
    /// Takes the respawn cloud with the car.
    void onDestroy() override;
    void onTriggerEnter(pr::Collider& other) override;
    /// The collision sound (impact.cpp): against a car at impactVolumeMax from 5 units/s (× v × 0.2
    /// below); against anything else × v × 0.1 below 5 units/s and nothing from 5.
    void onContactBegin(const pr::Collision& collision) override;

    // ---- Operations ----
    /// Toggles the pause: freezes the body and the sounds, or releases them.
    void Pause();
    /// Hides (body, blob shadow and wheels) and freezes the car (respawn).
    void DeactivateCar();
    /// Shows and releases the car (sequence "I_ActivateCar").
    void ActivateCar();
    /// Asks for a respawn: queues the car at its checkpoint and starts "RepawnInitialization" (respawn.cpp).
    /// Ignored while a respawn is in progress.
    void RespawnTheCar();
    /// The checkpoint nearest to the car's path target (the car itself without one) among those at or
    /// behind the car's progress along the route (all of them without a route); null when none.
    pr::GameObject* FindClosestCheckpoint() const;
    /// The per-physics-step driving model.
    void ZNK_carV1();
    /// Loads the bindings of this car's player ("Other" starts the nitro) and the steering-assist setting
    /// from the preference store.
    void UpdateCarInputs();
    /// The key code whose name is exactly `playerLoad`, or KeyCode::None.
    pr::KeyCode FindTheKeyCodeUpdate(const std::string& playerLoad) const;
    void InitPlayerButton(const std::string& _Input_Left, const std::string& _Input_Right,
                          const std::string& _Input_Accelerator, const std::string& _Input_Break,
                          const std::string& _Respawn);
    void Btn_AccelerationActivate();
    void Btn_AccelerationDeactivate();
    void Btn_BreakActivate();
    void Btn_BreakDeactivate();
    void Btn_LeftActivate();
    void Btn_LeftDeactivate();
    void Btn_RightActivate();
    void Btn_RightDeactivate();
    void Btn_Respawn();
    /// Applies the surface record under the car (run once per physics step by the step itself).
    void CheckSurface();
    /// The touch nitro button: remembers it and starts the nitro cycle when ready.
    void Btn_NosActivate(pr::GameObject* NosBtn);
    /// The nitro's charge for the race display, 0..1: full when ready, draining while it burns, empty
    /// while it cools, filling again while it recharges.
    float NosCharge() const;
    /// Speed in km/h for the display: |velocity| / 5 × 220, halves to even, below 1 gives 0.
    float ZNK_KMH() const;
    /// Forward speed in the car's own frame; negative when rolling backwards.
    float _localVelovity() const;
    /// The top speed with every offset.
    float topSpeed() const { return MaxSpeed + randomSpeedOffset + offsetSpeedDifficultyManager + offsetSpeedForMobile; }

    // ---- Timed sequences ----
    pr::Routine ZNK_I_audioFadeIn();
    pr::Routine I_AllowRandomCarValue();
    pr::Routine I_ActivateCar();
    pr::Routine NitroStart();
    /// The respawn sequence: vanish, wait for the turn, glide to the checkpoint, wait for a free spot, reappear.
    pr::Routine RepawnInitialization();

private:
    void InitCarAudioSource();
    bool aiEnabled() const;
    bool isComputerCar() const { return b_AutoAcceleration; }
    void stepCommands(float dt, float speed);
    void stepBodyRoll(float speed);
    void stepSuspension(float dt, float speed, const pr::Vec3& lv);
    void stepTraction(float dt, float speed, const pr::Vec3& lv);
    void stepSlowGripAndStuck(float dt, float speed);
    std::optional<pr::RaycastHit> ray(const pr::Vec3& from, const pr::Vec3& dir, float length, uint32_t mask);
    pr::PhysicsWorld* world_ = nullptr;
    /// Something draws the race (a renderer was installed when the car started): the wheels' steering
    /// angle and spin only show, so a race nobody sees leaves them be.
    bool drawn_ = true;
    void prepareRespawnCloud();
    pr::Ref<pr::GameObject> cloud_;  ///< the respawn cloud, switched off between respawns
    enum class NosPhase { Ready, Burning, Cooling, Recharging };
    NosPhase nosPhase_ = NosPhase::Ready;
    float nosBurnt_ = 0.0f;       // seconds of the burn so far (not counting a pause)
    float nosRecharge_ = 0.0f;    // the recharge counter
};

/// Waits `seconds` of game time counted only while `car` is not paused (a car gone counts as running):
/// a car's timed sequences await it so that none of their timers runs behind the pause page. Without a
/// pause it resumes in the same frame as pr::waitSeconds would.
pr::Routine waitCarSeconds(pr::Runtime& rt, pr::Ref<CarController> car, double seconds);
