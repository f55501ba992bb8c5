#pragma once
// The sounds of the player's own touches, through the sound manager's switch: a crisp tap for a press
// the game takes (the one that starts a run, or a release to come), a rounder click for a press an
// interface button takes. One per scene; a scene without it is silent under the finger.
#include <memory>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class AudioClip;

class InterfaceSounds : public Behaviour {
    NB_COMPONENT(InterfaceSounds)
public:
    std::shared_ptr<AudioClip> tapClip;
    std::shared_ptr<AudioClip> clickClip;
    float tapVolume = 0.8f;

    void update() override;
};

}  // namespace nb
