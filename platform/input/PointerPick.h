#pragma once
#include "platform/core/Engine.h"
#include "platform/math/Math.h"

namespace nb {

// How far a pointer ray reaches into the scene, in world units.
constexpr float kPointerRayLength = 1000.f;

// The object whose collider is under a screen point (pixels, bottom-left origin), seen from the main
// camera through the physics queries; null without physics, without a main camera, or over nothing.
GameObject* pickObjectAt(Engine& engine, Vec2 screenPoint);

}  // namespace nb
