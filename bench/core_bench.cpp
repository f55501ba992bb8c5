// Engine core costs: the frame loop with many behaviours, transform updates in a deep scene, and
// heap allocations in a steady-state frame.
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace nb {

// A behaviour whose frame step does nothing worth doing: it still runs every frame.
class Idle : public Behaviour {
    NB_COMPONENT(Idle)
public:
    int ticks = 0;
    void update() override { ++ticks; }
};
NB_DEFINE_COMPONENT(Idle)
void Idle::reflect(TypeBuilder<Idle>&) {}

// A behaviour that leaves every step empty: the engine takes it off the lists after one call.
class Empty : public Behaviour {
    NB_COMPONENT(Empty)
};
NB_DEFINE_COMPONENT(Empty)
void Empty::reflect(TypeBuilder<Empty>&) {}

template <class B>
static void frameWithBehaviours(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < state.range(0); ++i) engine.createObject("o")->addComponent<B>();
    engine.startPending();
    for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60);
    for (auto _ : state) engine.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(frameWithBehaviours<Idle>)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(frameWithBehaviours<Empty>)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 100,000 objects in a tree (each node has up to 10 children); each iteration moves the top node
// and reads every world position, so every world pose is rebuilt.
static void transformHierarchy(benchmark::State& state) {
    Engine engine;
    std::vector<Transform*> all;
    all.reserve(size_t(state.range(0)));
    all.push_back(&engine.createObject("root")->transform());
    for (int i = 1; i < state.range(0); ++i) {
        Transform* parent = all[size_t((i - 1) / 10)];
        auto* t = &engine.createObject("n", parent)->transform();
        t->setLocalPosition({0.1f, 0.f, 0.2f});
        t->setLocalEulerAngles({0.f, 5.f, 0.f});
        all.push_back(t);
    }
    float x = 0;
    for (auto _ : state) {
        all[0]->setLocalPosition({x += 0.01f, 0, 0});
        float sum = 0;
        for (Transform* t : all) sum += t->position().x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(transformHierarchy)->Arg(100000)->Unit(benchmark::kMillisecond);

// Heap allocations in a steady-state frame: behaviours, a repeating delayed call and a timed routine.
class Ticker : public Behaviour {
    NB_COMPONENT(Ticker)
public:
    int n = 0;
    void update() override { transform().setLocalPosition({float(++n), 0, 0}); }
    void fixedUpdate() override { transform().rotate(Vec3{0, 1, 0}, 1.f); }
    void tick() { ++n; }
    Routine loop() {
        for (;;) co_await nextFrame();
    }
};
NB_DEFINE_COMPONENT(Ticker)
void Ticker::reflect(TypeBuilder<Ticker>& t) { t.method("tick", &Ticker::tick); }

static void allocationsPerFrame(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 1000; ++i) {
        auto* t = engine.createObject("t")->addComponent<Ticker>();
        if (i == 0) t->invokeRepeating("tick", 0.1f, 0.1f);
        if (i < 10) t->startRoutine(t->loop());
    }
    engine.startPending();
    for (int i = 0; i < 60; ++i) engine.frame(1.0 / 60);
    uint64_t before = g_allocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        engine.frame(1.0 / 60);
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(g_allocations.load() - before) / double(frames);
}
BENCHMARK(allocationsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace nb

namespace nb {

// The per-object workload: a behaviour adds to a float and turns its object about y by a small angle
// every frame. The bare loop below does the same math over heap objects through a virtual call, so the
// ratio of the two is the engine's own share (dispatch, handles, the transform's bookkeeping).
class Spinner : public Behaviour {
    NB_COMPONENT(Spinner)
public:
    float total = 0.f;
    float degrees = 0.f;  // set at run time, so neither column folds the turn into a constant
    void update() override {
        total += degrees;
        transform().rotate(Vec3{0, 1, 0}, degrees);
    }
};
NB_DEFINE_COMPONENT(Spinner)
void Spinner::reflect(TypeBuilder<Spinner>&) {}

static void rotateAndAddEngine(benchmark::State& state) {
    Engine engine;
    float degrees = 0.5f;
    benchmark::DoNotOptimize(degrees);
    for (int i = 0; i < state.range(0); ++i) engine.createObject("o")->addComponent<Spinner>()->degrees = degrees;
    engine.startPending();
    for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60);
    for (auto _ : state) engine.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(rotateAndAddEngine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

namespace {
struct BareObject {
    virtual ~BareObject() = default;
    virtual void update() = 0;
};
struct BareSpinner final : BareObject {
    float total = 0.f;
    float degrees = 0.f;
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    void update() override {
        total += degrees;
        rotation = rotation * glm::angleAxis(glm::radians(degrees), Vec3{0, 1, 0});
    }
};
}  // namespace

static void rotateAndAddBareLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<BareObject>> objects;
    float degrees = 0.5f;
    benchmark::DoNotOptimize(degrees);
    for (int i = 0; i < state.range(0); ++i) {
        auto o = std::make_unique<BareSpinner>();
        o->degrees = degrees;
        objects.push_back(std::move(o));
    }
    for (auto _ : state) {
        for (auto& o : objects) o->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(rotateAndAddBareLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace nb
