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

void Health::increaseHealth(float value) { currentHealth += value; }

void Health::decreaseHealth(float value) {
    // A target explodes once: damage that reaches it after it died (a blast, a second caller in the same
    // frame) changes nothing.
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
