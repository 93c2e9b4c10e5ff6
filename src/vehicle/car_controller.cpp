// CarController: set-up, audio, pause, (de)activation, landing re-roll, speeds, surfaces and nitro
// (the respawn request and sequence are in respawn.cpp).
#include "vehicle/car_controller.h"

#include "ai/car_ai.h"
#include "platform/prefs/prefs.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"
#include "vehicle/game_mode.h"
#include "vehicle/kmh.h"
#include "vehicle/race_info.h"
#include "vehicle/respawn.h"

// ---------------------------------------------------------------------------------------------------
// Creation and first frame

void CarController::onCreate() {
    // The holders' heights are taken here, before the suspension starts to move them;
    // stepSuspension eases the wheels back towards these values.
    Wheel_X_RefLocalPosition.clear();
    for (auto& w : Wheel_X_Rotate)
        if (w) Wheel_X_RefLocalPosition.push_back(w->transform().localPosition().y);
    if (pr::GameObject* gm = runtime().find("Game_Manager"))
        if (auto* info = gm->getComponent<RaceInfo>()) b_CountdownActivate = info->b_UseCountdown;
    ReadNetworkIdentity();
    // Comes after the identity is read so that offline it has the last word. Without b_IsMine,
    // stepTraction applies neither drive force nor steering yaw.
    if (!gameModeIsOnline(runtime())) b_IsMine = true;
}

void CarController::ReadNetworkIdentity() {
    if (!IsMultiplayer) return;
    networkId = pr::Ref<pr::net::NetworkIdentity>(getComponent<pr::net::NetworkIdentity>());
    // Online, a networked car is this device's exactly when the service says the local player owns it;
    // a car without an identity (yet) keeps its scene value.
    if (networkId && gameModeIsOnline(runtime())) b_IsMine = networkId->isMine();
}

void CarController::onStart() {
    // The spawner adds the identity after creation.
    if (IsMultiplayer && !networkId) ReadNetworkIdentity();
    if (b_InitInputWhenGameStart) UpdateCarInputs();
    rb = getComponent<pr::RigidBody>();
    world_ = pr::physicsOf(runtime());
    drawn_ = runtime().system<pr::Renderer>() != nullptr;
    if (auto* ai = getComponent<CarAI>()) carAI = ai;
    if (aiEnabled()) b_AutoAcceleration = true;
    InitCarAudioSource();
    if (pr::GameObject* sm = runtime().find("Surface_Manager"))
        if (auto* m = sm->getComponent<SurfaceManager>()) gripSurface = &m->grip;
    if (pr::GameObject* rl = runtime().find("RespawnOrderList"))
        if (auto* q = rl->getComponent<respawnOrder>()) respawnManager = q;
    if (audio_) startRoutine("ZNK_I_audioFadeIn", ZNK_I_audioFadeIn());
    CanUseNos = true;
    prepareRespawnCloud();
}

bool CarController::aiEnabled() const { return carAI && carAI->enabled(); }

void CarController::InitCarAudioSource() {
    if (!runtime().findWithTag("CameraMainMenu") && audio_) audio_->mute = false;
    // Online, the sources keep the spatial blend they came with. Offline, a computer car's sounds
    // become fully positional, while a player's own stay mostly or wholly flat.
    if (gameModeIsOnline(runtime())) return;
    const bool computer = aiEnabled();
    if (audio_) audio_->spatialBlend = computer ? 1.0f : 0.25f;
    if (objSkid_Sound) objSkid_Sound->spatialBlend = computer ? 1.0f : 0.0f;
    if (obj_CarImpact_Sound) obj_CarImpact_Sound->spatialBlend = computer ? 1.0f : 0.25f;
}

pr::Routine CarController::ZNK_I_audioFadeIn() {
    pr::AudioSource* src = audio_.get();
    if (!src) co_return;
    // The target volume must be read before the source is silenced on the next line, or the fade
    // would end at zero.
    const float reference = src->volume;
    src->volume = 0.0f;
    src->play();
    // The source is fetched again after each wait because it may have gone meanwhile. moveTowards
    // lands exactly on its goal, so the inequality does end the loop: at 0.2 per second a volume
    // of 0.5 takes 2.5 seconds, not counting paused time.
    while ((src = audio_.get()) && src->volume != reference) {
        if (!b_Pause) src->volume = pr::moveTowards(src->volume, reference, 0.2f * runtime().time().deltaTime());
        co_await pr::nextFrame();
    }
}

// ---------------------------------------------------------------------------------------------------
// Pause, deactivation, activation

void CarController::Pause() {
    pr::RigidBody* body = rb.get();
    pr::AudioSource* sources[] = {audio_.get(), objSkid_Sound.get(), obj_CarImpact_Sound.get()};
    if (!b_Pause) {
        if (body) {
            // Saved before the body is frozen, and put back after it is released in the other
            // branch.
            tmpVelocity = body->velocity();
            body->setKinematic(true);
        }
        for (auto* s : sources)
            if (s) s->pause();
        b_Pause = true;
    } else {
        b_Pause = false;
        for (auto* s : sources)
            if (s) s->unPause();
        // A car paused in the middle of a respawn stays frozen here; I_ActivateCar releases its
        // body when it reappears.
        if (!b_CarIsRespawning && body) {
            body->setKinematic(false);
            body->setVelocity(tmpVelocity);
        }
    }
}

void CarController::DeactivateCar() {
    // I_ActivateCar undoes this method part by part, so a part added to one of them belongs in the
    // other too, or it stays hidden after a respawn.
    if (pr::RigidBody* body = rb.get()) body->setKinematic(true);
    for (auto& w : RayCastWheels)
        if (w) w->setActive(false);
    for (auto* o : {Capsule_Rear.get(), Capsule_Front.get(), BodyCollider.get()})
        if (o) o->setActive(false);
    if (ColliderCarOnBack) ColliderCarOnBack->setEnabled(false);
    if (Grp_BodyPlusBlobShadow) Grp_BodyPlusBlobShadow->setActive(false);
    for (auto& w : Wheel_X_Rotate)  // the wheels are not part of the body group: they vanish with it
        if (w) w->setActive(false);
}

void CarController::ActivateCar() {
    // An activation still waiting is stopped first, so quick repeated calls do not leave two
    // running under the same name.
    stopRoutine("I_ActivateCar");
    startRoutine("I_ActivateCar", I_ActivateCar());
}

pr::Routine CarController::I_ActivateCar() {
    if (pr::RigidBody* body = rb.get()) body->setKinematic(false);
    for (auto& w : RayCastWheels)
        if (w) w->setActive(true);
    for (auto* o : {Capsule_Rear.get(), Capsule_Front.get(), BodyCollider.get()})
        if (o) o->setActive(true);
    if (ColliderCarOnBack) ColliderCarOnBack->setEnabled(true);
    if (Grp_BodyPlusBlobShadow) Grp_BodyPlusBlobShadow->setActive(true);
    for (auto& w : Wheel_X_Rotate)
        if (w) w->setActive(true);
    co_await pr::nextFrame();
}

void CarController::onTriggerEnter(pr::Collider& other) {
    if (other.gameObject().compareTag("RespawnZone")) RespawnTheCar();
}

// ---------------------------------------------------------------------------------------------------
// Landing re-roll and speeds

pr::Routine CarController::I_AllowRandomCarValue() {
    // Closes the landing trigger in ZNK_carV1 for one second of unpaused time, so the bounces
    // after a jump do not roll new values again. A player's car runs the same timer without a
    // roll.
    b_allowRandomCarValue = false;
    if (aiEnabled()) carAI->F_RandomCarValues();
    t = 0.0f;
    while (t < 1.0f) {
        if (!b_Pause) t = pr::moveTowards(t, 1.0f, runtime().time().deltaTime());
        co_await pr::nextFrame();
    }
    b_allowRandomCarValue = true;
}

float CarController::ZNK_KMH() const {
    pr::RigidBody* body = rb.get();
    if (!body) return 0.0f;
    // A speed of 3 gives 3 / 5 × 220 = 132. Rounding comes before the test below, so 0.5 km/h
    // rounds to 0 while 1.5 shows as 2.
    double kmh = pr::roundHalfEven(double(glm::length(body->velocity())) / 5.0 * 220.0);
    return kmh < 1.0 ? 0.0f : float(kmh);
}

float CarController::_localVelovity() const {
    pr::RigidBody* body = rb.get();
    if (!body) return 0.0f;
    return transform().inverseTransformDirection(body->velocity()).z;
}

void KMH::onFrame() {
    RaceInfo* gm = gManager.get();
    if (!gm || gm->list_Cars.empty()) return;
    // List order decides which text a car feeds: entry 0 the first, entry 1 the second, and the
    // second only while the other camera is active.
    CarController* p1 = gm->list_Cars[0].get();
    if (!p1) return;
    if (pr::Text* t = txtP1.get()) t->text = "KMH: " + std::to_string(int(p1->ZNK_KMH()));
    pr::GameObject* cam2 = gm->cam_P2.get();
    if (cam2 && cam2->activeInHierarchy() && gm->list_Cars.size() > 1)
        if (CarController* p2 = gm->list_Cars[1].get())
            if (pr::Text* t = txtP2.get()) t->text = "KMH: " + std::to_string(int(p2->ZNK_KMH()));
}

// ---------------------------------------------------------------------------------------------------
// Surfaces and nitro

void CarController::CheckSurface() {
    if (!gripSurface || gripSurface->listOfSurface.empty()) return;
    // The surface matters while the wheels stand on it (an airborne car keeps the last one), so the ray
    // reaches twice as far as the wheels' rays and sees the layers they see.
    auto hit = ray(transform().position(), pr::kVecDown, 2.0f * dis, myLayerMask);
    if (!hit) return;
    const std::string& tag = hit->gameObject->tag();
    const auto& list = gripSurface->listOfSurface;
    for (size_t i = 0; i < list.size(); ++i) {
        // The first record with the tag wins; a later duplicate is never reached.
        if (list[i]._Tag != tag) continue;
        // Values are copied only when the record changes, so a BrakeForce set by other code holds
        // until the car reaches a different surface.
        if (LastSuface != int(i)) {
            CoeffZWhenCarIsSlow = list[i].CoeffZWhenCarIsSlow;
            BrakeForce = list[i].BrakeForce;
            GripForward = list[i].GripForward;
        }
        LastSuface = int(i);
        return;
    }
    // A tag that no record carries falls back to record 0, which therefore serves as the default
    // ground.
    if (LastSuface != 0) {
        CoeffZWhenCarIsSlow = list[0].CoeffZWhenCarIsSlow;
        BrakeForce = list[0].BrakeForce;
        GripForward = list[0].GripForward;
        LastSuface = 0;
    }
}

void CarController::Btn_NosActivate(pr::GameObject* NosBtn) {
    NOS_Btn = NosBtn;
    // CanUseNos stays false from the start of NitroStart until the gauge is full again, so a press
    // in between only replaces the remembered button.
    if (CanUseNos) startRoutine("NitroStart", NitroStart());
}

pr::Routine waitCarSeconds(pr::Runtime& rt, pr::Ref<CarController> car, double seconds) {
    double last = rt.time().time(), waited = 0.0;
    do {
        co_await pr::nextFrame();
        const double now = rt.time().time();
        if (!car || !car->b_Pause) waited += now - last;
        last = now;
    } while (waited + 1e-9 < seconds);
}

pr::Routine CarController::NitroStart() {
    CanUseNos = false;
    b_btn_Nos = true;
    nosPhase_ = NosPhase::Burning;
    nosBurnt_ = 0.0f;
    if (Nos) Nos->setActive(true);
    if (Exaust) Exaust->setActive(false);
    MaxSpeed += 1.0f;
    auto button = [this]() -> pr::Button* { return NOS_Btn ? NOS_Btn->getComponent<pr::Button>() : nullptr; };
    auto image = [this]() -> pr::Image* { return NOS_Btn ? NOS_Btn->getComponent<pr::Image>() : nullptr; };
    if (auto* b = button()) b->interactable = false;
    if (auto* i = image()) i->fillAmount = 0.0f;
    co_await waitCarSeconds(runtime(), this, MaxNosTime);
    b_btn_Nos = false;
    CanUseNos = false;
    MaxSpeed -= 1.0f;
    nosPhase_ = NosPhase::Cooling;
    if (Nos) Nos->setActive(false);
    if (Exaust) Exaust->setActive(true);
    co_await waitCarSeconds(runtime(), this, 1.0);
    nosPhase_ = NosPhase::Recharging;
    float c = 0.0f;
    nosRecharge_ = 0.0f;
    for (;;) {
        if (c >= ReduceNosTime) {
            if (auto* i = image()) i->fillAmount = 1.0f;
            if (auto* b = button()) b->interactable = true;
            CanUseNos = true;
            nosPhase_ = NosPhase::Ready;
            co_return;
        }
        c += 0.1f;
        nosRecharge_ = c;
        if (auto* i = image()) i->fillAmount = pr::clamp01(c);
        co_await waitCarSeconds(runtime(), this, 0.2);
    }
}

float CarController::NosCharge() const {
    switch (nosPhase_) {
        case NosPhase::Burning: {
            if (MaxNosTime <= 0.0f) return 0.0f;
            return pr::clamp01(1.0f - nosBurnt_ / MaxNosTime);
        }
        case NosPhase::Cooling:
            return 0.0f;
        case NosPhase::Recharging:
            // The counter runs to ReduceNosTime (the touch button's own fill is full from 1 on).
            return ReduceNosTime > 0.0f ? pr::clamp01(nosRecharge_ / ReduceNosTime) : 1.0f;
        case NosPhase::Ready:
            break;
    }
    return CanUseNos ? 1.0f : 0.0f;
}

void CarController::onFrame() {
    // The burn's time for the gauge, counted as the burn's own wait counts it (not while paused).
    if (nosPhase_ == NosPhase::Burning && !b_Pause) nosBurnt_ += runtime().time().deltaTime();
    if (b_AutoAcceleration || b_Pause || b_CountdownActivate || raceIsFinished || b_CarIsRespawning) return;
    if (IsMultiplayer && !b_IsMine) return;
    if (aiEnabled()) return;
    const pr::Input& in = pr::inputOf(runtime());
    const bool key = key_Nos != pr::KeyCode::None && in.getKeyDown(key_Nos);
    const bool pad = !Input_Nos.empty() && playerNumber <= 2 && in.getButtonDown(Input_Nos);
    if (key || pad) Btn_NosActivate(NOS_Btn.get());
}
