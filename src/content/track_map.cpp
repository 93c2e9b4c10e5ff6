// The race display's track map: the outline, laid out once from the route, and the cars' dots.
#include "content/track_map.h"

#include <algorithm>

#include "content/race_readability.h"
#include "vehicle/car_controller.h"

namespace content {

namespace {

pr::RectTransform& dot(pr::GameObject& parent, const std::string& name, float size, const pr::Vec4& colour) {
    pr::GameObject& o = parent.scene().createObject(name, &parent.transform());
    auto& r = o.addComponent<pr::RectTransform>().place(pr::Vec2(0.5f), pr::Vec2(0.5f), pr::Vec2(0.0f),
                                                        pr::Vec2(size));
    auto& img = o.addComponent<pr::Image>();
    img.color = colour;
    img.raycastTarget = false;
    return r;
}

}  // namespace

void TrackMap::onStart() {
    if (!circuit)
        if (pr::GameObject* path = runtime().find("Track_Path")) circuit = path->getComponent<WaypointCircuit>();
    build();
}

pr::Vec2 TrackMap::toMap(const pr::Vec3& world) const {
    // North (+z) is up on the map, east (+x) to the right.
    return (pr::Vec2(world.x, world.z) - centre_) * scale_;
}

void TrackMap::build() {
    const WaypointCircuit* route = circuit.get();
    const auto* rect = getComponent<pr::RectTransform>();
    if (built_ || !route || !rect || route->route.waypoints().size() < 2) return;
    built_ = true;
    pr::Vec2 lo(1.0e30f), hi(-1.0e30f);
    for (const pr::Vec3& w : route->route.waypoints()) {
        lo = glm::min(lo, pr::Vec2(w.x, w.z));
        hi = glm::max(hi, pr::Vec2(w.x, w.z));
    }
    centre_ = 0.5f * (lo + hi);
    const pr::Vec2 room = rect->sizeDelta - pr::Vec2(2.0f * kInset);
    const pr::Vec2 extent = glm::max(hi - lo, pr::Vec2(1.0e-3f));
    scale_ = std::max(0.0f, std::min(room.x / extent.x, room.y / extent.y));

    const pr::Vec4 road(0.85f, 0.87f, 0.9f, 1.0f);
    const float length = route->Length();
    for (int i = 0; i < kOutlineDots; ++i) {
        const pr::Vec3 at = route->GetRoutePosition(length * float(i) / float(kOutlineDots));
        dot(gameObject(), "MapRoad_" + std::to_string(i), kOutlineDot, road).anchoredPosition = toMap(at);
    }
    // The start line, a little bigger than the road's dots.
    dot(gameObject(), "MapStart", 8.0f, pr::Vec4(1.0f, 1.0f, 1.0f, 1.0f)).anchoredPosition =
        toMap(route->GetRoutePosition(0.0f));
    // Cars: the others first, this map's player last, so that its dot is drawn over theirs.
    std::vector<size_t> order;
    for (size_t i = 0; i < cars_.size(); ++i)
        if (int(i) != player - 1) order.push_back(i);
    if (player >= 1 && size_t(player) <= cars_.size()) order.push_back(size_t(player - 1));
    for (size_t i : order) {
        const float size = int(i) == player - 1 ? kOwnDot : kCarDot;
        pr::RectTransform& r = dot(gameObject(), "MapCar_" + std::to_string(i + 1), size, pr::Vec4(1.0f));
        cars_[i] = &r;
        carImages_[i] = r.gameObject().getComponent<pr::Image>();
        r.gameObject().setActive(false);
    }
}

void TrackMap::onFrame() {
    if (!built_) build();
    RaceInfo* gm = gManager.get();
    if (!built_ || !gm) return;
    const RaceCarLooks* l = looks.get();
    for (size_t i = 0; i < cars_.size(); ++i) {
        pr::RectTransform* r = cars_[i].get();
        if (!r) continue;
        const CarController* car = i < gm->list_Cars.size() ? gm->list_Cars[i].get() : nullptr;
        // A car that is respawning is gliding hidden; it shows again where it reappears.
        const bool on = car && !car->b_CarIsRespawning;
        if (r->gameObject().activeSelf() != on) r->gameObject().setActive(on);
        if (!on) continue;
        r->anchoredPosition = toMap(car->transform().position());
        if (pr::Image* img = carImages_[i].get(); img && l) img->color = pr::Vec4(l->carColour(i), 1.0f);
    }
}

}  // namespace content
