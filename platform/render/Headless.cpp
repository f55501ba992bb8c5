/*
 * Runs an engine without a visible window and can save what it drew. The environment must be set
 * before the window is made, and the window's GL context must exist before the renderer; teardown
 * goes the other way. After that run() drives each frame: events, engine, optional screenshot,
 * swap.
 */
#include "platform/render/Headless.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace nb {

void prepareHeadlessEnvironment() {
    // The final 0 keeps a value that is already set, so a caller can still choose another driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::error_code ec;
        auto dir = std::filesystem::temp_directory_path(ec) / ("nb-runtime-" + std::to_string(::getuid()));
        std::filesystem::create_directories(dir, ec);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
    }
}

HeadlessRenderer::HeadlessRenderer(Engine& engine, Options o) : engine_(engine) {
    prepareHeadlessEnvironment();
    WindowOptions w;
    w.width = o.width;
    w.height = o.height;
    w.offscreen = true;
    w.vsync = false;
    w.preferGles = o.preferGles;
    window_ = std::make_unique<Window>(w);
    renderer_ = std::make_unique<Renderer>(engine, RenderBackend::OpenGL);
    engine.addSystem(renderer_.get());
}

std::unique_ptr<HeadlessRenderer> HeadlessRenderer::tryCreate(Engine& engine, Options o, std::string* error) {
    try {
        return std::make_unique<HeadlessRenderer>(engine, o);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

HeadlessRenderer::~HeadlessRenderer() {
    renderer_.reset();  // before the context goes
    window_.reset();
}

bool HeadlessRenderer::run(int frames, const std::filesystem::path& png, double dt,
                           const std::function<void(const SDL_Event&)>& sink, std::string* error) {
    bool ok = true;
    for (int i = 0; i < frames; ++i) {
        window_->pumpEvents(sink);
        engine_.frame(dt);
        // Saved before swap(), because the back buffer's contents are undefined afterwards.
        if (i == frames - 1 && !png.empty()) ok = renderer_->saveScreenshot(png, error);
        window_->swap();
    }
    // With no frames to run, the scene is drawn once without advancing the engine, so there is
    // still a picture to save.
    if (frames <= 0 && !png.empty()) {
        renderer_->render();
        ok = renderer_->saveScreenshot(png, error);
    }
    return ok;
}

}  // namespace nb
