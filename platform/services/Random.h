#pragma once
// The engine's random generator: PCG32 (O'Neill's XSH-RR variant) with every mapping from raw bits
// done here, so a seed gives the same draws on every platform and standard library.
// Integer ranges exclude the upper bound; float ranges include both bounds. Every call consumes the same
// number of raw draws whatever its arguments, except the rejection loops of the sphere and circle
// draws, so changing one range never shifts unrelated draws.

#include <cstdint>

#include "platform/math/Math.h"

namespace nb {

class Random {
public:
    // Seeded from the system's entropy source; call seed() for a repeatable sequence.
    Random();
    explicit Random(std::uint32_t seedValue) { seed(seedValue); }

    void seed(std::uint32_t seedValue);

    // Uniform 32 raw bits.
    std::uint32_t nextU32();
    // Uniform in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive
    // (one draw is still consumed).
    int range(int minInclusive, int maxExclusive);
    // Uniform between the two bounds, both included; min when they are equal. Bounds in either order.
    float range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1], both ends included.
    float value();

    Vec3 insideUnitSphere();  // uniform in the ball of radius 1
    Vec3 onUnitSphere();      // uniform on its surface, length 1
    Vec2 insideUnitCircle();  // uniform in the disc of radius 1

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 1;
};

}  // namespace nb
