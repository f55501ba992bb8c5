#pragma once
// A quiet music loop on its own audio source beside this behaviour (authored muted, so not one sample
// sounds before the switch is read). It plays while the sound switch is
// on and is muted the moment it is off; the outcomes' stop of the effects source does not touch it.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class AudioSource;

class MusicLoop : public Behaviour {
    NB_COMPONENT(MusicLoop)
public:
    float volume = 0.12f;

    void start() override;
    void update() override;

private:
    Handle<AudioSource> source_;
};

}  // namespace nb
