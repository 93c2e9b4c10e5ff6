// The race's looks: player markers, computer cars repainted away from the players' colours, finished
// cars faded and out of the way. Sections: the marker mesh; colours; finished cars; the component.
#include "content/race_readability.h"

#include <algorithm>

#include "ai/car_ai.h"
#include "content/car_templates.h"
#include "content/race_scene.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "vehicle/car_controller.h"
#include "vehicle/race_info.h"

namespace content {
namespace {

using pr::Vec3;
using pr::Vec4;

// ---------------------------------------------------------------------------------------------------
// The marker: an arrow pointing down at the car, floating above its roof.

std::shared_ptr<pr::Mesh> markerMesh(const Vec3& colour) {
    auto m = std::make_shared<pr::Mesh>();
    const Vec4 c(colour, 1.0f), rim(colour * 0.55f, 1.0f);
    const float w = 0.06f, h = 0.075f;  // half width and height of the head
    const Vec3 tip(0.0f), a(-w, h, -w), b(w, h, -w), d(w, h, w), e(-w, h, w);
    pr::addQuad(*m, tip, tip, b, a, rim);
    pr::addQuad(*m, tip, tip, d, b, c);
    pr::addQuad(*m, tip, tip, e, d, rim);
    pr::addQuad(*m, tip, tip, a, e, c);
    pr::addQuad(*m, a, b, d, e, c);
    pr::addBox(*m, Vec3(0.0f, h + 0.035f, 0.0f), Vec3(0.04f, 0.07f, 0.04f), c);  // the shaft
    return m;
}

void addMarker(CarController& car, const Vec3& colour) {
    pr::GameObject* group = car.Grp_BodyPlusBlobShadow.get();
    if (!group) return;  // the marker lives in the body group, so it vanishes with the car on a respawn
    pr::GameObject& o = group->scene().createObject("PlayerMarker", &group->transform());
    o.setLayer(layers::IgnoreRaycast);
    o.transform().setLocalPosition(Vec3(0.0f, 0.2f, 0.0f));
    auto& r = o.addComponent<pr::MeshRenderer>();
    r.mesh = markerMesh(colour);
    auto material = pr::Material::make(Vec4(1.0f), false);  // unlit: the same colour in sun and shade
    material->doubleSided = true;
    material->fog = false;
    r.material = material;
}

// ---------------------------------------------------------------------------------------------------
// The way-back arrow: a chevron lying flat, its tip along +z, with a little thickness so that it reads
// from the chase camera's height.

std::shared_ptr<pr::Mesh> wayBackArrowMesh(const Vec3& colour) {
    auto m = std::make_shared<pr::Mesh>();
    const Vec4 top(colour, 1.0f), side(colour * 0.5f, 1.0f);
    const float t = 0.03f;  // thickness
    // The outline: tip, right wing, notch, left wing.
    const Vec3 tip(0.0f, 0.0f, 0.16f), rw(0.13f, 0.0f, -0.08f), notch(0.0f, 0.0f, -0.015f), lw(-0.13f, 0.0f, -0.08f);
    const Vec3 up(0.0f, t, 0.0f);
    pr::addQuad(*m, notch + up, rw + up, tip + up, lw + up, top);
    pr::addQuad(*m, tip, rw, notch, lw, side);
    const std::array<Vec3, 4> ring = {tip, rw, notch, lw};
    for (size_t i = 0; i < ring.size(); ++i) {
        const Vec3 a = ring[i], b = ring[(i + 1) % ring.size()];
        pr::addQuad(*m, a, b, b + up, a + up, side);
    }
    return m;
}

// ---------------------------------------------------------------------------------------------------
// Colours

/// Body colours computer cars are repainted in when theirs is too close to a player's.
const std::array<Vec3, 8> kComputerPalette = {Vec3(0.95f, 0.52f, 0.1f),  Vec3(0.55f, 0.3f, 0.85f),
                                              Vec3(0.9f, 0.9f, 0.92f),   Vec3(0.1f, 0.55f, 0.5f),
                                              Vec3(0.62f, 0.85f, 0.15f), Vec3(0.55f, 0.36f, 0.22f),
                                              Vec3(0.75f, 0.1f, 0.45f), Vec3(0.98f, 0.7f, 0.65f)};
constexpr float kTooClose = 0.4f;  // RGB distance under which two colours read as one

float nearest(const Vec3& c, const std::vector<Vec3>& taken) {
    float best = 1e9f;
    for (const Vec3& t : taken) best = std::min(best, glm::length(c - t));
    return best;
}

}  // namespace

bool isLocalPlayerCar(const CarController& car) {
    const CarAI* ai = car.carAI.get();
    return !(ai && ai->enabled());
}

namespace {
/// `part` and everything below it (a car is a few levels deep: a walk that needs no list).
void ghostPart(pr::Transform& part, float alpha) {
    pr::GameObject& o = part.gameObject();
    if (o.layer() == layers::Car) o.setLayer(layers::FinishedCar);
    if (o.name() != "PlayerMarker" && o.name() != "BlobShadow")
        if (auto* r = o.getComponent<pr::MeshRenderer>(); r && r->material && !r->material->transparent) {
            r->material->transparent = true;
            r->material->color.a = alpha;
        }
    for (pr::Transform* c : part.children()) ghostPart(*c, alpha);
}
}  // namespace

void ghostFinishedCar(CarController& car, float alpha) {
    // Every solid part of the car leaves the car layer.
    ghostPart(car.gameObject().transform(), alpha);
}

pr::GameObject& makeWayBackArrow(pr::Scene& scene, const std::string& name, const Vec3& colour) {
    pr::GameObject& o = scene.createObject(name);
    o.setLayer(layers::IgnoreRaycast);
    auto& r = o.addComponent<pr::MeshRenderer>();
    r.mesh = wayBackArrowMesh(colour);
    auto material = pr::Material::make(Vec4(1.0f), false);  // unlit, as the player's marker
    material->doubleSided = true;
    material->fog = false;
    r.material = material;
    o.setActive(false);
    return o;
}

// ---------------------------------------------------------------------------------------------------
// The component

void RaceCarLooks::onStart() {
    if (pr::PhysicsWorld* world = pr::physicsOf(runtime())) {
        world->layers().setIgnoreCollision(layers::FinishedCar, layers::Car);
        world->layers().setIgnoreCollision(layers::FinishedCar, layers::FinishedCar);
    }
}

void RaceCarLooks::markCars() {
    RaceInfo* gm = gManager.get();
    if (!gm) return;
    bool any = false;
    for (auto& c : gm->list_Cars) any = any || bool(c);
    if (!any) return;  // the race set-up has not made the cars yet
    marked_ = true;
    colours_.fill(Vec3(1.0f));
    bodies_.fill(Vec3(1.0f));

    auto defOf = [this](const CarController& car) -> const CarDef* {
        return data && data->templates ? data->templates->def(car.gameObject().name()) : nullptr;
    };
    std::vector<Vec3> taken;  // the colours of the local players: their markers and their cars
    std::vector<std::pair<size_t, CarController*>> computers;
    for (size_t i = 0; i < gm->list_Cars.size(); ++i) {
        CarController* car = gm->list_Cars[i].get();
        if (!car) continue;
        const CarDef* def = defOf(*car);
        if (i < bodies_.size() && def) bodies_[i] = def->bodyColor;
        if (isLocalPlayerCar(*car) && i < kPlayerColours.size()) {
            addMarker(*car, kPlayerColours[i]);
            colours_[i] = kPlayerColours[i];
            taken.push_back(kPlayerColours[i]);
            if (!def) continue;
            // Player 2 in player 1's paint (the same car, or one of its colour) takes the palette colour
            // furthest from player 1's.
            Vec3 body = def->bodyColor;
            if (i == 1 && nearest(body, std::vector<Vec3>(taken.begin(), taken.end() - 1)) < kTooClose) {
                const Vec3* best = &kComputerPalette[0];
                for (const Vec3& p : kComputerPalette)
                    if (nearest(p, taken) > nearest(*best, taken)) best = &p;
                body = *best;
                paintCarBody(car->gameObject(), *def, body);
                bodies_[i] = body;
            }
            taken.push_back(body);
        } else if (i < colours_.size()) {
            computers.emplace_back(i, car);
        }
    }
    const std::vector<Vec3> players = taken;
    // A computer car in a player's colours takes the palette colour furthest from every colour in use.
    for (auto [i, car] : computers) {
        const CarDef* def = defOf(*car);
        if (!def) continue;
        colours_[i] = def->bodyColor;
        if (nearest(def->bodyColor, players) >= kTooClose) continue;
        const Vec3* best = &kComputerPalette[0];
        for (const Vec3& p : kComputerPalette)
            if (nearest(p, taken) > nearest(*best, taken)) best = &p;
        paintCarBody(car->gameObject(), *def, *best);
        colours_[i] = bodies_[i] = *best;
        taken.push_back(*best);  // later repainted cars take other colours while the palette lasts
    }
}

void RaceCarLooks::onFrame() {
    if (!marked_) markCars();
    RaceInfo* gm = gManager.get();
    if (!gm) return;
    for (size_t i = 0; i < gm->list_Cars.size() && i < ghosted_.size(); ++i) {
        CarController* car = gm->list_Cars[i].get();
        if (!car || !car->raceIsFinished || ghosted_[i].get() == car) continue;
        ghostFinishedCar(*car, kFinishedAlpha);
        ghosted_[i] = car;
    }
}

}  // namespace content
