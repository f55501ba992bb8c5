#pragma once
// A physics system for tests that draw lines or meshes (whose headers cannot meet the physics ones).
#include <memory>

#include "platform/core/Engine.h"
#include "platform/math/Math.h"

namespace nb::test {

std::unique_ptr<EngineSystem> makePhysics(Engine& engine, Vec3 gravity);
void setGravity(EngineSystem& physics, Vec3 gravity);

}  // namespace nb::test
