#pragma once
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"

namespace nb {

// A shaft part that glides to its fixed point while the screen is held during a run, and back to where
// it started otherwise. The left-hand part (named kLeftPartName) has its own point.
class ShaftMover : public Behaviour {
    NB_COMPONENT_NAMED(ShaftMover, "PlayerShaftMover")
public:
    static constexpr const char* kLeftPartName = "LH_Part_1_Mesh";
    static constexpr Vec3 kLeftPoint{0.986f, -0.417f, 4.4f};
    static constexpr Vec3 kPoint{-0.014f, -0.423f, 4.4f};

    Vec3 newPos{0.f};      // world point it glides to (set at start)
    Vec3 defaultPos{0.f};  // world position at start
    float transitionSpeed = 0.f;

    void start() override;
    void update() override;
};

}  // namespace nb
