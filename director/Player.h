#pragma once
// The game director: one per scene. Runs start-up, the run cycle (waiting, playing, losing, lost,
// completing), level set-up, the saved progress and the menu / in-game display. Its class-wide
// fields are the director state every other behaviour reads and writes as Player::<field>.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

class Player : public Behaviour {
    NB_COMPONENT(Player)
public:
    // ---- designer-set (reflected) -----------------------------------------------------------------
    std::vector<Handle<GameObject>> m_LevelsObjects;  // level templates, in play order
    Handle<GameObject> m_MainPlayerMeshPrefab;        // the number ball template
    Handle<Camera> m_MainCamera;                      // its object carries CameraFollow
    Handle<GameObject> m_ALL_OBJECT_SET;              // ball and level live under it
    Handle<GameObject> m_DestroyPanel;
    Handle<GameObject> m_MainMenuPanel;
    Handle<GameObject> m_InGamePanel;
    Handle<GameObject> m_RetryButton;

    Handle<Text> m_LevelText;
    Handle<Text> m_PercentText;
    Handle<Text> m_BestScoreText;
    Handle<Text> m_TapToPlayText;
    Handle<Text> m_DynamicInstrObj;
    Handle<Text> m_InGameLevelScoreText;
    Handle<Text> m_InGameLevelStartIndexText;
    Handle<Text> m_InGameLevelCompleteIndexText;
    Handle<UiImage> m_InGameLevelProgressBarImage;

    std::shared_ptr<Material> m_Material_1;
    std::shared_ptr<Material> m_Material_2;
    std::shared_ptr<Material> m_Material_3;
    std::shared_ptr<Material> m_Material_4;
    std::shared_ptr<Material> m_Material_5;
    std::shared_ptr<Material> m_Material_6;
    std::vector<Color> m_Material_1_Color;
    std::vector<Color> m_Material_2_Color;
    std::vector<Color> m_Material_3_Color;
    std::vector<Color> m_Material_4_Color;
    std::vector<Color> m_Material_5_Color;
    std::vector<Color> m_Material_6_Color;

    Handle<ParticleSystem> m_LevelCompleteFx1;
    Handle<ParticleSystem> m_LevelCompleteFx2;
    Handle<ParticleSystem> m_LevelCompleteFx3;

    // ---- run-time fields (not reflected) ------------------------------------------------------------
    Handle<CameraFollow> _CameraFollow;
    Handle<GameObject> m_MainPlayerMeshObj;
    bool isDestroyingOrLevelCompletingGame = false;
    Vec3 m_CameraStartPos{0.f};
    Quat m_CameraStartRot{1.f, 0.f, 0.f, 0.f};
    Vec3 m_PlayerStartPosition{0.f};
    Vec3 m_MainCameraStartPosition{0.f};
    float m_LevelLength = 0.f;
    float m_LastPlayedLevelLength = 0.f;
    float startTime = 0.f;
    bool isDayOnceStatus = false;
    int32_t retryBossLevelCount = 0;

    // ---- director state (class-wide) ----------------------------------------------------------------
    static inline bool m_IS_GAME_PLAYING = false;
    static inline bool m_IS_LEVEL_COMPLETE = false;
    static inline bool m_LEVEL_COMPLETED = false;  // one-shot report from the ball: finish touched
    static inline bool isDestroyFlag = false;      // one-shot report from the ball: run lost
    static inline bool m_PlayerDestroyActivated = false;
    static inline float m_CurrentLevelProgress = 0.f;
    static inline float m_CurrentLevelLength = 0.f;
    static inline float m_ProgressPercentage = 0.f;
    static inline int32_t m_LEVEL_INDEX = 0;
    static inline int32_t m_CoinScoreValue = 0;
    static inline bool m_IsMouseDown = false;
    static inline float _Player_SIZE = 0.f;
    static inline Vec3 m_StartPosition{0.f};
    static inline bool is_DestroyEffectActivated = false;
    static inline Vec3 destroyEffectPosition{0.f};
    static inline bool m_IsEndStarted = false;

    // Sets the director state back to its start values (before a scene loads).
    static void resetClassState();

    // ---- engine hooks ---------------------------------------------------------------------------------
    void awake() override;
    void start() override;
    void update() override;

    // ---- operations (the ones called by name are reflected) -------------------------------------------
    void saveGameDate();
    void initialiseLevel();
    void touchAndMove();
    void playGame();
    void LevelCompleteCall();
    Routine shiftPlayerPosition();
    void destroyGame();
    void levelComplete();
    void retryGame();
    void updateMenuText();
    void updateLevelProgressBar();

private:
    void dayCheck();
    void stopLevelCompleteFx();
    void destroyAllObjectSetChildren();
    std::string levelLabel() const;  // "LEVEL_" + stored "LEVEL_INDEX"

    // The stored coin total as last read or written by this director, and the value the in-game label
    // shows, so play frames neither query the store nor rebuild an unchanged text.
    int32_t coinTotal_ = 0;
    int32_t shownCoinScore_ = INT32_MIN;
};

}  // namespace nb
