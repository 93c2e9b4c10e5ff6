// Builds a car's object hierarchy from its definition:
//   <root>            RigidBody, CarController, CarAI (off until the race turns it on), CarPathFollow,
//                     CheckOtherCarCollision; tag "Car" (a car is found from any of its colliders through
//                     the body they move with)
//     Ray_FR/FL/RR/RL           suspension ray origins (RayCastWheels)
//     WheelPos_XX / Wheel_XX    visual wheel holders (Wheel_X_Rotate)  / WheelMesh_XX (Wheel_Z_Rotate)
//     Grp_BodyPlusBlobShadow    body mesh and blob shadow
//     Capsule_Front, Capsule_Rear, BodyCollider     solid colliders
//     Roof                      upside-down trigger (ColliderCarOnBack) with CheckCarOnHisBack
//     Nose, ForcePoint, CamTarget, Pivot_CarCheck_FrontRight/RearRight
//     PivotCarSelection         the car page's display hook (pivotCarSelection); ChangeModels on the root
//     Grp_Front / Bumper_Front / Ray_SlowCar    the nose ray (SlowDownCar, three levels below the root)
//     Front_Ray_SlowCar         the nose's ground ray of the skid marks
//     Sound_Engine, a_Skid (the squeal), Sound_Impact, Nos, Exaust
//   The root also carries `impact` (impact response, sparks and dust) and `ZNK_Skid` (skid marks).
#include <array>
#include <cmath>

#include "ai/car_ai.h"
#include "ai/car_path_follow.h"
#include "content/car_templates.h"
#include "content/sounds.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "vehicle/car_controller.h"
#include "vehicle/car_model_parts.h"
#include "vehicle/impact.h"
#include "vehicle/respawn.h"
#include "vehicle/skid.h"

namespace {

using pr::Vec3;
using pr::Vec4;

pr::GameObject& child(pr::GameObject& parent, const char* name, const Vec3& localPos = Vec3(0.0f)) {
    pr::GameObject& o = parent.scene().createObject(name, &parent.transform());
    o.transform().setLocalPosition(localPos);
    o.setLayer(parent.layer());
    return o;
}

Vec4 rgba(const Vec3& c, float a = 1.0f) { return Vec4(c, a); }

/// The puff of cloud left where a car vanishes for a respawn (the respawn destroys it after its glide).
const pr::ObjectTemplate& respawnCloudTemplate() {
    static const pr::ObjectTemplate cloud{"RespawnCloud", [](pr::GameObject& o) {
                                              o.setTag("ParticleSystem");
                                              o.setLayer(layers::IgnoreRaycast);
                                              auto& fx = o.addComponent<pr::ParticleEffect>();
                                              fx.settings = pr::ParticleSettings::cloud();
                                              fx.looping = false;
                                              fx.playOnAwake = true;
                                          }};
    return cloud;
}

/// A one-shot burst of an impact (sparks or dust) that goes once its particles have died.
pr::ObjectTemplate burstTemplate(const char* name, pr::ParticleSettings (*settings)()) {
    return pr::ObjectTemplate{name, [settings](pr::GameObject& o) {
                                  o.setTag("ParticleSystem");
                                  o.setLayer(layers::IgnoreRaycast);
                                  auto& fx = o.addComponent<pr::ParticleEffect>();
                                  fx.settings = settings();
                                  fx.looping = false;
                                  fx.destroyWhenDone = true;
                                  fx.playOnAwake = true;
                              }};
}

const pr::ObjectTemplate& sparksTemplate() {
    static const pr::ObjectTemplate t = burstTemplate("Impact_Sparks", &pr::ParticleSettings::sparks);
    return t;
}

const pr::ObjectTemplate& dustTemplate() {
    static const pr::ObjectTemplate t = burstTemplate("Impact_Dust", &pr::ParticleSettings::dust);
    return t;
}

/// A skid mark: a dark strip left on the road behind a wheel (tagged so that it pauses with the race).
const pr::ObjectTemplate& skidTrailTemplate() {
    static const pr::ObjectTemplate t{"SkidTrail", [](pr::GameObject& o) {
                                          o.setTag("ParticleSystem");
                                          o.setLayer(layers::IgnoreRaycast);
                                          o.addComponent<SkidTrail>();
                                      }};
    return t;
}

/// How strongly a computer car swerves from an obstacle, by proximity (0 at the rays' reach, 1 touching):
/// not at all beyond half the reach, then smoothly up to 0.12 (76°/s at the base yaw rate). Stronger
/// swerves throw cars off the road in a pack, since the path steering stays off while an obstacle is seen.
pr::Curve avoidanceCurve() {
    return pr::Curve({{0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.12f, 0.0f, 0.0f}});
}

void addMesh(pr::GameObject& o, std::shared_ptr<pr::Mesh> mesh, std::shared_ptr<pr::Material> mat) {
    auto& r = o.addComponent<pr::MeshRenderer>();
    r.mesh = std::move(mesh);
    r.material = std::move(mat);
}

void applyTuning(CarController& car, const CarDef& def) {
    struct FloatField {
        const char* name;
        float CarController::*member;
    };
    static const FloatField floats[] = {
        {"MaxSpeed", &CarController::MaxSpeed},
        {"CarRotationSpeed", &CarController::CarRotationSpeed},
        {"springConstant", &CarController::springConstant},
        {"damperConstant", &CarController::damperConstant},
        {"restLength", &CarController::restLength},
        {"dis", &CarController::dis},
        {"offsetRotationWall", &CarController::offsetRotationWall},
        {"Force", &CarController::Force},
        {"BrakeForce", &CarController::BrakeForce},
        {"Coeff", &CarController::Coeff},
        {"CoeffZ", &CarController::CoeffZ},
        {"refCoeffZ_Min", &CarController::refCoeffZ_Min},
        {"refCoeffZ_Max", &CarController::refCoeffZ_Max},
        {"CoeffZWhenCarIsSlow", &CarController::CoeffZWhenCarIsSlow},
        {"BodyRotationValue", &CarController::BodyRotationValue},
        {"MaxAudioPitch", &CarController::MaxAudioPitch},
        {"impactVolumeMax", &CarController::impactVolumeMax},
        {"NitroBoost", &CarController::NitroBoost},
        {"MaxNosTime", &CarController::MaxNosTime},
        {"ReduceNosTime", &CarController::ReduceNosTime},
        {"SpringHeight", &CarController::SpringHeight},
    };
    for (auto& [name, value] : def.floats) {
        bool known = false;
        for (auto& f : floats)
            if (name == f.name) {
                car.*(f.member) = value;
                known = true;
            }
        if (!known) car.runtime().log().error("cars.json: " + def.name + ": unknown tuning value \"" + name + "\"");
    }
    for (auto& [name, value] : def.vectors) {
        if (name == "eulerAngleVelocity")
            car.eulerAngleVelocity = value;
        else if (name == "com")
            car.com = value;
        else
            car.runtime().log().error("cars.json: " + def.name + ": unknown tuning vector \"" + name + "\"");
    }
    for (auto& [name, curve] : def.curves) {
        if (name == "curveAcceleration")
            car.curveAcceleration = curve;
        else if (name == "curveRotation")
            car.curveRotation = curve;
        else if (name == "curve_01")
            car.curve_01 = curve;
        else if (name == "curveSteeringAssist")
            car.curveSteeringAssist = curve;
        else
            car.runtime().log().error("cars.json: " + def.name + ": unknown curve \"" + name + "\"");
    }
}

std::shared_ptr<pr::Mesh> bodyMesh(const CarDef& d, const Vec3& bodyColor) {
    auto m = std::make_shared<pr::Mesh>();
    const float L = d.length, W = d.width, H = d.height;
    const Vec4 body = rgba(bodyColor), accent = rgba(d.accentColor);
    // Vertex alpha picks the finish (Material::alphaPicksFinish): 0.5 glass, 0 lamps, 1 paint.
    const Vec4 glass(0.15f, 0.2f, 0.28f, 0.5f), dark(0.1f, 0.1f, 0.11f, 1.0f);
    pr::addBox(*m, Vec3(0, 0.0f, 0), Vec3(W, H, L), body);  // chassis
    switch (d.body) {
        case CarBody::Coupe:
            pr::addBox(*m, Vec3(0, H * 0.95f, -L * 0.06f), Vec3(W * 0.78f, H * 0.9f, L * 0.42f), glass);  // cabin
            pr::addBox(*m, Vec3(0, H * 1.42f, -L * 0.06f), Vec3(W * 0.8f, H * 0.08f, L * 0.44f), body);   // roof
            pr::addBox(*m, Vec3(0, H * 0.52f, L * 0.3f), Vec3(W * 0.5f, H * 0.05f, L * 0.28f), accent);  // stripe
            pr::addBox(*m, Vec3(0, H * 0.75f, -L * 0.47f), Vec3(W * 0.9f, H * 0.12f, L * 0.06f), accent);  // spoiler
            break;
        case CarBody::Wedge:  // a low racer: cabin far back, a long nose, a tall wing on struts
            pr::addBox(*m, Vec3(0, H * 0.8f, -L * 0.16f), Vec3(W * 0.62f, H * 0.6f, L * 0.3f), glass);
            pr::addBox(*m, Vec3(0, H * 1.12f, -L * 0.16f), Vec3(W * 0.64f, H * 0.06f, L * 0.3f), body);
            pr::addBox(*m, Vec3(0, H * 0.52f, L * 0.22f), Vec3(W * 0.16f, H * 0.05f, L * 0.5f), accent);
            for (float s : {-1.0f, 1.0f})
                pr::addBox(*m, Vec3(s * W * 0.3f, H * 0.85f, -L * 0.44f), Vec3(W * 0.06f, H * 0.7f, L * 0.05f), dark);
            pr::addBox(*m, Vec3(0, H * 1.25f, -L * 0.44f), Vec3(W * 1.05f, H * 0.1f, L * 0.12f), accent);
            break;
        case CarBody::Pickup:  // cabin forward, an open bed behind with raised sides
            pr::addBox(*m, Vec3(0, H * 1.0f, L * 0.06f), Vec3(W * 0.84f, H * 1.0f, L * 0.3f), glass);
            pr::addBox(*m, Vec3(0, H * 1.52f, L * 0.06f), Vec3(W * 0.86f, H * 0.08f, L * 0.32f), body);
            for (float s : {-1.0f, 1.0f})
                pr::addBox(*m, Vec3(s * W * 0.46f, H * 0.72f, -L * 0.28f), Vec3(W * 0.08f, H * 0.45f, L * 0.42f), body);
            pr::addBox(*m, Vec3(0, H * 0.52f, -L * 0.28f), Vec3(W * 0.84f, H * 0.05f, L * 0.42f), dark);  // bed floor
            pr::addBox(*m, Vec3(0, H * 0.72f, -L * 0.48f), Vec3(W, H * 0.45f, L * 0.04f), accent);  // tailgate
            pr::addBox(*m, Vec3(0, H * 1.6f, L * 0.17f), Vec3(W * 0.7f, H * 0.1f, L * 0.04f), accent);  // light bar
            break;
        case CarBody::Van:  // a tall box to the back, a short nose
            pr::addBox(*m, Vec3(0, H * 1.05f, -L * 0.1f), Vec3(W * 0.96f, H * 1.1f, L * 0.78f), body);
            pr::addBox(*m, Vec3(0, H * 1.05f, L * 0.29f), Vec3(W * 0.9f, H * 0.7f, L * 0.02f), glass);  // windscreen
            for (float s : {-1.0f, 1.0f})
                pr::addBox(*m, Vec3(s * W * 0.485f, H * 1.2f, L * 0.12f), Vec3(W * 0.02f, H * 0.5f, L * 0.2f), glass);
            pr::addBox(*m, Vec3(0, H * 0.9f, -L * 0.1f), Vec3(W * 0.98f, H * 0.18f, L * 0.7f), accent);  // band
            pr::addBox(*m, Vec3(0, H * 1.66f, -L * 0.1f), Vec3(W * 0.7f, H * 0.1f, L * 0.5f), dark);  // roof rack
            break;
    }
    pr::addBox(*m, Vec3(0, -H * 0.15f, L * 0.5f), Vec3(W * 1.02f, H * 0.45f, L * 0.05f), dark);  // bumpers
    pr::addBox(*m, Vec3(0, -H * 0.15f, -L * 0.5f), Vec3(W * 1.02f, H * 0.45f, L * 0.05f), dark);
    Vec4 light(1.0f, 0.96f, 0.78f, 0.0f), tail(1.0f, 0.12f, 0.1f, 0.0f);
    for (float s : {-1.0f, 1.0f}) {
        pr::addBox(*m, Vec3(s * W * 0.33f, H * 0.15f, L * 0.5f), Vec3(W * 0.18f, H * 0.25f, L * 0.02f), light);
        pr::addBox(*m, Vec3(s * W * 0.33f, H * 0.15f, -L * 0.5f), Vec3(W * 0.18f, H * 0.25f, L * 0.02f), tail);
    }
    return m;
}

}  // namespace

void buildCar(pr::GameObject& root, const CarDef& d) {
    root.setTag("Car");
    root.setLayer(layers::Car);
    const float L = d.length, W = d.width, H = d.height, R = d.wheelRadius;

    auto& body = root.addComponent<pr::RigidBody>();
    body.setMass(d.mass);
    body.setDrag(d.drag);
    body.setAngularDrag(d.angularDrag);
    body.setMaxAngularVelocity(20.0f);
    body.setSleepThreshold(0.0f);  // the springs keep a car busy; it must never freeze in mid-air

    auto& car = root.addComponent<CarController>();
    auto& ai = root.addComponent<CarAI>();
    ai.setEnabled(false);
    ai.myLayerMask = pr::layerBit(layers::Car);  // computer cars swerve round cars; walls only guide them
    ai.curveOvaidObstacle = avoidanceCurve();
    car.carAI = &ai;
    auto& follow = root.addComponent<CarPathFollow>();
    car.carPathFollow = &follow;
    auto& check = root.addComponent<CheckOtherCarCollision>();
    check.car = &ai;
    car.RespawnCloud = &respawnCloudTemplate();
    car.rb = &body;
    car.myLayerMask = layers::carRays;
    applyTuning(car, d);

    // Suspension: ray origins at the chassis height, wheels below them.
    const float axleZ = L * 0.34f, trackX = W * 0.5f - d.wheelWidth * 0.5f;
    const std::array<Vec3, 4> corners = {Vec3(trackX, 0, axleZ), Vec3(-trackX, 0, axleZ), Vec3(trackX, 0, -axleZ),
                                         Vec3(-trackX, 0, -axleZ)};
    const char* names[4] = {"FR", "FL", "RR", "RL"};
    // Wheel centres at rest sit a wheel radius above the ground, which the springs hold about
    // restLength − sag below the chassis origin.
    const float restLen = d.floats.count("restLength") ? d.floats.at("restLength") : 0.1f;
    const float sag = d.mass * 9.81f / 4.0f / (d.floats.count("springConstant") ? d.floats.at("springConstant") : 1000.0f);
    const float wheelY = -(restLen - sag) + R;
    auto wheelMesh = std::make_shared<pr::Mesh>();
    // Silver rims (the wheel's hubs) crossed by three dark spokes, so the wheel reads as a wheel and its
    // turning shows.
    const Vec4 rim(0.82f, 0.83f, 0.86f, 1.0f), spoke(0.32f, 0.33f, 0.36f, 1.0f);
    pr::addWheel(*wheelMesh, Vec3(0), R, d.wheelWidth, Vec4(0.12f, 0.12f, 0.13f, 1), rim, 12);
    for (float sign : {1.0f, -1.0f})
        for (int k = 0; k < 3; ++k)
            pr::addBox(*wheelMesh, Vec3(sign * d.wheelWidth * 0.6f, 0, 0), Vec3(d.wheelWidth * 0.03f, R * 0.1f, R * 1.0f),
                       spoke, pr::eulerToQuat(Vec3(float(k) * 60.0f, 0.0f, 0.0f)));
    // Further off, where a spoke is a pixel wide, the plain wheel.
    auto distantWheel = std::make_shared<pr::Mesh>();
    pr::addWheel(*distantWheel, Vec3(0), R, d.wheelWidth, Vec4(0.12f, 0.12f, 0.13f, 1), rim, 8);
    auto wheelMat = pr::Material::make(Vec4(1.0f));
    wheelMat->specular = 0.25f;
    auto bodyMat = pr::Material::make(Vec4(1.0f));
    bodyMat->alphaPicksFinish = true;  // glass and lamps in the body's one mesh
    bodyMat->specular = 0.45f;
    bodyMat->shininess = 48.0f;
    for (int i = 0; i < 4; ++i) {
        std::string n = names[i];
        car.RayCastWheels[size_t(i)] = &child(root, ("Ray_" + n).c_str(), corners[size_t(i)]);
        pr::GameObject& pos = child(root, ("WheelPos_" + n).c_str(), corners[size_t(i)] + Vec3(0, wheelY, 0));
        pr::GameObject& holder = child(pos, ("Wheel_" + n).c_str());
        pr::GameObject& spin = child(holder, ("WheelMesh_" + n).c_str());
        addMesh(spin, wheelMesh, wheelMat);
        // The body's shadow covers the wheels' (and saves the shadow map four draws a car).
        auto* wheelRenderer = spin.getComponent<pr::MeshRenderer>();
        wheelRenderer->castsShadows = false;
        wheelRenderer->distantMesh = distantWheel;
        wheelRenderer->distantFrom = 8.0f;
        car.Wheel_X_Rotate[size_t(i)] = &holder;
        car.Wheel_Z_Rotate[size_t(i)] = &spin;
    }
    car.offsetWheelFront = car.offsetWheelRear = R + 0.03f;

    // Body visuals and blob shadow.
    pr::GameObject& grp = child(root, "Grp_BodyPlusBlobShadow");
    addMesh(child(grp, "Body", Vec3(0, H * 0.1f, 0)), bodyMesh(d, d.bodyColor), bodyMat);
    auto shadow = std::make_shared<pr::Mesh>();
    pr::addBlobShadow(*shadow, Vec3(0), pr::Vec2(W * 1.5f, L * 1.25f), 0.5f);
    addMesh(child(grp, "BlobShadow", Vec3(0, wheelY - R + 0.004f, 0)), shadow, pr::Material::shadow());
    car.Grp_BodyPlusBlobShadow = &grp;

    // Solid colliders.
    pr::GameObject& front = child(root, "Capsule_Front", Vec3(0, 0, L * 0.38f));
    auto& cf = front.addComponent<pr::CapsuleCollider>();
    cf.setDirection(0);
    cf.setRadius(H * 0.5f);
    cf.setHeight(W);
    cf.setFriction(0.1f);
    pr::GameObject& rear = child(root, "Capsule_Rear", Vec3(0, 0, -L * 0.38f));
    auto& cr = rear.addComponent<pr::CapsuleCollider>();
    cr.setDirection(0);
    cr.setRadius(H * 0.5f);
    cr.setHeight(W);
    cr.setFriction(0.1f);
    pr::GameObject& bc = child(root, "BodyCollider", Vec3(0, H * 0.25f, 0));
    auto& box = bc.addComponent<pr::BoxCollider>();
    box.setSize(Vec3(W * 0.95f, H * 1.2f, L * 0.7f));
    box.setFriction(0.1f);
    car.Capsule_Front = &front;
    car.Capsule_Rear = &rear;
    car.BodyCollider = &bc;

    // Roof trigger of the upside-down detector.
    pr::GameObject& roof = child(root, "Roof", Vec3(0, H * 1.6f, -L * 0.06f));
    roof.setLayer(layers::Trigger);
    auto& roofBox = roof.addComponent<pr::BoxCollider>();
    roofBox.setTrigger(true);
    roofBox.setSize(Vec3(W * 0.7f, H * 0.3f, L * 0.4f));
    car.ColliderCarOnBack = &roofBox;
    roof.addComponent<CheckCarOnHisBack>().carController = &car;

    // Marker points.
    car.frontCapsuleCollider = &child(root, "Nose", Vec3(0, 0, L * 0.5f));
    car.t_ApplyForce = &child(root, "ForcePoint", Vec3(0, -H * 0.25f, 0));
    car.camTarget = &child(root, "CamTarget", Vec3(0, H, 0));
    ai.obj_pivotCheckCarCollisionFrontRight = &child(root, "Pivot_CarCheck_FrontRight", Vec3(W * 0.5f, 0, L * 0.3f));
    ai.obj_pivotCheckCarCollisionRearRight = &child(root, "Pivot_CarCheck_RearRight", Vec3(W * 0.5f, 0, -L * 0.3f));
    car.pivotCarSelection = &child(root, "PivotCarSelection", Vec3(0, wheelY - R, 0));
    car.pivotCarSelection->addComponent<pivotCarSelection>();
    auto& models = root.addComponent<ChangeModels>();
    models.carBodyParent = &grp;
    models.wheel_FR_Parent = car.Wheel_X_Rotate[0];
    models.wheel_FL_Parent = car.Wheel_X_Rotate[1];
    models.wheel_RR_Parent = car.Wheel_X_Rotate[2];
    models.wheel_RL_Parent = car.Wheel_X_Rotate[3];

    // Sounds: engine loop, squeal loop (muted until the tyres slide), impacts.
    const pr::synth::SoundSet& clips = gameSounds(root.runtime());
    auto sound = [&](const char* name, bool loop, float volume) -> pr::AudioSource& {
        auto& s = child(root, name).addComponent<pr::AudioSource>();
        s.loop = loop;
        s.volume = volume;
        s.mute = true;
        return s;
    };
    car.audio_ = &sound("Sound_Engine", true, 1.0f);
    car.audio_->clip = clips.engine;
    car.objSkid_Sound = &sound("a_Skid", true, 0.6f);
    car.objSkid_Sound->clip = clips.squeal;
    car.objSkid_Sound->playOnAwake = true;  // a muted loop that the drift unmutes
    car.obj_CarImpact_Sound = &sound("Sound_Impact", false, car.impactVolumeMax);
    car.obj_CarImpact_Sound->clip = clips.impact;

    // Nitro flame (hidden until boost) and exhaust.
    pr::GameObject& nos = child(root, "Nos", Vec3(0, 0, -L * 0.52f));
    auto& flame = nos.addComponent<pr::ParticleEffect>();
    flame.settings = pr::ParticleSettings::flame();
    flame.playOnAwake = true;
    nos.setActive(false);
    pr::GameObject& exhaust = child(root, "Exaust", Vec3(W * 0.25f, -H * 0.2f, -L * 0.52f));
    auto& smoke = exhaust.addComponent<pr::ParticleEffect>();
    smoke.settings = pr::ParticleSettings::smoke();
    smoke.playOnAwake = true;
    car.Nos = &nos;
    car.Exaust = &exhaust;

    // The nose ray that brakes a car pressing into a wall, and the skid marks' nose ground ray.
    pr::GameObject& grpFront = child(root, "Grp_Front", Vec3(0, 0, L * 0.5f + 0.005f));
    pr::GameObject& bumper = child(grpFront, "Bumper_Front");
    pr::GameObject& noseRay = child(bumper, "Ray_SlowCar");
    auto& slow = noseRay.addComponent<SlowDownCar>();
    slow.refObj = &noseRay;
    slow.myLayer = pr::layerBit(layers::Wall) | pr::layerBit(layers::Default);
    child(root, "Front_Ray_SlowCar", Vec3(0, 0, L * 0.5f + 0.01f));

    auto& hit = root.addComponent<impact>();
    hit.Sparks = &sparksTemplate();
    hit.Dust = &dustTemplate();
    auto& skid = root.addComponent<ZNK_Skid>();
    skid.ObjTrail = &skidTrailTemplate();
    // A new trail sits on the ground under its wheel: the wheel holders hang at wheelY, the ground at
    // rest about a wheel radius below them.
    skid.OffsetYPosition = car.SpringHeight - R;
}

void paintCarBody(pr::GameObject& root, const CarDef& def, const Vec3& bodyColor) {
    if (pr::Transform* body = root.transform().find("Grp_BodyPlusBlobShadow/Body"))
        if (auto* r = body->gameObject().getComponent<pr::MeshRenderer>()) r->mesh = bodyMesh(def, bodyColor);
}

CarTemplates::CarTemplates(std::vector<CarDef> defs) : defs_(std::move(defs)) {
    for (const CarDef& d : defs_) {
        const CarDef* def = &d;
        templates_.push_back(std::make_unique<pr::ObjectTemplate>(
            pr::ObjectTemplate{d.name, [def](pr::GameObject& root) { buildCar(root, *def); }}));
    }
}

const pr::ObjectTemplate* CarTemplates::find(const std::string& name) const {
    for (auto& t : templates_)
        if (t->name == name) return t.get();
    return nullptr;
}

const CarDef* CarTemplates::def(const std::string& name) const {
    for (auto& d : defs_)
        if (d.name == name) return &d;
    return nullptr;
}
