/*
 * Finds the object under the pointer by casting a ray from the main camera through the screen
 * point into the physics world.
 */
#include "platform/input/PointerPick.h"

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace nb {

GameObject* pickObjectAt(Engine& engine, Vec2 screenPoint) {
    Physics* physics = engine.services().physics;
    Camera* camera = Camera::main();
    if (!physics || !camera) return nullptr;
    RaycastHit hit;
    if (!physics->raycast(camera->screenPointToRay(screenPoint), kPointerRayLength, hit)) return nullptr;
    // A hit without a collider counts as nothing.
    return hit.collider ? &hit.collider->gameObject() : nullptr;
}

}  // namespace nb
