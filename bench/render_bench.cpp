// Frame cost of the 3D pass at phone size (390x844) with the software rasteriser: 500 lit objects in
// six materials and four meshes over a ground plane, fog on, a tenth of them moving each frame.
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <epoxy/gl.h>
#include <new>

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Headless.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

// Counts operator new calls, to show the steady-state frame allocates nothing.
static std::atomic<long> g_allocations{0};
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace nb;

struct Scene {
    std::vector<Transform*> movers;
};

Scene build(Engine& e, Renderer& r, int count) {
    Scene s;
    r.settings().setFog(true);
    r.settings().setFogRange(15.f, 45.f);
    GameObject* cam = e.createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().setPosition({0.f, 9.f, -14.f});
    cam->transform().setEulerAngles({30.f, 0.f, 0.f});
    cam->addComponent<Camera>();
    GameObject* sun = e.createObject("Sun");
    sun->transform().setEulerAngles({50.f, -30.f, 0.f});
    sun->addComponent<Light>();
    const char* meshes[] = {"sphere", "cube", "cylinder", "capsule"};
    std::vector<std::shared_ptr<Material>> mats;
    for (int i = 0; i < 6; ++i)
        mats.push_back(
            Material::create(ShaderKind::Lit, Color{0.3f + 0.12f * float(i), 0.8f - 0.1f * float(i), 0.5f, 1}));
    GameObject* ground = e.createObject("ground");
    ground->transform().setLocalScale({4.f, 1.f, 4.f});
    auto* gr = ground->addComponent<MeshRenderer>();
    gr->mesh = Mesh::builtin("plane");
    gr->setMaterial(Material::create(ShaderKind::Lit, Color{0.4f, 0.7f, 0.4f, 1}));
    // A 20 x 25 grid in front of the camera, mostly in view.
    for (int i = 0; i < count; ++i) {
        GameObject* go = e.createObject("obj");
        const int row = i / 20;
        const float x = float(i % 20) - 9.5f, z = float(row) * 1.2f - 6.f;
        go->transform().setPosition({x * 1.1f, 0.5f, z});
        go->transform().setLocalScale(Vec3(0.7f));
        auto* mr = go->addComponent<MeshRenderer>();
        mr->mesh = Mesh::builtin(meshes[i % 4]);
        mr->setMaterial(mats[size_t(i % 6)]);
        if (i % 10 == 0) s.movers.push_back(&go->transform());
    }
    return s;
}

void moveSome(Scene& s, int frame) {
    for (size_t i = 0; i < s.movers.size(); ++i) s.movers[i]->setEulerAngles({0.f, float(frame * 3 + int(i)), 0.f});
}

// Whole frame: engine frame (render included) + glFinish + swap, wall clock.
void BM_Frame500(benchmark::State& state) {
    Engine engine;
    std::string error;
    auto h = HeadlessRenderer::tryCreate(engine, HeadlessOptions{390, 844, false}, &error);
    if (!h) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    Scene scene = build(engine, h->renderer(), int(state.range(0)));
    for (int i = 0; i < 5; ++i) {  // warm up: uploads, buffer growth
        engine.frame(1.0 / 60.0);
        glFinish();
        h->window().swap();
    }
    int frame = 0;
    long allocs = 0;
    double wall = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const long a0 = g_allocations.load();
        moveSome(scene, frame++);
        engine.frame(1.0 / 60.0);
        glFinish();
        allocs += g_allocations.load() - a0;
        h->window().swap();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["fps"] = double(state.iterations()) / wall;
    state.counters["ms_per_frame"] = 1000.0 * wall / double(state.iterations());
    state.counters["allocs_per_frame"] = double(allocs) / double(state.iterations());
    state.counters["draw_calls"] = h->renderer().stats().drawCalls;
    state.counters["visible"] = h->renderer().stats().visible;
}
BENCHMARK(BM_Frame500)->Arg(500)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The CPU side of render() alone (culling, batching, uploads, GL calls), rasterising left out of the timing.
void BM_Submit500(benchmark::State& state) {
    Engine engine;
    std::string error;
    auto h = HeadlessRenderer::tryCreate(engine, HeadlessOptions{390, 844, false}, &error);
    if (!h) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    Scene scene = build(engine, h->renderer(), 500);
    engine.frame(1.0 / 60.0);
    int frame = 0;
    double build = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        build += h->renderer().stats().buildMs;
        moveSome(scene, frame++);
        glFinish();
        h->window().swap();
        state.ResumeTiming();
        h->renderer().render();
    }
    glFinish();
    // Our own CPU work inside render(); the rest is the driver (llvmpipe shades vertices on this thread).
    state.counters["build_ms"] = build / double(state.iterations());
}
BENCHMARK(BM_Submit500)->Unit(benchmark::kMillisecond);

}  // namespace
