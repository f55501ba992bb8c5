/*
 * Sets off a blast at the object's position: it gathers colliders in reach, plays the shared
 * sound, spawns a short-lived effect, then pushes each body found and shows a number over it.
 * Physics, the effect and the floating text are each optional, and the rest still happens without
 * them.
 */
#include "prototypes/Explosion.h"

#include <charconv>

#include "feedback/FloatingText.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "prototypes/AudioManager.h"
#include "prototypes/GameRandom.h"

namespace nb {

NB_DEFINE_COMPONENT(Explosion)

void Explosion::reflect(TypeBuilder<Explosion>& t) {
    t.field("explosionEffect", &Explosion::explosionEffect)
        .field("layerMask", &Explosion::layerMask)
        .field("explosionClip", &Explosion::explosionClip)
        .method("Boom", &Explosion::boom)
        .method("StartExplosion", &Explosion::startExplosion);
}

void Explosion::startExplosion() {
    const Vec3 p = transform().position();
    hits_.clear();
    if (Physics* physics = engine().services().physics) physics->overlapSphere(p, kReach, hits_);
    AudioManager::playShared(AudioManager::kExplosion, p);
    if (const GameObject* effect = explosionEffect.get()) {
        GameObject* copy = engine().instantiate(*effect, p, effect->transform().rotation());
        engine().destroy(copy, kEffectLifetime);
    }
    FloatingText* texts = FloatingText::instance.get();
    Random& rng = gameRandom(engine());
    for (Collider* c : hits_) {
        auto* body = c->gameObject().getComponent<Rigidbody>();
        // Only a body on the collider's own object counts; scenery without one is passed over.
        if (!body) continue;
        // The figure is for show and does not affect the push. It is drawn even without a text
        // display.
        const int n = rng.range(100, 5000);
        char digits[12];
        auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        if (texts)
            texts->show(FloatingTextStyle::Damage, body->transform().position(),
                        std::string_view(digits, size_t(end - digits)));
        // Scaling by mass makes light and heavy bodies react alike: 2 kg gets a strength of 40,
        // and an impulse is divided by mass.
        body->addExplosionForce(body->mass() * kStrengthPerKg, p, kForceRadius, kLift, ForceMode::Impulse);
    }
}

}  // namespace nb
