/*
 * Starts SDL video, opens a window with an OpenGL context, and tracks its size, focus and
 * visibility as events arrive. The constructor tries one context type through open, then the
 * other, and pins the loaded libraries once one succeeds. pumpEvents updates the state flags and,
 * on a resize, calls refreshSize, which passes the drawable size to Screen. The coordinate
 * conversions read those same stored sizes, so they are only as fresh as the last refresh.
 */
#include "platform/render/Window.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>
#include <stdexcept>

#include "platform/core/Screen.h"

namespace nb {

namespace {

// RTLD_NOLOAD finds only libraries already in memory, so this marks them without loading anything
// new. The main program is listed with an empty name and is skipped. Returning 0 makes
// dl_iterate_phdr go on; any other value would end the walk.
int pinObject(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name && *info->dlpi_name) {
        // A second reference marked no-delete; the handle is never closed on purpose.
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return 0;
}

// Keeps the GL driver stack (EGL/GLX, the DRI driver, LLVM) loaded for the life of the process once a
// context has been made. SDL unloads it with its last window; pinned, a later window (tests, the
// headless tools) does not reload it, and leak checkers still see the driver's allocations owned by
// its globals rather than by an unmapped library.
void pinGlDriver() {
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    dl_iterate_phdr(pinObject, nullptr);
}

}  // namespace

Window::Window(const WindowOptions& o) {
    // The driver is asked for through a hint held only while video starts, not through the process
    // environment: a later window in the same process gets the desktop's driver again.
    if (o.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (o.offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) throw std::runtime_error(std::string("SDL video could not start: ") + SDL_GetError());
    sdlStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;

    std::string errFirst, errSecond;
    const bool first = o.preferGles;
    // The second attempt runs only when the first fails. By default that means 3.3 core, then ES
    // 3.0; preferGles swaps them. Both errors are kept for the message.
    if (!open(o, first, errFirst) && !open(o, !first, errSecond)) {
        // A throwing constructor does not run the destructor, so the SDL start is undone here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        sdlStarted_ = false;
        throw std::runtime_error("no OpenGL window (" + std::string(first ? "ES 3.0" : "3.3 core") + ": " + errFirst +
                                 "; " + (first ? "3.3 core" : "ES 3.0") + ": " + errSecond + ")");
    }
    // Has to follow a successful open: the walk sees only libraries that are loaded by now, and it
    // runs once per process.
    pinGlDriver();
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);  // not every driver offers it; no vsync is fine then
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    glVersion_ = v ? v : "";
    refreshSize();
}

std::unique_ptr<Window> Window::tryCreate(const WindowOptions& o, std::string* error) {
    try {
        return std::make_unique<Window>(o);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

bool Window::open(const WindowOptions& o, bool gles, std::string& error) {
    // The attributes must be set before the window is created, because SDL uses them to choose its
    // pixel format. The reset drops what an earlier attempt left.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    window_ =
        SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window_) {
        error = SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = SDL_GetError();
        // The window goes too, leaving both handles null, so the next attempt can create its own
        // with different attributes.
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    gles_ = gles;
    return true;
}

Window::~Window() {
    // The context goes before its window, and the video subsystem last, since each depends on the
    // next.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::refreshSize() {
    SDL_GetWindowSize(window_, &width_, &height_);
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    // Without a usable drawable size the logical size stands in, which gives a scale of 1.
    if (drawableWidth_ <= 0 || drawableHeight_ <= 0) {
        drawableWidth_ = width_;
        drawableHeight_ = height_;
    }
    // A window 390 wide with a drawable 1170 wide gives 3; a zero width gives 1 instead of a
    // division by zero.
    const float dpi = width_ > 0 ? float(drawableWidth_) / float(width_) : 1.f;
    Screen::set(drawableWidth_, drawableHeight_, dpi);
}

Vec2 Window::pixelScale() const {
    return {width_ > 0 ? float(drawableWidth_) / float(width_) : 1.f,
            height_ > 0 ? float(drawableHeight_) / float(height_) : 1.f};
}

Vec2 Window::windowToScreen(Vec2 p) const {
    const Vec2 s = pixelScale();
    // With a 390 by 844 window and a 1170 by 2532 drawable, the top-left (0, 0) becomes (0, 2532)
    // and the bottom-right (390, 844) becomes (1170, 0).
    return {p.x * s.x, float(drawableHeight_) - p.y * s.y};
}

bool Window::pumpEvents(const std::function<void(const SDL_Event&)>& sink) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // The loop goes on after a quit request, so the remaining events still reach the
                // sink. quit_ is not cleared here, so later calls return false too.
                quit_ = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                background_ = true;
                break;
            case SDL_APP_WILLENTERFOREGROUND:
            case SDL_APP_DIDENTERFOREGROUND:
                background_ = false;
                break;
            case SDL_WINDOWEVENT:
                // Focus, hidden and minimised are separate flags because one can end while another
                // lasts: a window restored without focus stays paused.
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        refreshSize();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused_ = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused_ = true;
                        break;
                    case SDL_WINDOWEVENT_HIDDEN:
                        hidden_ = true;
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                        hidden_ = false;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimized_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        minimized_ = false;
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
        if (sink) sink(e);
    }
    return !quit_;
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

}  // namespace nb
