/*
 * Reacts to an opponent's collisions in two independent steps: it changes the constraints on the
 * player's body, then decides whether the opponent itself goes.
 */
#include "prototypes/Opponent.h"

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace nb {

NB_DEFINE_COMPONENT(Opponent)

void Opponent::reflect(TypeBuilder<Opponent>&) {}

void Opponent::onCollisionEnter(const Collision& c) {
    GameObject& other = *c.gameObject;
    if (other.compareTag(kPlayerTag)) {
        // The body the player's collider belongs to (it may sit on a parent object).
        Rigidbody* body = c.rigidbody ? c.rigidbody : other.getComponent<Rigidbody>();
        if (!body) throw ContentError("the player \"" + other.name + "\" has no Rigidbody");
        // This replaces the whole set of constraints, so one set earlier is lost unless named
        // here.
        body->setConstraints(RigidbodyConstraints::FreezeRotationZ);
    }
    // Tested for the player as well, so an angry opponent that hits the player is removed too.
    if (gameObject().name.starts_with(kAngryPrefix) && !other.name.starts_with(kEscalatorPrefix))
        engine().destroy(&gameObject());
}

}  // namespace nb
