// The whole game, headless: frames per second on the hardest level, the cost of building a level,
// and the time from launch to the first interactive frame.
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <epoxy/gl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "app/AutoPlayer.h"
#include "app/GameApp.h"
#include "bench/support/CountingNew.h"
#include "director/GameDirector.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"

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

// The vertices of a frame's mesh draws; zero from a build that does not count them (the baseline of
// scripts/bench.sh is built with these sources).
template <class Stats>
double verticesOf(const Stats& s) {
    if constexpr (requires { s.vertices; }) return double(s.vertices);
    else return 0.0;
}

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
// A drawn frame is timed until the driver has drawn it: an offscreen window has no display to wait
// for, so the driver would otherwise queue frames and pay for dozens of them in whichever later frame
// has to wait (a texture upload), which hides the cost of a frame and makes up a worst one.
// NB_ALLOC_SITES=1 in the environment prints each frame that allocated and, at the end, where those
// allocations come from (see CountingNew.h).
void playedLevelFrames(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    const int level = kHardestLevel;
    std::vector<int> plan = AutoPlayer(benchOptions(level, false), level).solve().waits;
    alloc::startTracingFromEnvironment();
    std::vector<double> ms;
    uint64_t allocFrames = 0, allocs = 0, frames = 0;
    double worst = -1.0, drawCalls = 0.0, vertices = 0.0, maxVertices = 0.0;
    int worstFrame = -1;
    for (auto _ : state) {
        GameApp app(benchOptions(level, drawn));
        app.boot();
        PlanDriver driver({plan});  // from the first frame on, as the plan was solved
        const int32_t start = GameDirector::state().levelNumber;
        for (int f = 0; f < 60 * 60; ++f) {
            driver.beforeFrame(app);
            const uint64_t a0 = alloc::count();
            alloc::beginFrame();
            const auto t0 = std::chrono::steady_clock::now();
            app.step();
            if (drawn) glFinish();
            const auto t1 = std::chrono::steady_clock::now();
            // The frame that builds the next level loads content; it is not a frame of the level in play.
            // The first frames upload meshes and lay text out.
            const bool inPlay = GameDirector::state().levelNumber == start && f >= 10;
            alloc::endFrame(inPlay, f);
            if (GameDirector::state().levelNumber != start) break;
            if (!inPlay) continue;
            const uint64_t a = alloc::count() - a0;
            allocs += a;
            allocFrames += a != 0;
            if (a && alloc::tracing())
                std::fprintf(stderr, "frame %d: %llu heap allocations\n", f, (unsigned long long)a);
            ++frames;
            const double t = std::chrono::duration<double, std::milli>(t1 - t0).count();
            ms.push_back(t);
            if (t > worst) worst = t, worstFrame = f;
            const RenderStats& rs = app.renderer()->stats();
            drawCalls += rs.drawCalls;
            vertices += verticesOf(rs);
            maxVertices = std::max(maxVertices, verticesOf(rs));
        }
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    const double n = frames ? double(frames) : 1.0;
    state.counters["frames"] = double(frames);
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["worst_ms"] = ms.empty() ? 0.0 : ms.back();
    state.counters["worst_frame"] = double(worstFrame);  // frames since the level was built
    state.counters["draw_calls"] = drawCalls / n;        // the 3D pass, per frame
    state.counters["vertices"] = vertices / n;           // per frame, handed to the vertex shader
    state.counters["vertices_max"] = maxVertices;
    state.counters["frames_allocating"] = double(allocFrames);
    state.counters["allocations_per_frame"] = frames ? double(allocs) / double(frames) : 0.0;
    alloc::printSites(stderr, drawn ? "level in play, drawn" : "level in play, headless");
}
BENCHMARK(playedLevelFrames)->Arg(0)->Arg(1)->ArgName("drawn")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace nb
