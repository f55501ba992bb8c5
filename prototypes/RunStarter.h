#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Stands in for the game director in a scene that shows prototype mechanics without a level: the
// first press starts a run, and during a run a press raises the screen-held state and a release
// clears it, as the director's input step does. A scene with the director must not carry it.
class RunStarter : public Behaviour {
    NB_COMPONENT(RunStarter)
public:
    bool startOnFirstPress = true;  // false: the run is in progress from the start

    void start() override;
    void update() override;
    void onDestroy() override;
};

}  // namespace nb
