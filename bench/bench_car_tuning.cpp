// The car tuning report: drives every car template on the test-drive scene and prints how it settles,
// accelerates, turns, climbs, holds on a slope and brakes, against the targets of a responsive toy racer.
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
    return 0;
}
