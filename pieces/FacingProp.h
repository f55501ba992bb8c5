#pragma once
// A prop that turns to face the director's facing point (world up as its up) every frame while a run
// is in progress, and holds still otherwise.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class FacingProp : public Behaviour {
    NB_COMPONENT_NAMED(FacingProp, "EmojiScript")
public:
    void update() override;
};

}  // namespace nb
