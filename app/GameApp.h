#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace nb {

class Engine;
class Log;
class Settings;
class Analytics;
class Random;
class LocalClock;
class Input;
class Physics;
class Renderer;
class UiSystem;
class AudioSystem;
class SettingsFlush;
class Window;
class ScriptedInputSource;
class SdlInputSource;
class ContentLoader;
class CheckedContent;
class PlanDriver;
class Object;
class FileWatch;
class GameObject;

struct AppOptions {
    bool headless = false;
    int frames = -1;  // headless: how many frames (default: until the input script ends, plus a few seconds)
    uint32_t seed = 1;
    std::filesystem::path dataDir;     // empty: the user's data directory
    std::filesystem::path contentDir;  // empty: found beside the executable or in the source tree
    std::filesystem::path inputScript;
    std::filesystem::path screenshot;    // headless: written after the last frame
    std::filesystem::path contactSheet;  // headless: a grid of frames, one every sheetEvery seconds
    double sheetEvery = 0.5;
    int windowWidth = 390;  // logical pixels: a phone held upright
    int windowHeight = 844;
    std::filesystem::path dumpState;       // written when the run ends
    std::vector<std::string> dumpObjects;  // names of scene objects whose state the dump adds
    std::string scene = "scenes/main.json";
    bool showFps = false;
    // Reload content when a file under the content folder changes (Linux; elsewhere a warning says it
    // is unavailable). Off: no watch, no work in a frame.
    bool watch = false;
    int startLevel = 0;          // > 0: stored as "LEVEL_INDEX" before the game starts
    bool render = true;          // headless runs draw offscreen only when a screenshot is asked for
    bool audioDevice = true;     // headless runs open one only when headlessAudio asks
    bool headlessAudio = false;  // headless: play through the audio device, clocked by the frames
    bool echoLog = true;
    // One of the auto-player's copies (its twin, its solver and their forked tries): no threads (no audio
    // device, analytics kept in memory) and no files of its own beyond its settings (no log file, no
    // analytics, no caches), so that forking it copies no lock and shares no file.
    bool autoPlayerCopy = false;
    double frameTime = 1.0 / 60;                                      // headless fixed frame time
    std::optional<std::chrono::system_clock::time_point> fixedClock;  // tests fix the local date
    // Hears every content error a handler meets (validation); the loader then keeps where objects came from.
    std::function<void(const char* handler, const Object& where, const std::exception&)> onContentError;
};

// The game process: services, systems, content and the main loop. Tests drive it frame by frame.
class GameApp {
public:
    explicit GameApp(AppOptions options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // Sets up services and systems and loads the scene. Throws ContentLoadError with a clear message.
    void boot();
    // One frame. False when the window was closed. Throws ContentLoadError when content left for its
    // first use fails to build (as boot() does for content loaded at start-up).
    bool step();
    // The whole run as the command line asked. Returns the process exit code.
    int run();
    // Lets solved plans drive the pointer (the window's --autoplay); frames then run at a fixed
    // time step so the plans replay exactly.
    void setAutoPlans(std::vector<std::vector<int>> plans);
    // The same with a driver of its own (the live auto-play, whose plans keep coming).
    void setAutoDriver(std::unique_ptr<PlanDriver> driver);
    // Stops writing the settings file (the auto-player's copies of a game must not write the player's).
    void keepSettingsInMemory();
    // The length of the next frames, for hosts that drive step() on their own clock (the browser).
    void setFrameTime(double seconds) { options_.frameTime = seconds; }

    Engine& engine() { return *engine_; }
    Input& input() { return *input_; }
    Settings& settings() { return *settings_; }
    Analytics& analytics() { return *analytics_; }
    Log& log() { return *log_; }
    LocalClock& clock() { return *clock_; }
    Renderer* renderer() { return renderer_.get(); }
    ContentLoader* loader() { return loader_.get(); }
    const AppOptions& options() const { return options_; }
    uint64_t framesRun() const { return framesRun_; }
    // The watch: whether it runs, the error of the last change that did not load (empty once fixed),
    // and how many reloads took effect.
    bool watching() const { return watch_ != nullptr; }
    const std::string& watchError() const { return watchError_; }
    int contentReloads() const { return contentReloads_; }
    // Looks for changed content now and reloads it if any (step() does this every frame while watching).
    void checkContentChanges();

    // What happened, for the end of a headless run.
    std::string summary();
    nlohmann::json dumpState();
    bool saveScreenshot(const std::filesystem::path& file);

    static std::filesystem::path defaultDataDir();
    static std::filesystem::path findContentDir();

private:
    void stopOnLateContentError();  // throws ContentLoadError
    void startWatch();
    void reloadContent();
    bool updateMaterialsInPlace();  // false: not only materials in use changed
    void clearWatchError();
    void showWatchError();
    AppOptions options_;
    std::unique_ptr<Log> log_;
    std::unique_ptr<LocalClock> clock_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<SdlInputSource> sdlInput_;
    std::unique_ptr<ScriptedInputSource> script_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<SettingsFlush> settingsFlush_;
    std::unique_ptr<ContentLoader> loader_;
    std::unique_ptr<CheckedContent> checkedContent_;
    std::unique_ptr<PlanDriver> autoDriver_;
    std::unique_ptr<FileWatch> watch_;
    std::vector<std::string> watchChanges_;
    bool watchPending_ = false;
    uint64_t watchSeenAt_ = 0;  // the frame the first pending change was seen
    std::string watchError_;
    int contentReloads_ = 0;
    GameObject* watchBanner_ = nullptr;
    uint64_t framesRun_ = 0;
    bool booted_ = false;
    bool keepSettingsInMemory_ = false;
};

}  // namespace nb
