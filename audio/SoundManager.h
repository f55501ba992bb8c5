#pragma once
// The game's sound effects and the sound switch. One per scene, on an object that also carries the
// audio source all effects play through; the class-wide fields let any code play an effect.
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class AudioClip;
class AudioSource;
class Sprite;
class Button;

class SoundManager : public Behaviour {
    NB_COMPONENT(SoundManager)
public:
    static constexpr float kVolume = 0.25f;

    // ---- designer-set ---------------------------------------------------------------------------------
    std::shared_ptr<AudioClip> m_LevelCompleteClip;
    std::shared_ptr<AudioClip> m_JumpClip;
    std::shared_ptr<AudioClip> m_CoinCollectClip;
    std::shared_ptr<AudioClip> m_FeverObjectCollectClip;
    std::shared_ptr<AudioClip> m_FruitSplashObjectCollectClip;
    std::shared_ptr<AudioClip> m_DestroyObjectCollectClip;
    std::shared_ptr<AudioClip> m_HitClip;
    std::shared_ptr<Sprite> m_SoundOn;   // button image while sound is on
    std::shared_ptr<Sprite> m_SoundOff;  // button image while sound is off
    Handle<Button> m_Sound;              // the sound button; the scene binds it to toggleSound

    // ---- class-wide ------------------------------------------------------------------------------------
    static inline Handle<AudioSource> m_SoundFX_AS;
    static inline std::shared_ptr<AudioClip> m_LevelCompleteClipStatic;
    static inline std::shared_ptr<AudioClip> m_JumpClipStatic;
    static inline std::shared_ptr<AudioClip> m_CoinCollectClipStatic;
    static inline std::shared_ptr<AudioClip> m_FeverObjectCollectClipStatic;
    static inline std::shared_ptr<AudioClip> m_FruitSplashObjectCollectClipStatic;
    static inline std::shared_ptr<AudioClip> m_DestroyObjectCollectClipStatic;
    static inline std::shared_ptr<AudioClip> m_HitClipStatic;
    static inline bool isSoundOn = false;

    static void resetClassState();

    void start() override;

    // Flips the switch, shows it on the button and saves it under "SOUND_ON" (0 on, 1 off).
    void toggleSound();

    // Each plays its clip once through m_SoundFX_AS while the switch is on. A missing source or clip
    // is silent: a sound must never stop the code that asked for it.
    static void playLevelCompleteClip();
    static void playDestroyObjectCollectClip();
    static void playCoinCollectClip();
    static void playHitClip();
    static void playFeverObjectCollectClip();
    static void playJumpClip();
    static void playFruitSplashClip();
    static void playWaterSplashObjectCollectClip();  // no clip slot: silent

private:
    static void playClip(const std::shared_ptr<AudioClip>& clip);
    void showSwitch(bool on);
};

}  // namespace nb
