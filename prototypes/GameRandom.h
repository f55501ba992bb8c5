#pragma once
// The engine's generator for the prototype mechanics (a fixed-seed one when no service is set, as in
// bare test engines).
#include "platform/core/Engine.h"
#include "platform/services/Random.h"

namespace nb {

inline Random& gameRandom(Engine& engine) {
    static Random fallback(1);
    return engine.services().random ? *engine.services().random : fallback;
}

}  // namespace nb
