#pragma once
// The game director: one per scene. Runs start-up, the run cycle (waiting, playing, losing, lost,
// completing), level set-up, the saved progress and the menu / in-game display. It holds the director
// state (DirectorState.h) that every other behaviour reads and writes through GameDirector::state().
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "director/DirectorState.h"
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"
#include "platform/time/Routine.h"

namespace nb {

class Camera;
class Text;
class UiImage;  // the interface image, platform/ui/UiImage.h
class Material;
class ParticleSystem;
class CameraFollow;

class GameDirector : public Behaviour {
    NB_COMPONENT_NAMED(GameDirector, "Player")
public:
    // ---- designer-set (reflected) -----------------------------------------------------------------
    std::vector<Handle<GameObject>> levelTemplates;  // level templates, in play order
    Handle<GameObject> ballTemplate;                 // the number ball template
    Handle<Camera> mainCamera;                       // its object carries CameraFollow
    Handle<GameObject> playfield;                    // ball and level live under it
    Handle<GameObject> lostPanel;                    // shown while a lost run winds down
    Handle<GameObject> menuPanel;                    // the menu after a lost run
    Handle<GameObject> inGamePanel;                  // while it is shown, a tap can start a run
    Handle<GameObject> retryButton;                  // the scene binds it to retryGame

    Handle<Text> menuLevelLabel;     // "Level n"
    Handle<Text> menuProgressLabel;  // "n % Completed"
    Handle<Text> bestScoreLabel;     // cleared when a run starts
    Handle<Text> tapToPlayLabel;
    Handle<Text> firstLevelHint;  // instructions, shown on level 1 only
    Handle<Text> coinTotalLabel;  // the stored coin total
    Handle<Text> barLevelLabel;   // the progress bar's ends: this level and the next
    Handle<Text> barNextLevelLabel;
    Handle<UiImage> progressBar;  // fill fraction = progress through the level

    // The colour themes recolour six scenery materials; each has one colour per theme.
    static constexpr size_t kThemeMaterialCount = 6;
    static constexpr size_t kThemeCount = 5;
    std::array<std::shared_ptr<Material>, kThemeMaterialCount> themeMaterials;
    std::array<std::vector<Color>, kThemeMaterialCount> themeColors;  // indexed by theme

    std::array<Handle<ParticleSystem>, 3> celebrationFx;  // played when a level is completed

    // ---- run-time fields (not reflected) ------------------------------------------------------------
    Handle<CameraFollow> cameraFollow;  // from the main camera's object; handed to each new ball
    Handle<GameObject> ballObject;      // the current ball instance
    Vec3 cameraStartPosition{0.f};      // where level set-up puts the camera back
    Quat cameraStartRotation{1.f, 0.f, 0.f, 0.f};
    Vec3 directorHomePosition{0.f};  // where returnToStartPositions puts the director and the camera
    Vec3 cameraHomePosition{0.f};
    float createdAtRealtime = 0.f;  // real time since start-up when the director was created
    DirectorSession session;

    // The one director state of the game.
    static DirectorState& state();
    // Sets the director state back to its start values (before a scene loads).
    static void resetClassState();

    // The colour theme (0 to 4) of a level number: levels 1..5 take themes 0..4, then again.
    static size_t themeForLevel(int32_t levelNumber);

    // ---- engine hooks ---------------------------------------------------------------------------------
    void awake() override;
    void start() override;
    void update() override;

    // ---- operations (the ones called by name are reflected) -------------------------------------------
    void saveProgress();
    void initialiseLevel();
    void handlePointer();
    void playGame();
    void showLevelClear();
    Routine returnToStartPositions();
    void showLostMenu();
    void completeLevel();
    void retryGame();
    void updateMenuText();
    void updateLevelProgressBar();

private:
    void dayCheck();
    void applyTheme(size_t theme);
    void stopCelebration();
    void clearPlayfield();
    void reserveForPlay(GameObject& level);
    std::string levelLabel() const;  // "LEVEL_" + stored "LEVEL_INDEX"

    // The stored coin total as last read or written by this director, and the value the in-game label
    // shows, so play frames neither query the store nor rebuild an unchanged text.
    int32_t coinTotal_ = 0;
    int32_t shownCoinScore_ = INT32_MIN;
};

}  // namespace nb
