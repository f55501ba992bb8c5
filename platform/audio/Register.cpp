/*
 * Adds the audio source and sound pool component types to the registry it is handed.
 */
#include "platform/audio/Register.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundPool.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Reflect.h"

namespace nb {
void registerAudioComponents(ComponentRegistry& r) {
    r.add<AudioSource>();
    r.add<SoundPool>();
}
}  // namespace nb
