// Renderer frame cost at 1280 × 720 in a real window (a private Xvfb with Mesa's software OpenGL):
// N boxes as separate mesh renderers in one and in two viewports, the same boxes merged into one mesh,
// and an empty frame (clear and present) as the floor the others are read against. Counters give the
// draw calls and triangles per frame.
//
// Software rendering makes the absolute times a CPU figure; the ratios to the floor and the draw-call
// counts are what carry over to a GPU.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/render/renderer.h"
#include "platform/render/virtual_display.h"
#include "platform/render/window.h"

using namespace pr;

// Every allocation of the program is counted (the whole malloc family: alloc_counter.h, so the C++
// library, the GL driver and SDL count too), so a frame's allocations show as a counter.
#include "alloc_counter.h"

namespace {

struct Stage {
    VirtualDisplay display;
    std::unique_ptr<Window> window;
    std::string problem;
    Stage() {
        if (!VirtualDisplay::installed()) {
            problem = "Xvfb is not installed";
            return;
        }
        if (!display.start(1280, 720, problem)) return;
        WindowOptions o;
        o.width = 1280;
        o.height = 720;
        o.vsync = false;
        o.maxFps = 0;
        o.msaaSamples = 0;
        o.resizable = false;
        window = Window::open(o, problem);
        if (window)
            std::printf("OpenGL: %s, %s\n", window->glRenderer().c_str(), window->glVersion().c_str());
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

struct Scene {
    std::unique_ptr<Runtime> rt;
    Renderer* renderer = nullptr;
    explicit Scene(Window& w) {
        SceneList l;
        l.add("Bench", nullptr);
        rt = std::make_unique<Runtime>(std::move(l));
        rt->loadSceneNow(0);
        renderer = &rt->addSystem(std::make_unique<Renderer>(*rt, w));
        auto& sun = rt->createObject("sun");
        sun.transform().setEulerAngles({50, -30, 0});
        sun.addComponent<DirectionalLight>();
    }
    void cameras(int n) {
        for (int i = 0; i < n; ++i) {
            auto& o = rt->createObject("cam");
            o.transform().setPosition({float(i) * 0.5f, 12, -22});
            o.transform().lookAt({0, 0, 0});
            auto& c = o.addComponent<Camera>();
            if (n == 2) c.rect = {0, i == 0 ? 0.5f : -0.5f, 1, 1};  // top and bottom, as two players
        }
    }
    // A grid of coloured boxes on a ground plane, all in view (nothing at all for n = 0).
    void boxes(int n, bool merged) {
        if (n == 0) return;
        auto lit = Material::make(Vec4(1));
        auto ground = std::make_shared<Mesh>();
        addPlane(*ground, {0, 0, 0}, {60, 60}, {0.45f, 0.75f, 0.35f, 1}, 8);
        auto& g = rt->createObject("ground").addComponent<MeshRenderer>();
        g.mesh = ground;
        g.material = lit;
        auto one = std::make_shared<Mesh>();
        addBox(*one, {0, 0.25f, 0}, {0.4f, 0.5f, 0.6f}, {0.9f, 0.3f, 0.2f, 1});
        auto all = std::make_shared<Mesh>();
        int side = 1;
        while (side * side < n)
            ++side;
        for (int i = 0; i < n; ++i) {
            Vec3 p{(float(i % side) - side / 2.0f) * 0.8f, 0, (float(i / side) - side / 2.0f) * 0.8f};
            if (merged) {
                all->append(*one, glm::translate(Mat4(1.0f), p));
                continue;
            }
            auto& o = rt->createObject("box");
            o.transform().setPosition(p);
            auto& r = o.addComponent<MeshRenderer>();
            r.mesh = one;
            r.material = lit;
        }
        if (merged) {
            auto& r = rt->createObject("boxes").addComponent<MeshRenderer>();
            r.mesh = all;
            r.material = lit;
        }
    }
};

void run(benchmark::State& state, int boxes, int viewports, bool merged) {
    Stage& s = stage();
    if (!s.window) {
        state.SkipWithError(s.problem.c_str());
        return;
    }
    Scene scene(*s.window);
    scene.cameras(viewports);
    scene.boxes(boxes, merged);
    for (int i = 0; i < 3; ++i)
        scene.rt->frame(1.0 / 60.0);  // uploads and warm-up
    long allocs = benchalloc::now();
    for (auto _ : state)
        scene.rt->frame(1.0 / 60.0);
    allocs = benchalloc::now() - allocs;
    const RenderStats& st = scene.renderer->stats();
    state.counters["allocs_per_frame"] = double(allocs) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["triangles"] = st.triangles;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A race-like overlay on 300 boxes and two views: 24 lines of tagged text, 12 bars and four particle effects.
void BM_TextBarsAndParticles2Views(benchmark::State& state) {
    Stage& s = stage();
    if (!s.window) {
        state.SkipWithError(s.problem.c_str());
        return;
    }
    Scene scene(*s.window);
    scene.cameras(2);
    scene.boxes(300, false);
    for (int i = 0; i < 4; ++i) {
        auto& o = scene.rt->createObject("fx");
        o.transform().setPosition({float(i) - 1.5f, 0.3f, 0});
        auto& fx = o.addComponent<ParticleEffect>();
        fx.settings = i % 2 ? ParticleSettings::smoke() : ParticleSettings::flame();
        fx.play();
    }
    scene.renderer->addOverlay([](UiDraw& ui) {
        for (int i = 0; i < 24; ++i)
            ui.text({20, 20.0f + 28.0f * float(i), 600, 28}, "Lap <color=#FFD21EFF>2</color>/3  1:02:345",
                    {24});
        for (int i = 0; i < 12; ++i)
            ui.image({700, 20.0f + 50.0f * float(i), 400, 30}, nullptr, {0.2f, 0.8f, 1, 0.8f}, 0.6f);
    });
    for (int i = 0; i < 30; ++i)
        scene.rt->frame(1.0 / 60.0);
    long allocs = benchalloc::now();
    for (auto _ : state)
        scene.rt->frame(1.0 / 60.0);
    allocs = benchalloc::now() - allocs;
    const RenderStats& st = scene.renderer->stats();
    state.counters["allocs_per_frame"] = double(allocs) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["ui_quads"] = st.uiQuads;
    state.counters["particles"] = st.particles;
}

// A race-like view at each quality level (argument: 0 Low … 3 Ultra): a long field of 600 boxes from
// near to 120 units away under a camera with a 100-unit far clip, 400 trees merged into one scenery mesh,
// a blob shadow under each of 60 boxes and four particle effects. The counters show what the level
// left out; the window has no multisampling, so anti-aliasing costs nothing here.
void BM_QualityLevel(benchmark::State& state) {
    Stage& s = stage();
    if (!s.window) {
        state.SkipWithError(s.problem.c_str());
        return;
    }
    Scene scene(*s.window);
    auto& camObject = scene.rt->createObject("cam");
    camObject.transform().setPosition({0, 3, -10});
    camObject.transform().lookAt({0, 0, 30});
    camObject.addComponent<Camera>().farClip = 100.0f;
    auto lit = Material::make(Vec4(1));
    auto one = std::make_shared<Mesh>();
    addBox(*one, {0, 0.25f, 0}, {0.4f, 0.5f, 0.6f}, {0.9f, 0.3f, 0.2f, 1});
    auto shadow = std::make_shared<Mesh>();
    addBlobShadow(*shadow, {0, 0.01f, 0}, {0.6f, 0.8f});
    auto shadowLook = Material::shadow();
    for (int i = 0; i < 600; ++i) {
        auto& o = scene.rt->createObject("box");
        o.transform().setPosition({float(i % 12) * 1.5f - 8.0f, 0, float(i / 12) * 2.6f});
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = one;
        r.material = lit;
        if (i % 10 == 0) {
            auto& sh = scene.rt->createObject("shadow", &o.transform()).addComponent<MeshRenderer>();
            sh.mesh = shadow;
            sh.material = shadowLook;
        }
    }
    auto trees = std::make_shared<Mesh>();
    for (int i = 0; i < 400; ++i) {
        const Vec3 p{float(i % 20) * 2.0f - 20.0f, 0, float(i / 20) * 3.0f};
        addCylinder(*trees, p + Vec3(0, 0.8f, 0), kVecUp, 0.42f, 0.5f, 8, {0.2f, 0.55f, 0.22f, 1}, {0.2f, 0.55f, 0.22f, 1});
        addCylinder(*trees, p + Vec3(0, 0.3f, 0), kVecUp, 0.07f, 0.6f, 6, {0.45f, 0.3f, 0.18f, 1}, {0.45f, 0.3f, 0.18f, 1});
    }
    auto& t = scene.rt->createObject("scenery").addComponent<MeshRenderer>();
    t.mesh = trees;
    t.material = lit;
    t.scenery = true;
    for (int i = 0; i < 4; ++i) {
        auto& o = scene.rt->createObject("fx");
        o.transform().setPosition({float(i) - 1.5f, 0.3f, 2.0f});
        auto& fx = o.addComponent<ParticleEffect>();
        fx.settings = i % 2 ? ParticleSettings::smoke() : ParticleSettings::flame();
        fx.play();
    }
    qualityOf(*scene.rt).setLevel(int(state.range(0)));
    state.SetLabel(qualityOf(*scene.rt).current().name);
    for (int i = 0; i < 30; ++i)
        scene.rt->frame(1.0 / 60.0);
    for (auto _ : state)
        scene.rt->frame(1.0 / 60.0);
    const RenderStats& st = scene.renderer->stats();
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["triangles"] = st.triangles;
    state.counters["meshes_drawn"] = st.meshesDrawn;
    state.counters["particles"] = st.particles;
}

void BM_EmptyFrame(benchmark::State& state) {
    run(state, 0, 1, false);
}
void BM_Boxes1View(benchmark::State& state) {
    run(state, int(state.range(0)), 1, false);
}
void BM_Boxes2Views(benchmark::State& state) {
    run(state, int(state.range(0)), 2, false);
}
void BM_MergedBoxes1View(benchmark::State& state) {
    run(state, int(state.range(0)), 1, true);
}
void BM_MergedBoxes2Views(benchmark::State& state) {
    run(state, int(state.range(0)), 2, true);
}

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Boxes1View)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Boxes2Views)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergedBoxes1View)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergedBoxes2Views)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextBarsAndParticles2Views)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QualityLevel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
