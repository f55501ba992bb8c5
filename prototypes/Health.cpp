#include "prototypes/Health.h"

#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "prototypes/Explosion.h"

namespace nb {

NB_DEFINE_COMPONENT(Health)

void Health::reflect(TypeBuilder<Health>& t) {
    t.field("maxHealth", &Health::maxHealth)
        .field("currentHealth", &Health::currentHealth)
        .field("dead", &Health::dead)
        .method("Die", &Health::die)
        .method("IncreaseHealth", &Health::increaseHealth)
        .method("DecreaseHealth", &Health::decreaseHealth);
}

void Health::start() {
    explosion = gameObject().getComponent<Explosion>();
    currentHealth = maxHealth;
}

// Activated again after its death: it takes damage (and can die) once more.
void Health::onEnable() { dead = false; }

void Health::increaseHealth(float value) { currentHealth += value; }

void Health::decreaseHealth(float value) {
    // A target explodes once per death: damage that reaches it while it lies dead (a second caller in the
    // same frame, a caller that kept a reference) changes nothing.
    if (dead) return;
    currentHealth -= value;
    if (currentHealth <= 0.f) die();
}

void Health::die() {
    if (dead) return;
    dead = true;
    if (Explosion* e = explosion.get()) e->boom();
    gameObject().setActive(false);
}

}  // namespace nb
