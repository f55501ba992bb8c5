#include "app/GameApp.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string_view>
#include <thread>

#include "app/AutoPlayer.h"
#include "app/ContactSheet.h"
#include "app/GameHooks.h"
#include "app/ObjectDump.h"
#include "platform/audio/AudioSystem.h"
#include "platform/content/CheckedContent.h"
#include "platform/content/ContentLoader.h"
#include "platform/core/AppFocus.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInputSource.h"
#include "platform/input/SdlInputSource.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/services/Analytics.h"
#include "platform/services/FileWatch.h"
#include "platform/services/LocalDate.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/services/RegularFile.h"
#include "platform/services/Version.h"
#include "platform/storage/Settings.h"
#include "platform/storage/SettingsFlush.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"

namespace nb {

std::filesystem::path GameApp::defaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "numberball";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local" / "share" / "numberball";
    return std::filesystem::current_path() / "numberball-data";
}

std::filesystem::path GameApp::findContentDir() {
    // An installed or unpacked game keeps content/ beside bin/; a build tree uses the source's.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / "content" / "scenes" / "main.json")) return dir / "content";
            if (std::filesystem::exists(dir / "share" / "numberball" / "content"))
                return dir / "share" / "numberball" / "content";
        }
    }
    if (std::filesystem::exists("content/scenes/main.json")) return std::filesystem::absolute("content");
#ifdef NB_SOURCE_CONTENT_DIR
    return NB_SOURCE_CONTENT_DIR;
#else
    return "content";
#endif
}

GameApp::GameApp(AppOptions options) : options_(std::move(options)) {
    if (options_.dataDir.empty()) options_.dataDir = defaultDataDir();
    if (options_.contentDir.empty()) options_.contentDir = findContentDir();
    if (options_.headless) {
        options_.audioDevice = options_.headlessAudio;
        if (options_.screenshot.empty() && options_.contactSheet.empty()) options_.render = false;
    }
    if (options_.autoPlayerCopy) {
        options_.audioDevice = false;  // its mixer thread would hold the audio feed's lock in every copy
        options_.headlessAudio = false;
    }
}

GameApp::~GameApp() {
    if (booted_ && settings_ && !keepSettingsInMemory_) settings_->flush();
    loader_.reset();
    checkedContent_.reset();
    if (engine_) engine_->destroyAll();
    ui_.reset();
    renderer_.reset();
    audio_.reset();
    physics_.reset();
    settingsFlush_.reset();
    script_.reset();
    sdlInput_.reset();
    input_.reset();
    engine_.reset();
    window_.reset();
    if (analytics_) analytics_->flush();
}

void GameApp::boot() {
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
    log_ = std::make_unique<Log>();
    log_->setEcho(options_.echoLog);
    if (!options_.autoPlayerCopy) log_->openFile(options_.dataDir / "numberball.log");
    clock_ = std::make_unique<LocalClock>();
    if (options_.fixedClock) clock_->setFixed(*options_.fixedClock);
    random_ = std::make_unique<Random>(options_.seed);
    settings_ = std::make_unique<Settings>(options_.dataDir / "settings.json", log_.get());
    if (options_.startLevel > 0) settings_->setInt("LEVEL_INDEX", options_.startLevel);
    analytics_ = std::make_unique<Analytics>(log_.get(), clock_.get());
    if (options_.autoPlayerCopy) analytics_->keepInMemory();  // no writer thread, no file
    // The director initialises it at start-up, in the data directory beside the settings file.

    // A headless run draws offscreen (the window asks SDL for that driver itself) and plays into the
    // null audio backend; it leaves the process environment alone, so a window opened after it in the
    // same process (the auto-player solves levels headless first) is a real window.
    if (options_.render) {
        WindowOptions wo;
        wo.offscreen = options_.headless;
        wo.width = options_.windowWidth;
        wo.height = options_.windowHeight;
        std::string error;
        window_ = Window::tryCreate(wo, &error);
        if (!window_) log_->warn("no window could be opened (" + error + "); running without drawing");
    }

    engine_ = std::make_unique<Engine>();
    Services& s = engine_->services();
    s.log = log_.get();
    s.settings = settings_.get();
    s.analytics = analytics_.get();
    s.random = random_.get();
    s.clock = clock_.get();

    input_ = std::make_unique<Input>(*engine_);
    if (!options_.inputScript.empty()) {
        // Throws with the file and line of a bad line.
        script_ = std::make_unique<ScriptedInputSource>(ScriptedInputSource::fromFile(options_.inputScript));
        input_->addSource(*script_);
    }
    if (window_) {
        sdlInput_ = std::make_unique<SdlInputSource>();
        Vec2 scale = window_->pixelScale();
        sdlInput_->setPixelScale(scale.x, scale.y);
        input_->addSource(*sdlInput_);
    }
    ui_ = std::make_unique<UiSystem>(*engine_, window_ ? UiBackend::OpenGL : UiBackend::Null);
    physics_ = std::make_unique<Physics>(*engine_);
    renderer_ = std::make_unique<Renderer>(*engine_, window_ ? RenderBackend::OpenGL : RenderBackend::Null);
    AudioSystem::Config ac;
    ac.backend = options_.audioDevice ? AudioSystem::Backend::Auto : AudioSystem::Backend::Null;
    ac.clockedByFrames = options_.headless;  // a recording of a headless run lines up with its frames
    audio_ = std::make_unique<AudioSystem>(*engine_, ac);
    settingsFlush_ = std::make_unique<SettingsFlush>(*engine_, *settings_);
    // The frame's systems, in frame order (each hook runs over them in this order): the input polls first;
    // physics steps; the 3D pass draws; audio follows its sources; the interface hit-tests after the input
    // and draws over the 3D pass; the settings are written last.
    engine_->addSystems({input_.get(), physics_.get(), renderer_.get(), audio_.get(), ui_.get(), settingsFlush_.get()});

    // Glyph fields a drawing run computes are kept beside the record of checked content.
    if (!options_.autoPlayerCopy) {
        std::filesystem::create_directories(options_.dataDir / "cache", ec);
        Font::setFieldCache(options_.dataDir / "cache", CheckedContent::thisProgramKey());
    } else {
        Font::setFieldCache({}, {});
    }
    registerAllComponents();
    resetGameClassState();
    loader_ = std::make_unique<ContentLoader>(*engine_, options_.contentDir);
    if (options_.onContentError || options_.autoPlayerCopy) {
        if (options_.onContentError) {
            loader_->recordOrigins();
            engine_->setContentErrorListener(
                [](void* listener, const char* handler, const Object& where, const std::exception& e) {
                    (*static_cast<decltype(options_.onContentError)*>(listener))(handler, where, e);
                },
                &options_.onContentError);
        }
    } else {
        // Content that loaded without an error from these very files may be built when first used (a
        // level when first played); a start-up that loads everything records it for the next one.
        // Validation always loads everything.
        checkedContent_ = std::make_unique<CheckedContent>(options_.dataDir / "cache" / "content-record",
                                                           CheckedContent::thisProgramKey(), loader_->root().string());
        checkedContent_->load();
        loader_->useCheckedContent(checkedContent_.get());
    }
    loader_->loadScene(options_.scene);
    if (loader_->renewedCheckedContent()) {
        std::string error;
        if (!checkedContent_->save(&error)) log_->warn("could not keep the record of checked content: " + error);
    }
    setFrameRateReadoutShown(*engine_, options_.showFps);
    engine_->startPending();
    booted_ = true;
    stopOnLateContentError();  // a level built by a start handler
    if (options_.watch) startWatch();
}

void GameApp::startWatch() {
    if (!FileWatch::available()) {
        log_->warn("--watch: watching the content folder is not available on this platform");
        return;
    }
    watch_ = std::make_unique<FileWatch>();
    std::string error;
    if (!watch_->start(loader_->root().string(), &error)) {
        log_->warn("--watch: " + error);
        watch_.reset();
        return;
    }
    watchChanges_.reserve(16);
    log_->info("watching " + loader_->root().string() + " for changes");
}

namespace {

// Editors write hidden swap files, backups and probes beside what they save; those restart nothing.
bool isContentChange(const std::string& path) {
    if (path.empty()) return true;  // too many changes at once to name
    const size_t slash = path.rfind('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name.front() == '.' || name.back() == '~' || name == "4913") return false;
    for (std::string_view tail : {".swp", ".swx", ".tmp", ".part"})
        if (name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail) return false;
    return true;
}

}  // namespace

void GameApp::checkContentChanges() {
    if (!watch_) return;
    // Changes gather until a frame brings no news (an editor saves in steps: a temporary file, a rename).
    const auto had = std::ptrdiff_t(watchChanges_.size());
    if (watch_->changes(watchChanges_)) {
        watchChanges_.erase(std::remove_if(watchChanges_.begin() + had, watchChanges_.end(),
                                           [](const std::string& p) { return !isContentChange(p); }),
                            watchChanges_.end());
        if (std::ptrdiff_t(watchChanges_.size()) > had) {
            if (!watchPending_) watchSeenAt_ = framesRun_;
            watchPending_ = true;
            return;
        }
    }
    if (!watchPending_) return;
    watchPending_ = false;
    std::sort(watchChanges_.begin(), watchChanges_.end());
    watchChanges_.erase(std::unique(watchChanges_.begin(), watchChanges_.end()), watchChanges_.end());
    reloadContent();
    watchChanges_.clear();
}

bool GameApp::updateMaterialsInPlace() {
    // Only material files the game already uses: their objects share them, so a new colour shows at once
    // and the run goes on. Anything else rebuilds the scene.
    for (const std::string& p : watchChanges_) {
        if (p.rfind("materials/", 0) != 0 || p.size() < 5 || p.compare(p.size() - 5, 5, ".json") != 0) return false;
        if (!loader_->cachedAsset(typeid(Material), p)) return false;
    }
    const auto read = [](std::string_view f, LoadContext& c) -> std::shared_ptr<void> {
        return Material::loadAsset(f, c);
    };
    try {
        std::vector<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>> updates;
        for (const std::string& p : watchChanges_)
            updates.emplace_back(loader_->cachedAsset(typeid(Material), p), loader_->readAssetAgain(p, read));
        for (auto& [old, fresh] : updates) *static_cast<Material*>(old.get()) = *static_cast<Material*>(fresh.get());
    } catch (const ContentLoadError& e) {
        if (watchError_ != e.what())
            log_->error(std::string("content error (the last good content stays): ") + e.what());
        watchError_ = e.what();
        showWatchError();
        return true;
    }
    ++contentReloads_;
    if (!watchError_.empty()) log_->info("content fixed: " + watchError_);
    clearWatchError();
    log_->info("materials updated in place, " + std::to_string(framesRun_ - watchSeenAt_) +
               " frame(s) after the change was seen");
    return true;
}

void GameApp::clearWatchError() {
    watchError_.clear();
    if (watchBanner_) engine_->destroyImmediate(watchBanner_);
    watchBanner_ = nullptr;
}

void GameApp::reloadContent() {
    if (updateMaterialsInPlace()) return;
    const auto began = std::chrono::steady_clock::now();
    // The new content is loaded on its own first; only when it loads does it replace the game's, so a
    // change with an error leaves the last good content playing.
    try {
        Log quiet;
        quiet.setEcho(false);
        Engine trial;
        trial.services().log = &quiet;
        ContentLoader check(trial, options_.contentDir);
        check.loadScene(options_.scene);
    } catch (const ContentLoadError& e) {
        if (watchError_ != e.what())
            log_->error(std::string("content error (the last good content stays): ") + e.what());
        watchError_ = e.what();
        showWatchError();
        return;
    }
    const int level = readRunState(*engine_).levelIndex;
    settings_->setInt("LEVEL_INDEX", std::max(level, 1));
    watchBanner_ = nullptr;
    loader_.reset();
    engine_->destroyAll();
    resetGameClassState();
    loader_ = std::make_unique<ContentLoader>(*engine_, options_.contentDir);
    try {
        loader_->loadScene(options_.scene);
    } catch (const ContentLoadError& e) {
        // Changed again between the two loads: the next change event brings another try.
        watchError_ = e.what();
        log_->error(std::string("content error: ") + e.what());
        showWatchError();
        return;
    }
    setFrameRateReadoutShown(*engine_, options_.showFps);
    engine_->startPending();
    ++contentReloads_;
    if (!watchError_.empty()) log_->info("content fixed: " + watchError_);
    watchError_.clear();
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    log_->info("content reloaded at level " + std::to_string(std::max(level, 1)) + " in " + std::to_string(ms) +
               " ms, " + std::to_string(framesRun_ - watchSeenAt_) + " frame(s) after the change was seen");
}

void GameApp::showWatchError() {
    if (!watchBanner_) {
        // A canvas of its own over every other, so the message shows whatever the game's interface does.
        GameObject* canvasObject = engine_->createObject("ContentErrorCanvas");
        canvasObject->addComponent<Canvas>()->sortOrder = 1000;
        GameObject* panel = engine_->createObject("ContentError", &canvasObject->transform());
        auto* rect = panel->addComponent<RectTransform>();
        rect->anchorMin = {0.f, 1.f};
        rect->anchorMax = {1.f, 1.f};
        rect->pivot = {0.5f, 1.f};
        rect->sizeDelta = {-16.f, 150.f};
        rect->anchoredPosition = {0.f, -8.f};
        panel->addComponent<UiImage>()->color = {0.45f, 0.05f, 0.08f, 0.92f};
        GameObject* label = engine_->createObject("ContentErrorText", &panel->transform());
        auto* labelRect = label->addComponent<RectTransform>();
        labelRect->stretch(10.f, 8.f, 10.f, 8.f);
        auto* text = label->addComponent<Text>();
        text->fontSize = 15;
        text->color = {1.f, 1.f, 1.f, 1.f};
        text->alignment = TextAnchor::UpperLeft;
        watchBanner_ = canvasObject;
        engine_->startPending();
    }
    if (auto* text = watchBanner_->transform().child(0).child(0).gameObject().getComponent<Text>())
        text->setText("Content error (the last good content is playing):\n" + watchError_);
}

void GameApp::stopOnLateContentError() {
    const std::string& late = engine_->lateContentError();
    if (late.empty()) return;
    // A level left for its first use did not build: the record that let it wait was wrong (forged, or
    // the file changed since start-up). The game stops as on a start-up error, and the record goes, so
    // the next start-up loads everything and reports the error there.
    if (checkedContent_) {
        std::error_code ec;
        std::filesystem::remove(checkedContent_->file(), ec);
    }
    log_->error("content error: " + late);
    throw ContentLoadError(late);
}

void GameApp::setAutoPlans(std::vector<std::vector<int>> plans) {
    autoDriver_ = std::make_unique<PlanDriver>(std::move(plans));
}

void GameApp::setAutoDriver(std::unique_ptr<PlanDriver> driver) { autoDriver_ = std::move(driver); }

void GameApp::keepSettingsInMemory() {
    if (engine_ && settingsFlush_) engine_->removeSystem(settingsFlush_.get());
    settingsFlush_.reset();
    keepSettingsInMemory_ = true;
}

bool GameApp::step() {
    if (window_) {
        bool open = window_->pumpEvents([this](const SDL_Event& e) {
            if (sdlInput_) sdlInput_->handle(e);
        });
        if (sdlInput_) {
            Vec2 scale = window_->pixelScale();
            sdlInput_->setPixelScale(scale.x, scale.y);
        }
        if (!open) return false;
        AppFocus::set(window_->focused());
        // No frame while hidden; time does not jump on return. While only the focus is away the frames
        // go on with time stopped, so the pause sign is drawn over the still game.
        if (window_->paused() && !window_->visibleWithoutFocus()) return true;
    }
    const bool stopped = window_ && window_->paused();
    // The auto-player holds the game still while it works out the level ahead, so its plan replays exactly.
    if (autoDriver_ && !stopped && !autoDriver_->beforeFrame(*this)) {
        if (window_) window_->swap();
        if (!window_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    if (watch_) checkContentChanges();
    engine_->frame(stopped ? 0.0 : autoDriver_ ? 1.0 / 60 : options_.frameTime);
    ++framesRun_;
    stopOnLateContentError();
    if (window_) window_->swap();
    return true;
}

int GameApp::run() {
    boot();
    if (options_.headless) {
        int frames = options_.frames;
        if (frames < 0) frames = script_ ? int(script_->lastFrame()) + 300 : 600;
        ContactSheet sheet(8, 3);
        const int every = std::max(int(std::lround(options_.sheetEvery / options_.frameTime)), 1);
        // Frames the auto-player held back (working out a level) do not count.
        while (framesRun_ < uint64_t(frames)) {
            const uint64_t before = framesRun_;
            step();
            if (!options_.contactSheet.empty() && renderer_ && framesRun_ != before &&
                framesRun_ % uint64_t(every) == 0)
                sheet.add(*renderer_);
        }
        if (!options_.contactSheet.empty()) {
            std::string error;
            if (!sheet.write(options_.contactSheet, &error))
                log_->error("could not write the contact sheet " + options_.contactSheet.string() + ": " + error);
        }
        if (!options_.screenshot.empty() && !saveScreenshot(options_.screenshot))
            log_->error("could not write the screenshot " + options_.screenshot.string());
    } else {
        // Real time, paced to the target frame rate; a pause or a stall never turns into a jump.
        uint64_t last = SDL_GetPerformanceCounter();
        const double freq = double(SDL_GetPerformanceFrequency());
        for (;;) {
            uint64_t now = SDL_GetPerformanceCounter();
            double dt = double(now - last) / freq;
            last = now;
            if (window_ && window_->paused()) dt = 0;
            options_.frameTime = std::min(dt, 0.1);
            if (!step()) break;
            int fps = engine_->time().targetFrameRate();
            if (fps > 0) {
                double budget = 1.0 / fps;
                double spent = double(SDL_GetPerformanceCounter() - now) / freq;
                if (spent < budget) SDL_Delay(Uint32((budget - spent) * 1000));
            }
        }
    }
    settings_->flush();
    analytics_->flush();
    if (!options_.dumpState.empty()) {
        if (std::string err = replaceFileDurably(options_.dumpState, dumpState().dump(2) + "\n"); !err.empty())
            log_->error("could not write the state dump: " + err);
    }
    if (options_.headless) std::cout << summary();
    return 0;
}

bool GameApp::saveScreenshot(const std::filesystem::path& file) { return renderer_ && renderer_->saveScreenshot(file); }

nlohmann::json GameApp::dumpState() {
    nlohmann::json j = dumpGameState(*engine_);
    if (!options_.dumpObjects.empty()) j["objects"] = dumpObjects(*engine_, options_.dumpObjects);
    j["timeScale"] = engine_->time().timeScale();
    j["frames"] = framesRun_;
    j["gameTime"] = engine_->time().time();
    if (watch_) j["watch"] = {{"error", watchError_}, {"reloads", contentReloads_}};
    if (!options_.dumpObjects.empty()) j["objects"] = dumpObjects(*engine_, options_.dumpObjects);
    return j;
}

std::string GameApp::summary() {
    std::ostringstream o;
    const auto starts = analytics_->count(ProgressionStatus::Start);
    const auto fails = analytics_->count(ProgressionStatus::Fail);
    const auto completes = analytics_->count(ProgressionStatus::Complete);
    o << "Number Ball " << appVersion() << ": " << framesRun_ << " frames, " << engine_->time().time()
      << " s of game time\n";
    o << "  runs started " << starts << ", lost " << fails << ", completed " << completes << "\n";
    o << "  " << describeGameState(*engine_) << "\n";
    o << "  content errors " << engine_->contentErrorCount() << "; data in " << options_.dataDir.string() << "\n";
    return o.str();
}

}  // namespace nb
