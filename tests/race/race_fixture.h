#pragma once
// A small stadium-shaped track with the game's race objects, a real physics world, scripted input and an
// in-memory preference store. The route runs up the left straight (x = −5, +z), round the top, down the
// right straight and round the bottom; the start line crosses the left straight at z = −2, and the grid
// stands behind it facing +z.

#include <cmath>
#include <memory>
#include <string>

#include "ai/car_ai.h"
#include "ai/car_path_follow.h"
#include "ai/waypoint_circuit.h"
#include "content/car_templates.h"
#include "content/race_scene.h"
#include "frontend/menu_manager.h"
#include "persistence/keys.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "race/countdown.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"
#include "race/pause_manager.h"
#include "vehicle/car_controller.h"
#include "vehicle/surfaces.h"

namespace racefix {

inline constexpr float kStartLineZ = -2.0f;

/// The route's waypoints; waypoint 0 lies just before the start line so a lap wraps before the car
/// reaches the line.
inline std::vector<pr::Vec3> routeWaypoints() {
    std::vector<pr::Vec3> w;
    for (float z : {kStartLineZ - 0.8f, 1.0f, 4.0f})
        w.emplace_back(-5.0f, 0.0f, z);
    for (int i = 1; i < 8; ++i) {  // the top half circle, centre (0, 4)
        const float a = pr::kPi - float(i) * pr::kPi / 8.0f;
        w.emplace_back(5.0f * std::cos(a), 0.0f, 4.0f + 5.0f * std::sin(a));
    }
    for (float z : {4.0f, 0.0f, -4.0f, -8.0f})
        w.emplace_back(5.0f, 0.0f, z);
    for (int i = 1; i < 8; ++i) {  // the bottom half circle, centre (0, −8)
        const float a = -float(i) * pr::kPi / 8.0f;
        w.emplace_back(5.0f * std::cos(a), 0.0f, -8.0f + 5.0f * std::sin(a));
    }
    for (float z : {-8.0f, -5.5f})
        w.emplace_back(-5.0f, 0.0f, z);
    return w;
}

/// The grid marker of slot n (1-based): two columns behind the line, on the road, facing +z.
inline pr::Vec3 gridPosition(int n) {
    const int row = (n - 1) / 2;
    return {(n % 2 == 1) ? -5.3f : -4.7f, 0.0f, kStartLineZ - 1.2f - 0.6f * float(row)};
}

/// Builds the stadium track and adds the race objects.
inline void buildStadium(pr::Scene& s, int laps = 1) {
    pr::GameObject& ground = s.createObject("Ground");
    ground.setTag("Asphalt");
    ground.setLayer(layers::Ground);
    ground.transform().setPosition(pr::Vec3(0.0f, -0.5f, -2.0f));
    ground.addComponent<pr::BoxCollider>().setSize(pr::Vec3(40.0f, 1.0f, 40.0f));

    pr::GameObject& sm = s.createObject("Surface_Manager");
    sm.addComponent<SurfaceManager>().grip.listOfSurface.push_back(
        {"Asphalt", 10.0f, 35.0f, 1.0f, 0.12f, 10.0f});

    pr::GameObject& path = s.createObject("Track_Path");
    path.addComponent<WaypointCircuit>().route.setWaypoints(routeWaypoints());
    path.addComponent<PathCircuit>();

    for (int n = 1; n <= content::kRaceGridSlots; ++n) {
        pr::GameObject& target = s.createObject("P" + std::to_string(n) + "_Target");
        s.createObject("P" + std::to_string(n) + "_Target_Part2", &target.transform());
        pr::GameObject& marker = s.createObject("Start_Position_0" + std::to_string(n));
        marker.transform().setPosition(gridPosition(n));
    }

    pr::GameObject& line = s.createObject("StartLine_lapCounter");
    line.setLayer(layers::Trigger);
    line.transform().setPosition(pr::Vec3(-5.0f, 0.3f, kStartLineZ));
    auto& box = line.addComponent<pr::BoxCollider>();
    box.setSize(pr::Vec3(4.0f, 0.8f, 0.2f));
    box.setTrigger(true);

    content::RaceSceneInfo info;
    info.trackName = "Stadium";
    info.lapNumber = laps;
    content::addRaceObjects(s, info);
}

/// A runtime with the stadium as its only scene.
struct RaceWorld {
    pr::Runtime rt;
    std::unique_ptr<pr::ScriptedInput> keys;

    explicit RaceWorld(const content::RaceChoices& choices = {}, int laps = 1) : rt(scenes(laps)) {
        pr::installPhysics(rt);
        keys = std::make_unique<pr::ScriptedInput>(rt);
        rt.log().setEnabled(false);
        content::storeRaceChoices(rt, choices);
    }
    static pr::SceneList scenes(int laps) {
        pr::SceneList l;
        l.add("Stadium", [laps](pr::Scene& s) { buildStadium(s, laps); });
        l.add("Menu", [](pr::Scene&) {});
        return l;
    }
    /// Loads the track; the race set-up runs in the first frame.
    void load() { rt.loadSceneNow("Stadium"); }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i)
            rt.frame(dt);
    }

    pr::Prefs& prefs() { return pr::prefsOf(rt); }
    Game_Manager& gm() { return *Game_Manager::instance(rt); }
    Countdown& countdown() { return *rt.find("Game_Manager")->getComponent<Countdown>(); }
    LapCounter& lapCounter() { return *rt.find("StartLine_lapCounter")->getComponent<LapCounter>(); }
    Menu_Manager& pages() { return *rt.find("Canvas_MainMenu")->getComponent<Menu_Manager>(); }
    CarController* car(int playerNumber) {
        auto& l = gm().list_Cars;
        return playerNumber >= 1 && playerNumber <= int(l.size()) ? l[size_t(playerNumber - 1)].get()
                                                                  : nullptr;
    }
    pr::Camera& camera(const char* name) { return *object(name).getComponent<pr::Camera>(); }
    pr::GameObject& object(const char* name) { return *rt.activeScene()->findAnyObject(name); }
    /// A text by object name (inactive objects included).
    std::string text(const char* name) { return object(name).getComponent<pr::Text>()->text; }
};

}  // namespace racefix
