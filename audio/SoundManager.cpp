/*
 * Plays the game's sound effects through one audio source and keeps the on/off switch in step with
 * the settings store and the button image. When a manager starts, it copies its source and clips
 * into a single static state, so the static play functions need no instance. Before that, or after
 * a reset, they find the switch off and do nothing. Start and toggle both derive the switch from
 * the stored value, put it in the shared state and then have the button and source updated.
 */
#include "audio/SoundManager.h"

#include "director/GameSettings.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiImage.h"

namespace nb {

NB_DEFINE_COMPONENT(SoundManager)

void SoundManager::reflect(TypeBuilder<SoundManager>& t) {
    t.field("m_LevelCompleteClip", &SoundManager::levelCompleteClip)
        .field("m_JumpClip", &SoundManager::jumpClip)
        .field("m_CoinCollectClip", &SoundManager::coinCollectClip)
        .field("m_FeverObjectCollectClip", &SoundManager::feverCollectClip)
        .field("m_FruitSplashObjectCollectClip", &SoundManager::fruitSplashClip)
        .field("m_DestroyObjectCollectClip", &SoundManager::destroyClip)
        .field("m_HitClip", &SoundManager::hitClip)
        .field("m_SoundOn", &SoundManager::soundOnSprite)
        .field("m_SoundOff", &SoundManager::soundOffSprite)
        .field("m_Sound", &SoundManager::soundButton)
        .method("toggleSound", &SoundManager::toggleSound);
}

void SoundState::reflect(TypeBuilder<SoundState>& t) {
    t.field("m_SoundFX_AS", &SoundState::effectsSource)
        .field("m_LevelCompleteClipStatic", &SoundState::levelCompleteClip)
        .field("m_JumpClipStatic", &SoundState::jumpClip)
        .field("m_CoinCollectClipStatic", &SoundState::coinCollectClip)
        .field("m_FeverObjectCollectClipStatic", &SoundState::feverCollectClip)
        .field("m_FruitSplashObjectCollectClipStatic", &SoundState::fruitSplashClip)
        .field("m_DestroyObjectCollectClipStatic", &SoundState::destroyClip)
        .field("m_HitClipStatic", &SoundState::hitClip)
        .field("isSoundOn", &SoundState::soundOn);
}

namespace {
Settings& store() { return gameSettings("the sound manager"); }
}  // namespace

SoundState& SoundManager::state() {
    // Built on the first call, so code may ask for it before any manager has started and gets
    // empty clips with the switch off.
    static SoundState theState;
    return theState;
}

// Assigns over the same object, so references obtained from state() stay valid while the source
// handle is emptied and the clip references are let go.
void SoundManager::resetClassState() { state() = SoundState{}; }

void SoundManager::start() {
    AudioSource* source = gameObject().getComponent<AudioSource>();
    if (!source) throw ContentError("SoundManager on \"" + gameObject().name + "\" needs an AudioSource beside it");
    SoundState& shared = state();
    // Must be set before showSwitch runs below, which reaches the source through the shared state
    // to mute it.
    shared.effectsSource = source;
    // Replaces whatever volume the scene gave the source.
    source->volume = kVolume;

    shared.levelCompleteClip = levelCompleteClip;
    shared.jumpClip = jumpClip;
    shared.coinCollectClip = coinCollectClip;
    shared.feverCollectClip = feverCollectClip;
    shared.fruitSplashClip = fruitSplashClip;
    shared.destroyClip = destroyClip;
    shared.hitClip = hitClip;

    // The stored value reads the other way round: 0 (or nothing stored) means sound on.
    const bool on = store().getInt("SOUND_ON", 0) == 0;
    shared.soundOn = on;
    showSwitch(on);
}

void SoundManager::toggleSound() {
    Settings& s = store();
    // The stored value, not the switch in memory, decides which way to flip.
    const bool turnOn = s.getInt("SOUND_ON", 0) != 0;
    state().soundOn = turnOn;
    showSwitch(turnOn);
    // Stores the inverse of the new switch: a stored 0 gives turnOn false and writes 1, and the
    // next press reads 1, turns sound on and writes 0.
    s.setInt("SOUND_ON", turnOn ? 0 : 1);
}

void SoundManager::showSwitch(bool on) {
    Button& button = *soundButton;
    UiImage* image = button.targetGraphic.get();
    // A button without a target graphic falls back to an image on its own object.
    if (!image) image = button.gameObject().getComponent<UiImage>();
    if (!image)
        throw ContentError("the sound button \"" + button.gameObject().name + "\" has no Image to show the switch");
    // The switch also silences what the source plays on its own (its authored clip).
    if (AudioSource* source = state().effectsSource.get()) source->mute = !on;
    const std::shared_ptr<Sprite>& sprite = on ? soundOnSprite : soundOffSprite;
    if (!sprite) throw ContentError(std::string("SoundManager: ") + (on ? "m_SoundOn" : "m_SoundOff") + " is not set");
    image->sprite = sprite;
}

void SoundManager::playEffect(const std::shared_ptr<AudioClip>& clip, float volumeScale, float pitchScale) {
    AudioSource* source = state().effectsSource.get();
    // The switch is tested here as well as through the source's mute, so while sound is off no
    // one-shot is even started.
    if (!state().soundOn || !source || !clip) return;
    source->playOneShot(clip, volumeScale, pitchScale);
}

void SoundManager::playLevelCompleteClip() { playClip(state().levelCompleteClip); }
void SoundManager::playDestroyObjectCollectClip() { playClip(state().destroyClip); }
void SoundManager::playCoinCollectClip() { playClip(state().coinCollectClip); }
void SoundManager::playHitClip() { playClip(state().hitClip); }
void SoundManager::playFeverObjectCollectClip() { playClip(state().feverCollectClip); }
void SoundManager::playJumpClip() { playClip(state().jumpClip); }
void SoundManager::playFruitSplashClip() { playClip(state().fruitSplashClip); }
void SoundManager::playWaterSplashObjectCollectClip() {}

}  // namespace nb
