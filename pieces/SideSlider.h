#pragma once
#include <cstdint>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// Sweeps its object along world x, 5.5 units either side of where it starts, at a speed chosen by
// the level number. All sliders share game time, so they move in phase.
class SideSlider : public Behaviour {
    NB_COMPONENT_NAMED(SideSlider, "LeftRightMove")
public:
    static constexpr float kHalfSweep = 5.5f;

    float leftX = 0.f;           // left end (world x), set at start
    float rightX = 0.f;          // right end (world x), set at start
    float unitsPerSecond = 0.f;  // world units per second, set at start

    void start() override;
    void update() override;

    // Sweep speed for a 1-based level number.
    static float speedForLevel(int32_t levelNumber);
};

}  // namespace nb
