#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class Rigidbody;

// A marble pushed along the world's forward axis that turns back at every contact. The sign of
// moveSpeed is the direction; after the first contact the push is kTurnSpeed either way.
class ShuttlingMarble : public Behaviour {
    NB_COMPONENT_NAMED(ShuttlingMarble, "MarbleScript")
public:
    static constexpr float kTurnSpeed = 5.f;

    Handle<Rigidbody> rb;  // the object's own body, looked up at start
    float moveSpeed = 5.f;

    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const Collision& c) override;
};

}  // namespace nb
