/*
 * Starts the loop on the source beside it, then copies the shared sound switch into the source's
 * mute flag on each update. Volume is handed over only at start, so a later change of the field
 * does not reach the source.
 */
#include "feedback/MusicLoop.h"

#include "audio/SoundManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace nb {

NB_DEFINE_COMPONENT(MusicLoop)

void MusicLoop::reflect(TypeBuilder<MusicLoop>& t) { t.field("volume", &MusicLoop::volume); }

void MusicLoop::start() {
    AudioSource* source = gameObject().getComponent<AudioSource>();
    if (!source) throw ContentError("MusicLoop on \"" + gameObject().name + "\" needs an AudioSource beside it");
    source_ = source;
    source->loop = true;
    source->volume = volume;
    // Set before play(), so a start with the sound switched off stays silent.
    source->mute = !SoundManager::state().soundOn;
    if (!source->isPlaying()) source->play();
}

void MusicLoop::update() {
    AudioSource* source = source_.get();
    if (!source) return;
    const bool mute = !SoundManager::state().soundOn;
    if (source->mute != mute) source->mute = mute;
}

}  // namespace nb
