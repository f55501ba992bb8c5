// SDL opened when first called, not when the program starts. Debian's SDL brings some fifty libraries
// with it (X11, Wayland, PulseAudio, ALSA, D-Bus, codecs); a headless run that opens no window and no
// audio device needs none of them, and linking them cost a fifth of its start-up and about 5 MiB of
// resident memory. The game calls SDL as usual: these definitions of the functions it uses forward to
// the library, opened on the first call. The declarations come from SDL's own header, so a signature
// that does not match it does not compile. Where the library cannot be opened, every call fails the way
// SDL reports a failure, and SDL_GetError says why.
#if !defined(__EMSCRIPTEN__) && defined(__linux__)

#include <SDL.h>
#include <chrono>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Library {
    void* handle = nullptr;
    std::string error;
};

Library& library() {
    static Library lib = [] {
        Library l;
        l.handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            const char* e = dlerror();
            l.error = std::string("SDL could not be loaded: ") + (e ? e : "unknown error");
        }
        return l;
    }();
    return lib;
}

void* symbol(const char* name) {
    Library& l = library();
    return l.handle ? dlsym(l.handle, name) : nullptr;
}

}  // namespace

// One forwarding definition per function: `fail` is what the call returns without the library.
#define NB_SDL_FORWARD(ret, name, params, args, fail)             \
    extern "C" ret SDLCALL name params {                          \
        using Fn = ret(SDLCALL*) params;                          \
        static const Fn fn = reinterpret_cast<Fn>(symbol(#name)); \
        if (!fn) return fail;                                     \
        return fn args;                                           \
    }
#define NB_SDL_FORWARD_VOID(name, params, args)                   \
    extern "C" void SDLCALL name params {                         \
        using Fn = void(SDLCALL*) params;                         \
        static const Fn fn = reinterpret_cast<Fn>(symbol(#name)); \
        if (fn) fn args;                                          \
    }

extern "C" const char* SDLCALL SDL_GetError(void) {
    using Fn = const char*(SDLCALL*)(void);
    static const Fn fn = reinterpret_cast<Fn>(symbol("SDL_GetError"));
    return fn ? fn() : library().error.c_str();
}

// Clocks keep working without the library (a run loop asks for them before anything else).
extern "C" Uint64 SDLCALL SDL_GetPerformanceCounter(void) {
    using Fn = Uint64(SDLCALL*)(void);
    static const Fn fn = reinterpret_cast<Fn>(symbol("SDL_GetPerformanceCounter"));
    if (fn) return fn();
    return Uint64(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
extern "C" Uint64 SDLCALL SDL_GetPerformanceFrequency(void) {
    using Fn = Uint64(SDLCALL*)(void);
    static const Fn fn = reinterpret_cast<Fn>(symbol("SDL_GetPerformanceFrequency"));
    return fn ? fn() : Uint64(1000000000);
}
extern "C" void SDLCALL SDL_Delay(Uint32 ms) {
    using Fn = void(SDLCALL*)(Uint32);
    static const Fn fn = reinterpret_cast<Fn>(symbol("SDL_Delay"));
    if (fn) fn(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

NB_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
NB_SDL_FORWARD_VOID(SDL_QuitSubSystem, (Uint32 flags), (flags))
NB_SDL_FORWARD(SDL_bool, SDL_SetHintWithPriority, (const char* name, const char* value, SDL_HintPriority priority),
               (name, value, priority), SDL_FALSE)
NB_SDL_FORWARD(SDL_bool, SDL_ResetHint, (const char* name), (name), SDL_FALSE)
NB_SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)

// Events.
NB_SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
NB_SDL_FORWARD(int, SDL_PushEvent, (SDL_Event * event), (event), -1)

// Windows and OpenGL contexts.
NB_SDL_FORWARD(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
               (title, x, y, w, h, flags), nullptr)
NB_SDL_FORWARD_VOID(SDL_DestroyWindow, (SDL_Window * window), (window))
NB_SDL_FORWARD_VOID(SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
NB_SDL_FORWARD_VOID(SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h))
NB_SDL_FORWARD_VOID(SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
NB_SDL_FORWARD(Uint32, SDL_GetWindowID, (SDL_Window * window), (window), 0)
NB_SDL_FORWARD(int, SDL_GL_SetAttribute, (SDL_GLattr attr, int value), (attr, value), -1)
NB_SDL_FORWARD_VOID(SDL_GL_ResetAttributes, (void), ())
NB_SDL_FORWARD(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window), nullptr)
NB_SDL_FORWARD_VOID(SDL_GL_DeleteContext, (SDL_GLContext context), (context))
NB_SDL_FORWARD(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context), -1)
NB_SDL_FORWARD(SDL_GLContext, SDL_GL_GetCurrentContext, (void), (), nullptr)
NB_SDL_FORWARD(int, SDL_GL_SetSwapInterval, (int interval), (interval), -1)
NB_SDL_FORWARD_VOID(SDL_GL_SwapWindow, (SDL_Window * window), (window))
NB_SDL_FORWARD_VOID(SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))

// Game controllers.
NB_SDL_FORWARD(SDL_GameController*, SDL_GameControllerOpen, (int joystickIndex), (joystickIndex), nullptr)
NB_SDL_FORWARD(SDL_GameController*, SDL_GameControllerFromInstanceID, (SDL_JoystickID id), (id), nullptr)
NB_SDL_FORWARD_VOID(SDL_GameControllerClose, (SDL_GameController * controller), (controller))

// Audio: the device and reading sounds.
NB_SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice,
               (const char* device, int iscapture, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                int allowedChanges),
               (device, iscapture, desired, obtained, allowedChanges), 0)
NB_SDL_FORWARD_VOID(SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pauseOn), (dev, pauseOn))
NB_SDL_FORWARD_VOID(SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev))
NB_SDL_FORWARD(SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size), nullptr)
NB_SDL_FORWARD(SDL_AudioSpec*, SDL_LoadWAV_RW,
               (SDL_RWops * src, int freesrc, SDL_AudioSpec* format, Uint8** audioBuf, Uint32* audioLen),
               (src, freesrc, format, audioBuf, audioLen), nullptr)
NB_SDL_FORWARD_VOID(SDL_FreeWAV, (Uint8 * audioBuf), (audioBuf))
NB_SDL_FORWARD(int, SDL_BuildAudioCVT,
               (SDL_AudioCVT * cvt, SDL_AudioFormat srcFormat, Uint8 srcChannels, int srcRate,
                SDL_AudioFormat dstFormat, Uint8 dstChannels, int dstRate),
               (cvt, srcFormat, srcChannels, srcRate, dstFormat, dstChannels, dstRate), -1)
NB_SDL_FORWARD(int, SDL_ConvertAudio, (SDL_AudioCVT * cvt), (cvt), -1)

#endif
