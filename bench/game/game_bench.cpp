// The whole game, headless: frames per second on the hardest level, the cost of building a level,
// and the time from launch to the first interactive frame.
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "director/GameDirector.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"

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
namespace {

// `freshData`: an empty data folder, as at the very first launch (no settings, no record of checked content).
AppOptions benchOptions(int level, bool render, bool freshData = true) {
    AppOptions o;
    o.headless = true;
    o.render = render;
    o.echoLog = false;
    o.startLevel = level;
    o.dataDir = std::filesystem::temp_directory_path() / "numberball-bench";
    if (freshData) std::filesystem::remove_all(o.dataDir);
    if (render) o.screenshot = o.dataDir / "unused.png";  // headless drawing is on only for screenshots
    return o;
}

void tap(GameApp& app) { app.input().queue().queueTap(Screen::width() * 0.5f, Screen::height() * 0.4f); }

// The heaviest shipped level: measured by running every level headless for the same frames (level 30
// has the most moving pieces and colliders: about twice the frame cost of level 8).
constexpr int kHardestLevel = 30;

// The hardest level in play, headless: the auto-player's plan released frame by frame, so the ball is
// moving, merging and dodging throughout. When the level ends the game is built again (not timed).
void hardestLevelFrames(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    const std::vector<int> plan = AutoPlayer(benchOptions(kHardestLevel, false), kHardestLevel).solve().waits;
    std::unique_ptr<GameApp> app;
    std::unique_ptr<PlanDriver> driver;
    auto restart = [&] {
        driver.reset();
        app.reset();
        app = std::make_unique<GameApp>(benchOptions(kHardestLevel, drawn));
        app->boot();
        driver = std::make_unique<PlanDriver>(std::vector<std::vector<int>>{plan});
    };
    restart();
    for (auto _ : state) {
        if (driver->levelPlanFinished() || GameDirector::state().levelNumber != kHardestLevel) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        driver->beforeFrame(*app);
        app->step();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(hardestLevelFrames)->Arg(0)->Arg(1)->ArgName("drawn")->Unit(benchmark::kMillisecond)->UseRealTime();

// Building a level in place, as after a completed level or a retry (the old one removed first).
void initialiseLevel(benchmark::State& state) {
    GameApp app(benchOptions(int(state.range(0)), false));
    app.boot();
    app.step();
    GameDirector* director = app.engine().findObjectOfType<GameDirector>();
    for (auto _ : state) {
        state.PauseTiming();
        for (Transform* t : director->playfield->transform().children()) app.engine().destroy(&t->gameObject());
        app.step();
        state.ResumeTiming();
        director->initialiseLevel();
    }
}
BENCHMARK(initialiseLevel)->Arg(1)->Arg(8)->ArgName("level")->Unit(benchmark::kMillisecond);

// From nothing to the first frame a tap can start the run in: services, content, the first frame. As at
// every launch but the first, the data folder holds what the one before left (the record of checked
// content among it).
void launchToFirstInteractiveFrame(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    { GameApp(benchOptions(1, drawn)).boot(); }
    for (auto _ : state) {
        auto app = std::make_unique<GameApp>(benchOptions(1, drawn, false));
        app->boot();
        app->step();
        benchmark::DoNotOptimize(GameDirector::state().levelNumber);
        state.PauseTiming();  // tearing down is not part of the launch
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(launchToFirstInteractiveFrame)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("drawn")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The same at the very first launch (or the first after the content or the program changed): every level
// built and every sound decoded, and the record written.
void firstLaunchToFirstInteractiveFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        AppOptions o = benchOptions(1, state.range(0) != 0);
        state.ResumeTiming();
        auto app = std::make_unique<GameApp>(std::move(o));
        app->boot();
        app->step();
        benchmark::DoNotOptimize(GameDirector::state().levelNumber);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstLaunchToFirstInteractiveFrame)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("drawn")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The hardest level played through by the auto-player's plan, drawn (offscreen, the software
// rasteriser, 390 x 844) or not, from the first release to the next level built (the celebration
// included): the frame-time distribution, and heap allocations in the frames of the level in play.
void playedLevelFrames(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    const int level = kHardestLevel;
    std::vector<int> plan = AutoPlayer(benchOptions(level, false), level).solve().waits;
    std::vector<double> ms;
    uint64_t allocFrames = 0, allocs = 0, frames = 0;
    for (auto _ : state) {
        GameApp app(benchOptions(level, drawn));
        app.boot();
        PlanDriver driver({plan});  // from the first frame on, as the plan was solved
        const int32_t start = GameDirector::state().levelNumber;
        for (int f = 0; f < 60 * 60; ++f) {
            driver.beforeFrame(app);
            const uint64_t a0 = g_allocations.load(std::memory_order_relaxed);
            const auto t0 = std::chrono::steady_clock::now();
            app.step();
            const auto t1 = std::chrono::steady_clock::now();
            // The frame that builds the next level loads content; it is not a frame of the level in play.
            if (GameDirector::state().levelNumber != start) break;
            if (f < 10) continue;  // the first frames upload meshes and lay text out
            const uint64_t a = g_allocations.load(std::memory_order_relaxed) - a0;
            allocs += a;
            allocFrames += a != 0;
            ++frames;
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    state.counters["frames"] = double(frames);
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["worst_ms"] = ms.empty() ? 0.0 : ms.back();
    state.counters["frames_allocating"] = double(allocFrames);
    state.counters["allocations_per_frame"] = frames ? double(allocs) / double(frames) : 0.0;
}
BENCHMARK(playedLevelFrames)->Arg(0)->Arg(1)->ArgName("drawn")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace nb
