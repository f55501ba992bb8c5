/*
 * Assembles what GameDirector needs to run without asset files: services with a temporary
 * directory and a fixed clock, then the scene objects, which build() wires into the director's
 * fields. start() is a separate call, so a test may change templates, settings or fields first.
 * Afterwards frames(), runFor() and press() move the game on, while ball(), setChildren() and
 * shownTexts() read the result. The static state of GameDirector, SoundManager and FloatingText is
 * reset at both ends of the scene's life, so that it does not carry over between tests.
 */
#pragma once
// The director on a small scene built in code: a camera with its follow behaviour, the panels and
// labels, six scenery materials with five-colour themes, three celebration effects, a sound manager,
// a floating-text service, a ball template and `levels` level templates, each an end object, a path
// holder with `points` points and a content object.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/SoundManager.h"
#include "ball/NumberBall.h"
#include "camera/CameraFollow.h"
#include "director/GameDirector.h"
#include "feedback/FloatingText.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Analytics.h"
#include "platform/services/LocalDate.h"
#include "platform/services/Log.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiImage.h"
#include "tests/feedback/FloatingTextRig.h"

namespace nb::test {

// A directory of its own for one scene's settings and analytics files, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // The process id separates test programs running side by side, and the counter separates
        // scenes within one. Being static and atomic, it hands out a new number even to scenes
        // built on different threads.
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("nb-director-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // An earlier process with the same id may have left a directory behind, and its settings
        // would change what the test sees.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports a failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(path, ec);
    }
};

// Callers count materials from 1 and themes from 0: material 3 in theme 4 is (0.3, 0.4, 0.5). Red
// identifies the material and green the theme, so a wrong pairing shows in the colour.
inline Color themeColor(int material, int theme) {
    return Color{0.1f * float(material), 0.1f * float(theme), 0.5f, 1.f};
}

struct DirectorSceneOptions {
    int levels = 3;
    int points = 3;
    int storedLevel = 0;  // 0: nothing stored
};

class DirectorScene {
public:
    using Options = DirectorSceneOptions;

    explicit DirectorScene(Options o = Options{})
        : settings(dir.path / "settings.json", &log), analytics(&log, &clock) {
        GameDirector::resetClassState();
        SoundManager::resetClassState();
        FloatingText::resetClassState();
        log.setEcho(false);
        // A pinned clock keeps day-based behaviour the same on every run; today() and tomorrow()
        // read this clock too.
        clock.setFixed(std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + std::chrono::hours{12});
        engine.services().log = &log;
        engine.services().settings = &settings;
        engine.services().analytics = &analytics;
        engine.services().clock = &clock;
        engine.addSystem(&input);
        // Written before build() creates the director, so the value is there as if left by an
        // earlier session. Zero writes nothing, which leaves the key absent rather than set to 0.
        if (o.storedLevel) settings.setInt("LEVEL_INDEX", o.storedLevel);
        build(o);
    }

    // A destructor's body runs before the members are destroyed, so the resets happen while the
    // engine and its objects still exist.
    ~DirectorScene() {
        GameDirector::resetClassState();
        SoundManager::resetClassState();
        FloatingText::resetClassState();
    }

    void start() { engine.startPending(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
    }
    // Runs frames until `seconds` more of game time have passed.
    void runFor(double seconds) {
        // The end is measured in game time, so slow motion takes more frames: at a scale of 0.3,
        // one second needs 200 instead of 60. The 1e-9 below stops rounding in the summed frame
        // lengths from adding a frame. Game time must be running, or the loop does not end.
        const double end = engine.time().time() + seconds;
        while (engine.time().time() < end - 1e-9) engine.frame(1.0 / 60);
    }
    // A new press of the pointer (a finger still down from the last press lifts first, a frame before).
    void press() {
        if (input.rawMouseButton(0)) {
            input.queue().queueRelease(100.f, 100.f);
            frames(1);
        }
        input.queue().queuePress(100.f, 100.f);
        frames(1);
    }

    std::string today() const { return formatDate(clock.now(), "MM/dd/yyyy"); }
    std::string tomorrow() const { return formatDate(addDays(clock.now(), 1), "MM/dd/yyyy"); }

    // Valid only once the director has created a ball; neither the object nor the component is
    // checked.
    NumberBall& ball() const { return *player->ballObject->getComponent<NumberBall>(); }
    // The ball and level instances under playfield that are not on their way out.
    std::vector<GameObject*> setChildren() const {
        std::vector<GameObject*> out;
        for (Transform* c : objectSet->transform().children()) out.push_back(&c->gameObject());
        return out;
    }
    // Which floating texts of a style are showing, with their texts.
    std::vector<std::string> shownTexts(int style) const {
        // Pooled objects stay in the list while idle, so only those active in the hierarchy are
        // counted. A style outside the pools makes at() throw.
        std::vector<std::string> out;
        for (auto& o : floating->service->pools.at(size_t(style)).objects)
            if (o->activeInHierarchy()) out.push_back(o->getComponent<FloatingTextComponent>()->text->text);
        return out;
    }

    // Declaration order matters here: settings takes its path from dir, and settings and analytics
    // take pointers to the log and clock declared above them. As the first member, dir is also
    // destroyed last, so its files are removed after the other members are gone.
    TempDir dir;
    Engine engine;
    Log log;
    LocalClock clock;
    Settings settings;
    Analytics analytics;
    Input input{engine};

    GameDirector* player = nullptr;
    Camera* camera = nullptr;
    CameraFollow* follow = nullptr;
    GameObject* objectSet = nullptr;
    GameObject* destroyPanel = nullptr;
    GameObject* menuPanel = nullptr;
    GameObject* inGamePanel = nullptr;
    GameObject* retryButton = nullptr;
    std::vector<GameObject*> levelTemplates;
    GameObject* ballTemplate = nullptr;
    AudioSource* soundSource = nullptr;
    std::unique_ptr<FloatingTextRig> floating;

private:
    Handle<Text> label(const char* name, GameObject* parent) {
        return engine.createObject(name, &parent->transform())->addComponent<Text>();
    }

    void build(const Options& o) {
        // Comes first because the rig supplies the camera that the rest of build() uses.
        floating = std::make_unique<FloatingTextRig>(engine, makeStyles(8, 0.5f), 2);
        camera = floating->camera;
        camera->transform().setPosition({0.f, 5.f, -10.f});
        camera->transform().setEulerAngles({20.f, 0.f, 0.f});
        follow = camera->gameObject().addComponent<CameraFollow>();

        GameObject* sound = engine.createObject("SoundManager");
        soundSource = sound->addComponent<AudioSource>();
        // Keeps the source from playing by itself at start-up, so a sound a test finds was asked
        // for.
        soundSource->playOnAwake = false;
        auto* sm = sound->addComponent<SoundManager>();
        GameObject* soundButton = engine.createObject("SoundButton");
        soundButton->addComponent<UiImage>();
        sm->soundButton = soundButton->addComponent<Button>();
        sm->soundOnSprite = Sprite::fromPixels(1, 1, {255, 255, 255, 255}, "on");
        sm->soundOffSprite = Sprite::fromPixels(1, 1, {0, 0, 0, 255}, "off");

        ballTemplate = engine.createTemplateObject("Ball");
        auto* bc = ballTemplate->addComponent<NumberBall>();
        GameObject* mesh = engine.createTemplateObject("Mesh", &ballTemplate->transform());
        bc->mesh = &mesh->transform();
        bc->numberLabel = mesh->addComponent<TextMesh>();
        bc->cameraAnchor = engine.createTemplateObject("CameraBack", &ballTemplate->transform());

        for (int l = 0; l < o.levels; ++l) {
            GameObject* level = engine.createTemplateObject("Level" + std::to_string(l + 1));
            // With 3 points at z = 0, 10 and 20 the end lies at 40, so the last stretch is twice
            // as long as the others. The end, the path holder and the content are added to the
            // level in that order.
            engine.createTemplateObject("End", &level->transform())
                ->transform()
                .setPosition({0.f, 0.f, 10.f * float(o.points + 1)});
            GameObject* path = engine.createTemplateObject("Path", &level->transform());
            for (int p = 0; p < o.points; ++p)
                engine.createTemplateObject("Point" + std::to_string(p), &path->transform())
                    ->transform()
                    .setPosition({0.f, 0.f, 10.f * float(p)});
            engine.createTemplateObject("Content", &level->transform());
            levelTemplates.push_back(level);
        }

        GameObject* director = engine.createObject("Director");
        director->transform().setPosition({1.f, 2.f, 3.f});
        player = director->addComponent<GameDirector>();
        for (GameObject* l : levelTemplates) player->levelTemplates.push_back(l);
        player->ballTemplate = ballTemplate;
        player->mainCamera = camera;
        objectSet = engine.createObject("ALL_OBJECT_SET");
        player->playfield = objectSet;

        GameObject* canvas = engine.createObject("Canvas");
        destroyPanel = engine.createObject("DestroyPanel", &canvas->transform());
        menuPanel = engine.createObject("MainMenuPanel", &canvas->transform());
        inGamePanel = engine.createObject("InGamePanel", &canvas->transform());
        // A child of the menu panel, so hiding the panel hides the button too.
        retryButton = engine.createObject("RetryButton", &menuPanel->transform());
        player->lostPanel = destroyPanel;
        player->menuPanel = menuPanel;
        player->inGamePanel = inGamePanel;
        player->retryButton = retryButton;

        player->menuLevelLabel = label("LevelText", menuPanel);
        player->menuProgressLabel = label("PercentText", menuPanel);
        player->bestScoreLabel = label("BestScoreText", menuPanel);
        player->tapToPlayLabel = label("TapToPlayText", inGamePanel);
        player->firstLevelHint = label("InstructionText", inGamePanel);
        player->coinTotalLabel = label("ScoreText", inGamePanel);
        player->barLevelLabel = label("StartIndexText", inGamePanel);
        player->barNextLevelLabel = label("CompleteIndexText", inGamePanel);
        player->progressBar = engine.createObject("ProgressBar", &inGamePanel->transform())->addComponent<UiImage>();
        // Neither empty nor full, so a bar that was reset can be told from one left alone.
        player->progressBar->fillAmount = 0.5f;

        std::shared_ptr<Material>* mats[] = {&player->themeMaterials[0], &player->themeMaterials[1],
                                             &player->themeMaterials[2], &player->themeMaterials[3],
                                             &player->themeMaterials[4], &player->themeMaterials[5]};
        std::vector<Color>* colors[] = {&player->themeColors[0], &player->themeColors[1], &player->themeColors[2],
                                        &player->themeColors[3], &player->themeColors[4], &player->themeColors[5]};
        for (int m = 0; m < 6; ++m) {
            *mats[m] = Material::create(ShaderKind::Lit, Color{1.f, 1.f, 1.f, 1.f}, "m" + std::to_string(m + 1));
            // The first material gets three colours and the other five get five each. Materials
            // start white while theme colours have blue at 0.5, so a material without a theme can
            // be recognised.
            for (int t = 0; t < (m == 0 ? 3 : 5); ++t) colors[m]->push_back(themeColor(m + 1, t));
        }

        Handle<ParticleSystem>* fxFields[] = {&player->celebrationFx[0], &player->celebrationFx[1],
                                              &player->celebrationFx[2]};
        for (int i = 0; i < 3; ++i) {
            auto* ps = engine.createObject("LevelCompleteFx" + std::to_string(i + 1))->addComponent<ParticleSystem>();
            ps->playOnAwake = true;  // start-up must stop them
            *fxFields[i] = ps;
        }
    }
};

}  // namespace nb::test
