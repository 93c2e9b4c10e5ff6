// A person at the keyboard: the keyboard driver (src/app/keyboard_driver.h: on/off keys, a reaction
// time, presses of at least 80 ms, eyes on the road ahead) drives the starter car (car 0, player 1) in
// the real headless race, three laps against the seven computer cars, on every track, at every level,
// for several seeds; the test driver drives the same races (same seed) for comparison.
//
// One table per kind of person: a 200 ms and a 300 ms reaction, both letting keys go a little early,
// and a 300 ms one who purely reacts. One row per track and level:
//   laps     laps finished (the least of the seeds) / laps of the race
//   off %    share of racing time with any wheel off the road surface (mean of the seeds; worst beside)
//   resp     respawns of the player's car (all seeds)
//   lap x    mean lap against the test driver's on the same seed (mean of the seeds)
//   pos      finishing positions, and at Easy how many seeds ended in the top three
// and `ok` or `MISS` against the targets: every seed finished within the race's timeout, off-road
// ≤ 8 % (10 % purely reacting), no respawn, lap ≤ 1.20 × (1.30 × purely reacting); at Easy the two
// anticipating drivers also finish in the top three in at least 7 of 10 seeds.
//
// Then per track, for the test driver and every keyboard driver: the worst landing heading error (the
// car's heading against the road's from leaving a kicker ramp's lip, straight, within 5° of the road's
// heading, until all four wheels have been down again for 0.15 s, at most a second. The driver's own
// steering over that time counts too) and the longest time with no wheel on the road.
//
//   bench_keyboard_driver [--seeds N] [--track SCENE] [--difficulty D] [--threads N] [--runs-detail]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/headless_race.h"
#include "app/keyboard_driver.h"
#include "app/scenes.h"
#include "content/track.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "race/game_manager.h"
#include "vehicle/car_controller.h"

namespace {

constexpr int kLaps = 3;
constexpr float kStraightTakeOff = 5.0f;  // degrees: a take-off this close to the road's heading is straight
constexpr double kLandingWatch = 1.0;     // seconds after the lip over which the heading is judged at most
constexpr double kSettled = 0.15;         // ... until all four wheels have been down this long

struct Style {
    const char* name;
    app::KeyboardDriverStyle style;
    double offRoadLimit, lapLimit;
    bool podiumRule;
};
const Style kStyles[] = {
    {"200 ms, lets keys go early", {0.2, true, 0.08}, 0.08, 1.20, true},
    {"300 ms, lets keys go early", {0.3, true, 0.08}, 0.08, 1.20, true},
    {"300 ms, purely reacting", {0.3, false, 0.08}, 0.10, 1.30, false},
};
constexpr int kStyleCount = int(sizeof kStyles / sizeof kStyles[0]);

/// What one race measured of player 1's car.
struct Measure {
    bool finished = false;
    int laps = 0, respawns = 0, position = 0;
    double lap = 0.0;            // mean lap, seconds
    double offShare = 0.0;       // share of racing time with a wheel off the road
    double longestOff = 0.0;     // longest time with no wheel on the road
    double worstLanding = 0.0;   // degrees
    double worstUnsteered = 0.0;  // degrees of it the steering did not do
    int jumps = 0;               // straight take-offs judged
};

/// Wraps a driver: before each frame it lets the driver choose its keys and measures player 1's car as
/// the last frame left it.
class Watcher : public app::RaceDriver {
  public:
    Watcher(pr::Runtime& rt, app::RaceDriver& inner) : rt_(rt), inner_(inner) {}
    bool bind(int player, std::string& error) override { return inner_.bind(player, error); }
    void update() override {
        inner_.update();
        watch();
    }
    Measure m;
    const char* trace = nullptr;  // a label: trace the heading after each ramp on stderr

  private:
    enum class Ground { Unknown, Road, Off };
    /// Which ground the wheel stands on, by the tag of what its ray meets.
    Ground wheelGround(CarController& car, size_t i, pr::PhysicsWorld& world) {
        pr::GameObject* wheel = car.RayCastWheels[i].get();
        if (!wheel) return Ground::Unknown;
        const pr::Transform& t = wheel->transform();
        const auto hit = world.raycast(t.position(), -t.up(), car.dis, pr::RayFilter{car.myLayerMask, car.rb.get()});
        if (!hit || !hit->gameObject) return Ground::Unknown;
        const std::string& tag = hit->gameObject->tag();
        if (tag == "Grass" || tag == "Wall") return Ground::Off;
        return Ground::Road;
    }
    static float headingOf(CarController& car) {
        const pr::Vec3 f = car.transform().forward();
        return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
    }
    float headingError(CarController& car) {
        const pr::Vec3 p = car.transform().position();
        nearest_ = app::KeyboardDriver::nearestPoint(road_, p, nearest_);
        const pr::Vec3 f = car.transform().forward();
        const pr::Vec3 r = road_[nearest_].forward;
        const float a = std::atan2(f.x, f.z) - std::atan2(r.x, r.z);
        return std::fabs(std::remainder(a, 2.0f * 3.14159265f)) * 180.0f / 3.14159265f;
    }
    void watch() {
        Game_Manager* gm = Game_Manager::instance(rt_);
        pr::PhysicsWorld* world = pr::physicsOf(rt_);
        if (!gm || !world || gm->list_Cars.empty()) return;
        CarController* car = gm->list_Cars[0].get();
        if (!car || !car->rb) return;
        if (road_.empty())
            if (const content::TrackDef* def = app::trackDefOf(rt_.activeScene()->name()))
            {
                road_ = app::KeyboardDriver::roadOf(*def);
                const float length = content::routeLength(*def);
                for (const content::TrackRamp& ramp : def->ramps) {
                    lips_.push_back(std::fmod(content::rampLipDistance(*def, ramp), length));
                    if (trace) std::fprintf(stderr, "%s ramp lip at route distance %.1f\n", trace, lips_.back());
                }
            }
        if (road_.empty() || car->b_CountdownActivate || car->raceIsFinished) return;
        const double now = rt_.time().elapsed(), dt = last_ < 0.0 ? 0.0 : now - last_;
        last_ = now;
        if (car->b_CarIsRespawning) {
            if (trace && offSince_ != -2.0) {
                const pr::Vec3 p = car->transform().position();
                std::fprintf(stderr, "%s respawn at %.1f s, (%.2f %.2f %.2f), road d %.1f, speed then %.2f\n", trace, now,
                             lastPos_.x, lastPos_.y, lastPos_.z,
                             road_[app::KeyboardDriver::nearestPoint(road_, lastPos_, nearest_)].d, lastSpeed_);
                for (pr::GameObject* z : rt_.findAllWithTag("RespawnZone")) {
                    const pr::Vec3 l = z->transform().inverseTransformPoint(lastPos_);
                    const auto* box = z->getComponent<pr::BoxCollider>();
                    if (box && std::fabs(l.x) < 0.5f * box->size().x + 0.3f && std::fabs(l.y) < 0.5f * box->size().y + 0.3f &&
                        std::fabs(l.z) < 0.5f * box->size().z + 0.3f)
                        std::fprintf(stderr, "   in or near %s\n", z->name().c_str());
                }
            }
            offSince_ = -2.0;  // (respawning)
            landedAt_ = -1.0;
            lastD_ = -1.0f;
            return;
        }
        racing_ += dt;
        lastPos_ = car->transform().position();
        lastSpeed_ = glm::length(car->rb->velocity());
        bool anyOff = false, anyRoad = false;
        for (size_t i = 0; i < car->RayCastWheels.size(); ++i) {
            const Ground g = wheelGround(*car, i, *world);
            anyOff = anyOff || g == Ground::Off;
            anyRoad = anyRoad || g == Ground::Road;
        }
        if (anyOff) off_ += dt;
        m.offShare = racing_ > 0.0 ? off_ / racing_ : 0.0;
        // No wheel on the road, at least one on the grass; a car in the air keeps the last state.
        if (offSince_ == -2.0) offSince_ = -1.0;
        if (anyOff && !anyRoad && offSince_ < 0.0) offSince_ = now;
        if (anyRoad) offSince_ = -1.0;
        if (offSince_ >= 0.0) m.longestOff = std::max(m.longestOff, now - offSince_);
        if (trace && offSince_ >= 0.0 && int(std::lround((now - offSince_) / dt)) % 25 == 0) {
            const pr::Vec3 p = car->transform().position();
            const size_t k = app::KeyboardDriver::nearestPoint(road_, p, nearest_);
            std::fprintf(stderr, "%s off the road %.1f s at (%.2f %.2f %.2f), road at d %.1f (%.2f %.2f %.2f), speed %.2f, heading off the road's %.0f°, up %.2f\n",
                         trace, now - offSince_, p.x, p.y, p.z, road_[k].d, road_[k].p.x, road_[k].p.y, road_[k].p.z,
                         glm::length(car->rb->velocity()), headingError(*car), car->transform().up().y);
        }
        // Ramps: the heading against the road's as the car leaves a ramp's lip (the take-off), then the
        // worst heading error over the next second (flight and landing).
        nearest_ = app::KeyboardDriver::nearestPoint(road_, car->transform().position(), nearest_);
        const float d = road_[nearest_].d;
        for (const float lip : lips_) {
            const bool crossed = lastD_ >= 0.0f && lastD_ < lip && d >= lip && d - lastD_ < 2.0f;
            if (!crossed) continue;
            const float takeOff = headingError(*car);
            if (takeOff <= kStraightTakeOff) {
                landedAt_ = now;
                landingError_ = takeOff;
                takeOffHeading_ = headingOf(*car);
                steered_ = 0.0f;
                unsteered_ = 0.0f;
            }
        }
        lastD_ = d;
        if (landedAt_ >= 0.0) {
            const float e = headingError(*car);
            landingError_ = std::max(landingError_, e);
            // What the steering turned the car by (the yaw of the car's step, section 12), and what else did.
            steered_ += car->eulerAngleVelocity.y * car->tmprotate * car->btn_Rotation * car->DirBackward_ * float(dt);
            const float turned = std::remainder(headingOf(*car) - takeOffHeading_, 360.0f);
            unsteered_ = std::max(unsteered_, std::fabs(turned - steered_));
            if (trace)
                std::fprintf(stderr, "%s %.2f after lip: heading error %.1f, wheels %d, y %.2f, speed %.2f\n",
                             trace, now - landedAt_, e, car->NumberOfWheelThatTouchGround, car->transform().position().y,
                             glm::length(car->rb->velocity()));
            // The landing is over once all four wheels have stood on the ground for a moment.
            if (car->NumberOfWheelThatTouchGround == 4) {
                if (fourDownSince_ < 0.0) fourDownSince_ = now;
            } else {
                fourDownSince_ = -1.0;
            }
            const bool settled = fourDownSince_ >= 0.0 && now - fourDownSince_ >= kSettled && now - landedAt_ > 0.1;
            if (settled || now - landedAt_ >= kLandingWatch) {
                fourDownSince_ = -1.0;
                m.worstLanding = std::max(m.worstLanding, double(landingError_));
                m.worstUnsteered = std::max(m.worstUnsteered, double(unsteered_));
                ++m.jumps;
                landedAt_ = -1.0;
            }
        }
    }

    pr::Runtime& rt_;
    app::RaceDriver& inner_;
    std::vector<app::KeyboardDriver::RoadPoint> road_;
    size_t nearest_ = size_t(-1);
    double last_ = -1.0, racing_ = 0.0, off_ = 0.0, offSince_ = -1.0;
    std::vector<float> lips_;  // route distance of each ramp's lip
    pr::Vec3 lastPos_{0.0f};
    float lastSpeed_ = 0.0f;
    float lastD_ = -1.0f;
    double landedAt_ = -1.0, fourDownSince_ = -1.0;
    float landingError_ = 0.0f;
    float takeOffHeading_ = 0.0f, steered_ = 0.0f, unsteered_ = 0.0f;
};

/// One race with the keyboard driver of kStyles[styleIndex] (−1: the test driver).
Measure race(const std::string& track, int difficulty, uint64_t seed, int styleIndex) {
    const app::KeyboardDriverStyle* style = styleIndex < 0 ? nullptr : &kStyles[styleIndex].style;
    pr::Runtime rt(app::makeSceneList());
    rt.log().setEnabled(false);
    rt.random().setSeed(seed);
    rt.setService<pr::Prefs>(std::make_shared<pr::MemoryPrefs>());
    pr::installPhysics(rt);
    pr::inputOf(rt);
    app::Options o;
    o.headless = o.race = true;
    o.track = track;
    o.laps = kLaps;
    o.difficulty = difficulty;
    o.seed = seed;
    app::TestDriver test(rt);
    std::unique_ptr<app::KeyboardDriver> keys;
    if (style) keys = std::make_unique<app::KeyboardDriver>(rt, *style);
    Watcher w(rt, keys ? static_cast<app::RaceDriver&>(*keys) : test);
    // KB_TRACE=<style>:<level>:<seed> (style -1 the test driver) traces that race's ramps.
    char label[64];
    std::snprintf(label, sizeof label, "%d:%d:%llu", styleIndex, difficulty,
                  (unsigned long long)seed);
    if (const char* want = std::getenv("KB_TRACE"); want && std::string(want) == label) w.trace = label;
    const app::RaceResult r = app::runRace(rt, o, w);
    Measure m = w.m;
    if (!r.slots.empty()) {
        const app::SlotResult& s = r.slots[0];
        m.finished = s.finished;
        m.laps = s.laps;
        m.respawns = s.respawns;
        m.position = s.position;
        m.lap = s.finished ? double(s.raceTime) / kLaps : 0.0;
    }
    return m;
}

struct Job {
    std::string track;
    int difficulty;
    uint64_t seed;
    int style;  // -1: the test driver
};

}  // namespace

int main(int argc, char** argv) {
    int seeds = 10, onlyDifficulty = -1, threads = 4;
    std::string onlyTrack;
    bool detail = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--seeds")
            seeds = std::max(1, std::atoi(next().c_str()));
        else if (a == "--track")
            onlyTrack = next();
        else if (a == "--difficulty")
            onlyDifficulty = std::atoi(next().c_str());
        else if (a == "--threads")
            threads = std::max(1, std::atoi(next().c_str()));
        else if (a == "--runs-detail")
            detail = true;
        else {
            std::fprintf(stderr,
                         "usage: bench_keyboard_driver [--seeds N] [--track SCENE] [--difficulty D] [--threads N] "
                         "[--runs-detail]\n");
            return 2;
        }
    }
    std::vector<std::string> tracks;
    for (const std::string& t : app::trackSceneNames())
        if (onlyTrack.empty() || t == onlyTrack) tracks.push_back(t);
    if (tracks.empty()) {
        std::fprintf(stderr, "bench_keyboard_driver: no such track %s\n", onlyTrack.c_str());
        return 2;
    }
    std::vector<int> levels;
    for (int d = 0; d < 3; ++d)
        if (onlyDifficulty < 0 || d == onlyDifficulty) levels.push_back(d);

    std::vector<Job> jobs;
    for (const std::string& t : tracks)
        for (int d : levels)
            for (int s = 1; s <= seeds; ++s)
                for (int st = -1; st < kStyleCount; ++st)
                    jobs.push_back({t, d, uint64_t(s), st});
    std::vector<Measure> results(jobs.size());
    std::atomic<size_t> nextJob{0};
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t j; (j = nextJob++) < jobs.size();)
                results[j] = race(jobs[j].track, jobs[j].difficulty, jobs[j].seed, jobs[j].style);
        });
    for (auto& t : pool)
        t.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    auto find = [&](const std::string& t, int d, uint64_t s, int st) -> const Measure& {
        for (size_t j = 0; j < jobs.size(); ++j)
            if (jobs[j].track == t && jobs[j].difficulty == d && jobs[j].seed == s && jobs[j].style == st)
                return results[j];
        static const Measure none;
        return none;
    };
    const char* levelNames[] = {"Easy", "Medium", "Expert"};
    bool allOk = true;
    std::printf("The keyboard driver: car 0 (player 1) against 7 computer cars, %d laps, %d seed%s per row\n",
                kLaps, seeds, seeds == 1 ? "" : "s");
    for (int st = 0; st < kStyleCount; ++st) {
        const Style& S = kStyles[st];
        std::printf("\n%s (targets: finished, off-road <= %.0f %%, no respawn, lap <= %.2f x test driver%s)\n",
                    S.name, 100.0 * S.offRoadLimit, S.lapLimit,
                    S.podiumRule ? ", Easy: top three in >= 7 of 10 seeds" : "");
        std::printf("%-16s %-7s %6s %14s %5s %7s %-12s %s\n", "track", "level", "laps", "off % (worst)", "resp",
                    "lap x", "positions", "");
        for (const std::string& t : tracks)
            for (int d : levels) {
                int leastLaps = kLaps, respawns = 0, podium = 0, finished = 0, bestPos = 99, worstPos = 0;
                double off = 0.0, worstOff = 0.0, ratio = 0.0;
                int ratios = 0;
                for (int s = 1; s <= seeds; ++s) {
                    const Measure& m = find(t, d, uint64_t(s), st);
                    const Measure& ref = find(t, d, uint64_t(s), -1);
                    leastLaps = std::min(leastLaps, m.finished ? kLaps : m.laps);
                    respawns += m.respawns;
                    finished += m.finished;
                    podium += m.finished && m.position >= 1 && m.position <= 3;
                    off += m.offShare;
                    worstOff = std::max(worstOff, m.offShare);
                    if (m.finished && ref.finished && ref.lap > 0.0) {
                        ratio += m.lap / ref.lap;
                        ++ratios;
                    }
                    bestPos = std::min(bestPos, m.position);
                    worstPos = std::max(worstPos, m.position);
                }
                off /= seeds;
                const double meanRatio = ratios ? ratio / ratios : 99.0;
                const bool podiumOk = !S.podiumRule || d != 0 || 10 * podium >= 7 * seeds;
                const bool ok = finished == seeds && off <= S.offRoadLimit && respawns == 0 &&
                                meanRatio <= S.lapLimit && podiumOk;
                allOk = allOk && ok;
                char pos[48];
                if (d == 0)
                    std::snprintf(pos, sizeof pos, "%d-%d, top3 %d/%d", bestPos, worstPos, podium, seeds);
                else
                    std::snprintf(pos, sizeof pos, "%d-%d", bestPos, worstPos);
                std::printf("%-16s %-7s %4d/%d %6.1f (%5.1f) %5d %7.2f %-16s %s\n", t.c_str(), levelNames[d],
                            leastLaps, kLaps, 100.0 * off, 100.0 * worstOff, respawns, meanRatio, pos,
                            ok ? "ok" : "MISS");
            }
    }
    std::printf("\nJumps and falls, per track over every level and seed: the worst heading error against the road's\n"
                "after a straight take-off from a kicker ramp / the worst part of the car's turn there that its\n"
                "steering did not make (degrees; target <= 15), (ramps judged), and the longest time with no wheel\n"
                "on the road (s)\n");
    std::printf("%-16s %-27s", "track", "test driver");
    for (int st = 0; st < kStyleCount; ++st)
        std::printf(" %-27s", kStyles[st].name);
    std::printf("\n");
    for (const std::string& t : tracks) {
        std::printf("%-16s", t.c_str());
        for (int st = -1; st < kStyleCount; ++st) {
            double landing = 0.0, unsteered = 0.0, longest = 0.0;
            int jumps = 0;
            for (int d : levels)
                for (int s = 1; s <= seeds; ++s) {
                    const Measure& m = find(t, d, uint64_t(s), st);
                    landing = std::max(landing, m.worstLanding);
                    unsteered = std::max(unsteered, m.worstUnsteered);
                    longest = std::max(longest, m.longestOff);
                    jumps += m.jumps;
                }
            char cell[64];
            std::snprintf(cell, sizeof cell, "%4.1f/%4.1f° (%d) %4.1f s", landing, unsteered, jumps, longest);
            std::printf(" %-27s", cell);
        }
        std::printf("\n");
    }
    if (detail)
        for (size_t j = 0; j < jobs.size(); ++j) {
            const Measure& m = results[j];
            std::printf("  %-14s L%d seed %2llu %-28s finished %d laps %d lap %.2f pos %d off %.1f%% resp %d "
                        "landing %.1f (unsteered %.1f) longest off %.1f\n",
                        jobs[j].track.c_str(), jobs[j].difficulty, (unsigned long long)jobs[j].seed,
                        jobs[j].style < 0 ? "test driver" : kStyles[jobs[j].style].name, int(m.finished), m.laps,
                        m.lap, m.position, 100.0 * m.offShare, m.respawns, m.worstLanding, m.worstUnsteered, m.longestOff);
        }
    std::printf("\n%zu races in %.1f s wall (%d threads): %s\n", jobs.size(), wall, threads,
                allOk ? "every row ok" : "SOME ROWS MISS");
    return allOk ? 0 : 1;
}
