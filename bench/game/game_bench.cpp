// The whole game, headless: frames per second on the hardest level, the cost of building a level,
// and the time from launch to the first interactive frame.
#include <benchmark/benchmark.h>
#include <filesystem>

#include "app/GameApp.h"
#include "director/GameDirector.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"

namespace nb {
namespace {

AppOptions benchOptions(int level, bool render) {
    AppOptions o;
    o.headless = true;
    o.render = render;
    o.echoLog = false;
    o.startLevel = level;
    o.dataDir = std::filesystem::temp_directory_path() / "numberball-bench";
    std::filesystem::remove_all(o.dataDir);
    if (render) o.screenshot = o.dataDir / "unused.png";  // headless drawing is on only for screenshots
    return o;
}

void tap(GameApp& app) { app.input().queue().queueTap(Screen::width() * 0.5f, Screen::height() * 0.4f); }

// Level 8 in play: rings turning, sliders, a gate, the ball moving on a release every second.
void hardestLevelFrames(benchmark::State& state) {
    GameApp app(benchOptions(8, state.range(0) != 0));
    app.boot();
    tap(app);
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 60 == 0) tap(app);
        app.step();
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

// From nothing to the first frame a tap can start the run in: services, content, the first frame.
void launchToFirstInteractiveFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto app = std::make_unique<GameApp>(benchOptions(1, state.range(0) != 0));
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

}  // namespace
}  // namespace nb
