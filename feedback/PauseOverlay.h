#pragma once
// Shows its overlay (a dimmed screen with a pause sign) while the window has lost the focus; the game's
// time stands still meanwhile and goes on where it was when the focus comes back.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class PauseOverlay : public Behaviour {
    NB_COMPONENT(PauseOverlay)
public:
    Handle<GameObject> overlay;

    void start() override;
    void update() override;
};

}  // namespace nb
