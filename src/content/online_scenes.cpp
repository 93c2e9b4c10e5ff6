// Sections: the lobby scene · the online car template · the online race scene.

#include "content/online_scenes.h"

#include <cmath>

#include "content/menu/menu_style.h"
#include "content/track.h"
#include "frontend/load_a_scene.h"
#include "frontend/menu_page.h"
#include "online/camera_follow.h"
#include "online/car_movement.h"
#include "online/game_scene_manager.h"
#include "online/gui_manager.h"
#include "online/lobby.h"
#include "online/non_player_filter.h"
#include "online/online_spawner.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace content {
namespace {

using pr::Vec2;
using pr::Vec3;
using pr::Vec4;

// Sets a widget's place after it is made, because the input field and the dropdown below are
// created by calls that take no position. A widget without a RectTransform is left as it is.
void placeAt(pr::Component& widget, Vec2 centre) {
    if (auto* rt = widget.getComponent<pr::RectTransform>()) rt->anchoredPosition = centre;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The lobby scene

void buildLobbyScene(pr::Scene& s) {
    // Nothing in this scene is modelled in 3D, so the camera supplies just the dark blue behind
    // the canvas.
    pr::GameObject& cam = s.createObject("Camera_Lobby");
    cam.addComponent<pr::Camera>().clearColor = Vec4(0.04f, 0.06f, 0.12f, 1.0f);
    pr::GameObject& events = s.createObject("EventSystem");
    // Kept in a variable until the end of the function: the first selected button can't be named
    // before it exists.
    auto& es = events.addComponent<pr::EventSystem>();
    events.addComponent<pr::StandaloneInputModule>();
    pr::GameObject& canvas = s.createObject("Canvas_Lobby");
    canvas.addComponent<pr::Canvas>();
    pr::GameObject& p = menu::page(s, canvas, "Page_Lobby", "Online race", "Race a friend over the network", true);
    events.addComponent<MenuInput>().singlePage = &p;

    pr::GameObject& lobbyObject = s.createObject("Lobby");
    // The lobby component is made before its widgets because the button callbacks need something
    // to point at. They capture `ref` by value, since the local variables here are gone by the
    // time a button is pressed, and test it before each use.
    auto& lobby = lobbyObject.addComponent<online::Lobby>();
    pr::Ref<online::Lobby> ref(&lobby);

    lobby.statusText = pr::Ref<pr::Text>(
        &menu::label(s, p, "txt_LobbyStatus", "", Vec2(0.0f, 120.0f), Vec2(1000.0f, 44.0f), 28.0f, menu::colours::muted));
    // The name field shares its spot (0, 40) with the region list below, and "Check in" shares (0,
    // -40) with "Play". They belong to two successive steps, so one pair has to be hidden while
    // the other is in use; this builder hides neither.
    pr::InputField& field = pr::makeInputField(p, "customPlayerIdField", "Player name (optional)", 32);
    placeAt(field, Vec2(0.0f, 40.0f));
    lobby.customPlayerIdField = pr::Ref<pr::InputField>(&field);
    pr::Button& reg = menu::button(s, p, "registerButton", "Check in", Vec2(0.0f, -40.0f), Vec2(360.0f, 64.0f),
                                   [ref] {
                                       if (ref) ref->Register();
                                   },
                                   menu::ButtonKind::Strong);
    lobby.registerButton = pr::Ref<pr::Button>(&reg);
    // The list starts with no regions. Its entries have to be added through the reference handed
    // to the lobby on the next lines.
    pr::Dropdown& regions = pr::makeDropdown(p, "gameRegionDrowDown", {});
    placeAt(regions, Vec2(0.0f, 40.0f));
    lobby.gameRegionDrowDown = pr::Ref<pr::Dropdown>(&regions);
    pr::Button& play = menu::button(s, p, "playButton", "Play", Vec2(0.0f, -40.0f), Vec2(360.0f, 64.0f),
                                    [ref] {
                                        if (ref) ref->Play();
                                    },
                                    menu::ButtonKind::Strong);
    lobby.playButton = pr::Ref<pr::Button>(&play);
    pr::Button& retry = menu::button(s, p, "btn_Retry", "Retry", Vec2(0.0f, -120.0f), Vec2(360.0f, 60.0f),
                                     [ref] {
                                         if (ref) ref->Retry();
                                     });
    lobby.retryButton = pr::Ref<pr::Button>(&retry);

    // The lobby reference serves here just to reach the runtime; if the lobby is gone, the press
    // does nothing.
    auto back = [ref] {
        if (ref) LoadAScene::LoadInBackground(ref->runtime(), "Menu");
    };
    menu::button(s, p, "btn_BackToMenu", "Back to the menu", Vec2(0.0f, -200.0f), Vec2(380.0f, 60.0f), back);
    // Checking in is the first step, so keys and pads start on that button.
    es.firstSelectedGameObject = &reg.gameObject();
}

// ---------------------------------------------------------------------------------------------------
// The online car template

namespace {

/// The online car: a small body on four wheel colliders, with its interest range on a child.
pr::ObjectTemplate onlineCarTemplate(Vec4 paint) {
    // The template pairs a name with a function that fills in an empty car object. The paint is
    // captured by value because the function runs after this call has returned.
    return {"OnlineCar", [paint](pr::GameObject& car) {
                pr::Scene& s = car.scene();
                // Collider and visible body share this size, so what is seen is what collides. It
                // is a full extent, not a half: the body reaches 0.05 above and below the car's
                // origin.
                const Vec3 size(0.22f, 0.1f, 0.42f);
                auto& body = car.addComponent<pr::RigidBody>();
                // The wheels' torqueScale below is tuned to this mass, so change the two together.
                body.setMass(1.0f);
                body.setDrag(0.3f);
                body.setAngularDrag(2.0f);
                car.addComponent<pr::BoxCollider>().setSize(size);
                auto mesh = std::make_shared<pr::Mesh>();
                pr::addBox(*mesh, Vec3(0.0f), size, paint);
                // The cabin is drawn but has no collider. It spans y 0.045 to 0.115, sinking
                // slightly into the body, whose top is at 0.05, so no gap shows between them.
                pr::addBox(*mesh, Vec3(0.0f, 0.08f, -0.03f), Vec3(0.18f, 0.07f, 0.2f), Vec4(0.15f, 0.18f, 0.25f, 1.0f));
                auto& r = car.addComponent<pr::MeshRenderer>();
                r.mesh = mesh;
                r.material = pr::Material::make(Vec4(1.0f));
                auto& move = car.addComponent<online::CarMovement>();
                // The centre of mass is given as a child object 0.04 below the car's origin, so
                // its position is relative to the car and moves with it.
                pr::GameObject& com = s.createObject("CenterOfMass");
                com.transform().setParent(&car.transform(), false);
                com.transform().setLocalPosition(Vec3(0.0f, -0.04f, 0.0f));
                move.centerOfMass = pr::Ref<pr::GameObject>(&com);
                // One wheel mesh is shared by this car's four wheel models.
                auto wheelMesh = std::make_shared<pr::Mesh>();
                pr::addWheel(*wheelMesh, Vec3(0.0f), 0.05f, 0.04f, Vec4(0.08f, 0.08f, 0.08f, 1.0f),
                             Vec4(0.7f, 0.7f, 0.75f, 1.0f));
                // Each row ties a wheel's name and position to the two CarMovement fields it
                // fills, through pointers to members, so one loop can wire all four. +x is the
                // car's right and +z its front: "FrontLeft" sits at (-0.12, 0, 0.14) and fills
                // frontLeftCollider and frontLeftTransform. A row with mismatched fields would
                // still compile.
                struct W {
                    const char* name;
                    Vec3 at;
                    pr::Ref<pr::WheelCollider> online::CarMovement::*collider;
                    pr::Ref<pr::GameObject> online::CarMovement::*model;
                } wheels[] = {
                    {"FrontRight", Vec3(0.12f, 0.0f, 0.14f), &online::CarMovement::frontRightCollider,
                     &online::CarMovement::frontRightTransform},
                    {"FrontLeft", Vec3(-0.12f, 0.0f, 0.14f), &online::CarMovement::frontLeftCollider,
                     &online::CarMovement::frontLeftTransform},
                    {"RearRight", Vec3(0.12f, 0.0f, -0.14f), &online::CarMovement::rearRightCollider,
                     &online::CarMovement::rearRightTransform},
                    {"RearLeft", Vec3(-0.12f, 0.0f, -0.14f), &online::CarMovement::rearLeftCollider,
                     &online::CarMovement::rearLeftTransform},
                };
                for (const W& w : wheels) {
                    pr::GameObject& c = s.createObject(std::string("Wheel_") + w.name);
                    c.transform().setParent(&car.transform(), false);
                    c.transform().setLocalPosition(w.at);
                    auto& wc = c.addComponent<pr::WheelCollider>();
                    // The collider sits on a child object while the rigid body is on the car, so
                    // the body is named explicitly.
                    wc.body = pr::Ref<pr::RigidBody>(&body);
                    // Designer torques of a full-size car, scaled to this car's mass and size.
                    wc.torqueScale = 4.0e-5f;
                    move.*(w.collider) = pr::Ref<pr::WheelCollider>(&wc);
                    // The model is a sibling of the collider, not its child, so it can be moved
                    // and turned without disturbing the physics. It starts 0.04 below the
                    // collider's origin.
                    pr::GameObject& m = s.createObject(std::string("Model_") + w.name);
                    m.transform().setParent(&car.transform(), false);
                    m.transform().setLocalPosition(w.at - Vec3(0.0f, 0.04f, 0.0f));
                    auto& mr = m.addComponent<pr::MeshRenderer>();
                    mr.mesh = wheelMesh;
                    mr.material = pr::Material::make(Vec4(1.0f));
                    move.*(w.model) = pr::Ref<pr::GameObject>(&m);
                }
                // A child at the car's origin, so the range travels with the car.
                pr::GameObject& range = s.createObject("InterestRange");
                range.transform().setParent(&car.transform(), false);
                auto& filter = range.addComponent<online::NonPlayerFilter>();
                filter.filterType = online::FilterType::Sphere;
                filter.Range = 1.0f;
            }};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The online race scene

void buildOnlineRaceScene(pr::Scene& s) {
    const float R = kOnlineRingRadius, W = kOnlineRoadWidth;
    // The box is 1 thick and centred at y -0.5, which puts its top at world height 0. Mesh heights
    // below are local to this object, so 0.5 there means world 0.
    pr::GameObject& ground = s.createObject("Ground");
    ground.transform().setPosition(Vec3(0.0f, -0.5f, 0.0f));
    ground.addComponent<pr::BoxCollider>().setSize(Vec3(40.0f, 1.0f, 40.0f));
    {
        auto mesh = std::make_shared<pr::Mesh>();
        pr::addPlane(*mesh, Vec3(0.0f, 0.5f, 0.0f), Vec2(40.0f, 40.0f), Vec4(0.33f, 0.62f, 0.3f, 1.0f), 8);
        std::vector<Vec3> ring;
        // The points are 3.75 degrees apart: i = 0 gives (R, 0), i = 24 gives (0, R) in x and z.
        // The loop stops at i = 95 because i = 96 would repeat the first point. Height 0.505 lifts
        // the road 0.005 above the grass so the two surfaces don't flicker through each other.
        for (int i = 0; i < 96; ++i) {
            const float a = float(i) / 96.0f * 6.2831853f;
            ring.emplace_back(R * std::cos(a), 0.505f, R * std::sin(a));
        }
        pr::addRibbon(*mesh, ring, W, Vec4(0.36f, 0.37f, 0.4f, 1.0f), true);
        // The white edge lines follow the same ring, shifted sideways to 0.05 inside either road
        // edge and raised 0.002 above the asphalt, for the same reason as the road over the grass.
        pr::addRibbon(*mesh, ring, 0.05f, Vec4(0.95f, 0.95f, 0.95f, 1.0f), true, W * 0.5f - 0.05f, 0.002f);
        pr::addRibbon(*mesh, ring, 0.05f, Vec4(0.95f, 0.95f, 0.95f, 1.0f), true, -W * 0.5f + 0.05f, 0.002f);
        // The finish line across the road at angle 0.
        pr::addBox(*mesh, Vec3(R, 0.507f, 0.0f), Vec3(W, 0.004f, 0.12f), Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        // Grass, road and lines are one mesh that carries its own colours, so a single white
        // material serves them all.
        auto& r = ground.addComponent<pr::MeshRenderer>();
        r.mesh = mesh;
        r.material = pr::Material::make(Vec4(1.0f));
    }
    // The ground's edge, as a track's: a fence no car gets past (the online race has no respawn, so
    // no respawn strip in front of it).
    buildWorldEdge(s, TrackDef{}, 0.0f, Vec3(-20.0f, 0.0f, -20.0f), Vec3(20.0f, 0.0f, 20.0f), false);
    pr::GameObject& sun = s.createObject("Sun");
    sun.transform().setEulerAngles(Vec3(50.0f, 30.0f, 0.0f));
    sun.addComponent<pr::DirectionalLight>();

    pr::GameObject& camObj = s.createObject("Main Camera");
    // The opening view stands before the finish line and looks along +z, the way the cars set off.
    // No target is given to the follower here.
    camObj.transform().setPosition(Vec3(R, 1.2f, -1.5f));
    camObj.transform().lookAt(Vec3(R, 0.0f, 0.5f));
    camObj.addComponent<pr::Camera>();
    auto& follow = camObj.addComponent<online::CameraFollow>();
    follow.offsetPosition = Vec3(0.0f, 0.45f, -0.9f);

    // The overlay.
    pr::GameObject& canvas = s.createObject("Canvas_OnlineRace");
    canvas.addComponent<pr::Canvas>();
    pr::GameObject& guiObject = s.createObject("GUIManager");
    auto& gui = guiObject.addComponent<online::GUIManager>();
    gui.mainText = pr::Ref<pr::Text>(&menu::label(s, canvas, "txt_Main", "", Vec2(0.0f, 120.0f), Vec2(600.0f, 140.0f),
                                                  110.0f, menu::colours::accent));
    gui.lapsText = pr::Ref<pr::Text>(&menu::label(s, canvas, "txt_Laps", "", Vec2(-520.0f, 300.0f), Vec2(200.0f, 60.0f),
                                                  44.0f));
    // The lap counter and the way out keep to their corners whatever the window's shape.
    gui.lapsText->getComponent<pr::RectTransform>()->place(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f), Vec2(40.0f, -20.0f),
                                                          Vec2(200.0f, 60.0f));
    gui.statusText = pr::Ref<pr::Text>(&menu::label(s, canvas, "txt_Status", "", Vec2(0.0f, -300.0f),
                                                    Vec2(1100.0f, 44.0f), 30.0f));

    // The manager carries the finish trigger, across the road just before the spawn points.
    pr::GameObject& gmObject = s.createObject("GameSceneManager");
    // The trigger reaches from the ground to 0.5 high and 0.2 past either road edge, so a car
    // cutting slightly wide still crosses it. As a trigger it detects cars without blocking them.
    gmObject.transform().setPosition(Vec3(R, 0.25f, 0.0f));
    auto& finish = gmObject.addComponent<pr::BoxCollider>();
    finish.setSize(Vec3(W + 0.4f, 0.5f, 0.1f));
    finish.setTrigger(true);
    auto& gm = gmObject.addComponent<online::GameSceneManager>();
    gm.guiManager = pr::Ref<online::GUIManager>(&gui);
    // The way out at every moment, for the mouse and touch (Escape and the pad's east button do the
    // same). Nothing is selected, so Return stays the ready and leave key.
    pr::GameObject& events = s.createObject("EventSystem");
    // Keys drive and brake here (Space is a submit key too): buttons take pointer clicks only.
    events.addComponent<pr::EventSystem>().sendNavigationEvents = false;
    // Still needed with navigation events off, since pointer clicks come through it.
    events.addComponent<pr::StandaloneInputModule>();
    pr::Ref<online::GameSceneManager> gmRef(&gm);
    pr::Button& back = menu::button(s, canvas, "btn_BackToMenu", "Back to the menu", Vec2(480.0f, 310.0f),
                                    Vec2(280.0f, 52.0f), [gmRef] {
                                        if (gmRef) gmRef->Exit();
                                    });
    // Replaces the centred position given above. (1, 1) is the top right corner, so the negative
    // offsets bring the button inwards.
    back.getComponent<pr::RectTransform>()->place(Vec2(1.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(-20.0f, -24.0f),
                                                  Vec2(280.0f, 52.0f));
    gm.backButton = pr::Ref<pr::GameObject>(&back.gameObject());

    // Two spawn points just past the line, facing along the ring (anticlockwise seen from above).
    pr::GameObject& spawnerObject = s.createObject("Spawner");
    auto& spawner = spawnerObject.addComponent<online::OnlineSpawner>();
    spawner.playerTemplates.push_back(onlineCarTemplate(Vec4(0.9f, 0.25f, 0.15f, 1.0f)));
    // In radians, about 14.3 degrees past the line, which is at angle 0. Driving forwards, a car
    // covers about 96% of the ring before it first meets the finish trigger. The yaw below becomes
    // -14.3 degrees, whose forward direction (-0.247, 0, 0.969) is the tangent here.
    const float a = 0.25f;
    for (int i = 0; i < 2; ++i) {
        pr::GameObject& sp = s.createObject("SpawnPoint" + std::to_string(i));
        // Point 0 is on the inner side and point 1 on the outer, 0.6 apart, which leaves 0.38
        // between two bodies 0.22 wide.
        const float r = R + (i == 0 ? -0.3f : 0.3f);
        // At height 0.12 the underside of the body starts 0.07 above the ground, so a car doesn't
        // begin inside it.
        sp.transform().setPosition(Vec3(r * std::cos(a), 0.12f, r * std::sin(a)));
        // Facing the tangent (−sin a, 0, cos a): yaw measured from +z towards +x.
        sp.transform().setEulerAngles(Vec3(0.0f, -a * 57.29578f, 0.0f));
        spawner.spawnPoints.emplace_back(&sp);
    }
    // Linked last because the manager is made before the spawner.
    gm.spawner = pr::Ref<online::OnlineSpawner>(&spawner);
}

}  // namespace content
