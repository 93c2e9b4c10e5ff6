// Skid marks: the championship switch, the trail object and the car's skid component.
#include "vehicle/skid.h"

#include <algorithm>

#include "ai/car_ai.h"
#include "platform/physics/physics.h"
#include "vehicle/car_controller.h"

namespace {
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

/// The first object named `name` below `root` (inactive ones included), depth first.
pr::GameObject* findChild(pr::GameObject& root, std::string_view name) {
    for (pr::Transform* c : root.transform().children()) {
        if (c->gameObject().name() == name) return &c->gameObject();
        if (pr::GameObject* g = findChild(c->gameObject(), name)) return g;
    }
    return nullptr;
}
}  // namespace

bool globalSkidMarkOn(pr::Runtime& rt) {
    pr::GameObject* manager = rt.find("championshipManager");
    if (!manager) return true;
    const auto* option = manager->getComponent<GlobalSkidMarkOption>();
    return !option || option->globalSkidMark();
}

// ---------------------------------------------------------------------------------------------------
// The trail

void SkidTrail::onCreate() {
    mesh_ = std::make_shared<pr::Mesh>();
    mesh_->dynamic = true;
    material_ = pr::Material::make(color, false);
    material_->transparent = true;
    material_->doubleSided = true;
    material_->depthOffset = 2.0f;
    auto& r = gameObject().getComponent<pr::MeshRenderer>() ? *gameObject().getComponent<pr::MeshRenderer>()
                                                            : gameObject().addComponent<pr::MeshRenderer>();
    r.mesh = mesh_;
    r.material = material_;
    // Room for a typical squeal (a computer car's lasts 0.25 s, a dozen points), so laying one does not
    // grow the arrays step by step.
    reservePoints(48);
}

void SkidTrail::reservePoints(int points) {
    const size_t n = size_t(std::clamp(points, 2, std::max(maxPoints, 2)));
    points_.reserve(n);
    room_ = std::max(room_, int(n));
    mesh_->positions.reserve(2 * n);
    mesh_->normals.reserve(2 * n);
    mesh_->indices.reserve(6 * n);
}

void SkidTrail::mark(const pr::Vec3& groundPoint, const pr::Vec3& normal) {
    if (!attached_) return;
    if (!points_.empty() && glm::length(groundPoint - points_.back().position) < minSpacing) {
        rebuild();  // the object moved with the wheel: the strip's local corners change
        return;
    }
    if (int(points_.size()) >= maxPoints) points_.erase(points_.begin());
    points_.push_back({groundPoint, normal});
    rebuild();
}

void SkidTrail::continueFrom(const SkidTrail& previous) {
    if (previous.points_.empty()) return;
    points_.push_back(previous.points_.back());
    rebuild();
}

void SkidTrail::detach() {
    if (!attached_) return;
    attached_ = false;
    age_ = 0.0f;
    transform().setParent(nullptr, true);
    if (points_.size() < 2) {
        retire();
        return;
    }
    rebuild();  // the corners, in the trail's frame, for where the wheel left it
}

void SkidTrail::retire() {
    if (pool)
        gameObject().setActive(false);
    else
        runtime().destroy(gameObject());
}

void SkidTrail::reuse() {
    points_.clear();
    mesh_->clear();
    mesh_->markChanged();
    material_->color = color;
    attached_ = true;
    age_ = 0.0f;
    b_Pause = false;
}

void SkidTrail::onFrame() {
    if (attached_ || b_Pause) return;
    age_ += runtime().time().deltaTime();
    if (age_ >= holdSeconds + fadeSeconds) {
        retire();
        return;
    }
    if (age_ > holdSeconds) {
        const float left = 1.0f - (age_ - holdSeconds) / std::max(fadeSeconds, 1e-3f);
        material_->color.a = color.a * std::clamp(left, 0.0f, 1.0f);
    }
}

void SkidTrail::rebuild() {
    pr::Mesh& m = *mesh_;
    m.clear();
    if (points_.size() < 2) {
        m.markChanged();
        return;
    }
    const pr::Transform& t = transform();
    const float half = width * 0.5f;
    for (size_t i = 0; i < points_.size(); ++i) {
        const Point& p = points_[i];
        const pr::Vec3 along = i + 1 < points_.size() ? points_[i + 1].position - p.position
                                                      : p.position - points_[i - 1].position;
        pr::Vec3 side = pr::safeNormalize(glm::cross(p.normal, along));
        if (side == pr::kVecZero) side = pr::kVecRight;
        for (float s : {-half, half}) {
            m.positions.push_back(t.inverseTransformPoint(p.position + side * s));
            m.normals.push_back(t.inverseTransformDirection(p.normal));
        }
        if (i == 0) continue;
        const uint32_t a = uint32_t(2 * (i - 1)), b = a + 1, c = a + 2, d = a + 3;
        m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
    m.markChanged();
}

// ---------------------------------------------------------------------------------------------------
// The car's skid component

void ZNK_Skid::onStart() {
    if (!Auto) return;
    if (pr::GameObject* s = findChild(gameObject(), "a_Skid"))
        if (auto* src = s->getComponent<pr::AudioSource>()) carSkidSound = src;
    if (pr::GameObject* f = findChild(gameObject(), "Front_Ray_SlowCar")) Front_Ray = f;
    if (!carController) carController = getComponent<CarController>();
    if (!carAI) carAI = getComponent<CarAI>();
    Grp_Wheels.clear();
    listCurrentTrail.clear();
    if (CarController* car = carController.get()) {
        for (auto& w : car->Wheel_X_Rotate) {
            pr::GameObject* wheel = w.get();
            if (!wheel || !wheel->transform().parent()) continue;
            pr::Transform& holder = *wheel->transform().parent();
            holder.reserveChildren(holder.childCount() + 1);  // the trail it lays
            Grp_Wheels.push_back(&holder.gameObject());
            listCurrentTrail.push_back(nullptr);
        }
        rayDistance = car->SpringHeight;
    }
    const size_t most = size_t(std::max(maxTrails, int(Grp_Wheels.size()))) + Grp_Wheels.size();
    trails_.reserve(most);
    spare_.reserve(most);
    if (CarController* car = carController.get(); car && car->enabled()) fillPool();  // not a car on display
}

void ZNK_Skid::fillPool() {
    // The car never holds more trails than this (newTrails makes room by taking the oldest), so a pool
    // made now, with the car, means laying marks never creates an object during the race.
    if (!ObjTrail || Grp_Wheels.empty()) return;
    const size_t most = size_t(std::max(maxTrails, int(Grp_Wheels.size())));
    // A player drifts for seconds: a player's trails get room for their longest strip. A computer car
    // squeals while it absorbs an impact, a quarter of a second or so: the trail's own room does.
    const CarAI* ai = carAI.get();
    const bool player = !(ai && ai->enabled());
    while (spare_.size() < most) {
        pr::GameObject& o = runtime().instantiate(*ObjTrail);
        auto* t = o.getComponent<SkidTrail>();
        if (!t) {  // not a trail template: nothing to pool
            runtime().destroy(o);
            return;
        }
        t->pool = this;
        if (player) t->reservePoints(t->maxPoints);
        o.setActive(false);
        spare_.push_back(&o);
    }
}

void ZNK_Skid::onDestroy() {
    // Gone with the car: the spares (switched off, in no one's way) and, once faded, the trails left
    // on the road, whose pool is gone.
    for (auto& t : spare_)
        if (pr::GameObject* o = t.get()) runtime().destroy(*o);
    spare_.clear();
    for (auto& t : trails_)
        if (pr::GameObject* o = t.get(); o && !o->activeSelf()) runtime().destroy(*o);  // faded already
}

pr::GameObject* ZNK_Skid::takeTrail(pr::GameObject& wheel) {
    const float height = -rayDistance + OffsetYPosition;
    while (!spare_.empty()) {
        pr::GameObject* o = spare_.back().get();
        spare_.pop_back();
        SkidTrail* t = o && !o->destroyRequested() ? o->getComponent<SkidTrail>() : nullptr;
        if (!t) continue;
        t->reuse();
        o->transform().setParent(&wheel.transform(), false);
        o->transform().setLocalPosition(pr::Vec3(0.0f, height, 0.0f));
        o->transform().setLocalRotation(pr::kQuatIdentity);
        o->setActive(true);
        return o;
    }
    pr::GameObject& o = runtime().instantiate(*ObjTrail, &wheel.transform());
    const float y = o.transform().localPosition().y;
    o.transform().setLocalPosition(pr::Vec3(0.0f, y + height, 0.0f));
    if (auto* t = o.getComponent<SkidTrail>()) t->pool = this;
    return &o;
}

void ZNK_Skid::newTrails() {
    makeRoom(Grp_Wheels.size());
    for (size_t i = 0; i < Grp_Wheels.size(); ++i) {
        pr::GameObject* wheel = Grp_Wheels[i].get();
        if (!wheel) continue;
        pr::GameObject* trail = takeTrail(*wheel);
        listCurrentTrail[i] = trail;
        trails_.push_back(trail);
    }
}

void ZNK_Skid::makeRoom(size_t incoming) {
    // Trails that have faded out (or had nothing to show) were switched off: they wait to be laid again.
    std::erase_if(trails_, [this](const pr::Ref<pr::GameObject>& t) {
        pr::GameObject* o = t.get();
        if (!o || o->destroyRequested()) return true;
        if (o->activeSelf()) return false;
        spare_.push_back(o);
        return true;
    });
    const size_t wheels = Grp_Wheels.size();
    while (!trails_.empty() && trails_.size() + incoming > size_t(std::max(maxTrails, int(wheels)))) {
        // The oldest mark goes at once to make room.
        if (pr::GameObject* old = trails_.front().get()) {
            for (auto& current : listCurrentTrail)
                if (current == old) current = nullptr;
            old->setActive(false);
            old->transform().setParent(nullptr, true);
            spare_.push_back(old);
        }
        trails_.erase(trails_.begin());
    }
}

SkidTrail* ZNK_Skid::continueTrail(size_t i, SkidTrail& full) {
    pr::GameObject* wheel = Grp_Wheels[i].get();
    if (!wheel) return &full;
    pr::Ref<pr::GameObject> keep(&full.gameObject());
    makeRoom(1);
    pr::GameObject* next = takeTrail(*wheel);
    auto* trail = next->getComponent<SkidTrail>();
    if (!trail) return &full;
    if (keep.get() && keep->activeSelf()) {  // still on the road (room was not made by taking it off)
        trail->continueFrom(full);
        full.detach();
    }
    listCurrentTrail[i] = next;
    trails_.push_back(next);
    return trail;
}

void ZNK_Skid::onPhysicsStep() {
    CarController* car = carController.get();
    pr::AudioSource* squeal = carSkidSound.get();
    if (!car || !squeal || car->b_Pause) return;
    // 1. Computer cars squeal exactly while their AI absorbs an impact.
    CarAI* ai = carAI.get();
    if (ai && ai->enabled()) {
        if (ai->b_Impact && squeal->mute)
            squeal->mute = false;
        else if (!ai->b_Impact && !squeal->mute)
            squeal->mute = true;
    }
    // 2. The squeal has just started: a new trail under every wheel.
    const bool audible = !squeal->mute;
    if (audible && lastFrameSkid && ObjTrail) newTrails();
    pr::PhysicsWorld* world = pr::physicsOf(runtime());
    if (!world) return;
    // Silent with no trail attached: the rays could change nothing.
    if (!audible && std::none_of(listCurrentTrail.begin(), listCurrentTrail.end(),
                                 [](const pr::Ref<pr::GameObject>& t) { return bool(t); })) {
        lastFrameSkid = true;
        return;
    }
    // The rays start inside the car's own colliders: they pass over its body.
    const pr::RayFilter filter{kAllLayers, car->rb.get()};
    // 3. The nose on the ground.
    bool front = false;
    if (pr::GameObject* f = Front_Ray.get()) {
        const pr::Transform& ft = f->transform();
        front = world->raycast(ft.position(), -ft.up(), rayDistance, filter).has_value();
    }
    // 4. Each trail follows its wheel, or is left behind.
    for (size_t i = 0; i < Grp_Wheels.size(); ++i) {
        pr::GameObject* wheel = Grp_Wheels[i].get();
        SkidTrail* trail = listCurrentTrail[i] ? listCurrentTrail[i]->getComponent<SkidTrail>() : nullptr;
        std::optional<pr::RaycastHit> hit;
        if (wheel) {
            const pr::Transform& wt = wheel->transform();
            hit = world->raycast(wt.position(), -wt.up(), rayDistance, filter);
        }
        const bool stays = hit && audible && (!Front_Ray || front);
        if (stays) {
            if (trail && trail->full()) trail = continueTrail(i, *trail);
            if (trail) trail->mark(hit->point, hit->normal);
        } else if (listCurrentTrail[i]) {
            if (trail) trail->detach();
            else listCurrentTrail[i]->transform().setParent(nullptr, true);
            listCurrentTrail[i] = nullptr;
        }
    }
    // 5.
    lastFrameSkid = squeal->mute;
}
