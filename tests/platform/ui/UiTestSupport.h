#pragma once
// Shared by the UI tests and the UI benchmark: a hidden GL context with an offscreen framebuffer to
// draw into and read back, and a minimal content context for asset loaders.

#include <SDL2/SDL.h>
#include <array>
#include <cstdlib>
#include <epoxy/gl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ContentError.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"

namespace nb::test {

// An offscreen RGBA8 + depth framebuffer of w x h pixels in a hidden SDL window's context (desktop
// GL 3.3 core, else GLES 3.0). SDL_VIDEODRIVER=offscreen (set here if unset) gives EGL on Mesa.
//
// The window and context are made once per process and kept: deleting a Mesa context leaks a little
// inside the driver, which LeakSanitizer would report at exit. Each test gets its own framebuffer.
class GlTestContext {
public:
    static std::unique_ptr<GlTestContext> create(int w, int h, std::string* error) {
        if (!shared(error)) return nullptr;
        std::unique_ptr<GlTestContext> c(new GlTestContext());
        c->w_ = w;
        c->h_ = h;
        glGenFramebuffers(1, &c->fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, c->fbo_);
        glGenRenderbuffers(1, &c->color_);
        glBindRenderbuffer(GL_RENDERBUFFER, c->color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c->color_);
        glGenRenderbuffers(1, &c->depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, c->depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->depth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            if (error) *error = "offscreen framebuffer incomplete";
            return nullptr;
        }
        glViewport(0, 0, w, h);
        return c;
    }

    ~GlTestContext() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
    }

    bool isEs() const { return !epoxy_is_desktop_gl(); }
    int width() const { return w_; }
    int height() const { return h_; }

    // What the 3D pass would leave: a cleared colour and depth buffer.
    void clear(float r, float g, float b, float depth = 1.f) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, w_, h_);
        glDepthMask(GL_TRUE);
        glClearColor(r, g, b, 1.f);
        if (epoxy_is_desktop_gl()) glClearDepth(depth);
        else glClearDepthf(depth);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // All pixels, bottom row first (GL's order, the engine's screen convention).
    std::vector<std::array<uint8_t, 4>> readPixels() const {
        std::vector<std::array<uint8_t, 4>> px(size_t(w_) * size_t(h_));
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

private:
    GlTestContext() = default;
    static bool shared(std::string* error) {
        static SDL_Window* window = nullptr;
        static SDL_GLContext context = nullptr;
        static std::string failure;
        if (context) return SDL_GL_MakeCurrent(window, context) == 0;
        if (!failure.empty()) {
            if (error) *error = failure;
            return false;
        }
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            static std::string dir = std::filesystem::temp_directory_path().string();
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            failure = std::string("SDL video: ") + SDL_GetError();
        } else if (!(window = SDL_CreateWindow("nb-ui-test", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN))) {
            failure = std::string("SDL window: ") + SDL_GetError();
        } else {
            const struct {
                int profile, major, minor;
            } tries[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
            for (auto t : tries) {
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
                if ((context = SDL_GL_CreateContext(window))) break;
            }
            if (!context) failure = std::string("GL context: ") + SDL_GetError();
        }
        if (!context) {
            if (error) *error = failure;
            return false;
        }
        return SDL_GL_MakeCurrent(window, context) == 0;
    }
    int w_ = 0, h_ = 0;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

// A content context rooted at `root`: paths may not leave it; failures throw ContentLoadError.
class TestLoadContext : public LoadContext {
public:
    TestLoadContext(Engine& engine, std::filesystem::path root) : engine_(engine), root_(std::move(root)) {}
    [[noreturn]] void fail(std::string_view message) override { throw ContentLoadError(std::string(message)); }
    void push(std::string_view) override {}
    void push(size_t) override {}
    void pop() override {}
    void resolveReference(std::string_view, std::function<std::string(Object*)>) override {}
    GameObject* loadTemplate(std::string_view) override {
        fail("no templates here");
        return nullptr;
    }
    std::shared_ptr<void> loadAsset(std::type_index, std::string_view path, const AssetLoader& loader) override {
        return loader(path, *this);
    }
    std::filesystem::path resolvePath(std::string_view path) override {
        std::filesystem::path p = std::filesystem::path(path).lexically_normal();
        if (p.is_absolute() || p.empty() || *p.begin() == "..")
            fail("path \"" + std::string(path) + "\" leaves the content root");
        return root_ / p;
    }
    Engine& engine() override { return engine_; }

private:
    Engine& engine_;
    std::filesystem::path root_;
};

}  // namespace nb::test
