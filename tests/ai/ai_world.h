#pragma once
// The test-drive world (open asphalt round testdrive::kStart) with what the computer drivers look up:
// path targets, obstacle blocks, a difficulty table.

#include "../vehicle/car_fixture.h"
#include "ai/car_ai.h"
#include "ai/car_path_follow.h"
#include "ai/difficulty_manager.h"
#include "ai/triggers_ai.h"
#include "ai/waypoint_circuit.h"
#include "persistence/keys.h"

struct AiWorld : DriveWorld {
    /// The path target "P<n>_Target" at `at` with its AI target "P<n>_Target_Part2" (create before the
    /// car's first frame, so that the car finds it).
    pr::GameObject& target(int n, const pr::Vec3& at) {
        pr::GameObject& t = rt.createObject("P" + std::to_string(n) + "_Target");
        t.transform().setPosition(at);
        rt.createObject("P" + std::to_string(n) + "_Target_Part2", &t.transform());
        return t;
    }
    /// A static block on the cars' layer (what the obstacle rays see).
    pr::GameObject& block(const pr::Vec3& centre, const pr::Vec3& size) {
        pr::GameObject& b = rt.createObject("Block");
        b.setLayer(layers::Car);
        b.transform().setPosition(centre);
        b.addComponent<pr::BoxCollider>().setSize(size);
        pr::physicsOf(rt)->syncTransforms();
        return b;
    }
    /// Computer car number n, held by the countdown (its driver does nothing) until released.
    CarController& computer(int n, const pr::Vec3& pos = testdrive::kStart, float yaw = 0.0f,
                            const std::string& name = "Car_01") {
        CarController& c = car(pos, yaw, true, name);
        c.playerNumber = n;
        c.b_CountdownActivate = true;
        return c;
    }
    /// A player car number n.
    CarController& player(int n, const pr::Vec3& pos, float yaw = 0.0f) {
        CarController& c = car(pos, yaw, false);
        c.playerNumber = n;
        return c;
    }
};
