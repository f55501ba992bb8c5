/*
 * Plays clips from an indexed table on the inherited sound pool. awake puts the manager in a
 * class-wide handle, playShared goes through that handle, and playClip checks the index before the
 * pool gets the clip.
 */
#include "prototypes/AudioManager.h"

#include "platform/core/ContentError.h"
#include "platform/core/Reflect.h"
#include "platform/math/Math.h"

namespace nb {

NB_DEFINE_COMPONENT(AudioManager)

void AudioManager::Sound::reflect(TypeBuilder<Sound>& t) { t.field("name", &Sound::name).field("clip", &Sound::clip); }

void AudioManager::reflect(TypeBuilder<AudioManager>& t) { t.base<SoundPool>().field("sounds", &AudioManager::sounds); }

void AudioManager::awake() { instance = this; }

void AudioManager::playClip(int index, Vec3 /*position*/) {
    // With three entries, 0 to 2 pass while -1 and 3 throw.
    if (index < 0 || size_t(index) >= sounds.size())
        throw ContentError("the sound table has no entry " + std::to_string(index) + " (it has " +
                           std::to_string(sounds.size()) + ")");
    SoundPool::play(sounds[size_t(index)].clip);
}

void AudioManager::playShared(int index, Vec3 position) {
    if (AudioManager* m = instance.get()) m->playClip(index, position);
}

}  // namespace nb
