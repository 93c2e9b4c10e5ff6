// The car page's 3D displays: stands, turntables, cameras and pictures.
#include "content/menu/car_displays.h"

#include <algorithm>

#include "platform/render/mesh.h"

namespace content::menu {

using pr::Vec2;
using pr::Vec3;
using pr::Vec4;

namespace {

/// The stands are greys, so the only colours on a display are the car's.
/// Stands sit in a row far below the menu's own camera, far enough apart that no display camera sees a
/// neighbour's car.
constexpr float kStandSpacing = 30.0f;
// A height on the y axis, not a distance along z: slot 2's stand is at (60, -600, 0).
constexpr float kStandDepth = -600.0f;

// Built on the first call and shared by every stand, so a change to the mesh shows on all of them.
// The plate's centre lies half its thickness below zero, which puts its top face at y 0, level
// with the display pivot.
std::shared_ptr<pr::Mesh> standMesh() {
    static std::shared_ptr<pr::Mesh> mesh = [] {
        auto m = std::make_shared<pr::Mesh>();
        pr::addCylinder(*m, Vec3(0.0f, -0.012f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), 0.36f, 0.024f, 40,
                        Vec4(0.30f, 0.33f, 0.40f, 1.0f), Vec4(0.36f, 0.39f, 0.46f, 1.0f));
        pr::addCylinder(*m, Vec3(0.0f, -0.03f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), 0.4f, 0.02f, 40,
                        Vec4(0.72f, 0.75f, 0.82f, 1.0f), Vec4(0.72f, 0.75f, 0.82f, 1.0f));
        return m;
    }();
    return mesh;
}

}  // namespace

// Scaling by the frame time keeps the speed independent of the frame rate: 28 degrees per second
// is a full turn in about 13 seconds. The pivot is a child, so the car turns too.
void Turntable::onFrame() {
    const float dt = runtime().time().deltaTime();
    transform().setLocalEulerAngles(transform().localEulerAngles() + Vec3(0.0f, degreesPerSecond * dt, 0.0f));
}

// An empty view counts as off screen. Only the camera component is switched off, not its object,
// so this keeps running and can switch it on again.
void DisplayCamera::onFrame() {
    if (!camera) return;
    const bool onScreen = view && view->activeInHierarchy();
    if (camera->enabled() != onScreen) camera->setEnabled(onScreen);
}

CarStand makeCarStand(pr::Scene& s, int slot) {
    CarStand d;
    pr::GameObject& stand = s.createObject("CarStand_" + std::to_string(slot));
    stand.transform().setPosition(Vec3(kStandSpacing * float(slot), kStandDepth, 0.0f));
    d.stand = &stand;
    pr::GameObject& table = s.createObject("Turntable", &stand.transform());
    auto& spin = table.addComponent<Turntable>();
    // Neighbours turn in opposite directions and start 40 degrees apart, so the row does not move
    // in step.
    spin.degreesPerSecond = slot % 2 == 0 ? 28.0f : -24.0f;
    table.transform().setLocalEulerAngles(Vec3(0.0f, 150.0f + 40.0f * float(slot), 0.0f));
    auto& plate = table.addComponent<pr::MeshRenderer>();
    plate.mesh = standMesh();
    plate.material = pr::Material::make(Vec4(1.0f));
    d.pivot = &s.createObject("DisplayPivot_" + std::to_string(slot), &table.transform());
    return d;
}

pr::RawImage& addStandView(pr::Scene& s, const CarStand& stand, pr::GameObject& parent, const std::string& imageName,
                           Vec2 centre, Vec2 size, int pixels) {
    // The height follows the picture's shape: 640 pixels for 400 by 225 units gives 360. It is at
    // least 1, since a very flat picture would round down to 0; size.x must not be 0.
    const int w = pixels, h = std::max(1, int(float(pixels) * size.y / size.x));
    // Hangs on the stand and not on the turntable, otherwise the camera would circle with the car
    // and it would seem to stand still.
    pr::GameObject& camObject = s.createObject("DisplayCamera_" + imageName, &stand.stand->transform());
    // Far and high enough that the whole turntable, front edge included, stays inside the picture.
    camObject.transform().setLocalPosition(Vec3(0.0f, 0.46f, -1.25f));
    // Needs the position set above, because the direction is worked out from where the camera is.
    camObject.transform().lookAt(stand.stand->transform().position() + Vec3(0.0f, 0.04f, 0.0f));
    auto& cam = camObject.addComponent<pr::Camera>();
    cam.fieldOfView = 30.0f;
    cam.nearClip = 0.05f;
    // Well short of the 30 units between stands, so a neighbour is also cut off by distance.
    cam.farClip = 8.0f;
    cam.clearColor = Vec4(0.12f, 0.17f, 0.28f, 1.0f);
    cam.targetTexture = pr::Texture::target(w, h);

    pr::RawImage& image = pr::makeRawImage(parent, imageName, cam.targetTexture);
    image.gameObject().getComponent<pr::RectTransform>()->place(Vec2(0.5f), Vec2(0.5f), centre, size);
    image.raycastTarget = false;
    auto& follow = camObject.addComponent<DisplayCamera>();
    follow.camera = &cam;
    follow.view = &image.gameObject();
    return image;
}

void addDisplaySun(pr::Scene& s) {
    pr::GameObject& sun = s.createObject("DisplaySun");
    sun.transform().setEulerAngles(Vec3(52.0f, 35.0f, 0.0f));
    sun.addComponent<pr::DirectionalLight>();
}

}  // namespace content::menu
