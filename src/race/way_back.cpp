// The way back: the place on the route, the wrong-way timer and the per-player display component.
#include "race/way_back.h"

#include <algorithm>
#include <cmath>

#include "ai/car_ai.h"
#include "vehicle/car_controller.h"

namespace {

void makeBlocks(const Route& route, const std::vector<float>& halfWidths, RouteBlocks& b) {
    const std::vector<pr::Vec3>& w = route.waypoints();
    const size_t n = w.size();
    b.route = &route;
    b.waypoints = n;
    b.widths = halfWidths.size();
    b.blocks.clear();
    for (size_t first = 0; first < n; first += RouteBlocks::kSegments) {
        RouteBlocks::Block k{1e30f, 1e30f, -1e30f, -1e30f, 0.0f};
        for (size_t i = first; i < std::min(n, first + RouteBlocks::kSegments); ++i)
            for (size_t v : {i, (i + 1) % n}) {
                k.loX = std::min(k.loX, w[v].x);
                k.loZ = std::min(k.loZ, w[v].z);
                k.hiX = std::max(k.hiX, w[v].x);
                k.hiZ = std::max(k.hiZ, w[v].z);
                k.half = std::max(k.half, v < halfWidths.size() ? halfWidths[v] : kDefaultHalfWidth);
            }
        b.blocks.push_back(k);
    }
}

RoutePlace findPlace(const Route& route, const std::vector<float>& halfWidths, const pr::Vec3& p, size_t* hint,
                     RouteBlocks* blocks) {
    RoutePlace place;
    const std::vector<pr::Vec3>& w = route.waypoints();
    const size_t n = w.size();
    auto half = [&](size_t i) { return i < halfWidths.size() ? halfWidths[i] : kDefaultHalfWidth; };
    if (n == 0) return place;
    if (n == 1) {
        place.offRoad = glm::length(pr::Vec2(p.x - w[0].x, p.z - w[0].z)) - half(0);
        return place;
    }
    const pr::Vec2 q(p.x, p.z);
    auto offOf = [&](size_t i, float& t, pr::Vec2& ab) {
        const size_t j = (i + 1) % n;
        const pr::Vec2 a(w[i].x, w[i].z), b(w[j].x, w[j].z);
        ab = b - a;
        const float len2 = glm::dot(ab, ab);
        t = len2 > 0.0f ? pr::clamp01(glm::dot(q - a, ab) / len2) : 0.0f;
        const float gap = glm::length(q - (a + t * ab));
        return gap - pr::lerp(half(i), half(j), t);
    };
    // With a hint: the hinted segment's distance bounds the nearest one's. A segment whose box lies
    // further than that bound plus its widest half width (and a margin far beyond rounding) cannot be
    // the nearest, nor tie with it, and is passed over.
    bool bounded = false;
    float bound = 0.0f;  // plus each segment's widest half width below
    if (hint) {
        float t;
        pr::Vec2 ab;
        bound = offOf(*hint % n, t, ab) + 0.01f;
        bounded = true;
    }
    if (blocks && (blocks->route != &route || blocks->waypoints != n || blocks->widths != halfWidths.size()))
        makeBlocks(route, halfWidths, *blocks);
    float best = 1.0e30f;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        if (bounded && blocks && i % RouteBlocks::kSegments == 0) {  // a whole run clearly further away
            const RouteBlocks::Block& k = blocks->blocks[i / RouteBlocks::kSegments];
            const float reach = bound + k.half;
            if (reach > 0.0f) {
                const float dx = std::max({k.loX - q.x, 0.0f, q.x - k.hiX});
                const float dz = std::max({k.loZ - q.y, 0.0f, q.y - k.hiZ});
                if (dx * dx + dz * dz > reach * reach) {
                    i += RouteBlocks::kSegments - 1;
                    continue;
                }
            }
        }
        if (bounded) {
            const float reach = bound + std::max(half(i), half(j));
            if (reach > 0.0f) {
                const float dx = std::max({std::min(w[i].x, w[j].x) - q.x, 0.0f, q.x - std::max(w[i].x, w[j].x)});
                const float dz = std::max({std::min(w[i].z, w[j].z) - q.y, 0.0f, q.y - std::max(w[i].z, w[j].z)});
                if (dx * dx + dz * dz > reach * reach) continue;
            }
        }
        float t;
        pr::Vec2 ab;
        const float off = offOf(i, t, ab);
        if (off >= best) continue;
        best = off;
        place.offRoad = off;
        place.distance = route.distanceOf(i) + t * (route.distanceOf(i + 1) - route.distanceOf(i));
        const float len2 = glm::dot(ab, ab);
        if (len2 > 0.0f) place.direction = pr::Vec3(ab.x, 0.0f, ab.y) / std::sqrt(len2);
        if (hint) *hint = i;
    }
    return place;
}

}  // namespace

RoutePlace placeOnRoute(const Route& route, const std::vector<float>& halfWidths, const pr::Vec3& p) {
    return findPlace(route, halfWidths, p, nullptr, nullptr);
}

RoutePlace placeOnRoute(const Route& route, const std::vector<float>& halfWidths, const pr::Vec3& p, size_t& hint) {
    return findPlace(route, halfWidths, p, &hint, nullptr);
}

RoutePlace placeOnRoute(const Route& route, const std::vector<float>& halfWidths, const pr::Vec3& p, size_t& hint,
                        RouteBlocks& blocks) {
    return findPlace(route, halfWidths, p, &hint, &blocks);
}

void WrongWayTimer::step(float along, float dt) {
    if (along < -kMinSpeed)
        backwards += dt;
    else if (along > kMinSpeed)
        backwards = 0.0f;
}

void WayBack::onStart() {
    if (!circuit)
        if (pr::GameObject* path = runtime().find("Track_Path")) circuit = path->getComponent<WaypointCircuit>();
    show(false, false);
}

void WayBack::show(bool arrowOn, bool signOn) {
    arrowShown_ = arrowOn;
    if (pr::GameObject* a = arrow.get(); a && a->activeSelf() != arrowOn) a->setActive(arrowOn);
    if (pr::GameObject* s = sign.get(); s && s->activeSelf() != signOn) s->setActive(signOn);
}

void WayBack::onFrame() {
    RaceInfo* gm = gManager.get();
    const WaypointCircuit* route = circuit.get();
    CarController* car = gm && player >= 1 && size_t(player) <= gm->list_Cars.size()
                             ? gm->list_Cars[size_t(player - 1)].get()
                             : nullptr;
    const bool local = car && !(car->carAI && car->carAI->enabled());
    if (!route || !local || car->raceIsFinished || car->b_CarIsRespawning || car->b_CountdownActivate ||
        route->route.waypoints().size() < 2) {
        timer_.reset();
        show(false, false);
        return;
    }
    if (car->b_Pause) return;  // everything stays as it was until the race goes on
    const pr::Vec3 at = car->transform().position();
    const RoutePlace place = placeOnRoute(route->route, route->halfWidths, at, routeHint_, routeBlocks_);
    const pr::RigidBody* body = car->rb.get();
    const pr::Vec3 v = body ? body->velocity() : pr::Vec3(0.0f);
    timer_.step(v.x * place.direction.x + v.z * place.direction.z, runtime().time().deltaTime());

    bool arrowOn = false;
    if (place.offRoad > kArrowBeyond) {
        const pr::Vec3 ahead = route->GetRoutePosition(place.distance + kAhead);
        pr::Vec3 d(ahead.x - at.x, 0.0f, ahead.z - at.z);
        const float len = glm::length(d);
        if (len > 1.0e-4f) {
            arrowOn = true;
            arrowDirection_ = d / len;
            if (pr::GameObject* a = arrow.get()) {
                const pr::Vec3 p = at + arrowDirection_ * kArrowRadius + pr::Vec3(0.0f, kArrowHeight, 0.0f);
                a->transform().setPosition(p);
                a->transform().lookAt(p + arrowDirection_);
            }
        }
    }
    show(arrowOn, timer_.shown());
}
