// The UI's per-frame cost: a game HUD that does not change, one whose score or bar changes every frame,
// moving ball labels, raw text layout and hit testing. "allocs/frame" counts heap allocations inside
// the measured loop (operator new is counted in this executable), which should be 0 in steady state.
// With the GL backend the time is the main thread's: laying out, building and submitting the draws to
// the driver (Mesa's software rasteriser here, so the figures say little about a phone's GPU).

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <new>

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {
std::atomic<uint64_t> gAllocs{0};
}

void* operator new(size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace nb {
namespace {

// A results screen: a dark panel, a title, score lines, a progress bar and two buttons with captions.
struct Hud {
    explicit Hud(UiBackend backend) {
        Screen::set(390, 844);
        if (backend == UiBackend::OpenGL) {
            std::string error;
            gl = test::GlTestContext::create(390, 844, &error);
            if (!gl) failed = error;
        }
        ui = std::make_unique<UiSystem>(engine, backend);
        engine.addSystem(ui.get());
        GameObject* canvas = engine.createObject("canvas");
        canvas->addComponent<Canvas>();
        GameObject* panel = add("panel", canvas, {20, 100, 350, 644});
        panel->addComponent<UiImage>()->color = {0.1f, 0.1f, 0.15f, 0.9f};
        title = add("title", panel, {0, 560, 350, 80})->addComponent<Text>();
        title->text = "LEVEL COMPLETE";
        title->fontSize = 36;
        title->gameObject().addComponent<Outline>();
        for (int i = 0; i < 6; ++i) {
            auto* t = add("line", panel, {20, 480.f - 40 * float(i), 310, 36})->addComponent<Text>();
            t->text = "Best streak 12";
            t->fontSize = 24;
        }
        score = add("score", panel, {20, 200, 310, 40})->addComponent<Text>();
        score->setNumber(0);
        add("track", panel, {25, 160, 300, 24})->addComponent<UiImage>()->color = {0.3f, 0.3f, 0.3f, 1};
        bar = add("fill", panel, {25, 160, 300, 24})->addComponent<UiImage>();
        bar->type = ImageType::Filled;
        bar->fillAmount = 0.5f;
        for (int i = 0; i < 2; ++i) {
            GameObject* b = add("button", panel, {20.f + 160 * float(i), 20, 150, 40});
            b->addComponent<UiImage>();
            b->addComponent<Button>();
            auto* caption = add("caption", b, {0, 0, 150, 40})->addComponent<Text>();
            caption->text = i ? "Next" : "Retry";
            caption->alignment = TextAnchor::MiddleCenter;
        }
        frame();
    }
    // `r` is relative to the parent's lower-left corner.
    GameObject* add(const char* name, GameObject* parent, UiRect r) {
        GameObject* o = engine.createObject(name, &parent->transform());
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = r.min();
        rt->sizeDelta = r.size();
        return o;
    }
    void frame() {
        if (gl) gl->clear(0, 0, 0);
        engine.frame(1.0 / 60);
        if (gl) glFinish();
    }
    // Only engine.frame() is timed: the clear stands in for the 3D pass, and the software rasteriser's
    // finishing work is the driver's, not the UI's.
    void timedFrame(benchmark::State& state) {
        if (!gl) {
            engine.frame(1.0 / 60);
            return;
        }
        state.PauseTiming();
        gl->clear(0, 0, 0);
        glFinish();
        state.ResumeTiming();
        engine.frame(1.0 / 60);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    Engine engine;
    std::unique_ptr<test::GlTestContext> gl;
    std::unique_ptr<UiSystem> ui;
    Text* title = nullptr;
    Text* score = nullptr;
    UiImage* bar = nullptr;
    std::string failed;
};

template <class F>
void runFrames(benchmark::State& state, Hud& hud, F&& change) {
    if (!hud.failed.empty()) {
        state.SkipWithError(hud.failed.c_str());
        return;
    }
    for (int i = 0; i < 3; ++i) change(i), hud.frame();  // warm: atlas, buffers, scratch
    const uint64_t a0 = gAllocs.load();
    int i = 3;
    for (auto _ : state) {
        change(i++);
        hud.timedFrame(state);
    }
    state.counters["allocs/frame"] = double(gAllocs.load() - a0) / double(state.iterations());
    state.counters["draws"] = hud.ui->stats().drawCalls;
}

void BM_HudUnchanged(benchmark::State& state) {
    Hud hud(UiBackend(state.range(0)));
    runFrames(state, hud, [](int) {});
}
BENCHMARK(BM_HudUnchanged)->Arg(int(UiBackend::Null))->Arg(int(UiBackend::OpenGL))->ArgName("gl");

void BM_HudScoreChangesEveryFrame(benchmark::State& state) {
    Hud hud(UiBackend(state.range(0)));
    runFrames(state, hud, [&](int i) { hud.score->setNumber(1000 + i); });
}
BENCHMARK(BM_HudScoreChangesEveryFrame)->Arg(int(UiBackend::Null))->Arg(int(UiBackend::OpenGL))->ArgName("gl");

void BM_HudBarMovesEveryFrame(benchmark::State& state) {
    Hud hud(UiBackend(state.range(0)));
    runFrames(state, hud, [&](int i) { hud.bar->fillAmount = float(i % 100) / 100.f; });
}
BENCHMARK(BM_HudBarMovesEveryFrame)->Arg(int(UiBackend::Null))->Arg(int(UiBackend::OpenGL))->ArgName("gl");

// Ball labels: N moving TextMeshes, turned to the camera every frame, numbers changing now and then.
void BM_MovingBallLabels(benchmark::State& state) {
    Hud hud(UiBackend::OpenGL);
    if (!hud.failed.empty()) {
        state.SkipWithError(hud.failed.c_str());
        return;
    }
    const Mat4 view = glm::lookAtLH(Vec3(0, 5, -8), Vec3(0), Vec3(0, 1, 0));
    hud.ui->setWorldViewProjection(glm::perspectiveLH_NO(glm::radians(60.f), 390.f / 844.f, 0.3f, 100.f) * view);
    std::vector<TextMesh*> labels;
    for (int i = 0; i < state.range(0); ++i) {
        auto* t = hud.engine.createObject("label")->addComponent<TextMesh>();
        t->setNumber(i * 3);
        t->characterSize = 0.4f;
        labels.push_back(t);
    }
    runFrames(state, hud, [&](int f) {
        for (size_t i = 0; i < labels.size(); ++i) {
            Transform& tr = labels[i]->transform();
            tr.setPosition({std::sin(float(f) * 0.01f + float(i)) * 3.f, 0.5f, float(i % 6)});
            tr.lookAt(Vec3(0, 5, -8));
            if (f % 30 == 0) labels[i]->setNumber(f / 30 + int(i));
        }
    });
}
BENCHMARK(BM_MovingBallLabels)->Arg(30)->Arg(200)->ArgName("labels");

void BM_LayoutScoreLine(benchmark::State& state) {
    auto font = Font::defaultFont();
    TextSettings s;
    s.size = 24;
    s.wrapWidth = 300;
    std::vector<GlyphQuad> quads;
    for (auto _ : state) {
        quads.clear();
        layoutText(*font, "Score 1250  Best 9800", s, {0, 0, 300, 40}, TextAnchor::MiddleCenter, quads);
        benchmark::DoNotOptimize(quads.data());
    }
}
BENCHMARK(BM_LayoutScoreLine);

void BM_HitTestPress(benchmark::State& state) {
    Hud hud(UiBackend::Null);
    float x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hud.ui->isPointerOverUi({x, 140}));
        x = x > 390 ? 0 : x + 7;
    }
}
BENCHMARK(BM_HitTestPress);

}  // namespace
}  // namespace nb
