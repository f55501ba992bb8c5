#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// A body launched along its own up axis when it is tapped or clicked; from then on it falls under
// the world's gravity.
class TapLaunchedBody : public Behaviour {
    NB_COMPONENT_NAMED(TapLaunchedBody, "Test")
public:
    static constexpr float kLaunchForce = 500.f;  // acts for one physics step

    void onPointerDown() override;
};

}  // namespace nb
