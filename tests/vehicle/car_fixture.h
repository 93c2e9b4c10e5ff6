#pragma once
// A real physics world with the test-drive scene, scripted input and the game's car templates.

#include <memory>

#include "ai/car_ai.h"
#include "input/input_bindings.h"
#include "content/car_templates.h"
#include "content/test_drive.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "vehicle/car_controller.h"

struct DriveWorld {
    pr::Runtime rt;
    CarTemplates templates;
    std::unique_ptr<pr::ScriptedInput> keys;

    DriveWorld() : rt(scenes()), templates(readCarDefs(std::string(POCKETRACE_DATA_DIR) + "/cars.json")) {
        pr::installPhysics(rt);
        keys = std::make_unique<pr::ScriptedInput>(rt);
        InputsNoData(pr::prefsOf(rt), rt.log());  // the built-in bindings: arrows, H, pad axes
        rt.loadSceneNow(0);
    }
    static pr::SceneList scenes() {
        pr::SceneList l;
        l.add("TestDrive", testdrive::build);
        return l;
    }
    /// A car from template `name` at `pos`; `computer` switches its AI on (before its first frame).
    CarController& car(const pr::Vec3& pos = testdrive::kStart, float yaw = 0.0f, bool computer = false,
                       const std::string& name = "Car_01") {
        pr::GameObject& o = testdrive::spawnCar(rt, *templates.find(name), pos, yaw);
        auto& c = *o.getComponent<CarController>();
        c.playerNumber = computer ? 3 : 1;
        if (computer) o.getComponent<CarAI>()->setEnabled(true);
        return c;
    }
    /// Frames of one physics step each.
    void steps(int n) {
        for (int i = 0; i < n; ++i) rt.frame(0.02);
    }
    void seconds(double s) { steps(int(s / 0.02 + 0.5)); }
};
