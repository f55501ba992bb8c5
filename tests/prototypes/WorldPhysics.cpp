/*
 * Hands out a Physics as a plain EngineSystem; setGravity casts it back unchecked, so pass it only
 * a Physics.
 */
#include "tests/prototypes/WorldPhysics.h"

#include "platform/physics/Physics.h"

namespace nb::test {

std::unique_ptr<EngineSystem> makePhysics(Engine& engine, Vec3 gravity) {
    auto p = std::make_unique<Physics>(engine);
    p->setGravity(gravity);
    return p;
}

void setGravity(EngineSystem& physics, Vec3 gravity) { static_cast<Physics&>(physics).setGravity(gravity); }

}  // namespace nb::test
