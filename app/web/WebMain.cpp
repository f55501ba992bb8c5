// The browser version's entry point: the same GameApp as the desktop game, driven by the browser's
// animation frames instead of a blocking loop. The page (web/shell.html) has already mounted the data
// folder from IndexedDB and unpacked the content before main() runs; it shows what goes wrong in words.
#include <SDL.h>
#include <algorithm>
#include <cstdint>
#include <emscripten.h>
#include <exception>
#include <memory>
#include <string>

#include "app/GameApp.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/storage/SaveHook.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Font.h"

namespace {

// The page's side of the bridge, window.nbPage in web/shell.html.
EM_JS(void, pageReady, (), {
    if (window.nbPage) window.nbPage.ready();
});
EM_JS(void, pageFatal, (const char* title, const char* detail), {
    if (window.nbPage) window.nbPage.fatal(UTF8ToString(title), UTF8ToString(detail));
});
EM_JS(void, pagePersist, (), {
    if (window.nbPage) window.nbPage.persist();
});
EM_JS(void, pageNotice, (const char* text), {
    if (window.nbPage) window.nbPage.notice(UTF8ToString(text));
});
// Hidden, or waiting for the phone to be turned upright.
EM_JS(int, pageHidden, (), { return (window.nbPage ? window.nbPage.paused() : document.hidden) ? 1 : 0; });
// ?level=N in the address: start at level N, as the desktop game's --level (for trying a level).
EM_JS(int, pageLevelParameter, (), {
    var n = parseInt(new URLSearchParams(location.search).get("level") || "0", 10);
    return n > 0 && n < 100000 ? n : 0;
});

}  // namespace

// web/library_numberball.js: brings in the helpers SDL's browser audio calls.
extern "C" void nb_web_link_audio_helpers();

namespace {

struct WebLoop {
    std::unique_ptr<nb::GameApp> app;
    double lastMs = 0;
    bool firstFrame = true;
    // The time one step() takes (update, physics, the draw calls; a GL call waits when the GPU is behind),
    // as a moving average.
    double stepMsAverage = 0;
    uint64_t frames = 0;
    std::string state;  // the last nb_state_json() answer, alive until the next call
    // Save attempts seen so far; a new attempt that leaves the store dirty is a save that failed.
    uint64_t saveAttemptsSeen = 0;
    bool toldSaveFailed = false;
};

WebLoop g_loop;

void stop(const char* title, const std::string& detail) {
    emscripten_cancel_main_loop();
    pageFatal(title, detail.c_str());
}

// What the player is told, in words on the page, when the saved progress was not what the game found.
const char* loadNotice(nb::Settings::LoadResult result) {
    using R = nb::Settings::LoadResult;
    switch (result) {
        case R::RecoveredFromBackup:
            return "Your saved progress was damaged. The game went on from its last good copy, so the most "
                   "recent change may be missing.";
        case R::CorruptFellBackToDefaults:
            return "Your saved progress was damaged and no good copy was left, so the game starts fresh. "
                   "The damaged file is kept aside.";
        case R::Unreadable:
            return "Your saved progress could not be read. The game leaves it untouched and saves nothing "
                   "while you play, so a reload starts from it again.";
        case R::Fresh:
        case R::Loaded:
            break;
    }
    return nullptr;
}

// Once per run: a save that did not reach its file (the store keeps the values and tries again later).
void watchSaves(WebLoop& loop) {
    nb::Settings& s = loop.app->settings();
    const uint64_t attempts = s.saveAttempts();
    if (attempts == loop.saveAttemptsSeen) return;
    loop.saveAttemptsSeen = attempts;
    if (s.dirty() && !loop.toldSaveFailed && s.loadResult() != nb::Settings::LoadResult::Unreadable) {
        loop.toldSaveFailed = true;
        pageNotice("Your progress cannot be saved right now. You can keep playing; the game keeps trying.");
    }
}

void frame() {
    WebLoop& loop = g_loop;
    const double now = emscripten_get_now();
    if (pageHidden()) {
        // Paused while hidden; on return the game goes on where it was instead of jumping ahead.
        loop.lastMs = now;
        return;
    }
    // The game's frame rate, on displays that refresh faster (120 Hz phones): skip animation frames that
    // come sooner than it asks for, with a little slack for the display's jitter.
    const int fps = loop.app->engine().time().targetFrameRate();
    if (!loop.firstFrame && fps > 0 && now - loop.lastMs < 1000.0 / fps - 2.0) return;
    // The browser's clock, with the same cap as the desktop loop so a stall never becomes a jump.
    const double dt = loop.firstFrame ? 1.0 / 60 : std::clamp((now - loop.lastMs) / 1000.0, 0.0, 0.1);
    loop.lastMs = now;
    loop.app->setFrameTime(dt);
    try {
        loop.app->step();
        watchSaves(loop);
        const double spent = emscripten_get_now() - now;
        loop.stepMsAverage = loop.frames == 0 ? spent : loop.stepMsAverage * 0.95 + spent * 0.05;
        ++loop.frames;
    } catch (const std::exception& e) {
        stop("The game stopped because of an error.", e.what());
        return;
    }
    if (loop.firstFrame) {
        loop.firstFrame = false;
        pageReady();
    }
}

}  // namespace

// For the page and its browser test: the game's state as JSON (progress, panels, the sound switch).
extern "C" EMSCRIPTEN_KEEPALIVE const char* nb_state_json() {
    if (!g_loop.app) return "{}";
    nlohmann::json j = g_loop.app->dumpState();
    j["web"] = {{"frames", g_loop.frames}, {"stepMs", g_loop.stepMsAverage}};
    nb::Settings& s = g_loop.app->settings();
    j["settings"] = {{"LEVEL_INDEX", s.getInt("LEVEL_INDEX", 1)},
                     {"COIN_SCORE", s.getInt("COIN_SCORE", 0)},
                     {"SOUND_ON", s.getInt("SOUND_ON", 0)},
                     {"loadResult", std::string(nb::Settings::toString(s.loadResult()))}};
    g_loop.state = j.dump();
    return g_loop.state.c_str();
}

// Writes the settings now (the page calls it when it is being hidden or closed).
extern "C" EMSCRIPTEN_KEEPALIVE void nb_flush_settings() {
    if (g_loop.app) g_loop.app->settings().flush();
}

int main() {
    nb_web_link_audio_helpers();
    nb::AppOptions options;
    options.dataDir = "/data";        // IndexedDB, mounted by the page
    options.contentDir = "/content";  // unpacked from numberball.data
    options.startLevel = pageLevelParameter();
    nb::Font::setSystemFontDirectory("/fonts");
    // Each save is copied to IndexedDB at once, so a closed tab or a reload keeps it.
    nb::setSettingsSavedHook(pagePersist);

    g_loop.app = std::make_unique<nb::GameApp>(options);
    try {
        g_loop.app->boot();
    } catch (const nb::ContentLoadError& e) {
        pageFatal("The game's content could not be loaded.", e.what());
        return 1;
    } catch (const std::exception& e) {
        pageFatal("The game could not start.", e.what());
        return 1;
    }
    if (const char* text = loadNotice(g_loop.app->settings().loadResult())) pageNotice(text);
    g_loop.saveAttemptsSeen = g_loop.app->settings().saveAttempts();
    if (!SDL_GL_GetCurrentContext()) {
        pageFatal("This browser could not start WebGL 2, which the game needs to draw.",
                  "Try an up-to-date Chrome, Firefox or Safari, and check that hardware acceleration is on.");
        return 1;
    }
    // 0: the browser's animation frame paces the loop (the display's rate, paused in hidden tabs).
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
