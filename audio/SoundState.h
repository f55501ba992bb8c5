#pragma once
// What the sound manager shares with every caller: the source all effects play through, the clips,
// and the switch. One object, reached through SoundManager::state(); reflected under the names the
// state dump uses.
#include <memory>

#include "platform/core/Handle.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class AudioClip;
class AudioSource;

struct SoundState {
    NB_STRUCT(SoundState)
    Handle<AudioSource> effectsSource;
    std::shared_ptr<AudioClip> levelCompleteClip;
    std::shared_ptr<AudioClip> jumpClip;
    std::shared_ptr<AudioClip> coinCollectClip;
    std::shared_ptr<AudioClip> feverCollectClip;
    std::shared_ptr<AudioClip> fruitSplashClip;
    std::shared_ptr<AudioClip> destroyClip;
    std::shared_ptr<AudioClip> hitClip;
    bool soundOn = false;
};

}  // namespace nb
