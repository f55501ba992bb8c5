#include "pieces/HealDamageZone.h"

#include <charconv>
#include <string_view>

#include "pieces/DirectorLink.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/services/Random.h"

namespace nb {

NB_DEFINE_COMPONENT(HealDamageZone)
void HealDamageZone::reflect(TypeBuilder<HealDamageZone>& t) {
    t.field("ticTime", &HealDamageZone::tickSeconds)
        .field("value", &HealDamageZone::maxAmount)
        .field("heal", &HealDamageZone::heal)
        .field("damage", &HealDamageZone::damage)
        .field("timer", &HealDamageZone::timer);
}

namespace {
// "+12" / "-12" without touching the heap: this runs inside a physics step.
std::string_view signedText(char (&buf)[16], char sign, int n) {
    buf[0] = sign;
    const auto r = std::to_chars(buf + 1, buf + sizeof buf, n);
    return {buf, size_t(r.ptr - buf)};
}
}  // namespace

void HealDamageZone::onTriggerStay(Collider& other) {
    if (other.gameObject().layer != kVisitorLayer) return;
    if (timer < tickSeconds) {
        timer += engine().time().deltaTime();  // the step length inside a physics step
        return;
    }
    // A bound of 0 or less shows 0: a negative amount would read "+-3".
    const int n = maxAmount > 0 ? director::random(engine()).range(0, maxAmount) : 0;
    const Vec3 at = other.transform().position();
    char buf[16];
    if (heal) director::showFloatingText(kHealStyle, at, signedText(buf, '+', n));
    if (damage) director::showFloatingText(kDamageStyle, at, signedText(buf, '-', n));
    timer = 0.f;
    ++ticks_;
}

}  // namespace nb
