// The car tuning report: drives every car template on the test-drive scene and prints how it settles,
// accelerates, turns, climbs, holds on a slope and brakes, against the targets of a responsive toy racer;
// then, on a second table, how it feels on a keyboard: the speed after short throttle presses, the speed
// held by tapping, the heading change of a short steering tap, the turn when slow, and the speed on grass.
#include <cmath>
#include <cstdio>
#include <string>

#include "content/car_templates.h"
#include "content/test_drive.h"
#include "input/input_bindings.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "vehicle/car_controller.h"

namespace {

using namespace pr;

struct Drive {
    Runtime rt;
    std::unique_ptr<ScriptedInput> keys;
    CarController* car = nullptr;
    double t = 0.0;

    Drive(const ObjectTemplate& tmpl, const Vec3& at, float yaw) : rt(list()) {
        installPhysics(rt);
        keys = std::make_unique<ScriptedInput>(rt);
        InputsNoData(prefsOf(rt), rt.log());
        rt.log().setEnabled(false);
        rt.loadSceneNow(0);
        car = testdrive::spawnCar(rt, tmpl, at, yaw).getComponent<CarController>();
        car->playerNumber = 1;  // player 1's bindings
    }
    static SceneList list() {
        SceneList l;
        l.add("TestDrive", testdrive::build);
        return l;
    }
    void step() {
        rt.frame(0.02);
        t += 0.02;
    }
    float speed() const { return glm::length(car->rb->velocity()); }
    Vec3 pos() const { return car->transform().position(); }
};

const char* mark(bool ok) { return ok ? "ok " : "MISS"; }

/// Holds the car's speed at `speed` along its own direction of travel (a cruise control that never
/// turns the velocity, so headings are the car's own).
void cruise(Drive& d, float speed) {
    const Vec3 v = d.car->rb->velocity();
    const float len = glm::length(v);
    if (len > 0.05f) d.car->rb->setVelocity(v / len * speed);
}

/// The car's heading about the vertical axis, in degrees.
float heading(const Drive& d) {
    const Vec3 f = d.car->transform().forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
}

/// Keyboard feel of one car.
struct Feel {
    float kmh025 = 0, kmh05 = 0, kmh1 = 0;  // speed after holding the throttle this long
    float tapKmh = 0;                       // speed held by tapping the throttle 0.1 s on, 0.1 s off
    float tapThird = 0, tapTop = 0;         // heading change of a 0.1 s steering press, degrees
    float slowRadius = 0;                   // turning radius at full lock at a third of top speed, car lengths
    float grassKmh = 0;                     // speed held on grass at full throttle after arriving at top speed
};

float kmh(float unitsPerSecond) { return unitsPerSecond / 5.0f * 220.0f; }

Feel measureFeel(const ObjectTemplate& tmpl, const CarDef& def) {
    Feel f;
    {  // Short presses from a standstill.
        Drive d(tmpl, Vec3(16, 0, -19), 0);
        for (int i = 0; i < 50; ++i) d.step();
        d.keys->press(KeyCode::UpArrow);
        for (int i = 1; i <= 50; ++i) {
            d.step();
            if (i == 12 || i == 13) f.kmh025 += 0.5f * kmh(d.speed());  // 0.25 s lies between steps 12 and 13
            if (i == 25) f.kmh05 = kmh(d.speed());
            if (i == 50) f.kmh1 = kmh(d.speed());
        }
    }
    {  // Tapping: 0.1 s on, 0.1 s off, for 6 s; the mean speed over the last 2 s.
        Drive d(tmpl, Vec3(16, 0, -19), 0);
        for (int i = 0; i < 50; ++i) d.step();
        double sum = 0;
        int n = 0;
        for (int i = 0; i < 300; ++i) {
            if (i % 10 == 0) d.keys->press(KeyCode::UpArrow);
            if (i % 10 == 5) d.keys->release(KeyCode::UpArrow);
            d.step();
            if (i >= 200) {
                sum += d.speed();
                ++n;
            }
        }
        f.tapKmh = kmh(float(sum / n));
    }
    auto steeringTap = [&](float speed) {  // 0.1 s of right steering at a held speed, heading after 1 s
        Drive d(tmpl, Vec3(16, 0, -19), 0);
        for (int i = 0; i < 50; ++i) d.step();
        d.keys->press(KeyCode::UpArrow);
        d.car->rb->setVelocity(d.car->transform().forward() * speed);
        for (int i = 0; i < 25; ++i) {  // the yaw ramp sets in while rolling
            d.step();
            cruise(d, speed);
        }
        const float h0 = heading(d);
        d.keys->press(KeyCode::RightArrow);
        for (int i = 0; i < 50; ++i) {
            if (i == 5) d.keys->release(KeyCode::RightArrow);
            d.step();
            cruise(d, speed);
        }
        float turned = heading(d) - h0;
        if (turned > 180) turned -= 360;
        if (turned < -180) turned += 360;
        return std::fabs(turned);
    };
    float top = 0;
    {
        Drive d(tmpl, Vec3(16, 0, -19), 0);
        top = d.car->topSpeed();
    }
    f.tapThird = steeringTap(top / 3.0f);
    f.tapTop = steeringTap(top);
    {  // Full right lock at a third of top speed: radius of the circle the car drives.
        Drive d(tmpl, Vec3(0, 0, -8), 0);
        for (int i = 0; i < 50; ++i) d.step();
        const float speed = top / 3.0f;
        d.car->rb->setVelocity(d.car->transform().forward() * speed);
        d.keys->press(KeyCode::UpArrow);
        d.keys->press(KeyCode::RightArrow);
        for (int i = 0; i < 50; ++i) {
            d.step();
            cruise(d, speed);
        }
        const float h0 = heading(d);
        float turned = 0, last = h0;
        for (int i = 0; i < 50; ++i) {
            d.step();
            cruise(d, speed);
            float dh = heading(d) - last;
            if (dh > 180) dh -= 360;
            if (dh < -180) dh += 360;
            turned += dh;
            last = heading(d);
        }
        const float rate = std::fabs(turned) * kDegToRad;  // radians per second (1 s measured)
        f.slowRadius = rate > 1e-3f ? speed / rate / def.length : 1e9f;
    }
    {  // Onto the grass patch at top speed, full throttle: the speed after 2 s on it.
        Drive d(tmpl, testdrive::kGrassPatch + Vec3(-9, 0, 0), 90);
        for (int i = 0; i < 25; ++i) d.step();
        d.keys->press(KeyCode::UpArrow);
        d.car->rb->setVelocity(d.car->transform().forward() * top);
        for (int i = 0; i < 100; ++i) d.step();
        f.grassKmh = kmh(d.speed());
    }
    return f;
}

}  // namespace

int main() {
    CarTemplates templates(readCarDefs(std::string(POCKETRACE_DATA_DIR) + "/cars.json"));
    std::printf("car tuning report (test-drive scene, 50 Hz)\n");
    std::printf("%-8s %-9s | %-18s | %-16s | %-22s | %-20s | %-16s\n", "car", "top u/s", "settle (<1 s)",
                "0-90% (1-3 s)", "360 at lock (2-4 s)", "15 deg slope", "brake (<3 lengths)");
    for (const CarDef& def : templates.defs()) {
        const ObjectTemplate& tmpl = *templates.find(def.name);
        // 1. Dropped from 0.1 above its resting height: time until it stays within 1 mm and still.
        double settle = -1;
        bool rests = false;
        {
            Drive d(tmpl, testdrive::kStart, 0);
            for (int i = 0; i < 150; ++i) d.step();
            float restY = d.pos().y;
            d.car->transform().setPosition(d.pos() + Vec3(0, 0.1f, 0));
            d.car->rb->setVelocity(Vec3(0));
            d.t = 0;
            double lastMoving = 0;
            for (int i = 0; i < 150; ++i) {
                d.step();
                if (std::fabs(d.pos().y - restY) > 0.001f || d.speed() > 0.02f) lastMoving = d.t;
            }
            settle = lastMoving;
            rests = d.speed() < 0.02f;
        }
        // 2. Full throttle from standstill: time to 90 % of the top speed. 3. then full right lock.
        double to90 = -1, turn360 = -1, maxSlip = 0;
        float top = 0;
        {
            Drive d(tmpl, Vec3(16, 0, -19), 0);
            for (int i = 0; i < 50; ++i) d.step();
            top = d.car->topSpeed();
            d.keys->press(KeyCode::UpArrow);
            d.t = 0;
            for (int i = 0; i < 250 && to90 < 0; ++i) {
                d.step();
                if (d.speed() >= 0.9f * top) to90 = d.t;
            }
            Drive lock(tmpl, Vec3(0, 0, -8), 0);
            for (int i = 0; i < 50; ++i) lock.step();
            lock.car->b_SteeringAssist = false;  // the car's own handling; the assist is the keyboard table's
            lock.car->rb->setVelocity(lock.car->transform().forward() * top);
            lock.keys->press(KeyCode::UpArrow);
            lock.keys->press(KeyCode::RightArrow);
            lock.t = 0;
            float turned = 0;
            Vec3 f = lock.car->transform().forward();
            for (int i = 0; i < 400 && turn360 < 0; ++i) {
                lock.step();
                Vec3 nf = lock.car->transform().forward();
                turned += signedAngle(f, nf, kVecUp);
                f = nf;
                Vec3 v = lock.car->rb->velocity();
                if (glm::length(v) > 0.3f) maxSlip = std::max(maxSlip, double(angle(Vec3(v.x, 0, v.z), Vec3(nf.x, 0, nf.z))));
                if (turned >= 360.0f) turn360 = lock.t;
            }
        }
        // 4. Climb the slope at full throttle, then let go half-way up: does it stand?
        bool climbs = false, holds = false;
        float drift = 0;
        {
            const float a = testdrive::kSlopeDegrees * kDegToRad;
            Drive d(tmpl, testdrive::kSlopeFoot + Vec3(0, 0, -3), 0);
            for (int i = 0; i < 50; ++i) d.step();
            d.keys->press(KeyCode::UpArrow);
            const float topZ = testdrive::kSlopeFoot.z + std::cos(a) * 6.0f;
            for (int i = 0; i < 300 && d.pos().z < testdrive::kSlopeFoot.z + 3.0f; ++i) d.step();
            climbs = d.pos().z >= testdrive::kSlopeFoot.z + 3.0f && d.speed() > 0.3f;
            d.keys->release(KeyCode::UpArrow);
            for (int i = 0; i < 300; ++i) d.step();  // coasts, stops, the hold sets in
            Vec3 p = d.pos();
            for (int i = 0; i < 100; ++i) d.step();
            drift = glm::length(d.pos() - p);
            holds = drift < 0.02f && d.pos().z < topZ && d.pos().y > 0.2f;
        }
        // 5. Brake from top speed: distance to a stop.
        double brakeLengths = -1;
        {
            Drive d(tmpl, Vec3(16, 0, -19), 0);
            for (int i = 0; i < 50; ++i) d.step();
            d.keys->press(KeyCode::UpArrow);
            for (int i = 0; i < 200; ++i) d.step();
            d.keys->release(KeyCode::UpArrow);
            d.keys->press(KeyCode::DownArrow);
            Vec3 from = d.pos();
            for (int i = 0; i < 300; ++i) {
                d.step();
                if (d.car->_localVelovity() <= 0.01f) break;
            }
            brakeLengths = glm::length(d.pos() - from) / def.length;
        }
        char c1[32], c2[32], c3[32], c4[32], c5[32];
        std::snprintf(c1, sizeof c1, "%.2f s %s %s", settle, rests ? "still" : "moving", mark(settle <= 1.0 && rests));
        std::snprintf(c2, sizeof c2, "%.2f s %s", to90, mark(to90 >= 1.0 && to90 <= 3.0));
        std::snprintf(c3, sizeof c3, "%.2f s slip %2.0f° %s", turn360, maxSlip, mark(turn360 >= 2.0 && turn360 <= 4.0 && maxSlip > 5));
        std::snprintf(c4, sizeof c4, "%s, %s %.3f %s", climbs ? "climbs" : "stalls", holds ? "holds" : "slides", drift,
                      mark(climbs && holds));
        std::snprintf(c5, sizeof c5, "%.2f %s", brakeLengths, mark(brakeLengths >= 0 && brakeLengths <= 3.0));
        std::printf("%-8s %-9.2f | %-18s | %-16s | %-22s | %-20s | %-16s\n", def.name.c_str(), top, c1, c2, c3, c4, c5);
    }

    // Keyboard feel. Targets, as shares of the car's own top speed T (km/h):
    //   throttle held 0.25 s >= 20 km/h (a short press moves the car visibly), 0.5 s 0.3..0.75 T, 1 s >= 0.7 T;
    //   tapping 0.1 s on / 0.1 s off holds 0.15..0.6 T (a partial speed);
    //   a 0.1 s steering tap turns 0.5..2.5 degrees at T/3 and at T (a line held with short presses);
    //   full lock at T/3 drives a circle of at most 3 car lengths radius (tight turns when slow);
    //   on grass at full throttle the car falls to at most 0.7 T.
    std::printf("\nkeyboard feel (km/h; T = top speed)\n");
    std::printf("%-8s %-6s | %-12s | %-12s | %-12s | %-14s | %-14s | %-14s | %-14s | %-14s\n", "car", "T",
                "0.25 s", "0.5 s", "1 s", "tapping", "tap steer T/3", "tap steer T", "lock T/3", "grass");
    for (const CarDef& def : templates.defs()) {
        const ObjectTemplate& tmpl = *templates.find(def.name);
        float top = 0;
        {
            Drive d(tmpl, Vec3(16, 0, -19), 0);
            top = d.car->topSpeed();
        }
        const float T = kmh(top);
        const Feel f = measureFeel(tmpl, def);
        char a[32], b[32], c[32], t[32], s3[32], st[32], r[32], g[32];
        std::snprintf(a, sizeof a, "%5.1f %s", f.kmh025, mark(f.kmh025 >= 20.0f));
        std::snprintf(b, sizeof b, "%5.1f %s", f.kmh05, mark(f.kmh05 >= 0.3f * T && f.kmh05 <= 0.75f * T));
        std::snprintf(c, sizeof c, "%5.1f %s", f.kmh1, mark(f.kmh1 >= 0.7f * T));
        std::snprintf(t, sizeof t, "%5.1f %s", f.tapKmh, mark(f.tapKmh >= 0.15f * T && f.tapKmh <= 0.6f * T));
        std::snprintf(s3, sizeof s3, "%4.2f deg %s", f.tapThird, mark(f.tapThird >= 0.5f && f.tapThird <= 2.5f));
        std::snprintf(st, sizeof st, "%4.2f deg %s", f.tapTop, mark(f.tapTop >= 0.5f && f.tapTop <= 2.5f));
        std::snprintf(r, sizeof r, "%4.2f L %s", f.slowRadius, mark(f.slowRadius <= 3.0f));
        std::snprintf(g, sizeof g, "%5.1f %s", f.grassKmh, mark(f.grassKmh <= 0.7f * T));
        std::printf("%-8s %-6.0f | %-12s | %-12s | %-12s | %-14s | %-14s | %-14s | %-14s | %-14s\n",
                    def.name.c_str(), T, a, b, c, t, s3, st, r, g);
    }
    return 0;
}
