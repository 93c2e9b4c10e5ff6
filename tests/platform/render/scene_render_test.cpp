// The renderer in a real window: what a camera sees lands where it should on the screen (never
// mirrored), back faces are culled, light, fog and textures show, viewports split the screen, cameras
// draw in depth order, culling saves draw calls, particles and shadows show.

#include "gl_fixture.h"

using namespace pr;
using rendertest::Frame;
using rendertest::WindowTest;

namespace {

/// Centre (x right, y down from the top) and count of the pixels near a colour.
struct Blob {
    float x = -1, y = -1;
    int count = 0;
};
Blob find(const Frame& f, const Vec3& c, float tol = 0.1f) {
    Blob b;
    double sx = 0, sy = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            Vec4 p = f.at(x, y);
            if (std::abs(p.r - c.r) <= tol && std::abs(p.g - c.g) <= tol && std::abs(p.b - c.b) <= tol) {
                sx += x;
                sy += y;
                ++b.count;
            }
        }
    if (b.count) b.x = float(sx / b.count), b.y = float(sy / b.count);
    return b;
}

const Vec3 kRed{1, 0, 0}, kBlue{0, 0, 1}, kGreen{0, 1, 0}, kYellow{1, 1, 0}, kMagenta{1, 0, 1},
    kCyan{0, 1, 1};

}  // namespace

TEST_F(WindowTest, ObjectsLandWhereTheCameraSeesThemNotMirrored) {
    Camera& cam = camera({0, 0, 0}, {0, 0, 1});
    // Seen looking along +z: red right, blue left, green up.
    box({2, 0, 8}, {1, 0, 0, 1});
    box({-2, 0, 8}, {0, 0, 1, 1});
    box({0, 1.8f, 8}, {0, 1, 0, 1});
    // Seen looking along +x (a right turn): its right is −z.
    box({8, 0, -2}, {1, 1, 0, 1});
    box({8, 0, 2}, {1, 0, 1, 1});
    box({8, 1.8f, 0}, {0, 1, 1, 1});
    struct Case {
        Vec3 lookAt;
        Vec3 right, left, up;
    } cases[] = {{{0, 0, 1}, kRed, kBlue, kGreen}, {{1, 0, 0}, kYellow, kMagenta, kCyan}};
    for (const Case& c : cases) {
        cam.transform().lookAt(c.lookAt);
        Frame f = draw();
        Blob r = find(f, c.right), l = find(f, c.left), u = find(f, c.up);
        ASSERT_GT(r.count, 50);
        ASSERT_GT(l.count, 50);
        ASSERT_GT(u.count, 50);
        EXPECT_GT(r.x, kWidth * 0.6f);
        EXPECT_LT(l.x, kWidth * 0.4f);
        EXPECT_NEAR(r.y, kHeight / 2.0f, 4.0f);
        EXPECT_LT(u.y, kHeight * 0.3f);
        EXPECT_NEAR(u.x, kWidth / 2.0f, 4.0f);
        // The sky fills the rest: the corners are the clear colour.
        EXPECT_GT(f.share(0, kHeight - 20, 40, kHeight, {0.5f, 0.7f, 0.95f}, 0.02f), 0.99f);
    }
}

TEST_F(WindowTest, BackFacesAreCulledUnlessDoubleSided) {
    camera({0, 0, 0}, {0, 0, 1});
    // A red quad facing the camera (clockwise as the camera sees it), and nearer, a blue one facing away.
    auto& front = rt->createObject("front").addComponent<MeshRenderer>();
    front.mesh = std::make_shared<Mesh>();
    addQuad(*front.mesh, {-1, -1, 6}, {-1, 1, 6}, {1, 1, 6}, {1, -1, 6}, Vec4(1));
    front.material = Material::make({1, 0, 0, 1}, false);
    auto& back = rt->createObject("back").addComponent<MeshRenderer>();
    back.mesh = std::make_shared<Mesh>();
    addQuad(*back.mesh, {-1, -1, 5}, {1, -1, 5}, {1, 1, 5}, {-1, 1, 5}, Vec4(1));
    back.material = Material::make({0, 0, 1, 1}, false);
    for (bool twoSided : {false, true}) {
        back.material->doubleSided = twoSided;
        Frame f = draw();
        Vec4 mid = f.at(kWidth / 2, kHeight / 2);
        EXPECT_EQ(Vec3(mid), twoSided ? kBlue : kRed) << "double sided " << twoSided;
    }
}

TEST_F(WindowTest, SunAmbientFogAndTextures) {
    // Lit from straight above: a box's top is brighter than its side, and neither is black.
    auto& sun = rt->createObject("sun");
    sun.transform().setEulerAngles({90, 0, 0});
    sun.addComponent<DirectionalLight>();
    Camera& cam = camera({0, 3, -4}, {0, 0, 0});
    auto& lit = box({0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2});
    lit.getComponent<MeshRenderer>()->material->lit = true;
    Frame f = draw();
    Vec3 top = Vec3(f.at(kWidth / 2, int(kHeight * 0.40f)));
    Vec3 side = Vec3(f.at(kWidth / 2, int(kHeight * 0.72f)));
    EXPECT_GT(top.r, side.r + 0.2f) << top.r << " vs " << side.r;
    EXPECT_GT(side.r, 0.3f);
    rt->destroy(lit);
    rt->frame(1.0 / 60.0);

    // Fog: near objects keep their colour, far ones fade into the sky.
    RenderSettings& rs = renderSettings(*rt);
    rs.fogStart = 5.0f;
    rs.fogEnd = 20.0f;
    cam.transform().setPosition({0, 0, 0});
    cam.transform().lookAt({0, 0, 1});
    const Vec3 sky{0.5f, 0.7f, 0.95f};
    float dists[] = {3.0f, 12.5f, 40.0f};
    float xs[] = {-0.6f, 0.0f, 0.6f};
    for (int i = 0; i < 3; ++i)
        box({xs[i] * dists[i], 0, dists[i]}, {1, 0, 0, 1}, Vec3(0.1f * dists[i]));
    f = draw();
    for (int i = 0; i < 3; ++i) {
        Vec3 front{xs[i] * dists[i], 0, dists[i] * 0.95f};  // the middle of the face the camera sees
        const float reach = qualityOf(*rt).current().drawDistance;  // the level scales the fog too
        float fog = clamp01((glm::length(front) - rs.fogStart * reach) / ((rs.fogEnd - rs.fogStart) * reach));
        Vec3 s = cam.worldToScreenPoint(front, kWidth, kHeight);
        Vec3 p = Vec3(f.at(int(s.x), kHeight - 1 - int(s.y)));
        Vec3 want = glm::mix(kRed, sky, fog);
        EXPECT_NEAR(p.r, want.r, 0.05f) << "at distance " << dists[i];
        EXPECT_NEAR(p.b, want.b, 0.05f) << "at distance " << dists[i];
    }
    rs.fog = false;
    f = draw();
    Vec3 s = cam.worldToScreenPoint({xs[2] * dists[2], 0, dists[2]}, kWidth, kHeight);
    EXPECT_EQ(Vec3(f.at(int(s.x), kHeight - 1 - int(s.y))), kRed);

    // A texture times the vertex colour: a checker of white and black on a green-tinted quad.
    auto& quad = rt->createObject("quad").addComponent<MeshRenderer>();
    quad.mesh = std::make_shared<Mesh>();
    addQuad(*quad.mesh, {-1, -1, 2}, {-1, 1, 2}, {1, 1, 2}, {1, -1, 2}, {0, 1, 0, 1});
    quad.material = Material::make(Vec4(1), false);
    quad.material->texture = Texture::checker(2, 2, 1, Vec4(1), {0, 0, 0, 1});
    quad.material->texture->smooth = false;
    f = draw();
    EXPECT_GT(f.share(0, 0, kWidth, kHeight, kGreen, 0.02f), 0.15f);
    EXPECT_GT(f.share(0, 0, kWidth, kHeight, {0, 0, 0}, 0.02f), 0.15f);
}

TEST_F(WindowTest, ViewportsSplitTheScreen) {
    box({-50, 0, 0}, {1, 0, 0, 1});
    box({50, 0, 0}, {0, 0, 1, 1});
    Camera& one = camera({-50, 0, -5}, {-50, 0, 0}, {0.9f, 0.9f, 0.6f, 1});
    Camera& two = camera({50, 0, -5}, {50, 0, 0}, {0.6f, 0.9f, 0.6f, 1});
    struct Case {
        const char* name;
        ViewportRect a, b;
        OffscreenViewport mode;
        Vec2 redAt, blueAt;       // expected centres, pixels from the top left
        Vec2 skyOfOne, skyOfTwo;  // a pixel of each camera's sky
    } cases[] = {
        {"side by side",
         {0, 0, 0.5f, 1},
         {0.5f, 0, 0.5f, 1},
         OffscreenViewport::Fit,
         {80, 90},
         {240, 90},
         {2, 90},
         {317, 90}},
        {"top and bottom",
         {0, 0.5f, 1, 1},
         {0, -0.5f, 1, 1},
         OffscreenViewport::Fit,
         {160, 45},
         {160, 135},
         {10, 2},
         {10, 177}},
        // Cropped, each view keeps its full-rectangle framing: its centre sits on the screen's edge and only
        // half the box shows.
        {"top and bottom, cropped",
         {0, 0.5f, 1, 1},
         {0, -0.5f, 1, 1},
         OffscreenViewport::Crop,
         {160, 8},
         {160, 172},
         {10, 2},
         {10, 177}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        one.rect = c.a;
        two.rect = c.b;
        one.offscreen = two.offscreen = c.mode;
        Frame f = draw();
        Blob r = find(f, kRed), b = find(f, kBlue);
        ASSERT_GT(r.count, 20);
        ASSERT_GT(b.count, 20);
        EXPECT_NEAR(r.x, c.redAt.x, 4.0f);
        EXPECT_NEAR(r.y, c.redAt.y, 4.0f);
        EXPECT_NEAR(b.x, c.blueAt.x, 4.0f);
        EXPECT_NEAR(b.y, c.blueAt.y, 4.0f);
        EXPECT_NEAR(f.at(int(c.skyOfOne.x), int(c.skyOfOne.y)).r, 0.9f, 0.01f);
        EXPECT_NEAR(f.at(int(c.skyOfTwo.x), int(c.skyOfTwo.y)).r, 0.6f, 0.01f);
        // Neither camera draws into the other's part of the screen.
        if (c.a.width < 1) {
            EXPECT_EQ(f.share(kWidth / 2, 0, kWidth, kHeight, kRed), 0.0f);
            EXPECT_EQ(f.share(0, 0, kWidth / 2, kHeight, kBlue), 0.0f);
        } else {
            EXPECT_EQ(f.share(0, kHeight / 2, kWidth, kHeight, kRed), 0.0f);
            EXPECT_EQ(f.share(0, 0, kWidth, kHeight / 2, kBlue), 0.0f);
        }
    }
}

TEST_F(WindowTest, CamerasDrawInDepthOrder) {
    box({0, 0, 5}, {1, 0, 0, 1});
    box({0, 100, 5}, {0, 0, 1, 1}, {0.5f, 0.5f, 0.5f});
    // Created first but drawn last: its higher depth wins.
    Camera& top = camera({0, 100, 0}, {0, 100, 5}, {0.2f, 0.2f, 0.2f, 1});
    top.depth = 1;
    Camera& bottom = camera({0, 0, 0}, {0, 0, 5}, {0.8f, 0.8f, 0.8f, 1});
    Frame f = draw();
    EXPECT_NEAR(f.at(2, 2).r, 0.2f, 0.01f);
    EXPECT_EQ(find(f, kRed).count, 0);
    EXPECT_GT(find(f, kBlue).count, 20);
    // Without clearing its colour the later camera draws over the earlier picture.
    top.clearsColor = false;
    f = draw();
    EXPECT_NEAR(f.at(2, 2).r, 0.8f, 0.01f);
    EXPECT_GT(find(f, kRed).count, 20);
    EXPECT_GT(find(f, kBlue).count, 20);
    Blob blue = find(f, kBlue), red = find(f, kRed);
    EXPECT_LT(blue.count, red.count);  // the smaller box, drawn over the red one
    EXPECT_GT(bottom.depth, -1.0f);
}

TEST_F(WindowTest, DrawCallsCountWhatIsDrawnAndCullingSkipsTheRest) {
    Camera& cam = camera({0, 0, 0}, {0, 0, 1});
    for (int i = 0; i < 10; ++i)
        box({float(i) - 4.5f, 0, 10}, {1, 0, 0, 1}, Vec3(0.5f));
    for (int i = 0; i < 5; ++i)
        box({float(i), 0, -10}, {0, 0, 1, 1});  // behind the camera
    auto& hidden = box({0, 2, 10}, {0, 1, 0, 1});
    hidden.setLayer(5);
    cam.cullingMask = ~(1u << 5);
    draw();
    const RenderStats& s = renderer->stats();
    EXPECT_EQ(s.drawCalls, 10);
    EXPECT_EQ(s.meshesDrawn, 10);
    EXPECT_EQ(s.meshesCulled, 5);
    EXPECT_EQ(s.triangles, 10 * 12);
    EXPECT_EQ(s.cameras, 1);
    // A second viewport draws them again.
    cam.rect = {0, 0, 0.5f, 1};
    Camera& other = camera({0, 0, 0}, {0, 0, 1});
    other.rect = {0.5f, 0, 0.5f, 1};
    Frame f = draw();
    EXPECT_EQ(renderer->stats().drawCalls, 10 + 11);
    EXPECT_EQ(renderer->stats().cameras, 2);
    EXPECT_EQ(f.share(0, 0, kWidth / 2, kHeight, kGreen, 0.05f), 0.0f);
    EXPECT_GT(f.share(kWidth / 2, 0, kWidth, kHeight, kGreen, 0.05f), 0.0f);
}

TEST_F(WindowTest, ParticlesAndBlobShadowsShow) {
    camera({0, 2, -4}, {0, 0, 0});
    auto& ground = rt->createObject("ground").addComponent<MeshRenderer>();
    ground.mesh = std::make_shared<Mesh>();
    addPlane(*ground.mesh, {0, 0, 0}, {20, 20}, {0.6f, 0.6f, 0.6f, 1});
    ground.material = Material::make(Vec4(1), false);
    auto& shadow = rt->createObject("shadow").addComponent<MeshRenderer>();
    shadow.mesh = std::make_shared<Mesh>();
    addBlobShadow(*shadow.mesh, {-1, 0, 0}, {1.5f, 1.5f}, 0.5f);
    shadow.material = Material::shadow();
    auto& fxObj = rt->createObject("fx");
    fxObj.transform().setPosition({1, 0.5f, 0});
    auto& fx = fxObj.addComponent<ParticleEffect>();
    fx.settings.startColor = fx.settings.endColor = {1, 0, 1, 1};
    fx.settings.startSize = fx.settings.endSize = 0.6f;
    fx.settings.speed = 0.0f;
    fx.settings.lifetime = 10.0f;
    fx.settings.rate = 20.0f;
    fx.play();
    rt->frame(0.1);
    Frame f = draw();
    EXPECT_GT(renderer->stats().particles, 0);
    Blob puff = find(f, kMagenta, 0.05f);
    EXPECT_GT(puff.count, 30);
    EXPECT_GT(puff.x, kWidth / 2.0f);
    // The shadow's centre is half as bright as the open ground.
    Vec3 ground1 = Vec3(f.at(kWidth / 2, kHeight - 5));
    EXPECT_NEAR(ground1.r, 0.6f, 0.02f);
    Camera* cam = rt->findComponent<Camera>();
    Vec3 s = cam->worldToScreenPoint({-1, 0, 0}, kWidth, kHeight);
    Vec3 under = Vec3(f.at(int(s.x), kHeight - 1 - int(s.y)));
    EXPECT_NEAR(under.r, 0.3f, 0.03f);
    fx.clear();
    f = draw();
    EXPECT_EQ(find(f, kMagenta, 0.05f).count, 0);
    EXPECT_EQ(renderer->stats().particles, 0);
}

namespace {
// The same renderer on an OpenGL ES 3.0 context: the shaders are written for both.
class GlesWindowTest : public WindowTest {
    void configure(WindowOptions& o) override { o.gles = true; }
};
}  // namespace

TEST_F(GlesWindowTest, DrawsTheSameOnOpenGlEs) {
    EXPECT_NE(window->glVersion().find("OpenGL ES"), std::string::npos) << window->glVersion();
    camera({0, 0, 0}, {0, 0, 1});
    box({2, 0, 8}, {1, 0, 0, 1});
    box({-2, 0, 8}, {0, 0, 1, 1});
    renderer->ui().fillRect({0, 0, 100, 100}, {0, 1, 0, 1});
    Frame f = draw();
    EXPECT_GT(find(f, kRed).x, kWidth * 0.6f);
    EXPECT_LT(find(f, kBlue).x, kWidth * 0.4f);
    EXPECT_EQ(Vec3(f.at(5, 5)), kGreen);
}
