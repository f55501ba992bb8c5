#pragma once
// How a collider's surface behaves in contact: friction and bounciness, and how the values of the two
// colliders of a contact are combined.
//
// The defaults reproduce the solver's plain behaviour: friction 0.5 on both sides, multiplied (0.25), and
// no bounce. When the two sides ask for different combine modes the stronger mode wins, in the order
// Average < Minimum < Multiply < Maximum. So a bouncy ball (bounciness 0.8, bounceCombine Maximum) bounces
// at 0.8 off any default floor, and an ice patch (friction 0, frictionCombine Minimum) is slippery under
// anything that keeps the default mode.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/ReflectFwd.h"

namespace nb {

enum class PhysicsCombine : uint8_t { Average, Minimum, Multiply, Maximum };

template <>
struct EnumNames<PhysicsCombine> {
    static constexpr std::array<std::string_view, 4> names{"Average", "Minimum", "Multiply", "Maximum"};
};

struct PhysicsMaterial {
    float friction = 0.5f;   // Coulomb friction coefficient, >= 0
    float bounciness = 0.f;  // restitution, 0 (no bounce) .. 1 (keeps all its speed)
    PhysicsCombine frictionCombine = PhysicsCombine::Multiply;
    PhysicsCombine bounceCombine = PhysicsCombine::Multiply;
};

// One combined value from the two sides' values and modes.
constexpr float combinePhysics(float a, PhysicsCombine modeA, float b, PhysicsCombine modeB) {
    const PhysicsCombine mode = uint8_t(modeA) > uint8_t(modeB) ? modeA : modeB;
    switch (mode) {
        case PhysicsCombine::Average:
            return (a + b) * 0.5f;
        case PhysicsCombine::Minimum:
            return a < b ? a : b;
        case PhysicsCombine::Multiply:
            return a * b;
        case PhysicsCombine::Maximum:
            return a > b ? a : b;
    }
    return a * b;
}

// The friction and bounciness a contact between the two materials uses.
struct CombinedMaterial {
    float friction;
    float bounciness;
};
constexpr CombinedMaterial combineMaterials(const PhysicsMaterial& a, const PhysicsMaterial& b) {
    return {combinePhysics(a.friction, a.frictionCombine, b.friction, b.frictionCombine),
            combinePhysics(a.bounciness, a.bounceCombine, b.bounciness, b.bounceCombine)};
}

}  // namespace nb
