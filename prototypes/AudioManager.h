#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SoundPool.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

// The scene's one-shot sound player for the shooting mechanic: a table of clips played by index on a
// pool of sound objects. The last manager created becomes AudioManager::instance.
class AudioManager : public SoundPool {
    NB_COMPONENT_NAMED(AudioManager, "AudioManager")
public:
    struct Sound {
        NB_STRUCT(Sound)
        std::string name;  // for designers only
        std::shared_ptr<AudioClip> clip;
    };
    // The table's entries the mechanic plays.
    enum SoundIndex : int { kExplosion = 1, kLaserShot = 2, kContact = 3 };

    static inline Handle<AudioManager> instance;
    static void resetClassState() { instance.reset(); }

    std::vector<Sound> sounds;

    void awake() override;
    // Plays sounds[index] once; `position` does not change how it sounds. An index outside the table is
    // a content error.
    void playClip(int index, Vec3 position);
    // Through the class-wide manager; nothing plays when there is none.
    static void playShared(int index, Vec3 position);
};

}  // namespace nb
