#pragma once
// A zone that shows heal and damage numbers at whoever stays in it. For every collider on physics
// layer 9 that stays in its trigger volume, once per physics step: while the zone's timer is below
// `tickSeconds` the step length is added to it; otherwise it ticks: one random number n in
// 0 .. maxAmount - 1 is drawn (0 when maxAmount is 0 or less), "+n" floats up at the visitor in
// style 0 when `heal` is set and "-n" in style 4 when `damage` is set, and the timer restarts at 0.
// One timer per zone: two visitors advance it twice per step. A visitor that rests (even asleep)
// inside keeps ticking.
#include <cstdint>

#include "feedback/FloatingTextStyle.h"
#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

class HealDamageZone : public Behaviour {
    NB_COMPONENT_NAMED(HealDamageZone, "OnTrigger")
public:
    static constexpr int kVisitorLayer = 9;
    static constexpr FloatingTextStyle kHealStyle = FloatingTextStyle::Heal;     // style 0
    static constexpr FloatingTextStyle kDamageStyle = FloatingTextStyle::Minus;  // style 4

    float tickSeconds = 0.25f;
    int32_t maxAmount = 0;  // exclusive upper bound of the number shown
    bool heal = false;
    bool damage = false;
    float timer = 0.f;

    uint64_t ticks() const { return ticks_; }

    void onTriggerStay(Collider& other) override;

private:
    uint64_t ticks_ = 0;
};

}  // namespace nb
