/*
 * Watches the primary button each frame and fires a copy of the template on the frame it goes
 * down. fire can also be called directly, without input.
 */
#include "prototypes/ProjectileLauncher.h"

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

NB_DEFINE_COMPONENT(ProjectileLauncher)

void ProjectileLauncher::reflect(TypeBuilder<ProjectileLauncher>& t) {
    t.field("m_Object", &ProjectileLauncher::projectile).field("m_Force", &ProjectileLauncher::force);
}

void ProjectileLauncher::update() {
    Input* in = engine().services().input;
    if (in && in->getMouseButtonDown(0)) fire();
}

GameObject* ProjectileLauncher::fire() {
    const GameObject& original = *projectile;
    // Read once, so the offset and the push share one direction. The copy keeps the template's
    // rotation, not the launcher's.
    const Vec3 forward = transform().forward();
    GameObject* copy =
        engine().instantiate(original, transform().position() + forward, original.transform().rotation());
    // Its removal is asked first, so a copy that cannot be pushed does not stay for good.
    engine().destroy(copy, kLifetime);
    auto* body = copy->getComponent<Rigidbody>();
    if (!body) throw ContentError("the projectile \"" + original.name + "\" has no Rigidbody");
    // forward sets the direction and force the strength; how fast the copy leaves also depends on
    // its mass.
    body->addForce(forward * force, ForceMode::Force);
    return copy;
}

}  // namespace nb
