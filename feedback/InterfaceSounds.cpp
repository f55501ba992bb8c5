#include "feedback/InterfaceSounds.h"

#include "audio/SoundManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"

namespace nb {

NB_DEFINE_COMPONENT(InterfaceSounds)

void InterfaceSounds::reflect(TypeBuilder<InterfaceSounds>& t) {
    t.field("tapClip", &InterfaceSounds::tapClip)
        .field("clickClip", &InterfaceSounds::clickClip)
        .field("tapVolume", &InterfaceSounds::tapVolume);
}

void InterfaceSounds::update() {
    const Input* in = engine().services().input;
    if (!in || !in->rawMouseButtonDown(0)) return;
    // The interface has already looked at this press: a button that took it hides it from the game.
    if (in->pointerConsumed()) SoundManager::playEffect(clickClip);
    else SoundManager::playEffect(tapClip, tapVolume);
}

}  // namespace nb
