#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class Rigidbody;

// Shapes a body's jumps: extra gravity while it falls (falls get faster) and while it rises (rises get
// shorter), as factors on the world's gravity.
class JumpShaper : public Behaviour {
    NB_COMPONENT_NAMED(JumpShaper, "BetterJump")
public:
    float fallMultiplier = 2.5f;
    float lowJumpMultiplier = 2.f;
    Handle<Rigidbody> body;  // the object's own body, looked up at start

    void start() override;
    void update() override;
};

}  // namespace nb
