// Imported figures: an animator playing a model clip (with a crossfade), and CPU skinning of the body,
// per figure and frame. Counts heap allocations in the steady state (there should be none).
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/model/Model.h"
#include "platform/model/ModelClip.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
const std::filesystem::path kModels = std::filesystem::path(NB_SOURCE_DIR) / "content" / "models";
}  // namespace

// Replaces the global allocator for the whole program, so library allocations made through plain
// new count too. malloc(0) may return null, so a zero size asks for one byte and null always means
// failure.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace nb {

struct Figure {
    Engine engine;
    Animator* anim = nullptr;
    SkinnedMeshRenderer* body = nullptr;
    Figure() {
        auto model = Model::loadFile(kModels / "runner.glb");
        GameObject* o = engine.createObject("Runner");
        model->instantiate(engine, o->transform());
        anim = o->addComponent<Animator>();
        // The order fixes the state indices that crossFade takes: 0 is Run, 1 is Throw. Both loop,
        // so neither ends however many steps are run.
        for (const char* clip : {"Run", "Throw"}) {
            AnimatorState s;
            s.name = clip;
            s.motion = model->clip(clip);
            s.loop = true;
            anim->states.push_back(s);
        }
        anim->rebuild();
        body = o->transform().find("Body")->gameObject().getComponent<SkinnedMeshRenderer>();
    }
};

static void BM_AnimatorModelClip(benchmark::State& state) {
    Figure f;
    int frame = 0;
    for (auto _ : state) {
        // A fade starts every 60 steps, one second of animation: step 60 gives 60 % 120 = 60 and
        // goes to Throw, step 120 gives 0 and returns to Run.
        if (++frame % 60 == 0) f.anim->crossFade(frame % 120 ? 1 : 0, 0.25f);
        f.anim->step(1.f / 60.f);
    }
    // Counted after the timed loop, over 120 steps that start no new fade. Dividing by 120.0 keeps
    // fractions: 6 allocations would show as 0.05.
    const uint64_t before = g_allocations.load();
    for (int i = 0; i < 120; ++i) f.anim->step(1.f / 60.f);
    state.counters["allocs/frame"] = double(g_allocations.load() - before) / 120.0;
}
BENCHMARK(BM_AnimatorModelClip);

static void BM_SkinRunnerBody(benchmark::State& state) {
    Figure f;
    Mesh out;
    f.anim->step(0.1f);
    // The first bake fills the empty mesh before timing starts; the loop then reuses it.
    f.body->bakeMesh(out);
    for (auto _ : state) {
        // The animator step is timed too, so the result is posing plus skinning.
        f.anim->step(1.f / 60.f);
        f.body->bakeMesh(out);
        benchmark::DoNotOptimize(out.positions().data());
    }
    state.counters["vertices"] = double(out.vertexCount());
}
BENCHMARK(BM_SkinRunnerBody);

}  // namespace nb
