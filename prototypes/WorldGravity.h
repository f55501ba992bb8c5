#pragma once
#include "platform/math/Math.h"

namespace nb {

class Engine;

// The physics system's global gravity, or zero when the engine runs without physics. (Kept apart so
// code that draws need not see the physics headers.)
Vec3 worldGravity(Engine& engine);

}  // namespace nb
