// Trigger pairs keep reporting stays while nothing moves: a visitor asleep in a static zone, a zone on a
// sleeping body, both asleep. Solid contacts between sleeping bodies stay quiet, as before.

#include <gtest/gtest.h>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace nb {
namespace {

// Counts physics callbacks on a game object so that tests can compare totals before and after a
// run of frames. The fixture builds an engine with physics and a wide floor, drops balls onto it
// and advances time in 0.02 s frames. Each test first lets the bodies fall asleep, then takes a
// snapshot of a counter and checks how far it grows: by one a frame for triggers, not at all for
// solid contacts.
class StayCounter : public Behaviour {
    NB_COMPONENT(StayCounter)
public:
    int enters = 0, triggerStays = 0, exits = 0, collisionStays = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
    void onTriggerStay(Collider&) override { ++triggerStays; }
    void onTriggerExit(Collider&) override { ++exits; }
    void onCollisionStay(const Collision&) override { ++collisionStays; }
};
NB_DEFINE_COMPONENT(StayCounter)
void StayCounter::reflect(TypeBuilder<StayCounter>&) {}

class RestingTriggers : public ::testing::Test {
protected:
    // The floor is 1 thick and centred at y = -0.5, so its top lies at y = 0 and heights in the
    // tests can be read as heights above it.
    RestingTriggers() {
        engine.addSystem(&physics);
        GameObject* floor = engine.createObject("floor");
        floor->transform().setPosition({0.f, -0.5f, 0.f});
        floor->addComponent<BoxCollider>()->setSize({40.f, 1.f, 40.f});
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02);
    }
    // A ball resting on the floor at x.
    Rigidbody* ball(float x) {
        GameObject* o = engine.createObject("ball");
        o->transform().setPosition({x, 0.5f, 0.f});
        auto* rb = o->addComponent<Rigidbody>();
        o->addComponent<SphereCollider>();
        return rb;
    }
    // Declared before physics because members are built in this order and physics takes a
    // reference to the engine.
    Engine engine;
    Physics physics{engine};
};

TEST_F(RestingTriggers, AZoneHearsAVisitorThatRestsInsideItEveryStep) {
    const struct {
        const char* name;
        bool zoneOnABody;  // a trigger on a crate that rests too, else a static zone
    } cases[] = {{"static zone, sleeping visitor", false}, {"sleeping zone, sleeping visitor", true}};
    float x = 0.f;
    for (const auto& c : cases) {
        GameObject* zone = engine.createObject("zone");
        zone->transform().setPosition({x, 1.1f, 0.f});  // clear of the floor: only the visitor is inside
        Rigidbody* crate = nullptr;
        if (c.zoneOnABody) {
            zone->transform().setPosition({x, 0.25f, 3.f});
            crate = zone->addComponent<Rigidbody>();
            zone->addComponent<BoxCollider>()->setSize({1.f, 0.5f, 1.f});
            GameObject* area = engine.createObject("area", &zone->transform());
            // Offset from the crate at (x, 0.25, 3), this lands at (x, 1.1, 0), the same place as
            // the static zone. The box reaches z = 1 while the crate starts at z = 2.5, so the
            // crate stays out of its own trigger.
            area->transform().setLocalPosition({0.f, 0.85f, -3.f});
            auto* t = area->addComponent<BoxCollider>();
            t->setSize({2.f, 2.f, 2.f});
            t->setTrigger(true);
        } else {
            auto* t = zone->addComponent<BoxCollider>();
            t->setSize({2.f, 2.f, 2.f});
            t->setTrigger(true);
        }
        // Sits on the crate in the second case, not on the child holding the trigger, so events
        // must reach the body's object.
        auto* heard = zone->addComponent<StayCounter>();
        Rigidbody* visitor = ball(x);
        auto* visitorHeard = visitor->gameObject().addComponent<StayCounter>();
        steps(200);  // 4 s: everything has gone to sleep
        ASSERT_TRUE(visitor->isSleeping()) << c.name;
        if (crate) {
            ASSERT_TRUE(crate->isSleeping()) << c.name;
        }
        // Only differences count, since stays also arrive while the bodies are settling.
        const int before = heard->triggerStays, visitorBefore = visitorHeard->triggerStays;
        steps(50);
        EXPECT_EQ(heard->triggerStays - before, 50) << c.name;
        EXPECT_EQ(visitorHeard->triggerStays - visitorBefore, 50) << c.name << ": both sides hear it";
        // Falling asleep must not look like leaving and entering again.
        EXPECT_EQ(heard->enters, 1) << c.name;
        EXPECT_TRUE(visitor->isSleeping()) << c.name << ": hearing stays does not wake it";

        // Woken and taken out, it leaves once.
        visitor->transform().setPosition({x, 0.5f, 10.f});
        steps(2);
        EXPECT_EQ(heard->exits, 1) << c.name;
        const int after = heard->triggerStays;
        steps(5);
        EXPECT_EQ(heard->triggerStays, after) << c.name;
        // Objects from the previous case stay in the scene; 8 units keep the 2-wide zones apart.
        x += 8.f;
    }
}

TEST_F(RestingTriggers, SleepingSolidContactsStayQuiet) {
    Rigidbody* a = ball(0.f);
    auto* heard = a->gameObject().addComponent<StayCounter>();
    steps(200);
    ASSERT_TRUE(a->isSleeping());
    // Taken once the ball sleeps, so stays reported while it was awake don't matter.
    const int before = heard->collisionStays;
    steps(20);
    EXPECT_EQ(heard->collisionStays, before) << "a ball asleep on the floor is not reported every step";
}

}  // namespace
}  // namespace nb
