#include "app/keyboard_driver.h"

#include <algorithm>
#include <cmath>

#include "app/scenes.h"
#include "content/track_geometry.h"
#include "race/game_manager.h"
#include "vehicle/car_controller.h"

namespace app {
namespace {

constexpr float kPi = 3.14159265f;

/// What the person has learnt about the car: how hard it can turn at speed, how hard it brakes.
constexpr float kCornerGrip = 3.2f;  // lateral units/s² the car holds on a key at speed
constexpr float kBraking = 4.0f;     // units/s² of braking the person counts on
constexpr float kSteerOn = 2.5f;     // degrees off the aim before a key goes down
constexpr float kSteerOff = 1.0f;    // degrees off the aim at which it comes up again

float wrapAngle(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

float headingOf(const pr::Vec3& forward) {
    return std::atan2(forward.x, forward.z);
}

}  // namespace

KeyboardDriver::KeyboardDriver(pr::Runtime& rt, KeyboardDriverStyle style) : rt_(rt), style_(style) {}

bool KeyboardDriver::bind(int player, std::string& error) {
    Player p;
    if (!bindPlayerKeys(rt_, player, p, error)) return false;
    players_.push_back(p);
    return true;
}

std::vector<KeyboardDriver::RoadPoint> KeyboardDriver::roadOf(const content::TrackDef& def) {
    const content::trackgeo::CentreLine line(def);
    std::vector<RoadPoint> road;
    for (const auto& s : line.samples()) {
        RoadPoint r;
        r.p = s.p;
        pr::Vec3 f(s.forward.x, 0.0f, s.forward.z);
        const float len = glm::length(f);
        r.forward = len > 1e-6f ? f / len : pr::Vec3(0.0f, 0.0f, 1.0f);
        r.width = s.width;
        r.d = s.d;
        road.push_back(r);
    }
    const size_t n = road.size();
    if (n < 3) return road;
    std::vector<float> raw(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const RoadPoint& a = road[i];
        const RoadPoint& b = road[(i + 1) % n];
        const float step = std::max(0.05f, glm::length(b.p - a.p));
        raw[i] = std::fabs(wrapAngle(headingOf(b.forward) - headingOf(a.forward))) / step;
    }
    // Smoothed over about a car length each way: a bend is judged as a whole, not sample by sample.
    constexpr int kSpan = 3;
    for (size_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int k = -kSpan; k <= kSpan; ++k)
            sum += raw[(i + n + size_t(k + int(n))) % n];
        road[i].curvature = sum / float(2 * kSpan + 1);
    }
    return road;
}

size_t KeyboardDriver::nearestPoint(const std::vector<RoadPoint>& road, const pr::Vec3& p, size_t hint) {
    const size_t n = road.size();
    if (n == 0) return 0;
    auto cost = [&](size_t i) {
        const pr::Vec3 d = road[i].p - p;
        return d.x * d.x + d.z * d.z + 4.0f * d.y * d.y;  // a road far above or below is not this one
    };
    size_t best = 0;
    float bestCost = 1e30f;
    if (hint < n) {
        constexpr int kWindow = 30;  // about 12 units either way: as far as a car goes in a few frames, and more
        for (int k = -kWindow; k <= kWindow; ++k) {
            const size_t i = (hint + n + size_t(k + int(n))) % n;
            if (float c = cost(i); c < bestCost) bestCost = c, best = i;
        }
        if (bestCost < 9.0f) return best;
    }
    for (size_t i = 0; i < n; ++i)
        if (float c = cost(i); c < bestCost) bestCost = c, best = i;
    return best;
}

void KeyboardDriver::update() {
    Game_Manager* gm = Game_Manager::instance(rt_);
    if (!gm) return;
    if (!roadRead_) {
        roadRead_ = true;
        if (const pr::Scene* scene = rt_.activeScene())
            if (const content::TrackDef* def = trackDefOf(scene->name())) road_ = roadOf(*def);
    }
    std::vector<CarController*> cars;
    for (const auto& c : gm->list_Cars)
        if (CarController* car = c.get()) cars.push_back(car);
    const double now = rt_.time().elapsed();
    for (Player& p : players_) {
        const size_t slot = size_t(p.number - 1);
        CarController* car = slot < gm->list_Cars.size() ? gm->list_Cars[slot].get() : nullptr;
        if (!car || road_.size() < 3) continue;
        look(p, *car, cars, now);
        drive(p, *car, now);
    }
}

void KeyboardDriver::look(Player& p, CarController& car, const std::vector<CarController*>& cars, double now) {
    Seen s;
    s.t = now;
    s.p = car.transform().position();
    s.v = car.rb ? car.rb->velocity() : pr::Vec3(0.0f);
    s.heading = headingOf(car.transform().forward());
    for (CarController* other : cars)
        if (other != &car && s.others < kMaxOthers && other->gameObject().activeInHierarchy())
            s.other[s.others++] = other->transform().position();
    p.seen.push_back(s);
    // Keep what is needed to look back one reaction time, and one sight before that.
    while (p.seen.size() > 2 && p.seen[1].t <= now - style_.reaction - 0.1) p.seen.pop_front();
}

void KeyboardDriver::press(Key& k, pr::KeyCode code, bool want, double now) {
    if (want == k.down) return;
    if (k.down && now - k.since < style_.minHold) return;  // a press lasts its minimum time
    k.down = want;
    k.since = now;
    pr::inputOf(rt_).devices().setKey(code, want);
}

void KeyboardDriver::drive(Player& p, CarController& car, double now) {
    // What the person acts on: the latest sight at least one reaction time old.
    size_t k = 0;
    for (size_t i = 0; i < p.seen.size(); ++i)
        if (p.seen[i].t <= now - style_.reaction + 1e-9) k = i;
    const Seen& s = p.seen[k];
    const Seen& before = p.seen[k > 0 ? k - 1 : k];
    const float dtSeen = float(s.t - before.t);
    const float yawRate = dtSeen > 1e-6f ? wrapAngle(s.heading - before.heading) / dtSeen : 0.0f;

    pr::Vec3 pos = s.p;
    float heading = s.heading;
    if (style_.anticipates) {
        // Where the car will be, and how it will point, once the hand acts.
        const float ahead = float(now - s.t);
        pos += pr::Vec3(s.v.x, 0.0f, s.v.z) * ahead;
        heading += yawRate * ahead;
    }
    const float speed = glm::length(pr::Vec3(s.v.x, 0.0f, s.v.z));
    p.nearest = nearestPoint(road_, pos, p.nearest);
    const size_t n = road_.size();
    const RoadPoint& here = road_[p.nearest];

    auto pointAhead = [&](float dist) {
        size_t i = p.nearest;
        float walked = 0.0f;
        while (walked < dist) {
            const size_t j = (i + 1) % n;
            walked += glm::length(road_[j].p - road_[i].p);
            i = j;
            if (i == p.nearest) break;
        }
        return i;
    };

    // Look ahead along the road; steer for a point on it, a little nearer when off it.
    const pr::Vec3 right(std::cos(heading), 0.0f, -std::sin(heading));
    const pr::Vec3 fwd(std::sin(heading), 0.0f, std::cos(heading));
    const float offset = glm::dot(pos - here.p, pr::Vec3(here.forward.z, 0.0f, -here.forward.x));
    const bool offRoad = std::fabs(offset) > 0.5f * here.width + 0.15f;
    const float lookDist = 0.7f + 0.4f * speed;
    pr::Vec3 aim = road_[pointAhead(lookDist)].p;
    // Another car just ahead in the way: aim past it on the side with more room.
    for (size_t i = 0; i < s.others; ++i) {
        const pr::Vec3 d = s.other[i] - pos;
        const float along = glm::dot(d, fwd), side = glm::dot(d, right);
        if (along > 0.15f && along < 0.3f + 0.35f * speed && std::fabs(side) < 0.3f) {
            const RoadPoint& at = road_[pointAhead(along)];
            const pr::Vec3 roadRight(at.forward.z, 0.0f, -at.forward.x);
            const float carSide = glm::dot(s.other[i] - at.p, roadRight);
            const float pass = carSide > 0.0f ? -1.0f : 1.0f;
            aim += roadRight * (pass * std::min(0.45f, 0.5f * at.width - 0.2f));
            break;
        }
    }
    const pr::Vec3 to = aim - pos;
    const float angle = std::atan2(glm::dot(to, right), glm::dot(to, fwd)) * 180.0f / kPi;

    // Steering keys: press towards the aim, let go once the car points at it.
    const bool holdingLeft = p.steerLeft.down, holdingRight = p.steerRight.down;
    bool wantLeft = holdingLeft ? angle < -kSteerOff : angle < -kSteerOn;
    bool wantRight = holdingRight ? angle > kSteerOff : angle > kSteerOn;
    if (wantLeft && wantRight) wantLeft = wantRight = false;
    // Never both at once: the other key comes up first.
    if (wantLeft && p.steerRight.down) wantLeft = false;
    if (wantRight && p.steerLeft.down) wantRight = false;
    press(p.steerLeft, p.left, wantLeft, now);
    press(p.steerRight, p.right, wantRight, now);

    // Speed for the bends ahead, as far as the car needs to slow for them.
    float target = 1e9f;
    const float horizon = 1.5f + speed * speed / (2.0f * kBraking) + 0.5f * speed;
    {
        size_t i = p.nearest;
        float walked = 0.0f;
        while (walked < horizon) {
            const float bend = std::max(road_[i].curvature, 1e-3f);
            const float fast = std::sqrt(kCornerGrip / bend);
            target = std::min(target, std::sqrt(fast * fast + 2.0f * kBraking * walked));
            const size_t j = (i + 1) % n;
            walked += glm::length(road_[j].p - road_[i].p);
            i = j;
            if (i == p.nearest) break;
        }
    }
    if (offRoad) target = std::min(target, 2.2f);
    if (std::fabs(angle) > 60.0f) target = std::min(target, 1.2f);  // facing the wrong way: turn slowly
    const bool tooFast = speed > target + 0.35f && speed > 1.0f;
    press(p.gas, p.up, speed < target && !tooFast, now);
    press(p.brake, p.down, tooFast, now);

    // Stuck for three seconds of racing: one press of the respawn key, as a player would.
    const bool racing = !car.b_CountdownActivate && !car.raceIsFinished && !car.b_CarIsRespawning && !car.b_Pause;
    if (racing && speed < 0.15f) {
        if (p.stillSince < 0.0) p.stillSince = now;
    } else {
        p.stillSince = -1.0;
    }
    const bool ask = p.stillSince >= 0.0 && now - p.stillSince >= 3.0 && !p.respawnHeld;
    pr::inputOf(rt_).devices().setKey(p.respawn, ask);
    p.respawnHeld = ask;
    if (ask) p.stillSince = -1.0;
}

}  // namespace app
