/*
 * Looks the physics service up on each call, so nothing is cached here.
 */
#include "prototypes/WorldGravity.h"

#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"

namespace nb {

Vec3 worldGravity(Engine& engine) {
    Physics* physics = engine.services().physics;
    return physics ? physics->gravity() : Vec3(0.f);
}

}  // namespace nb
