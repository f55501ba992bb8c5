/*
 * Ties a component to the mixer's voices in two ways: voice_ names the voice of the current clip,
 * while the owner id tags that voice and the one-shots alike. Between onDisable and the next
 * onEnable system_ is null, so playback calls do nothing. Edits to volume, pitch, loop or mute
 * reach the clip's voice through syncVoice, which compares them with applied_.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(AudioSource)

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop)
        .method("pause", &AudioSource::pause)
        .method("unPause", &AudioSource::unPause);
}

// Slot in the high half, generation in the low: slot 3 with generation 2 gives 0x300000002.
uint64_t AudioSource::ownerId() const { return (uint64_t(slot()) << 32) | generation(); }

void AudioSource::onEnable() {
    system_ = gameObject().engine().services().audio;
    if (!system_) return;
    system_->addSource(*this);
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
    if (!system_) return;
    system_->mixer().stopOwner(ownerId());
    system_->removeSource(*this);
    system_ = nullptr;
    voice_ = {};
}

void AudioSource::play() {
    if (!system_) return;
    Mixer& m = system_->mixer();
    // Stops by voice rather than by owner, so one-shots keep sounding.
    if (voice_) m.stop(voice_);
    applied_ = params();
    // With no clip set, voice_ becomes empty and pause, unPause and syncVoice have nothing to act
    // on.
    voice_ = clip ? m.play(clip, applied_, ownerId()) : VoiceId{};
}

void AudioSource::stop() {
    if (!system_) return;
    system_->mixer().stopOwner(ownerId());
    voice_ = {};
}

void AudioSource::pause() {
    if (system_ && voice_) system_->mixer().setPaused(voice_, true);
}

void AudioSource::unPause() {
    if (system_ && voice_) system_->mixer().setPaused(voice_, false);
}

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale, float pitchScale) {
    if (!system_ || !c) return;
    // The voice id is not kept, so pause and later volume changes miss this sound; stop reaches it
    // by owner id. Volume 0.8 with scale 0.5 plays at 0.4.
    system_->mixer().play(c, VoiceParams{(mute ? 0.f : volume) * volumeScale, pitch * pitchScale, false}, ownerId());
}

bool AudioSource::isPlaying() const { return system_ && system_->mixer().ownerPlaying(ownerId()); }

bool AudioSource::isPaused() const { return system_ && voice_ && system_->mixer().isPaused(voice_); }

void AudioSource::syncVoice() {
    if (!voice_) return;
    const VoiceParams p = params();
    // Calls the mixer only when a value differs from the last ones sent.
    if (p.volume == applied_.volume && p.pitch == applied_.pitch && p.loop == applied_.loop) return;
    applied_ = p;
    system_->mixer().setParams(voice_, p);
}

}  // namespace nb
