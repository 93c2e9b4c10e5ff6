// Cost of an idle frame and of component dispatch, against the bare loop over the same components.
#include <benchmark/benchmark.h>

#include "platform/core/core.h"

namespace {

class Counter : public pr::Component {
public:
    int n = 0;
    void onFrame() override { ++n; }
    void onPhysicsStep() override { ++n; }
};

void BM_FrameWithComponents(benchmark::State& state) {
    pr::SceneList list;
    const int count = int(state.range(0));
    list.add("bench", [count](pr::Scene& s) {
        for (int i = 0; i < count; ++i) s.createObject("o").addComponent<Counter>();
    });
    pr::Runtime rt(std::move(list));
    rt.loadSceneNow(0);
    rt.frame(0.02);
    for (auto _ : state) rt.frame(0.02);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithComponents)->Arg(16)->Arg(256)->Arg(4096);

void BM_FloorVirtualCalls(benchmark::State& state) {
    // The floor: the same virtual calls straight on a vector, without the runtime.
    const int count = int(state.range(0));
    std::vector<std::unique_ptr<Counter>> v;
    for (int i = 0; i < count; ++i) v.push_back(std::make_unique<Counter>());
    for (auto _ : state) {
        for (auto& c : v) static_cast<pr::Component*>(c.get())->onPhysicsStep();
        for (auto& c : v) static_cast<pr::Component*>(c.get())->onFrame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FloorVirtualCalls)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
