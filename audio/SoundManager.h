#pragma once
// The game's sound effects and the sound switch. One per scene, on an object that also carries the
// audio source all effects play through; its shared state (SoundState.h) lets any code play an effect.
#include <memory>

#include "audio/SoundState.h"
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
    std::shared_ptr<AudioClip> levelCompleteClip;
    std::shared_ptr<AudioClip> jumpClip;
    std::shared_ptr<AudioClip> coinCollectClip;
    std::shared_ptr<AudioClip> feverCollectClip;
    std::shared_ptr<AudioClip> fruitSplashClip;
    std::shared_ptr<AudioClip> destroyClip;
    std::shared_ptr<AudioClip> hitClip;
    std::shared_ptr<Sprite> soundOnSprite;   // button image while sound is on
    std::shared_ptr<Sprite> soundOffSprite;  // button image while sound is off
    Handle<Button> soundButton;              // the scene binds it to toggleSound

    // The one sound state of the game: source, clips and switch, set when the manager starts.
    static SoundState& state();
    static void resetClassState();

    void start() override;

    // Flips the switch, shows it on the button and saves it under "SOUND_ON" (0 on, 1 off).
    void toggleSound();

    // Each plays its clip once through the effects source while the switch is on. A missing source or clip
    // is silent: a sound must never stop the code that asked for it.
    static void playLevelCompleteClip();
    static void playDestroyObjectCollectClip();
    static void playCoinCollectClip();
    static void playHitClip();
    static void playFeverObjectCollectClip();
    static void playJumpClip();
    static void playFruitSplashClip();
    static void playWaterSplashObjectCollectClip();  // no clip slot: silent
    // Any other clip through the same source and switch (the game-feel sounds), at a volume and pitch
    // relative to the source's.
    static void playEffect(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.f, float pitchScale = 1.f);

private:
    static void playClip(const std::shared_ptr<AudioClip>& clip) { playEffect(clip); }
    void showSwitch(bool on);
};

}  // namespace nb
