/*
 * Plays one online race from the check-in to the return to the start, without a window. A step
 * machine advances once per frame: a step looks up the scene objects it needs by name, presses
 * something once they are ready and waits for the next frame if they are not. During the race a
 * small steering routine holds the arrow keys. Lost connections are noted by a callback and acted
 * on in the loop, and a deadline in real time bounds the whole run.
 */
#include "app/headless_online.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "app/scenes.h"
#include "app/setup.h"
#include "content/online_scenes.h"
#include "online/game_scene_manager.h"
#include "online/lobby.h"
#include "online/online_room_entry.h"
#include "online/online_spawner.h"
#include "persistence/keys.h"
#include "platform/input/input.h"
#include "platform/net/net_system.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"

namespace app {
namespace {

// Gives null both when the object is missing and when it lacks the component, so a step can treat
// either as "not there yet" and try again next frame.
template <class T>
T* findComponent(pr::Runtime& rt, const char* object) {
    pr::GameObject* o = rt.find(object);
    return o ? o->getComponent<T>() : nullptr;
}

/// Drives the local car round the ring: aims at a point ahead on the centre line, keeps a steady speed.
void driveRing(pr::Runtime& rt, pr::GameObject& car) {
    pr::InputDevices& keys = pr::inputOf(rt).devices();
    const pr::Vec3 p = car.transform().position();
    // The ring is centred on the origin, so the car's position gives its angle directly. The aim
    // lies 0.55 rad (about 31.5 degrees) further on: a car at angle 0 aims at about (0.85 R, 0.52
    // R), whatever its own distance from the centre.
    const float angle = std::atan2(p.z, p.x) + 0.55f;
    const pr::Vec3 aim(content::kOnlineRingRadius * std::cos(angle), p.y, content::kOnlineRingRadius * std::sin(angle));
    const pr::Vec3 f = car.transform().forward();
    const pr::Vec3 want = aim - p;
    // Facing +z with the aim towards +x, this is 1 * 1 - 0 * 0 = 1, so the right key is held.
    const float turn = f.z * want.x - f.x * want.z;  // > 0: the aim lies to the right
    // Dividing by the distance turns this into about the sine of the angle to the aim, so the
    // limit of 0.08 means some 4.6 degrees at any distance. The lower bound avoids dividing by
    // zero when the car is on the aim itself.
    const float offAxis = turn / std::max(1e-3f, std::sqrt(want.x * want.x + want.z * want.z));
    // Both keys are set on each call, so the one no longer wanted is let go; between the two
    // limits neither is held.
    keys.setKey(pr::KeyCode::RightArrow, offAxis > 0.08f);
    keys.setKey(pr::KeyCode::LeftArrow, offAxis < -0.08f);
    const auto* rb = car.getComponent<pr::RigidBody>();
    const float speed = rb ? glm::length(rb->velocity()) : 0.0f;
    // The throttle alone keeps the speed near 2.2. A car without a rigid body counts as standing
    // still, so the key stays down.
    keys.setKey(pr::KeyCode::UpArrow, speed < 2.2f);
}

}  // namespace

// Besides the statuses for finished, not finished and not started, 3 means that a connection was
// lost on the way.
int runHeadlessOnline(const Options& o, std::FILE* out, std::FILE* err) {
    pr::Runtime rt(makeSceneList());
    setUpRuntime(rt, o);
    // The mode is stored before the lobby loads, so it is in place when the scenes start.
    pr::prefsOf(rt).setString(keys::Which_GameMode, keys::OnlineMultiPlayer);
    std::shared_ptr<pr::net::NetClient> client = installNetClient(rt, o);
    if (!rt.loadSceneNow("ZNK_Lobby")) return 2;

    // A lost connection ends the run: the lobby's before the race, the game server's during it (a
    // race runs on even when only a separate lobby process went away).
    std::string lobbyLost, gameLost;
    client->onConnectionLost([&](pr::net::LostLink link, const std::string& what) {
        (link == pr::net::LostLink::GameServer ? gameLost : lobbyLost) = what;
    });

    const int laps = o.laps.value_or(3);
    // The default limit grows with the race: 3 laps give 120 + 60 * 3 = 300 seconds of wall time,
    // lobby waits included.
    const double limit = o.timeoutGiven ? o.timeout : 120.0 + 60.0 * laps;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    pr::FixedClock clock(o.frameTime);
    pr::InputDevices& keys = pr::inputOf(rt).devices();
    // The timeout message prints the step as a number, so the order here shows outside: CheckIn is
    // 0, Race is 5 and Leaving is 6.
    enum class Step { CheckIn, Registering, Play, Joining, Menu, Race, Leaving } step = Step::CheckIn;
    // With no region asked for, the choice counts as made and the lobby's own setting stays.
    bool regionChosen = o.region.empty(), pressedReady = false, releaseReturn = false, sawStart = false;
    bool leftPressed = false;
    double startTime = 0.0, finishTime = 0.0, nextTrace = 0.0;
    // If the file cannot be opened this stays null and the race runs without a trace. The guard
    // below closes it on each way out of the function.
    std::FILE* trace = o.traceFile.empty() ? nullptr : std::fopen(o.traceFile.c_str(), "w");
    struct Closer {
        std::FILE* f;
        ~Closer() {
            if (f) std::fclose(f);
        }
    } closeTrace{trace};
    std::string result;
    int lapsDone = 0;

    auto frameClock = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        rt.frame(clock.nextFrameDelta());
        // Return was pressed after the previous frame had run, so the frame just above is the one
        // that saw it down. Releasing it here makes it a single press.
        if (releaseReturn) {
            keys.setKey(pr::KeyCode::Return, false);
            releaseReturn = false;
        }
        const std::string scene = rt.activeScene() ? rt.activeScene()->name() : "";
        // Looked up again on each frame, because the lobby goes away when the scene changes.
        auto* lobby = findComponent<online::Lobby>(rt, "Lobby");
        // Once the result is in hand, neither loss counts any more, which is what the empty string
        // stands for. The expression yields a temporary, and the reference keeps it alive until
        // the end of this pass.
        const std::string& lost = step == Step::Race ? gameLost : step == Step::Leaving ? std::string() : lobbyLost;
        if (!lost.empty()) {
            std::fprintf(err, "pocketrace: connection lost: %s stopped answering\n", lost.c_str());
            return 3;
        }
        switch (step) {
            case Step::CheckIn:
                if (lobby && lobby->registerButton && lobby->registerButton->gameObject().activeInHierarchy()) {
                    if (lobby->customPlayerIdField) lobby->customPlayerIdField->setText(o.playerId);
                    lobby->registerButton->click();
                    step = Step::Registering;
                }
                break;
            case Step::Registering:
                if (lobby && lobby->checkInFailure() != pr::net::CheckInFailure::None) {
                    if (lobby->checkInFailure() == pr::net::CheckInFailure::Refused)
                        std::fprintf(err, "pocketrace: check-in refused: %s\n", lobby->failureReason().c_str());
                    else
                        std::fprintf(err, "pocketrace: cannot reach the online service: %s\n",
                                     lobby->failureReason().c_str());
                    return 2;
                }
                // The menu test below comes second, so it wins if both hold in the same frame.
                if (lobby && lobby->playButton && lobby->playButton->gameObject().activeInHierarchy()) step = Step::Play;
                if (scene == "Menu") step = Step::Menu;  // a returning player whose room already runs
                break;
            case Step::Play:
                if (!lobby) break;
                if (!regionChosen) {
                    const auto& regions = client->regions();
                    int index = -1;
                    for (size_t i = 0; i < regions.size(); ++i)
                        if (regions[i].name == o.region) index = int(i);
                    // The position in the client's region list is used as the drop-down's value,
                    // so the two have to be in the same order.
                    if (index < 0) {
                        std::fprintf(err, "pocketrace: the service has no region '%s'\n", o.region.c_str());
                        return 2;
                    }
                    if (lobby->gameRegionDrowDown) lobby->gameRegionDrowDown->setValue(index);
                    // Play is left for the next pass, so the new choice goes through one frame
                    // before the button is pressed.
                    regionChosen = true;
                    break;
                }
                lobby->playButton->click();
                step = Step::Joining;
                break;
            case Step::Joining:
                if (scene == "Menu") step = Step::Menu;
                break;
            case Step::Menu:
                // The step stays here after the press and tries again on each frame while the room
                // waits; only the race scene becoming active moves it on.
                if (auto* entry = findComponent<online::OnlineRoomEntry>(rt, "OnlineRoomEntry");
                    entry && entry->roomWaiting() && entry->button && entry->button->activeInHierarchy()) {
                    if (auto* b = entry->button->getComponent<pr::Button>()) b->click();
                }
                if (scene == "ZNK_OnlineRace") step = Step::Race;
                break;
            case Step::Race: {
                auto* gm = findComponent<online::GameSceneManager>(rt, "GameSceneManager");
                if (!gm) break;
                // The lap count is changed only while the race is still waiting, and the display
                // is updated with it, so both show the same number.
                if (gm->lapsToWin != laps && gm->State() == online::GameState::waiting) {
                    gm->lapsToWin = laps;
                    if (gm->guiManager) gm->guiManager->SetLapRecord(gm->lap_, laps);
                }
                const pr::net::SyncedProperty* ready = client->property(online::PLAYER_PRESSED_ENTER);
                // Return is pressed once, and only after the synced property has arrived and is
                // ready.
                if (!pressedReady && ready && ready->ready) {
                    keys.setKey(pr::KeyCode::Return, true);
                    releaseReturn = true;
                    pressedReady = true;
                }
                if (gm->State() == online::GameState::started) {
                    if (!sawStart) {
                        sawStart = true;
                        startTime = rt.time().elapsed();
                        std::fprintf(out, "online: race started\n");
                        std::fflush(out);
                    }
                    // Until the spawner has an object for this player's identity there is nothing
                    // to steer, and the frame passes without driving.
                    pr::GameObject* mine = nullptr;
                    if (auto* spawner = findComponent<online::OnlineSpawner>(rt, "Spawner"))
                        for (const auto& id : client->identities())
                            if (id.isMine) mine = spawner->objectOf(id.id);
                    if (mine) driveRing(rt, *mine);
                    // Both cars as this player sees them, for measuring how far the drawn opponent
                    // lags behind where it really is (its own trace holds that).
                    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
                    // At most 20 samples a second. The next time is counted from now and not from
                    // the planned moment, so a late frame does not cause a burst.
                    if (trace && t >= nextTrace) {
                        nextTrace = t + 0.05;
                        std::fprintf(trace, "%.4f rtt %.4f\n", t, client->stats().roundTrip);
                        if (auto* spawner = findComponent<online::OnlineSpawner>(rt, "Spawner"))
                            for (const auto& id : client->identities())
                                if (pr::GameObject* car = spawner->objectOf(id.id); car && car->activeSelf()) {
                                    const pr::Vec3 p = car->transform().position();
                                    std::fprintf(trace, "%.4f %s %.4f %.4f\n", t, id.isMine ? "mine" : "other", p.x, p.z);
                                }
                    }
                }
                // The state can turn to finished before the result text is there, so both are
                // awaited.
                if (gm->State() == online::GameState::finished && !gm->result().empty()) {
                    // The steering routine no longer runs from here on, so the keys it last held
                    // must be let go by hand.
                    for (auto k : {pr::KeyCode::UpArrow, pr::KeyCode::LeftArrow, pr::KeyCode::RightArrow})
                        keys.setKey(k, false);
                    result = gm->result();
                    // Copied now, because the manager may be gone with its scene by the time the
                    // outcome is printed.
                    lapsDone = gm->lap_;
                    finishTime = rt.time().elapsed();
                    keys.setKey(pr::KeyCode::Return, true);
                    releaseReturn = true;
                    leftPressed = true;
                    step = Step::Leaving;
                }
                break;
            }
            case Step::Leaving:
                if (scene == "Boot" || scene == "Menu") {
                    std::fprintf(out, "online race: %s, %d/%d laps, race time %.2f s\n", result.c_str(), lapsDone,
                                 laps, finishTime - startTime);
                    std::fprintf(out, "back at: Boot\n");
                    std::fflush(out);
                    return 0;
                }
                break;
        }
        // The service, the other player and every wait of the lobby and the race run in real time,
        // so the frames do too: each waits for its moment (a frame that comes late is run at once,
        // so the game's clock never falls behind the wall clock), and the cars move at the speed
        // players see. A game clock running ahead of the service's would show the other car at a
        // fraction of its speed and give the service a fraction of the game's waits.
        frameClock += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(o.frameTime));
        std::this_thread::sleep_until(frameClock);
    }
    (void)leftPressed;
    std::fprintf(err, "pocketrace: the online race did not finish in time (stuck at step %d)\n", int(step));
    return 1;
}

}  // namespace app
