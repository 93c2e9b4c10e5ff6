#pragma once
// A field of computer cars on a track, for the AI benchmarks. This is a test set-up outside the race
// rules: every car, slot 1 included, is driven by the computer; the cars are created on the grid markers
// (and, beyond eight, on extra places along the route), held for a short while and then released.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/car_ai.h"
#include "ai/car_path_follow.h"
#include "ai/difficulty_manager.h"
#include "ai/triggers_ai.h"
#include "content/car_templates.h"
#include "content/track.h"
#include "input/input_bindings.h"
#include "persistence/keys.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "vehicle/car_controller.h"
#include "vehicle/race_info.h"

namespace aibench {

/// The data every field reads once.
struct Data {
    std::vector<content::TrackDef> tracks;
    std::unique_ptr<CarTemplates> templates;
    std::vector<_difficulties> difficulties;

    Data() {
        pr::Log log;
        const std::string dir = POCKETRACE_DATA_DIR;
        tracks = content::loadTrackDefs(dir + "/tracks", log);
        templates = std::make_unique<CarTemplates>(readCarDefs(dir + "/cars.json"));
        difficulties = readDifficulties(dir + "/" + kDifficultyFile);
    }
};

/// A fresh folder for a field's preference store (the game's SQLite store), removed afterwards.
struct StoreDir {
    std::string path;
    StoreDir() {
        std::string tmpl = "/tmp/pocketrace-bench-field-XXXXXX";
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~StoreDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

/// Cars on a track, all computer-driven, on the game's own preference store.
struct Field {
    StoreDir storeDir;
    pr::Runtime rt;
    std::vector<CarController*> cars;
    std::vector<CarPathFollow*> followers;
    double releasedAt = 0.0;

    /// `beforeCars` runs once the track is loaded, before the cars are made.
    Field(const Data& data, const content::TrackDef& def, int difficulty, uint64_t seed, int count,
          const std::function<void(pr::Runtime&)>& beforeCars = {})
        : rt(scenes(data, def)) {
        pr::installPhysics(rt);
        pr::inputOf(rt);
        rt.log().setEnabled(false);
        rt.random().setSeed(seed);
        if (std::shared_ptr<pr::Prefs> store{pr::SqlitePrefs::open(storeDir.path + "/prefs.sqlite", rt.log())})
            rt.setService<pr::Prefs>(store);
        pr::Prefs& prefs = pr::prefsOf(rt);
        InputsNoData(prefs, rt.log());
        prefs.setString(keys::Which_GameMode, keys::Arcade);
        prefs.setInt(keys::DifficultyChoise, difficulty);
        rt.loadSceneNow(0);
        pr::Scene& scene = *rt.activeScene();
        if (count > content::kTrackGridSlots)
            content::addPathTargets(scene, content::kTrackGridSlots + 1, count);
        if (beforeCars) beforeCars(rt);
        const auto& defs = data.templates->defs();
        const auto* path = rt.find("Track_Path")->getComponent<WaypointCircuit>();
        for (int n = 1; n <= count; ++n) {
            pr::Vec3 at;
            pr::Quat rot;
            if (n <= content::kTrackGridSlots) {
                const pr::Transform& m = rt.find("Start_Position_0" + std::to_string(n))->transform();
                at = m.position();
                rot = m.rotation();
            } else {  // beyond the grid: rows of three spread along the route ahead of the line
                const int k = n - content::kTrackGridSlots - 1;
                const float d = 1.0f + 1.1f * float(k / 3);
                const RoutePoint p = path->GetRoutePoint(std::fmod(d, path->Length()));
                const pr::Vec3 right = pr::safeNormalize(glm::cross(pr::kVecUp, p.direction));
                at = p.position + right * (0.5f * float(k % 3 - 1)) + pr::Vec3(0.0f, 0.1f, 0.0f);
                rot = pr::lookRotation(p.direction);
            }
            // Every car template in every field of eight, on a grid slot that changes with the seed.
            const CarDef& cd = defs[size_t((uint64_t(n - 1) + seed) % defs.size())];
            pr::GameObject& o = rt.instantiate(*data.templates->find(cd.name), at, rot);
            auto* car = o.getComponent<CarController>();
            car->playerNumber = n;
            o.getComponent<CarAI>()->setEnabled(true);
            cars.push_back(car);
            followers.push_back(o.getComponent<CarPathFollow>());
        }
        // The track's AI triggers learn the field, as the race's game manager tells them its cars.
        std::vector<pr::Ref<CarController>> refs(cars.begin(), cars.end());
        for (TriggersAI* t : rt.findComponents<TriggersAI>()) t->InitTriggersAI(refs);
    }

    static pr::SceneList scenes(const Data& data, const content::TrackDef& def) {
        pr::SceneList list;
        const std::vector<_difficulties>* table = &data.difficulties;
        list.add(def.sceneName, [&def, table](pr::Scene& s) {
            content::buildTrack(s, def);
            pr::GameObject& gm = s.createObject("Game_Manager");
            gm.addComponent<RaceInfo>().b_UseCountdown = true;  // cars stay held until released
            gm.addComponent<DifficultyManager>().difficulties = *table;
        });
        return list;
    }

    /// Lets the cars go.
    void release() {
        for (CarController* c : cars)
            c->b_CountdownActivate = false;
        releasedAt = rt.time().time();
    }
    void frame() { rt.frame(0.02); }
    double raceTime() { return rt.time().time() - releasedAt; }
};

}  // namespace aibench
