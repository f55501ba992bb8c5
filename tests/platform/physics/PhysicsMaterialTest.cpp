// Surfaces (friction, bounciness, combine modes) and the per-body sleep mode.

#include <algorithm>
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace nb {
namespace {

// One frame of this length runs one physics step, so 25 frames are half a second and 50 are a full
// one.
constexpr float kStep = 0.02f;
constexpr float kG = 9.81f;
using PC = PhysicsCombine;

// Counts the contact reports that arrive after the first one. It has no fields for content, so its
// reflect function is empty.
class CollisionCounter : public Behaviour {
    NB_COMPONENT(CollisionCounter)
public:
    int stays = 0;
    void onCollisionStay(const Collision&) override { ++stays; }
};
NB_DEFINE_COMPONENT(CollisionCounter)
void CollisionCounter::reflect(TypeBuilder<CollisionCounter>&) {}

// Both members are complete before the constructor's body runs, so adding the system there is in
// order although the members stand below. physics is declared after engine and is therefore
// destroyed before it.
class Surfaces : public ::testing::Test {
protected:
    Surfaces() { engine.addSystem(&physics); }

    Engine engine;
    Physics physics{engine};

    // The box is 1 m high and centred at y = -0.5, which puts its top face at y = 0. Heights in
    // the tests count from there.
    BoxCollider* floor(PhysicsMaterial m = {}) {
        GameObject* o = engine.createObject("floor");
        o->transform().setPosition({0.f, -0.5f, 0.f});
        auto* c = o->addComponent<BoxCollider>();
        c->setSize({40.f, 1.f, 40.f});
        c->setMaterial(m);
        return c;
    }
    // The sphere keeps its default radius of 0.5, so a ball with its centre at y = 0.5 just
    // touches the floor.
    Rigidbody* ball(Vec3 at, PhysicsMaterial m = {}) {
        GameObject* o = engine.createObject("ball");
        o->transform().setPosition(at);
        auto* rb = o->addComponent<Rigidbody>();
        o->addComponent<SphereCollider>()->setMaterial(m);
        return rb;
    }
    Rigidbody* crate(Vec3 at, PhysicsMaterial m = {}) {
        GameObject* o = engine.createObject("crate");
        o->transform().setPosition(at);
        auto* rb = o->addComponent<Rigidbody>();
        rb->setConstraints(RigidbodyConstraints::FreezeRotation);  // slides, never tips
        o->addComponent<BoxCollider>()->setMaterial(m);
        return rb;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.frame(kStep);
    }
};

// The table fixes the order of strength as Average, Minimum, Multiply, Maximum, and the result
// must not depend on which side holds the stronger mode. Minimum 0.2 with Multiply 0.6 gives 0.2 x
// 0.6 = 0.12, not 0.2.
TEST(PhysicsCombineRule, StrongerModeWinsAndCombinesBothValues) {
    const struct {
        float a;
        PC modeA;
        float b;
        PC modeB;
        float expected;
    } cases[] = {
        {0.5f, PC::Multiply, 0.5f, PC::Multiply, 0.25f},  // the solver's plain rule, kept by default
        {0.2f, PC::Average, 0.6f, PC::Average, 0.4f},    {0.2f, PC::Minimum, 0.6f, PC::Average, 0.2f},
        {0.2f, PC::Average, 0.6f, PC::Minimum, 0.2f},    {0.2f, PC::Minimum, 0.6f, PC::Multiply, 0.12f},
        {0.8f, PC::Maximum, 0.f, PC::Multiply, 0.8f},    {0.f, PC::Multiply, 0.8f, PC::Maximum, 0.8f},
        {0.3f, PC::Maximum, 0.9f, PC::Minimum, 0.9f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(combinePhysics(c.a, c.modeA, c.b, c.modeB), c.expected)
            << c.a << " mode " << int(c.modeA) << " with " << c.b << " mode " << int(c.modeB);
    const CombinedMaterial plain = combineMaterials({}, {});
    EXPECT_FLOAT_EQ(plain.friction, 0.25f);
    EXPECT_FLOAT_EQ(plain.bounciness, 0.f);
}

// Drops a ball from 2 m and measures how high the first bounce goes, as a share of the drop.
struct BounceCase {
    const char* name;
    // The values in a material are friction, bounciness, friction mode and bounce mode, in that
    // order.
    PhysicsMaterial ball, floor;
    // A band is used because the height is sampled once a step. A combined bounciness of 0.8
    // should return 0.64 of the drop, which lies within 0.55 to 0.72. Averaging 1 and 0.6 gives
    // the same 0.8, while multiplying 0.8 by the floor's 0 gives no bounce.
    float minShare, maxShare;
};
class Bounce : public Surfaces, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(Bounce, FirstReboundHeightFollowsTheCombinedBounciness) {
    const BounceCase& c = GetParam();
    floor(c.floor);
    Rigidbody* rb = ball({0.f, 2.5f, 0.f}, c.ball);  // bottom 2 m above the floor
    bool landed = false;
    float peak = 0.f;
    for (int i = 0; i < 250; ++i) {
        // One step at a time, so that the height can be read after each step.
        run(1);
        const float bottom = rb->transform().position().y - 0.5f;
        if (!landed && bottom < 0.05f) landed = true;
        // Heights count only after the landing. Otherwise the 2 m from which the ball starts would
        // be taken as the peak.
        if (landed) peak = std::max(peak, bottom);
    }
    // A ball that never reached the floor would leave the peak at 0 and pass the cases that expect
    // no bounce.
    ASSERT_TRUE(landed);
    const float share = peak / 2.f;
    EXPECT_GE(share, c.minShare) << c.name;
    EXPECT_LE(share, c.maxShare) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, Bounce,
    ::testing::Values(BounceCase{"defaults do not bounce", {}, {}, 0.f, 0.03f},
                      // restitution e keeps e of the speed, so e^2 of the height
                      BounceCase{"bouncy ball, Maximum", {0.5f, 0.8f, PC::Multiply, PC::Maximum}, {}, 0.55f, 0.72f},
                      BounceCase{"bouncy ball, default mode", {0.5f, 0.8f, PC::Multiply, PC::Multiply}, {}, 0.f, 0.03f},
                      BounceCase{"both bouncy, Average",
                                 {0.5f, 1.f, PC::Multiply, PC::Average},
                                 {0.5f, 0.6f, PC::Multiply, PC::Average},
                                 0.55f,
                                 0.72f}),
    [](const auto& info) { return std::to_string(info.index); });

// A crate pushed at 4 m/s along the floor slows by (combined friction) x g.
TEST_F(Surfaces, SlidingCrateSlowsByTheCombinedFriction) {
    const struct {
        PhysicsMaterial crate, floor;
        float friction;
    } cases[] = {
        {{}, {}, 0.25f},
        {{0.f, 0.f, PC::Minimum, PC::Multiply}, {}, 0.f},  // ice under anything
        {{0.8f, 0.f, PC::Average, PC::Multiply}, {0.4f, 0.f, PC::Average, PC::Multiply}, 0.6f},
    };
    // This is the x position of the next patch. Patches are 3 m wide and 5 m apart, so a crate
    // touches its own patch alone.
    float z = 0.f;
    floor({});
    std::vector<Rigidbody*> crates;
    for (const auto& c : cases) {
        // Each crate on its own floor patch with that patch's surface.
        GameObject* patch = engine.createObject("patch");
        // A patch is 0.2 m high and centred at y = 0, so its top is at 0.1, above the common
        // floor. A crate centred at 0.6 starts resting on it.
        patch->transform().setPosition({z, 0.f, 0.f});
        auto* pc = patch->addComponent<BoxCollider>();
        pc->setSize({3.f, 0.2f, 40.f});
        pc->setMaterial(c.floor);
        crates.push_back(crate({z, 0.6f, -10.f}, c.crate));
        z += 5.f;
    }
    run(25);  // settle on the patches
    // The push comes after the crates have settled, so that friction acts with their full weight
    // from the first step.
    for (Rigidbody* rb : crates) rb->setVelocity({0.f, 0.f, 4.f});
    run(25);  // 0.5 s
    for (size_t i = 0; i < crates.size(); ++i) {
        // Friction 0.25 takes 0.25 x 9.81 x 0.5 = 1.23 m/s off the 4 m/s, and friction 0.6 takes
        // 2.94. The limit at 0 is there because friction stops a crate but does not drive it
        // backwards.
        const float expected = std::max(0.f, 4.f - cases[i].friction * kG * 0.5f);
        EXPECT_NEAR(crates[i]->velocity().z, expected, 0.15f) << "case " << i;
    }
}

TEST_F(Surfaces, EachPartOfACompoundBodyUsesItsOwnSurface) {
    floor({});
    // A sled of two runners: the slippery one touches the floor, the rough one is up in the air.
    GameObject* sled = engine.createObject("sled");
    // The lower box is 0.5 m high, so its underside starts 1 cm above the floor.
    sled->transform().setPosition({0.f, 0.26f, 0.f});
    auto* rb = sled->addComponent<Rigidbody>();
    rb->setConstraints(RigidbodyConstraints::FreezeRotation);
    GameObject* low = engine.createObject("low");
    low->transform().setParent(&sled->transform(), false);
    auto* lowBox = low->addComponent<BoxCollider>();
    lowBox->setSize({1.f, 0.5f, 1.f});
    lowBox->setMaterial({0.f, 0.f, PC::Minimum, PC::Multiply});
    GameObject* high = engine.createObject("high");
    high->transform().setParent(&sled->transform(), false);
    high->transform().setLocalPosition({0.f, 2.f, 0.f});
    // This box hangs well above the floor. If its friction of 5 under Maximum were applied to the
    // whole body, the sled would lose its 4 m/s within the half second.
    high->addComponent<BoxCollider>()->setMaterial({5.f, 0.f, PC::Maximum, PC::Multiply});
    run(25);
    rb->setVelocity({0.f, 0.f, 4.f});
    run(25);
    EXPECT_NEAR(rb->velocity().z, 4.f, 0.1f);
}

TEST_F(Surfaces, SurfaceFieldsReadFromContentAndClone) {
    GameObject* t = engine.createTemplateObject("t");
    auto* c = t->addComponent<SphereCollider>();
    const TypeInfo& info = c->typeInfo();
    // Content refers to these fields by name, so renaming one of them would break files that use
    // it.
    for (const char* name : {"friction", "bounciness", "frictionCombine", "bounceCombine"})
        EXPECT_NE(info.field(name), nullptr) << name;
    c->setMaterial({0.1f, 0.7f, PC::Minimum, PC::Maximum});
    // A mode is written as its name and not as a number.
    EXPECT_EQ(writeField(*info.field("bounceCombine"), static_cast<Component*>(c)), Json("Maximum"));
    auto* copy = engine.instantiate(*t)->getComponent<SphereCollider>();
    EXPECT_FLOAT_EQ(copy->material().friction, 0.1f);
    EXPECT_FLOAT_EQ(copy->material().bounciness, 0.7f);
    EXPECT_EQ(copy->material().frictionCombine, PC::Minimum);
    EXPECT_EQ(copy->material().bounceCombine, PC::Maximum);
    // Out-of-range values from code are brought into range.
    c->setFriction(-1.f);
    c->setBounciness(3.f);
    EXPECT_FLOAT_EQ(c->material().friction, 0.f);
    EXPECT_FLOAT_EQ(c->material().bounciness, 1.f);
}

// ---- sleep mode -----------------------------------------------------------------------------------------

TEST_F(Surfaces, RestingBodySleepsByDefaultButNotWhenToldNeverTo) {
    floor({});
    Rigidbody* sleeper = ball({0.f, 0.5f, 0.f});
    Rigidbody* waker = ball({3.f, 0.5f, 0.f});
    waker->setSleepMode(SleepMode::NeverSleep);
    auto* heard = waker->gameObject().addComponent<CollisionCounter>();
    run(200);  // 4 s at rest
    EXPECT_TRUE(sleeper->isSleeping());
    EXPECT_FALSE(waker->isSleeping());
    // Reports from the time of settling are left out by taking the difference. The count of
    // exactly 50 relies on one step per frame.
    const int before = heard->stays;
    run(50);
    EXPECT_EQ(heard->stays - before, 50) << "a body that never sleeps hears its contact every step";
    waker->sleep();  // stops it but keeps it awake
    run(1);
    EXPECT_FALSE(waker->isSleeping());
    // Back to the default: it may sleep again.
    waker->setSleepMode(SleepMode::Default);
    // The body has to be still for a while before it sleeps, so it gets as long as the first one
    // had.
    run(200);
    EXPECT_TRUE(waker->isSleeping());
}

TEST_F(Surfaces, SleepModeReadsFromContentAndClones) {
    GameObject* t = engine.createTemplateObject("t");
    auto* rb = t->addComponent<Rigidbody>();
    const FieldInfo* f = rb->typeInfo().field("sleepMode");
    ASSERT_NE(f, nullptr);
    // The default is checked before the setting changes, so both names of the mode are seen in
    // writing.
    EXPECT_EQ(writeField(*f, static_cast<Component*>(rb)), Json("Default"));
    rb->setSleepMode(SleepMode::NeverSleep);
    EXPECT_EQ(writeField(*f, static_cast<Component*>(rb)), Json("NeverSleep"));
    EXPECT_EQ(engine.instantiate(*t)->getComponent<Rigidbody>()->sleepMode(), SleepMode::NeverSleep);
}

}  // namespace
}  // namespace nb
