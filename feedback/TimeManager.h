#pragma once
// Slow-motion settings and a switch back to normal time, for interface or animation bindings. The
// slow motion of play itself is set by the ball's contact rules.
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class TimeManager : public Behaviour {
    NB_COMPONENT(TimeManager)
public:
    float slowdownFactor = 0.05f;  // kept for content; nothing reads it
    float slowdownLength = 2.f;    // seconds; kept for content; nothing reads it

    void doSlowMotion();    // no effect
    void exitSlowMotion();  // time scale back to 1
};

}  // namespace nb
