#include "audio/SoundManager.h"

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
    t.field("m_LevelCompleteClip", &SoundManager::m_LevelCompleteClip)
        .field("m_JumpClip", &SoundManager::m_JumpClip)
        .field("m_CoinCollectClip", &SoundManager::m_CoinCollectClip)
        .field("m_FeverObjectCollectClip", &SoundManager::m_FeverObjectCollectClip)
        .field("m_FruitSplashObjectCollectClip", &SoundManager::m_FruitSplashObjectCollectClip)
        .field("m_DestroyObjectCollectClip", &SoundManager::m_DestroyObjectCollectClip)
        .field("m_HitClip", &SoundManager::m_HitClip)
        .field("m_SoundOn", &SoundManager::m_SoundOn)
        .field("m_SoundOff", &SoundManager::m_SoundOff)
        .field("m_Sound", &SoundManager::m_Sound)
        .method("toggleSound", &SoundManager::toggleSound);
}

namespace {
Settings& store() {
    Settings* s = engine().services().settings;
    if (!s) throw ContentError("the sound manager needs the settings store");
    return *s;
}
}  // namespace

void SoundManager::resetClassState() {
    m_SoundFX_AS.reset();
    m_LevelCompleteClipStatic.reset();
    m_JumpClipStatic.reset();
    m_CoinCollectClipStatic.reset();
    m_FeverObjectCollectClipStatic.reset();
    m_FruitSplashObjectCollectClipStatic.reset();
    m_DestroyObjectCollectClipStatic.reset();
    m_HitClipStatic.reset();
    isSoundOn = false;
}

void SoundManager::start() {
    AudioSource* source = gameObject().getComponent<AudioSource>();
    if (!source) throw ContentError("SoundManager on \"" + gameObject().name + "\" needs an AudioSource beside it");
    m_SoundFX_AS = source;
    source->volume = kVolume;

    m_LevelCompleteClipStatic = m_LevelCompleteClip;
    m_JumpClipStatic = m_JumpClip;
    m_CoinCollectClipStatic = m_CoinCollectClip;
    m_FeverObjectCollectClipStatic = m_FeverObjectCollectClip;
    m_FruitSplashObjectCollectClipStatic = m_FruitSplashObjectCollectClip;
    m_DestroyObjectCollectClipStatic = m_DestroyObjectCollectClip;
    m_HitClipStatic = m_HitClip;

    // The stored value reads the other way round: 0 (or nothing stored) means sound on.
    const bool on = store().getInt("SOUND_ON", 0) == 0;
    isSoundOn = on;
    showSwitch(on);
}

void SoundManager::toggleSound() {
    Settings& s = store();
    // The stored value, not isSoundOn, decides which way to flip.
    const bool turnOn = s.getInt("SOUND_ON", 0) != 0;
    isSoundOn = turnOn;
    showSwitch(turnOn);
    s.setInt("SOUND_ON", turnOn ? 0 : 1);
}

void SoundManager::showSwitch(bool on) {
    Button& button = *m_Sound;
    UiImage* image = button.targetGraphic.get();
    if (!image) image = button.gameObject().getComponent<UiImage>();
    if (!image)
        throw ContentError("the sound button \"" + button.gameObject().name + "\" has no Image to show the switch");
    // The switch also silences what the source plays on its own (its authored clip).
    if (AudioSource* source = m_SoundFX_AS.get()) source->mute = !on;
    const std::shared_ptr<Sprite>& sprite = on ? m_SoundOn : m_SoundOff;
    if (!sprite) throw ContentError(std::string("SoundManager: ") + (on ? "m_SoundOn" : "m_SoundOff") + " is not set");
    image->sprite = sprite;
}

void SoundManager::playClip(const std::shared_ptr<AudioClip>& clip) {
    AudioSource* source = m_SoundFX_AS.get();
    if (!isSoundOn || !source || !clip) return;
    source->playOneShot(clip);
}

void SoundManager::playLevelCompleteClip() { playClip(m_LevelCompleteClipStatic); }
void SoundManager::playDestroyObjectCollectClip() { playClip(m_DestroyObjectCollectClipStatic); }
void SoundManager::playCoinCollectClip() { playClip(m_CoinCollectClipStatic); }
void SoundManager::playHitClip() { playClip(m_HitClipStatic); }
void SoundManager::playFeverObjectCollectClip() { playClip(m_FeverObjectCollectClipStatic); }
void SoundManager::playJumpClip() { playClip(m_JumpClipStatic); }
void SoundManager::playFruitSplashClip() { playClip(m_FruitSplashObjectCollectClipStatic); }
void SoundManager::playWaterSplashObjectCollectClip() {}

}  // namespace nb
