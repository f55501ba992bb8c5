/*
 * Finds points along a line; distances are true only for unit directions.
 */
#pragma once
#include "platform/math/Math.h"

namespace nb {

struct Ray {
    Vec3 origin{0.f};
    Vec3 direction{0.f, 0.f, 1.f};  // unit length
    Vec3 at(float distance) const { return origin + direction * distance; }
};

}  // namespace nb
