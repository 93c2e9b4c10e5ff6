// The demo: the toy scene at 1280 × 720 from a chase camera, with a two-player split, written to PNGs
// next to the test program (render_demo.png, render_demo_split.png) for a person to look at.

#include "demo_scene.h"
#include "gl_fixture.h"

using namespace pr;
using rendertest::Frame;

namespace {

class DemoTest : public rendertest::WindowTest {
  protected:
    void configure(WindowOptions& o) override {
        o.width = 1280;
        o.height = 720;
        o.msaaSamples = 4;
    }
};

}  // namespace

TEST_F(DemoTest, ToySceneLooksRight) {
    rendertest::DemoScene d = rendertest::buildDemoScene(*rt);
    Camera& cam = camera({0, 0, 0}, {0, 0, 1});
    Transform& car = d.cars[0]->transform();
    cam.transform().setPosition(car.position() - car.forward() * 1.6f + Vec3(0, 0.7f, 0));
    cam.transform().lookAt(car.position() + Vec3(0, 0.1f, 0));
    renderer->ui().text({20, 16, 400, 40}, "Lap <color=#FFD21EFF>1</color>/3", {36, {1, 1, 1, 1}});
    renderer->ui().image({20, 660, 300, 24}, nullptr, {0.2f, 0.85f, 1.0f, 0.9f}, 0.6f);
    for (int i = 0; i < 20; ++i)
        rt->frame(1.0 / 60.0);  // let the particles build up
    renderer->ui().text({20, 16, 400, 40}, "Lap <color=#FFD21EFF>1</color>/3", {36, {1, 1, 1, 1}});
    renderer->ui().fillRect({16, 656, 308, 32}, {0, 0, 0, 0.35f});
    renderer->ui().image({20, 660, 300, 24}, nullptr, {0.2f, 0.85f, 1.0f, 0.9f}, 0.6f);
    Frame f = draw();
    writePng("render_demo.png", f.rgba.data(), f.width, f.height);
    std::printf("draw calls %d, triangles %d, particles %d\n", renderer->stats().drawCalls,
                renderer->stats().triangles, renderer->stats().particles);
    // Sky at the top, grass on the left, road under the red car in the middle.
    EXPECT_GT(f.share(200, 0, 1280, 60, {0.5f, 0.7f, 0.95f}, 0.02f), 0.9f);
    Vec3 grass = f.mean(0, 500, 200, 600);
    EXPECT_GT(grass.g, grass.r + 0.2f);
    EXPECT_GT(f.share(560, 300, 720, 420, {1.0f, 0.3f, 0.2f}, 0.25f), 0.08f);
    EXPECT_LT(renderer->stats().drawCalls, 20);

    // Two players: the same scene split top and bottom, each half following its own car.
    cam.rect = {0, 0.5f, 1, 1};
    Camera& second = camera({0, 0, 0}, {0, 0, 1});
    second.rect = {0, -0.5f, 1, 1};
    Transform& car2 = d.cars[1]->transform();
    second.transform().setPosition(car2.position() - car2.forward() * 1.6f + Vec3(0, 0.7f, 0));
    second.transform().lookAt(car2.position() + Vec3(0, 0.1f, 0));
    Frame split = draw();
    writePng("render_demo_split.png", split.rgba.data(), split.width, split.height);
    EXPECT_GT(split.share(560, 120, 720, 240, {1.0f, 0.3f, 0.2f}, 0.25f), 0.01f);  // red car, top half
    EXPECT_GT(split.share(560, 480, 720, 600, {0.2f, 0.5f, 1.0f}, 0.25f), 0.01f);  // blue car, bottom half
}
