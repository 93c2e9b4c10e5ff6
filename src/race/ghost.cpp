#include "race/ghost.h"

#include <algorithm>
#include <cmath>

#include "persistence/keys.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/run_records.h"
#include "platform/render/render.h"
#include "race/game_manager.h"
#include "race/lap_counter.h"
#include "vehicle/car_controller.h"

bool ghostEnabled(pr::Runtime& rt) {
    const pr::Prefs& prefs = pr::prefsOf(rt);
    return !prefs.hasKey(keys::GhostEnabled) || prefs.getInt(keys::GhostEnabled) != 0;
}

namespace {

LapCounter* lapCounterOf(pr::Runtime& rt) {
    Game_Manager* gm = Game_Manager::instance(rt);
    return gm ? gm->lapcounter.get() : nullptr;
}

CarController* playerCar(pr::Runtime& rt) {
    Game_Manager* gm = Game_Manager::instance(rt);
    // CreateCarList() sets b_initDone after filling the list, so an earlier call gets null rather
    // than a half-built grid.
    if (!gm || !gm->b_initDone || gm->list_Cars.empty()) return nullptr;
    return gm->list_Cars.front().get();
}

// Rounds because the float division may fall just short: a step of 0.02 s must give 50, not 49.
int stepRate(pr::Runtime& rt) { return int(std::lround(1.0f / rt.time().fixedDeltaTime())); }

/// A stored ghost of the active track, or an empty run (with a log line for data that cannot be used).
GhostRun storedGhost(pr::Runtime& rt) {
    GhostRun run;
    const pr::Scene* scene = rt.activeScene();
    if (!scene) return run;
    const std::vector<uint8_t> data = pr::runRecordsOf(rt).get(ghostRecordName(scene->name()));
    if (data.empty()) return run;
    std::string why;
    if (!decodeGhost(data, scene->name(), stepRate(rt), run, why)) {
        rt.log().write("Ghost: the stored ghost of " + scene->name() + " is ignored: " + why);
        // Whatever decoding left in run is dropped, so callers can take empty samples to mean no
        // ghost.
        return GhostRun{};
    }
    return run;
}

}  // namespace

// ---- Recording ----

void GhostRecorder::onPhysicsStep() {
    if (done_) return;
    pr::Runtime& rt = runtime();
    LapCounter* lc = lapCounterOf(rt);
    CarController* car = playerCar(rt);
    if (!lc || !car) return;
    // Room for the whole run, made before the clock starts: two minutes a lap (a slower run grows it).
    if (run_.samples.capacity() == 0)
        run_.samples.reserve(size_t(std::max(lc->lapNumber, 1)) * size_t(120 * stepRate(rt)));
    if (!lc->startTimer || lc->b_Pause) return;
    if (!lc->raceFinished.empty() && lc->raceFinished[0]) {
        finish();
        return;
    }
    if (run_.samples.empty()) {
        run_.track = rt.activeScene() ? rt.activeScene()->name() : "";
        run_.stepRate = stepRate(rt);
    }
    run_.samples.push_back({car->transform().position(), car->transform().rotation()});
}

void GhostRecorder::onFrame() {
    if (done_) return;
    LapCounter* lc = lapCounterOf(runtime());
    if (lc && !lc->raceFinished.empty() && lc->raceFinished[0]) finish();
}

void GhostRecorder::finish() {
    // Set before the early returns below, so the step and frame callbacks together finish a run
    // once, even when it is not kept.
    done_ = true;
    pr::Runtime& rt = runtime();
    // The finishing time must already be in the preferences when raceFinished[0] turns true.
    run_.timeMs = pr::prefsOf(rt).getInt(keys::CurrentScore);
    // A run whose clock never ran (time 0) has nothing to race against.
    if (run_.samples.empty() || run_.timeMs <= 0) return;
    const GhostRun best = storedGhost(rt);
    // A tie keeps the older ghost: 61500 ms does not replace 61500 ms. A missing or unreadable
    // ghost never blocks the new run.
    if (!best.samples.empty() && best.timeMs <= run_.timeMs) return;
    stored_ = pr::runRecordsOf(rt).put(ghostRecordName(run_.track), encodeGhost(run_));
    if (stored_) rt.log().write("Ghost: a new best run on " + run_.track + " is kept");
}

// ---- Playback ----

void GhostCar::onStart() {
    if (ghostEnabled(runtime())) run_ = storedGhost(runtime());
    if (run_.samples.empty()) gameObject().setActive(false);
}

void GhostCar::onPhysicsStep() {
    pr::Runtime& rt = runtime();
    if (run_.samples.empty()) return;
    // Tried again on each step until the player's car exists, then done once.
    if (!looked_)
        if (CarController* car = playerCar(rt)) buildLook(*car);
    LapCounter* lc = lapCounterOf(rt);
    if (!lc || !lc->startTimer || lc->b_Pause) {
        // Before the start the ghost waits at its first pose; in a later pause step_ is 0 or more
        // and it stays where it is.
        if (step_ < 0) transform().setPositionAndRotation(run_.samples[0].position, run_.samples[0].rotation);
        return;
    }
    // Starts at −1, so the first running step shows sample 0. With three samples the steps show 0,
    // 1, 2, 2: the ghost rests at the end.
    step_ = std::min(step_ + 1, int(run_.samples.size()) - 1);
    const GhostSample& s = run_.samples[size_t(step_)];
    transform().setPositionAndRotation(s.position, s.rotation);
}

void GhostCar::buildLook(const CarController& car) {
    looked_ = true;
    // A translucent copy of every drawn part of the player's car, placed as on the car.
    const pr::Transform& root = car.transform();
    const pr::Quat toCar = glm::inverse(root.rotation());
    const pr::Vec3 rootScale = root.lossyScale();
    std::vector<const pr::Transform*> stack{&root};
    while (!stack.empty()) {
        const pr::Transform* t = stack.back();
        stack.pop_back();
        // The marker over the player's car says which car is the player's: the ghost goes without.
        if (t->gameObject().name() == "PlayerMarker") continue;
        // Children are queued before the renderer check, so a part that is not drawn still passes
        // on its children; the marker above is left out with its whole subtree.
        for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->child(i));
        const auto* mr = t->gameObject().getComponent<pr::MeshRenderer>();
        if (!mr || !mr->mesh || !mr->enabled() || (mr->material && mr->material->shadowDecal)) continue;
        pr::GameObject& part = gameObject().scene().createObject("GhostPart", &transform());
        part.setLayer(gameObject().layer());
        part.transform().setLocalPosition(root.inverseTransformPoint(t->position()));
        part.transform().setLocalRotation(toCar * t->rotation());
        // Scale relative to the car's root: 2 under a root of 2 gives 1. The lower bound avoids
        // division by zero.
        part.transform().setLocalScale(t->lossyScale() / glm::max(rootScale, pr::Vec3(1e-6f)));
        auto& r = part.addComponent<pr::MeshRenderer>();
        // One pale colour all over: the ghost reads as a ghost, not as a second car of the same paint.
        auto pale = std::make_shared<pr::Mesh>(*mr->mesh);
        // Works on a copy, so the car's own mesh keeps its colours.
        pale->colors.clear();
        pale->markChanged();
        r.mesh = std::move(pale);
        auto look = std::make_shared<pr::Material>(mr->material ? *mr->material : pr::Material{});
        look->color = pr::Vec4(0.6f, 0.9f, 1.0f, opacity);
        look->texture = nullptr;
        look->transparent = true;
        look->lit = true;
        r.material = std::move(look);
    }
}
