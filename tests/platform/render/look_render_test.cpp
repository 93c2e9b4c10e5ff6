// The quality levels' passes in a real window: the sun's shadow map, the sky dome, edge smoothing and
// bloom, and surface detail; each shows at the levels that have it and not below.

#include <cmath>
#include <functional>
#include <string>

#include "gl_fixture.h"
#include "platform/render/surfaces.h"

using namespace pr;
using namespace rendertest;

namespace {

constexpr int kLow = 0, kMedium = 1, kHigh = 2, kUltra = 3;

/// A lit grey ground, a lit box floating above the origin and the sun straight above.
struct ShadowScene {
    Camera* cam = nullptr;
    Vec3 under{0.0f}, open{2.5f, 0.0f, 0.0f};
};

ShadowScene shadowScene(WindowTest& t, Runtime& rt, Camera& cam) {
    auto& sun = rt.createObject("sun");
    sun.transform().setEulerAngles({90, 0, 0});
    sun.addComponent<DirectionalLight>().intensity = 1.0f;
    auto& ground = rt.createObject("ground").addComponent<MeshRenderer>();
    ground.mesh = std::make_shared<Mesh>();
    addPlane(*ground.mesh, {0, 0, 0}, {20, 20}, {0.7f, 0.7f, 0.7f, 1}, 4);
    ground.material = Material::make(Vec4(1));
    ground.castsShadows = false;
    auto& caster = rt.createObject("caster").addComponent<MeshRenderer>();
    caster.transform().setPosition({0, 1.5f, 0});
    caster.mesh = std::make_shared<Mesh>();
    addBox(*caster.mesh, Vec3(0.0f), {1.2f, 0.4f, 1.2f}, {0.9f, 0.2f, 0.2f, 1});
    caster.material = Material::make(Vec4(1));
    (void)t;
    ShadowScene s;
    s.cam = &cam;
    return s;
}

float brightnessAt(const Frame& f, const Camera& cam, const Vec3& world, int w, int h) {
    const Vec3 s = cam.worldToScreenPoint(world, w, h);
    const Vec3 c = f.mean(int(s.x) - 2, h - 1 - int(s.y) - 2, int(s.x) + 3, h - 1 - int(s.y) + 3);
    return (c.r + c.g + c.b) / 3.0f;
}

}  // namespace

TEST_F(WindowTest, SunShadowsFallOnTheGroundFromMediumUp) {
    Camera& cam = camera({0, 6, -6}, {0, 0, 0});
    ShadowScene s = shadowScene(*this, *rt, cam);
    struct Case {
        int level;
        bool shadowed;
    };
    for (const Case c : {Case{kLow, false}, Case{kMedium, true}, Case{kHigh, true}, Case{kUltra, true}}) {
        qualityOf(*rt).setLevel(c.level);
        Frame f = draw();
        const float under = brightnessAt(f, cam, s.under, kWidth, kHeight);
        const float open = brightnessAt(f, cam, s.open, kWidth, kHeight);
        if (c.shadowed) {
            EXPECT_LT(under, open * 0.75f) << "level " << c.level;
            EXPECT_GT(renderer->stats().shadowCasters, 0) << "level " << c.level;
        } else {
            EXPECT_NEAR(under, open, 0.03f) << "level " << c.level;
            EXPECT_EQ(renderer->stats().shadowCasters, 0);
        }
    }
}

TEST_F(WindowTest, ShadowsLeaveOutWhatDoesNotCast) {
    Camera& cam = camera({0, 6, -6}, {0, 0, 0});
    ShadowScene s = shadowScene(*this, *rt, cam);
    qualityOf(*rt).setLevel(kMedium);
    rt->find("caster")->getComponent<MeshRenderer>()->castsShadows = false;
    Frame f = draw();
    EXPECT_NEAR(brightnessAt(f, cam, s.under, kWidth, kHeight), brightnessAt(f, cam, s.open, kWidth, kHeight), 0.03f);
    EXPECT_EQ(renderer->stats().shadowCasters, 0);
}

TEST_F(WindowTest, SkyDomeDeepensUpwardsAndMeetsTheFogAtTheHorizon) {
    const Vec3 horizon{0.6f, 0.75f, 0.95f};
    Camera& cam = camera({0, 0, 0}, {0, 0.45f, 1}, Vec4(horizon, 1));
    renderSettings(*rt).cloudCover = 0.0f;
    Frame flat = draw();
    EXPECT_GT(flat.share(0, 0, kWidth, kHeight, horizon, 0.01f), 0.99f);
    cam.skyDome = true;
    Frame f = draw();
    EXPECT_EQ(renderer->stats().drawCalls, 1);  // the dome is one pass
    // The row where the horizon lies keeps the clear colour (the fog's); the top is deeper.
    const Vec3 s = cam.worldToScreenPoint({0, 0, 100}, kWidth, kHeight);
    const int row = kHeight - 1 - int(s.y);
    ASSERT_GT(row, 2);
    ASSERT_LT(row, kHeight - 2);
    const Vec3 atHorizon = f.mean(0, row - 1, kWidth, row + 1);
    EXPECT_NEAR(atHorizon.r, horizon.r, 0.04f);
    EXPECT_NEAR(atHorizon.b, horizon.b, 0.04f);
    const Vec3 top = f.mean(0, 0, kWidth, 3);
    EXPECT_LT(top.r, horizon.r - 0.08f);
    EXPECT_GT(top.b, top.r + 0.2f);
}

TEST_F(WindowTest, SkyDomeShowsTheSunWhereItShines) {
    auto& sun = rt->createObject("sun");
    sun.transform().lookAt(Vec3(0, -0.3f, -1));    // shines towards −z and down: it stands at +z, up
    sun.addComponent<DirectionalLight>();
    Camera& cam = camera({0, 0, 0}, {0, 0.3f, 1});
    cam.skyDome = true;
    renderSettings(*rt).cloudCover = 0.0f;
    Frame f = draw();
    const Vec3 s = cam.worldToScreenPoint(Vec3(0, 0.3f, 1) * 100.0f, kWidth, kHeight);
    const Vec3 disc = Vec3(f.at(int(s.x), kHeight - 1 - int(s.y)));
    EXPECT_GT(disc.r, 0.95f);
    EXPECT_GT(disc.g, 0.93f);
    const Vec3 away = Vec3(f.at(5, kHeight - 1 - int(s.y)));
    EXPECT_LT(away.r, disc.r - 0.2f);
}

TEST_F(WindowTest, PostPassesFollowTheLevel) {
    // A white square turned 30° on black: its edges are stairs without smoothing.
    Camera& cam = camera({0, 0, -5}, {0, 0, 0}, {0, 0, 0, 1});
    auto& sq = box({0, 0, 0}, {1, 1, 1, 1}, {2, 2, 0.1f});
    sq.transform().setEulerAngles({0, 0, 30});
    (void)cam;
    auto greys = [](const Frame& f) {
        int n = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const float r = f.at(x, y).r;
                n += r > 0.1f && r < 0.9f;
            }
        return n;
    };
    struct Case {
        int level;
        int passes;  // full-screen passes: none, smoothing, then bloom's two and the final one
    };
    for (const Case c : {Case{kLow, 0}, Case{kMedium, 1}, Case{kHigh, 3}, Case{kUltra, 3}}) {
        qualityOf(*rt).setLevel(c.level);
        Frame f = draw();
        EXPECT_EQ(renderer->stats().postPasses, c.passes) << "level " << c.level;
        if (c.level == kLow)
            EXPECT_LT(greys(f), 10);
        else
            EXPECT_GT(greys(f), 60) << "level " << c.level;  // softened edges
        // The square is still there, white in the middle.
        EXPECT_GT(f.at(kWidth / 2, kHeight / 2).r, 0.75f);
    }
}

TEST_F(WindowTest, AFrameOfOnlyClearsSkipsThePostPassesButKeepsTheirColour) {
    // A saturated sky, where the tone curve's touch of colour moves green up and red and blue down by
    // about 3/255; a dark box in a corner makes the passes run, and the middle shows what they make.
    const Vec4 sky{0.1f, 0.7f, 0.1f, 1};
    camera({0, 0, -5}, {0, 0, 0}, sky);
    GameObject& corner = box({2.6f, 1.4f, 0}, {0.1f, 0.1f, 0.1f, 1}, {0.2f, 0.2f, 0.2f});
    for (const int level : {kMedium, kHigh, kUltra}) {
        qualityOf(*rt).setLevel(level);
        corner.setActive(true);
        const Vec4 withPasses = draw().at(kWidth / 2, kHeight / 2);
        EXPECT_GT(renderer->stats().postPasses, 0) << "level " << level;
        corner.setActive(false);
        const Vec4 without = draw().at(kWidth / 2, kHeight / 2);
        EXPECT_EQ(renderer->stats().postPasses, 0) << "level " << level;
        EXPECT_EQ(renderer->stats().shadowCasters, 0) << "level " << level;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(without[c], withPasses[c], 1.5f / 255.0f) << "level " << level << " channel " << c;
    }
    // A clear bright enough to bloom keeps the passes.
    rt->find("Camera")->getComponent<Camera>()->clearColor = Vec4(0.95f, 0.9f, 0.9f, 1);
    qualityOf(*rt).setLevel(kHigh);
    draw();
    EXPECT_GT(renderer->stats().postPasses, 0);
}

TEST_F(WindowTest, SurfaceDetailShowsFromHighUp) {
    camera({0, 4, 0.01f}, {0, 0, 0.02f});
    auto& ground = rt->createObject("ground").addComponent<MeshRenderer>();
    ground.mesh = std::make_shared<Mesh>();
    addPlane(*ground.mesh, {0, 0, 0}, {20, 20}, {0.45f, 0.7f, 0.35f, 1});
    ground.material = Material::make(Vec4(1), false);
    ground.material->detail = surfaceDetail(SurfacePattern::Grass, {0.45f, 0.7f, 0.35f}, 1, 64);
    ground.material->detailInWorld = true;
    ground.material->detailScale = 0.5f;
    auto spread = [](const Frame& f) {
        float lo = 1.0f, hi = 0.0f;
        for (int y = 10; y < f.height - 10; y += 3)
            for (int x = 10; x < f.width - 10; x += 3) {
                lo = std::min(lo, f.at(x, y).g);
                hi = std::max(hi, f.at(x, y).g);
            }
        return hi - lo;
    };
    qualityOf(*rt).setLevel(kMedium);
    EXPECT_LT(spread(draw()), 0.02f);
    qualityOf(*rt).setLevel(kHigh);
    EXPECT_GT(spread(draw()), 0.1f);
}

namespace {
class GlesLookTest : public WindowTest {
    void configure(WindowOptions& o) override { o.gles = true; }
};
}  // namespace

TEST_F(GlesLookTest, ShadowsSkyAndPostDrawOnOpenGlEs) {
    Camera& cam = camera({0, 6, -6}, {0, 0, 0});
    cam.skyDome = true;
    ShadowScene s = shadowScene(*this, *rt, cam);
    qualityOf(*rt).setLevel(kUltra);
    Frame f = draw();  // draw() checks for OpenGL errors
    EXPECT_GT(renderer->stats().postPasses, 0);
    EXPECT_LT(brightnessAt(f, cam, s.under, kWidth, kHeight), brightnessAt(f, cam, s.open, kWidth, kHeight) * 0.75f);
}

TEST_F(WindowTest, StationaryShadowsAreKeptWhileTheirSquareStaysAndMovingOnesFollow) {
    Camera& cam = camera({0, 6, -6}, {0, 0, 0});
    ShadowScene s = shadowScene(*this, *rt, cam);
    auto* still = rt->find("caster")->getComponent<MeshRenderer>();
    still->stationary = true;
    auto& moverObject = rt->createObject("mover");
    auto& mover = moverObject.addComponent<MeshRenderer>();
    mover.mesh = still->mesh;
    mover.material = Material::make(Vec4(1));
    const Vec3 left{-2.5f, 0.0f, 0.0f};
    moverObject.transform().setPosition(left + Vec3(0, 1.5f, 0));
    qualityOf(*rt).setLevel(kMedium);
    float lit = 0.0f;  // the open ground's brightness in the first frame
    auto shaded = [&](const Frame& f, const Vec3& at) { return brightnessAt(f, cam, at, kWidth, kHeight) < 0.75f * lit; };
    struct Step {
        const char* what;
        std::function<void()> change;
        int mapsDrawn;  // stationary maps drawn again this frame
        bool underStill, underLeft, underOpen;
    };
    const Step steps[] = {
        {"first frame", [] {}, 1, true, true, false},
        {"nothing moved", [] {}, 0, true, true, false},
        {"the mover moved over the open ground", [&] { moverObject.transform().setPosition(s.open + Vec3(0, 1.5f, 0)); },
         0, true, false, true},
        {"a stationary caster moved after all", [&] { still->transform().setPosition(left + Vec3(0, 1.5f, 0)); }, 1,
         false, true, true},
        {"the camera moved a little", [&] { cam.transform().setPosition({0.01f, 6, -6}); }, 0, false, true, true},
        {"the camera moved far", [&] { cam.transform().setPosition({0, 6, -16}); }, 1, false, true, true},
    };
    for (const Step& step : steps) {
        step.change();
        Frame f = draw();
        if (lit == 0.0f) lit = brightnessAt(f, cam, s.open, kWidth, kHeight);
        EXPECT_EQ(renderer->stats().shadowMapsDrawn, step.mapsDrawn) << step.what;
        if (std::string(step.what) == "the camera moved far") continue;  // the points move on the screen
        EXPECT_EQ(shaded(f, s.under), step.underStill) << step.what;
        EXPECT_EQ(shaded(f, left), step.underLeft) << step.what;
        EXPECT_EQ(shaded(f, s.open), step.underOpen) << step.what;
    }
}

TEST_F(WindowTest, ALargeMeshDrawsOnlyTheCellsInView) {
    // A row of boxes 200 units long in one mesh; the camera sees its middle.
    auto& r = rt->createObject("row").addComponent<MeshRenderer>();
    r.mesh = std::make_shared<Mesh>();
    for (int i = 0; i < 200; ++i)
        addBox(*r.mesh, Vec3(float(i) - 100.0f, 0.5f, 0.0f), {0.6f, 1.0f, 0.6f}, {0.9f, 0.9f, 0.2f, 1});
    r.material = Material::make(Vec4(1));
    r.material->lit = false;
    Camera& cam = camera({0, 1, -8}, {0, 0.5f, 0}, {0, 0, 0, 1});
    cam.farClip = 30.0f;
    qualityOf(*rt).setLevel(kLow);
    Frame f = draw();
    EXPECT_GT(renderer->stats().triangles, 0);
    EXPECT_LT(renderer->stats().triangles, int(r.mesh->triangleCount()) / 2);
    // Every box in view is there: the middle row of the picture is yellow from edge to edge.
    EXPECT_GT(f.share(0, kHeight / 2 - 2, kWidth, kHeight / 2 + 2, {0.9f, 0.9f, 0.2f}, 0.05f), 0.4f);
    EXPECT_GT(f.share(0, kHeight / 2 - 2, 120, kHeight / 2 + 2, {0.9f, 0.9f, 0.2f}, 0.05f), 0.25f);
    EXPECT_GT(f.share(kWidth - 120, kHeight / 2 - 2, kWidth, kHeight / 2 + 2, {0.9f, 0.9f, 0.2f}, 0.05f), 0.25f);
}

TEST_F(WindowTest, ADistantMeshStandsInFarFromTheCameraAndNearerAtLowerLevels) {
    auto& r = rt->createObject("wheel").addComponent<MeshRenderer>();
    r.mesh = std::make_shared<Mesh>();
    addWheel(*r.mesh, Vec3(0.0f), 0.5f, 0.3f, {0.2f, 0.2f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}, 24);
    r.distantMesh = std::make_shared<Mesh>();
    addWheel(*r.distantMesh, Vec3(0.0f), 0.5f, 0.3f, {0.2f, 0.2f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}, 6);
    r.distantFrom = 10.0f;
    r.material = Material::make(Vec4(1));
    const int near = int(r.mesh->triangleCount()), far = int(r.distantMesh->triangleCount());
    ASSERT_NE(near, far);
    Camera& cam = camera({0, 0, -8}, {0, 0, 0});
    struct Case {
        int level;
        float distance;
        int triangles;  // submitted
    };
    // Low's draw distance is half of High's: there the lighter mesh stands in from 5 units.
    // Ultra's longer view does not make the wheel larger: from 10 units as at High.
    for (const Case c : {Case{kHigh, 8.0f, near}, Case{kHigh, 12.0f, far}, Case{kLow, 8.0f, far}, Case{kLow, 4.0f, near},
                         Case{kUltra, 8.0f, near}, Case{kUltra, 12.0f, far}}) {
        qualityOf(*rt).setLevel(c.level);
        cam.transform().setPosition({0, 0, -c.distance});
        draw();
        EXPECT_EQ(renderer->stats().triangles, c.triangles) << "level " << c.level << " at " << c.distance;
    }
}

TEST_F(WindowTest, FarSceneryThinsOutWithTheDistanceWhileNearSceneryStaysWhole) {
    // A row of boxes 300 units long in one scenery mesh, seen along its length from just before it;
    // every fourth box first, so that a leading share of the mesh is spread along the row.
    renderSettings(*rt).fog = false;
    auto& r = rt->createObject("row").addComponent<MeshRenderer>();
    r.mesh = std::make_shared<Mesh>();
    for (int start : {0, 2, 1, 3})
        for (int i = start; i < 300; i += 4)
            addBox(*r.mesh, Vec3(0.0f, 0.5f, float(i)), {0.6f, 1.0f, 0.6f}, {0.9f, 0.9f, 0.2f, 1});
    r.material = Material::make(Vec4(1));
    r.material->lit = false;
    camera({0.0f, 2.0f, -3.0f}, {0.0f, 0.0f, 12.0f}).farClip = 400.0f;
    qualityOf(*rt).setLevel(kUltra);
    const Frame whole = draw();
    const int all = renderer->stats().triangles;
    r.scenery = true;
    const Frame thinned = draw();
    const int drawn = renderer->stats().triangles;
    EXPECT_LT(drawn, all * 6 / 10);
    EXPECT_GT(drawn, all / 4);  // a share of a quarter at the least, however far
    // The nearest boxes, the lower part of the picture, are all there.
    for (int y = kHeight / 2 + 10; y < kHeight; y += 4)
        for (int x = 0; x < kWidth; x += 4)
            ASSERT_EQ(thinned.at(x, y).r, whole.at(x, y).r) << x << ", " << y;
}

TEST_F(WindowTest, WhatTheFogHidesEntirelyIsLeftOut) {
    Camera& cam = camera({0, 0, 0}, {0, 0, 1});
    RenderSettings& look = renderSettings(*rt);
    look.fogStart = 10.0f;
    look.fogEnd = 20.0f;
    qualityOf(*rt).setLevel(kHigh);  // draw distance 1: the fog ends at 20 units
    auto& far = box({0, 0, 30}, {1, 0, 0, 1}, {2, 2, 2});
    far.getComponent<MeshRenderer>()->material->fog = true;
    Frame f = draw();
    EXPECT_EQ(renderer->stats().triangles, 0);  // all of it past the fog's end: the sky's colour
    // The same box without fog shows; a fogged one reaching into the fog is drawn.
    far.getComponent<MeshRenderer>()->material->fog = false;
    f = draw();
    EXPECT_GT(renderer->stats().triangles, 0);
    EXPECT_LT(f.mean(kWidth / 2 - 5, kHeight / 2 - 5, kWidth / 2 + 5, kHeight / 2 + 5).b, 0.5f);  // not the sky
    far.getComponent<MeshRenderer>()->material->fog = true;
    far.transform().setPosition({0, 0, 19});
    draw();
    EXPECT_GT(renderer->stats().triangles, 0);
    (void)cam;
}
