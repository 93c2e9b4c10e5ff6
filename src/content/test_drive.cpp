/*
 * Builds a small driving scene from solid boxes and places cars in it. Each piece goes through one
 * helper that takes the centre of the top face, so heights can be given as the surface a car
 * drives on. The tags set on the ground pieces match the records of the surface table filled in
 * afterwards.
 */
#include "content/test_drive.h"

#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "vehicle/surfaces.h"

namespace testdrive {
namespace {

using pr::Vec3;
using pr::Vec4;

/// A static box whose top face centre is `top`, turned by `rotation`.
pr::GameObject& slab(pr::Scene& s, const char* name, const char* tag, int layer, const Vec3& top,
                     const Vec3& size, const Vec4& color, const pr::Quat& rotation = pr::kQuatIdentity) {
    pr::GameObject& o = s.createObject(name);
    o.setTag(tag);
    o.setLayer(layer);
    o.transform().setRotation(rotation);
    // The box is centred half its height below the top face, measured along its own tilted up
    // axis. The ground, 1 high with its top at 0, is centred at y = -0.5.
    o.transform().setPosition(top - rotation * Vec3(0, size.y * 0.5f, 0));
    o.addComponent<pr::BoxCollider>().setSize(size);
    auto mesh = std::make_shared<pr::Mesh>();
    pr::addBox(*mesh, Vec3(0), size, color);
    auto& r = o.addComponent<pr::MeshRenderer>();
    r.mesh = mesh;
    r.material = pr::Material::make(Vec4(1.0f));
    return o;
}

}  // namespace

void build(pr::Scene& s) {
    const Vec4 asphalt(0.38f, 0.39f, 0.42f, 1), grass(0.35f, 0.7f, 0.3f, 1), dirt(0.6f, 0.45f, 0.3f, 1);
    slab(s, "Ground", "Asphalt", layers::Ground, Vec3(0, 0, -5), Vec3(40, 1, 30), asphalt);
    slab(s, "GrassPatch", "Grass", layers::Ground, Vec3(-10, 0, 15), Vec3(20, 1, 10), grass);
    slab(s, "DirtPatch", "Dirt", layers::Ground, Vec3(10, 0, 15), Vec3(20, 1, 10), dirt);

    // The slope: 6 units long, rising towards +z from its foot.
    const float a = kSlopeDegrees * pr::kDegToRad, len = 6.0f;
    const pr::Quat tilt = pr::eulerToQuat(Vec3(-kSlopeDegrees, 0, 0));
    // Half the length along the incline leads from the foot to the centre of the top face: about
    // 0.78 up and 2.9 forward for 6 units at 15 degrees.
    slab(s, "Slope", "Asphalt", layers::Ground,
         kSlopeFoot + Vec3(0, std::sin(a) * len * 0.5f, std::cos(a) * len * 0.5f), Vec3(4, 0.2f, len),
         Vec4(0.45f, 0.45f, 0.5f, 1), tilt);
    // The ramp: 1.5 units at about 10°, a short jump.
    const float ra = 10.0f * pr::kDegToRad, rlen = 1.5f;
    slab(s, "Ramp", "Asphalt", layers::Ground,
         kRampFoot + Vec3(0, std::sin(ra) * rlen * 0.5f, std::cos(ra) * rlen * 0.5f), Vec3(3, 0.1f, rlen),
         Vec4(0.95f, 0.6f, 0.15f, 1), pr::eulerToQuat(Vec3(-10, 0, 0)));
    slab(s, "Wall", "Wall", layers::Wall, Vec3(0, 0.3f, kWallZ), Vec3(12, 0.3f, 0.2f), Vec4(0.9f, 0.9f, 0.92f, 1));

    pr::GameObject& sm = s.createObject("Surface_Manager");
    auto& table = sm.addComponent<SurfaceManager>().grip.listOfSurface;
    table.push_back({"Asphalt", 10.0f, 35.0f, 1.0f, 0.12f, 10.0f});
    table.push_back({"Grass", 4.0f, 20.0f, 0.6f, 0.12f, 10.0f});
    table.push_back({"Dirt", 6.0f, 25.0f, 0.85f, 0.12f, 10.0f});

    pr::GameObject& sun = s.createObject("Sun");
    sun.transform().setEulerAngles(Vec3(50, 30, 0));
    sun.addComponent<pr::DirectionalLight>();
}

pr::GameObject& spawnCar(pr::Runtime& rt, const pr::ObjectTemplate& tmpl, const pr::Vec3& position, float yaw) {
    // The car starts 0.08 above the given position, not exactly on the surface.
    return rt.instantiate(tmpl, position + Vec3(0, 0.08f, 0), pr::eulerToQuat(Vec3(0, yaw, 0)));
}

}  // namespace testdrive
