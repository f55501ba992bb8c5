/*
 * Fires one raycast shot per mouse press and shows it as a line between two points. The shot runs
 * as a routine: aiming, sound, damage and text happen before its single wait, and the line is
 * switched off in the frame after. The ray leaves from laserStartPoint but follows this object's
 * own forward axis. Without a physics service each shot counts as a miss.
 */
#include "prototypes/LaserAttack.h"

#include <charconv>

#include "feedback/FloatingText.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "prototypes/AudioManager.h"
#include "prototypes/GameRandom.h"
#include "prototypes/Health.h"

namespace nb {

NB_DEFINE_COMPONENT(LaserAttack)

void LaserAttack::reflect(TypeBuilder<LaserAttack>& t) {
    t.field("laserStartPoint", &LaserAttack::laserStartPoint).field("layerMask", &LaserAttack::layerMask);
}

void LaserAttack::start() {
    lr = gameObject().getComponent<LineRenderer>();
    LineRenderer& line = *lr;
    // Both end points must exist before a shot sets them by index 0 and 1.
    line.positions.assign(2, transform().position());
    line.setEnabled(false);
}

void LaserAttack::update() {
    Input* in = engine().services().input;
    if (in && in->getMouseButtonDown(0)) startRoutine(laser());
}

Routine LaserAttack::laser() {
    LineRenderer& line = *lr;
    line.setEnabled(true);
    AudioManager::playShared(AudioManager::kLaserShot, transform().position());
    const Vec3 from = laserStartPoint->transform().position();
    const Vec3 direction = transform().forward();
    line.setPosition(0, from);
    FloatingText* texts = FloatingText::instance.get();
    Physics* physics = engine().services().physics;
    // Clears the previous shot's result, so a miss does not leave an old hit behind.
    hit = {};
    GameObject* struck = nullptr;
    // The body's object is preferred over the collider's, so a hit on a child collider still finds
    // the Health beside the body.
    if (physics && physics->raycast(Ray{from, direction}, kRange, hit, layerMask.bits))
        struck = hit.rigidbody ? &hit.rigidbody->gameObject() : &hit.collider->gameObject();
    if (struck) {
        Health* health = struck->getComponent<Health>();
        line.setPosition(1, hit.point);
        if (gameRandom(engine()).range(0, 3) == 1) {
            // The text is a literal, so it has to be changed together with kCriticalDamage.
            if (texts) texts->show(FloatingTextStyle::Failed, hit.point, "10000");
            if (health) health->decreaseHealth(kCriticalDamage);
        } else {
            const int d = gameRandom(engine()).range(100, 2000);
            char digits[12];
            auto end = std::to_chars(digits, digits + sizeof digits, d).ptr;
            if (texts)
                texts->show(FloatingTextStyle::Damage, hit.point, std::string_view(digits, size_t(end - digits)));
            // The number shown is the damage dealt. A struck object without Health still gets the
            // text.
            if (health) health->decreaseHealth(float(d));
        }
    } else {
        line.setPosition(1, from + direction * kRange);
        if (texts) texts->show(FloatingTextStyle::Miss, transform().position(), "miss");
    }
    co_await nextFrame();
    // The handle is looked up again because the renderer may have been destroyed during the wait.
    if (LineRenderer* l = lr.get()) l->setEnabled(false);
}

}  // namespace nb
