#pragma once
// A small toy-racer scene built from the procedural helpers: grass, a looping road with edge lines and
// kerbs, a start line, walls, trees, three cars with wheels and blob shadows, exhaust and a nitro flame,
// sun and fog. The demo test and the render benchmark draw it.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace rendertest {

inline std::shared_ptr<pr::Mesh> carMesh(const pr::Vec4& paint) {
    using namespace pr;
    auto m = std::make_shared<Mesh>();
    // Body, cabin and a spoiler; a car is about 0.45 long (+z forward).
    addBox(*m, {0, 0.07f, 0}, {0.22f, 0.07f, 0.45f}, paint);
    addBox(*m, {0, 0.13f, -0.03f}, {0.18f, 0.06f, 0.2f}, {0.85f, 0.92f, 1.0f, 1});
    addBox(*m, {0, 0.13f, -0.21f}, {0.22f, 0.015f, 0.05f}, paint);
    Vec4 tyre{0.12f, 0.12f, 0.13f, 1}, hub{0.85f, 0.85f, 0.8f, 1};
    for (float x : {-0.12f, 0.12f})
        for (float z : {-0.14f, 0.15f})
            addWheel(*m, {x, 0.045f, z}, 0.045f, 0.04f, tyre, hub, 12);
    return m;
}

/// Points of a rounded-rectangle loop on the ground, about every 0.5 units.
inline std::vector<pr::Vec3> trackPath() {
    std::vector<pr::Vec3> corners;
    const float hx = 6.0f, hz = 3.0f, r = 2.0f;
    const pr::Vec3 centers[4] = {
        {hx - r, 0, hz - r}, {-(hx - r), 0, hz - r}, {-(hx - r), 0, -(hz - r)}, {hx - r, 0, -(hz - r)}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= 8; ++i) {
            float a = (float(c) * 90.0f + float(i) * 90.0f / 8.0f) * pr::kDegToRad;
            corners.push_back(centers[c] + pr::Vec3(std::cos(a) * r, 0, std::sin(a) * r));
        }
    // Split the long straights so the kerbs alternate along them too.
    std::vector<pr::Vec3> path;
    for (size_t i = 0; i < corners.size(); ++i) {
        pr::Vec3 a = corners[i], b = corners[(i + 1) % corners.size()];
        int n = std::max(1, int(glm::length(b - a) / 0.5f));
        for (int k = 0; k < n; ++k)
            path.push_back(a + (b - a) * (float(k) / float(n)));
    }
    return path;
}

/// Builds the scene into the runtime's active scene; returns the objects a viewer may want to move.
struct DemoScene {
    pr::GameObject* cars[3] = {nullptr, nullptr, nullptr};
};

inline pr::GameObject& addDrawable(pr::Runtime& rt, const char* name, std::shared_ptr<pr::Mesh> mesh,
                                   std::shared_ptr<pr::Material> mat, const pr::Vec3& pos = {0, 0, 0}) {
    auto& o = rt.createObject(name);
    o.transform().setPosition(pos);
    auto& r = o.addComponent<pr::MeshRenderer>();
    r.mesh = std::move(mesh);
    r.material = std::move(mat);
    return o;
}

inline DemoScene buildDemoScene(pr::Runtime& rt) {
    using namespace pr;
    DemoScene d;
    auto& sun = rt.createObject("Sun");
    sun.transform().setEulerAngles({50, -30, 0});
    sun.addComponent<DirectionalLight>();

    auto lit = Material::make(Vec4(1.0f));
    auto ground = std::make_shared<Mesh>();
    addPlane(*ground, {0, -0.01f, 0}, {80, 80}, {0.45f, 0.75f, 0.35f, 1}, 16);
    addDrawable(rt, "Grass", ground, lit);

    std::vector<Vec3> path = trackPath();
    auto road = std::make_shared<Mesh>();
    addRibbon(*road, path, 1.2f, {0.36f, 0.37f, 0.4f, 1}, true);
    addRibbon(*road, path, 0.04f, {0.97f, 0.97f, 0.95f, 1}, true, 0.54f, 0.002f);
    addRibbon(*road, path, 0.04f, {0.97f, 0.97f, 0.95f, 1}, true, -0.54f, 0.002f);
    // Kerbs: red and white blocks on the inside of the loop.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        std::vector<Vec3> seg{path[i], path[i + 1]};
        addExtrusion(*road, seg, {{-0.6f, 0.02f}, {-0.72f, 0.02f}},
                     i % 2 ? Vec4(0.9f, 0.15f, 0.12f, 1) : Vec4(1, 1, 1, 1), false);
    }
    // Start line across the straight.
    addBox(*road, {0, 0.003f, -3.0f}, {0.08f, 0.004f, 1.2f}, {1, 1, 1, 1});
    // Walls round the outside: a low barrier facing the road.
    addExtrusion(*road, path, {{0.95f, 0.18f}, {0.95f, 0.0f}}, {0.95f, 0.85f, 0.3f, 1}, true);
    addExtrusion(*road, path, {{1.0f, 0.18f}, {0.95f, 0.18f}}, {0.95f, 0.85f, 0.3f, 1}, true);
    addDrawable(rt, "Road", road, lit);

    auto trees = std::make_shared<Mesh>();
    Random rng(7);
    for (int i = 0; i < 40; ++i) {
        float a = rng.range(0.0f, 2.0f * kPi), dist = rng.range(9.0f, 30.0f);
        Vec3 p{std::cos(a) * dist, 0, std::sin(a) * dist * 0.8f};
        addCylinder(*trees, p + Vec3(0, 0.25f, 0), kVecUp, 0.08f, 0.5f, 6, {0.55f, 0.38f, 0.22f, 1},
                    {0.55f, 0.38f, 0.22f, 1});
        addBox(*trees, p + Vec3(0, 0.75f, 0), {0.6f, 0.6f, 0.6f}, {0.2f, 0.6f, 0.3f, 1},
               angleAxis(rng.range(0.0f, 90.0f), kVecUp));
    }
    addDrawable(rt, "Trees", trees, lit);

    const Vec4 paints[3] = {{0.95f, 0.2f, 0.15f, 1}, {0.15f, 0.45f, 0.95f, 1}, {1.0f, 0.8f, 0.1f, 1}};
    const Vec3 spots[3] = {{0.25f, 0, -2.6f}, {-0.25f, 0, -3.4f}, {0.8f, 0, -3.1f}};
    auto shadowMesh = std::make_shared<Mesh>();
    addBlobShadow(*shadowMesh, {0, 0.004f, 0}, {0.34f, 0.56f});
    auto shadowMat = Material::shadow();
    for (int i = 0; i < 3; ++i) {
        GameObject& car = addDrawable(rt, "Car", carMesh(paints[i]), lit, spots[i]);
        car.transform().setEulerAngles({0, 90, 0});
        auto& shadow = addDrawable(rt, "Shadow", shadowMesh, shadowMat);
        shadow.transform().setParent(&car.transform(), false);
        auto& exhaust = rt.createObject("Exhaust", &car.transform());
        exhaust.transform().setLocalPosition({0.05f, 0.05f, -0.24f});
        auto& fx = exhaust.addComponent<ParticleEffect>();
        fx.settings = i == 0 ? ParticleSettings::flame() : ParticleSettings::smoke();
        fx.seed = uint32_t(11 + i);
        fx.play();
        d.cars[i] = &car;
    }
    return d;
}

}  // namespace rendertest
