#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

namespace nb {

struct HeadlessOptions {
    int width = 390;  // drawable pixels
    int height = 844;
    bool preferGles = false;
};

// An offscreen window plus an OpenGL renderer on an engine: for `--headless --screenshot out.png
// --frames N`, tests and benchmarks. Sets SDL_VIDEODRIVER=offscreen (and a private XDG_RUNTIME_DIR when
// none is set) before SDL starts. Its renderer joins the engine's frame; add the UI after constructing
// it, then run().
class HeadlessRenderer {
public:
    using Options = HeadlessOptions;
    // Throws std::runtime_error when no GL context can be made.
    HeadlessRenderer(Engine& engine, Options options);
    explicit HeadlessRenderer(Engine& engine) : HeadlessRenderer(engine, Options{}) {}
    // Null (with the reason) instead of throwing: for tests that skip without GL.
    static std::unique_ptr<HeadlessRenderer> tryCreate(Engine& engine, Options options = {},
                                                       std::string* error = nullptr);
    ~HeadlessRenderer();

    Window& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }

    // Runs `frames` engine frames of `dt` seconds (events go to `sink`), writes the last one as a PNG
    // when `png` is not empty, and swaps after each frame. False (with the reason) if the PNG fails.
    bool run(int frames, const std::filesystem::path& png = {}, double dt = 1.0 / 60.0,
             const std::function<void(const SDL_Event&)>& sink = {}, std::string* error = nullptr);

private:
    Engine& engine_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
};

// Sets the variables a headless SDL run needs when they are not set: the offscreen video driver, the
// dummy audio driver and a private runtime directory (SDL warns without one).
void prepareHeadlessEnvironment();

}  // namespace nb
