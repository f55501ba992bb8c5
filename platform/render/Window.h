#pragma once
#include <SDL.h>
#include <functional>
#include <memory>
#include <string>

#include "platform/math/Math.h"

namespace nb {

struct WindowOptions {
    std::string title = "Number Ball";
    int width = 390;  // logical pixels (phone portrait)
    int height = 844;
    bool resizable = true;
    bool highDpi = true;      // the drawable may have more pixels than the window
    bool vsync = true;        // where the platform offers it
    bool offscreen = false;   // no visible window: asks SDL for its offscreen driver (the environment is left alone)
    bool preferGles = false;  // try OpenGL ES 3.0 before desktop 3.3 core
};

// The SDL window and its GL context (3.3 core, or ES 3.0 where that is all there is), current on the
// calling thread. Keeps Screen at the drawable size. Offscreen when SDL_VIDEODRIVER=offscreen.
class Window {
public:
    // Throws std::runtime_error with SDL's reason when no window or context can be made.
    explicit Window(const WindowOptions& options = {});
    // As the constructor, but returns null and the reason instead of throwing.
    static std::unique_ptr<Window> tryCreate(const WindowOptions& options = {}, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Polls every pending event. Window events are handled here first (resize -> Screen::set with the
    // drawable size; focus lost / hidden / minimised / app in background -> paused(); the opposites ->
    // resumed), then every event goes to `sink` (input). Returns false once quit was asked for.
    bool pumpEvents(const std::function<void(const SDL_Event&)>& sink = {});
    void swap();

    bool paused() const { return !focused_ || hidden_ || minimized_ || background_; }
    // Paused only because another window has the focus: still on screen, so a pause sign can be drawn.
    bool visibleWithoutFocus() const { return !focused_ && !hidden_ && !minimized_ && !background_; }
    bool focused() const { return focused_; }
    bool quitRequested() const { return quit_; }

    // Logical window size (what SDL's mouse coordinates use) and drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    // Drawable pixels per logical pixel, per axis.
    Vec2 pixelScale() const;
    // A point in SDL window coordinates (logical, origin top-left, y down) as Screen pixels (drawable,
    // origin bottom-left, y up): the convention of Camera and the pointer.
    Vec2 windowToScreen(Vec2 logical) const;

    bool isGles() const { return gles_; }
    bool offscreen() const { return offscreen_; }
    const std::string& glVersion() const { return glVersion_; }
    SDL_Window* sdlWindow() const { return window_; }
    SDL_GLContext glContext() const { return context_; }
    void setTitle(const std::string& title);
    // Makes this window's context current again (after another library switched contexts).
    void makeCurrent();

private:
    bool open(const WindowOptions& o, bool gles, std::string& error);
    void refreshSize();

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlStarted_ = false;
    bool gles_ = false;
    bool offscreen_ = false;
    std::string glVersion_;
    int width_ = 0, height_ = 0, drawableWidth_ = 0, drawableHeight_ = 0;
    bool focused_ = true, hidden_ = false, minimized_ = false, background_ = false, quit_ = false;
};

}  // namespace nb
