/*
 * Runs the physics system through whole engine frames and checks motion, contact and trigger
 * reports, queries, and the reading and copying of component settings. The main fixture adds a
 * Physics to an Engine and runs frames of one physics step each, so the tests can count time in
 * steps. Recorder components on the objects write down the callbacks they get, and the tests read
 * those lists afterwards. Scenes are set up first, then frames are run, then results are compared
 * with hand-worked values. Parameterised fixtures repeat one scenario over force modes, orders of
 * leaving and numbers of bodies.
 */
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/core/TypeInfo.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace nb {
namespace {

constexpr float kStep = 0.02f;  // the engine's default physics step
constexpr float kG = 9.81f;

// Writes down every report it hears, with copies of what is only valid during the call.
class Recorder : public Behaviour {
    NB_COMPONENT(Recorder)
public:
    // One entry for each callback. Trigger entries keep the default velocity and an empty contact
    // list, since those reports carry neither.
    struct Event {
        std::string kind;       // "TriggerEnter", "CollisionExit", ...
        std::string otherName;  // the other collider's object
        // Kept to compare identities. The collider may be destroyed after the report, so tests
        // that need the name read otherName, which is a copy.
        Collider* other = nullptr;
        Vec3 relativeVelocity{0.f};
        std::vector<ContactPoint> contacts;
    };
    // Entries stay in the order of arrival, so front() is the first report and back() the latest.
    std::vector<Event> events;
    // What to do to this object when the first trigger enter arrives.
    enum class OnEnter { Nothing, Destroy, Deactivate, DestroyImmediate } onEnter = OnEnter::Nothing;

    // Adds up the comparisons, each of which counts as 0 or 1.
    int count(const std::string& kind) const {
        int n = 0;
        for (auto& e : events) n += e.kind == kind;
        return n;
    }
    void onTriggerEnter(Collider& other) override {
        // The event is written before the action is taken, because an immediate destroy takes this
        // recorder and its list away.
        add("TriggerEnter", other);
        switch (onEnter) {
            case OnEnter::Nothing:
                break;
            case OnEnter::Destroy:
                // This kind of destroy does not take effect on the spot, so the function can still
                // write to its own members below.
                engine().destroy(&gameObject());
                break;
            case OnEnter::Deactivate:
                gameObject().setActive(false);
                break;
            case OnEnter::DestroyImmediate:
                engine().destroyImmediate(&gameObject());
                return;  // `this` is gone
        }
        // The action is used up after one enter, so an object that is switched on again can hear a
        // second enter without leaving once more.
        onEnter = OnEnter::Nothing;
    }
    void onTriggerStay(Collider& other) override { add("TriggerStay", other); }
    void onTriggerExit(Collider& other) override { add("TriggerExit", other); }
    void onCollisionEnter(const Collision& c) override { add("CollisionEnter", c); }
    void onCollisionStay(const Collision& c) override { add("CollisionStay", c); }
    void onCollisionExit(const Collision& c) override { add("CollisionExit", c); }

private:
    void add(const char* kind, Collider& other) { events.push_back({kind, other.gameObject().name, &other, {}, {}}); }
    // The contacts are copied out of the report into a vector, because the range they come from is
    // valid during the call alone.
    void add(const char* kind, const Collision& c) {
        events.push_back(
            {kind, c.gameObject->name, c.collider, c.relativeVelocity, {c.contacts.begin(), c.contacts.end()}});
    }
};
NB_DEFINE_COMPONENT(Recorder)
void Recorder::reflect(TypeBuilder<Recorder>&) {}

// Counts physics steps as behaviours see them.
class StepCounter : public Behaviour {
    NB_COMPONENT(StepCounter)
public:
    int steps = 0;
    float lastDelta = 0.f;
    void fixedUpdate() override {
        ++steps;
        // Inside a fixed step the clock gives the length of the step and not of the frame. The
        // time scale test relies on it when it runs frames of 1/60 s and expects 0.02 here.
        lastDelta = engine().time().deltaTime();
    }
};
NB_DEFINE_COMPONENT(StepCounter)
void StepCounter::reflect(TypeBuilder<StepCounter>&) {}

class PhysicsTest : public ::testing::Test {
protected:
    // physics is declared below engine, so it is built after it and destroyed before it. The
    // constructor's body runs when both exist.
    PhysicsTest() { engine.addSystem(&physics); }

    Engine engine;
    Physics physics{engine};

    GameObject* object(const char* name, Vec3 position) {
        GameObject* o = engine.createObject(name);
        o->transform().setPosition(position);
        return o;
    }
    // A dynamic ball. Gravity on unless told otherwise.
    Rigidbody* ball(const char* name, Vec3 position, float radius = 0.5f, bool gravity = true) {
        // The body and its collider sit on the same object. Tests that need the collider fetch it
        // from there as a SphereCollider.
        GameObject* o = object(name, position);
        auto* rb = o->addComponent<Rigidbody>();
        rb->setUseGravity(gravity);
        o->addComponent<SphereCollider>()->setRadius(radius);
        return rb;
    }
    // No Rigidbody is added, so the box is static until a test parents it to a body. The size is
    // the full edge length: a box of 2 at the origin reaches from -1 to 1.
    BoxCollider* box(const char* name, Vec3 position, Vec3 size, bool trigger = false) {
        auto* c = object(name, position)->addComponent<BoxCollider>();
        c->setSize(size);
        c->setTrigger(trigger);
        return c;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.frame(kStep);
    }
};

// The tolerance applies to each axis separately, so the total distance may be a little larger than
// it.
void expectNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// ---- motion ---------------------------------------------------------------------------------------------

TEST_F(PhysicsTest, FreeFallSpeedFollowsTheDragRuleStepByStep) {
    // Each step: v = (v + g * h) / (1 + drag * h), so after N steps v = g h r (1 - r^N) / (1 - r), r = 1/(1+dh).
    const float drags[] = {0.f, 0.5f, 2.f};
    const int n = 50;
    std::vector<Rigidbody*> bodies;
    float x = 0.f;
    for (float d : drags) {
        Rigidbody* rb = ball("ball", {x, 100.f, 0.f});
        rb->setDrag(d);
        bodies.push_back(rb);
        // The balls fall 5 m apart, so they cannot touch and disturb one another.
        x += 5.f;
    }
    run(n);
    // The formula counts steps, so the test first makes sure that 50 frames really were 50 steps.
    ASSERT_EQ(physics.stepCount(), uint64_t(n));
    for (size_t i = 0; i < bodies.size(); ++i) {
        const float d = drags[i];
        const float r = 1.f / (1.f + d * kStep);
        // Without drag r is 1 and the general formula would divide zero by zero, hence the
        // separate branch. For drag 0.5, r is 1 / 1.01 and r / (1 - r) is 100, so the speed is
        // 0.1962 x 100 x (1 - 0.608) = 7.69 m/s, against 9.81 without drag.
        const float expected = d == 0.f ? kG * kStep * n : kG * kStep * r * (1.f - std::pow(r, float(n))) / (1.f - r);
        EXPECT_NEAR(bodies[i]->velocity().y, -expected, 1e-3f * expected) << "drag " << d;
    }
    // Without drag the pose is the semi-implicit Euler sum: y = y0 - g h^2 N (N + 1) / 2.
    EXPECT_NEAR(bodies[0]->transform().position().y, 100.f - kG * kStep * kStep * n * (n + 1) / 2.f, 1e-3f);
    EXPECT_LT(std::abs(bodies[1]->velocity().y), std::abs(bodies[0]->velocity().y));
}

struct ForceCase {
    const char* name;
    // Chooses between addTorque and addForce, and with it which velocity is compared.
    bool torque;
    ForceMode mode;
    Vec3 applied;
    // With 2 kg, 10 N over a step of 0.02 s gives 0.1 m/s, while the same number as an
    // acceleration ignores the mass and gives 0.2. As an impulse it gives 5, as a velocity change
    // 10. A torque of 10 N m over one step gives 10 x 0.02 / 0.2 = 1 rad/s, about 57.3 degrees/s.
    Vec3 expectedChange;  // linear m/s, or angular degrees/s
};

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeTheVelocityOfAMassTwoBodyByTheDocumentedAmount) {
    const ForceCase c = GetParam();
    Rigidbody* rb = ball("ball", {0.f, 0.f, 0.f}, 0.5f, false);
    rb->setMass(2.f);
    // Angular drag would slow the spin within the measured steps and blur the exact value.
    rb->setAngularDrag(0.f);
    if (c.torque) rb->addTorque(c.applied, c.mode);
    else rb->addForce(c.applied, c.mode);
    run(1);
    // The tolerance is a thousandth of the expected change, so small and large changes are held to
    // the same relative accuracy.
    expectNear(c.torque ? rb->angularVelocity() : rb->velocity(), c.expectedChange,
               1e-3f * glm::length(c.expectedChange));
    run(1);  // Force and Acceleration act over one step only
    expectNear(c.torque ? rb->angularVelocity() : rb->velocity(), c.expectedChange,
               1e-3f * glm::length(c.expectedChange));
}

// Solid ball: I = 2/5 m r^2 = 0.2 kg m^2, so 1 N*m*s turns it at 5 rad/s.
INSTANTIATE_TEST_SUITE_P(
    Table, ForceModes,
    ::testing::Values(ForceCase{"Force", false, ForceMode::Force, {10, 0, 0}, {10 * kStep / 2, 0, 0}},
                      ForceCase{"Acceleration", false, ForceMode::Acceleration, {10, 0, 0}, {10 * kStep, 0, 0}},
                      ForceCase{"Impulse", false, ForceMode::Impulse, {10, 0, 0}, {5, 0, 0}},
                      ForceCase{"VelocityChange", false, ForceMode::VelocityChange, {10, 0, 0}, {10, 0, 0}},
                      ForceCase{"TorqueImpulse", true, ForceMode::Impulse, {0, 1, 0}, {0, glm::degrees(5.f), 0}},
                      ForceCase{
                          "TorqueForce", true, ForceMode::Force, {0, 10, 0}, {0, glm::degrees(10 * kStep / 0.2f), 0}},
                      ForceCase{"TorqueVelocityChange", true, ForceMode::VelocityChange, {0, 90, 0}, {0, 90, 0}}),
    [](const ::testing::TestParamInfo<ForceCase>& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, ConstraintsHoldFrozenAxesUntilCleared) {
    Rigidbody* rb = ball("ball", {1.f, 5.f, 2.f});
    rb->setConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionY |
                       RigidbodyConstraints::FreezeRotation);
    for (int i = 0; i < 30; ++i) {
        // A force acts for one step, so it has to be given again in each round. The x part pushes
        // against a frozen axis and the z part along the free one.
        rb->addForce({50.f, 0.f, 30.f});
        rb->addTorque({0.f, 0.f, 5.f}, ForceMode::Impulse);
        run(1);
    }
    const Vec3 p = rb->transform().position();
    EXPECT_FLOAT_EQ(p.x, 1.f);
    EXPECT_FLOAT_EQ(p.y, 5.f);  // gravity too is held
    EXPECT_GT(p.z, 2.5f);       // the free axis moved
    EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-4f);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product with the identity is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(rb->transform().rotation(), Quat(1, 0, 0, 0))), 1.f, 1e-5f);

    // Frozen everywhere, long enough to fall asleep; clearing frees it at once.
    rb->setConstraints(RigidbodyConstraints::FreezeAll);
    run(200);
    const float y = rb->transform().position().y;
    EXPECT_FLOAT_EQ(y, 5.f);
    // Clearing the constraints must also wake the body. If it slept on, gravity would not move it
    // and the next check would fail.
    rb->setConstraints(RigidbodyConstraints::None);
    run(10);
    // Ten steps from rest fall about 0.22 m, well past the 0.1 m asked for.
    EXPECT_LT(rb->transform().position().y, y - 0.1f);
    EXPECT_FALSE(rb->isSleeping());
}

TEST_F(PhysicsTest, ExplosionPushesAwayWithLinearFalloffAndTheModifierLiftsIt) {
    Rigidbody* flat = ball("flat", {2.f, 0.f, 0.f}, 0.5f, false);
    Rigidbody* lifted = ball("lifted", {0.f, 0.f, 2.f}, 0.5f, false);
    Rigidbody* far = ball("far", {-20.f, 0.f, 0.f}, 0.5f, false);
    for (Rigidbody* rb : {flat, lifted, far}) rb->setMass(2.f);
    // The arguments are strength, centre, radius, upward modifier and mode.
    flat->addExplosionForce(10.f, {0, 0, 0}, 10.f, 0.f, ForceMode::Impulse);
    // The modifier changes the direction but not the strength. The falloff still uses the true
    // distance of 2 m, so the speed is 4 m/s as for the flat ball, now with an upward part of 4 /
    // sqrt(5) = 1.79.
    lifted->addExplosionForce(10.f, {0, 0, 0}, 10.f, 1.f, ForceMode::Impulse);
    // At 20 m this ball is outside the radius of 10, so neither push nor lift may reach it.
    far->addExplosionForce(10.f, {0, 0, 0}, 10.f, 1.f, ForceMode::Impulse);
    run(1);
    // Strength 10 at 2 m of 10 m: 10 * 0.8 = 8 N*s on 2 kg.
    expectNear(flat->velocity(), {4.f, 0.f, 0.f}, 1e-3f);
    // Same push, aimed from 1 m below the centre: along (0, 1, 2) / sqrt(5).
    expectNear(lifted->velocity(), Vec3(0.f, 1.f, 2.f) / std::sqrt(5.f) * 4.f, 1e-3f);
    EXPECT_GT(lifted->velocity().y, flat->velocity().y + 1.f);
    expectNear(far->velocity(), {0.f, 0.f, 0.f}, 1e-6f);
}

TEST_F(PhysicsTest, TimeScaleGivesFewerStepsOfTheSameLength) {
    // Each scale gets its own engine and physics, so the clock and the step count start from zero.
    auto fall = [&](float scale) {
        Engine e;
        Physics p(e);
        e.addSystem(&p);
        e.time().setTimeScale(scale);
        GameObject* o = e.createObject("ball");
        o->transform().setPosition({0, 100, 0});
        auto* rb = o->addComponent<Rigidbody>();
        o->addComponent<SphereCollider>();
        auto* counter = o->addComponent<StepCounter>();
        // Starts the counter before the first frame, so that its count can match the number of
        // steps the physics has made.
        e.startPending();
        for (int i = 0; i < 60; ++i) e.frame(1.0 / 60);
        // Every step is a whole 0.02 s step, so the speed is g * 0.02 * steps whatever the scale.
        EXPECT_EQ(uint64_t(counter->steps), p.stepCount());
        EXPECT_FLOAT_EQ(counter->lastDelta, kStep);
        EXPECT_NEAR(rb->velocity().y, -kG * kStep * float(p.stepCount()), 1e-4f);
        return p.stepCount();
    };
    const uint64_t normal = fall(1.f);
    const uint64_t slow = fall(0.3f);
    // Sixty frames of 1/60 s are one second, or 50 steps of 0.02 s. At a scale of 0.3 the game
    // clock covers 0.3 s, which is 15 steps.
    EXPECT_EQ(normal, 50u);
    EXPECT_EQ(slow, 15u);
}

TEST_F(PhysicsTest, KinematicBodyFollowsMovesAndPushesADynamicOne) {
    GameObject* pusher = object("pusher", {-2.f, 0.f, 0.f});
    auto* kin = pusher->addComponent<Rigidbody>();
    kin->setKinematic(true);
    pusher->addComponent<BoxCollider>();
    Rigidbody* target = ball("target", {0.f, 0.f, 0.f}, 0.5f, false);
    for (int i = 1; i <= 50; ++i) {
        // A new target is set before each step. The 0.05 m between two targets, covered in 0.02 s,
        // gives the body its velocity of 2.5 m/s.
        kin->movePosition({-2.f + 0.05f * float(i), 0.f, 0.f});  // 2.5 m/s
        run(1);
    }
    EXPECT_NEAR(pusher->transform().position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(kin->velocity().x, 2.5f, 1e-2f);
    // The box ends with its centre at 0.5 and its front face at 1, so a ball that was pushed must
    // be beyond that.
    EXPECT_GT(target->transform().position().x, 1.f);  // shoved ahead of the box
    EXPECT_GT(target->velocity().x, 1.f);
}

// ---- reports --------------------------------------------------------------------------------------------

TEST_F(PhysicsTest, BodyPassingThroughATriggerEntersOnceStaysAndExitsOnce) {
    BoxCollider* gate = box("gate", {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}, true);
    auto* gateLog = gate->gameObject().addComponent<Recorder>();
    // The gate reaches from -1 to 1 and the ball's radius is 0.25, so they touch while the centre
    // is between -1.25 and 1.25. At 2 m/s that is 1.25 s, or about 62 steps.
    Rigidbody* rb = ball("ball", {-3.f, 0.f, 0.f}, 0.25f, false);
    auto* ballLog = rb->gameObject().addComponent<Recorder>();
    rb->setVelocity({2.f, 0.f, 0.f});
    engine.startPending();
    run(150);  // 6 m: through and out

    for (Recorder* log : {gateLog, ballLog}) {
        // An assertion rather than an expectation, because front() and back() below need a list
        // that is not empty.
        ASSERT_EQ(log->count("TriggerEnter"), 1);
        EXPECT_EQ(log->count("TriggerExit"), 1);
        EXPECT_GT(log->count("TriggerStay"), 30);  // about 1.25 s inside
        EXPECT_EQ(log->count("CollisionEnter"), 0);
        EXPECT_EQ(log->events.front().kind, "TriggerEnter");
        EXPECT_EQ(log->events.back().kind, "TriggerExit");
    }
    EXPECT_EQ(gateLog->events.front().otherName, "ball");
    EXPECT_EQ(ballLog->events.front().other, gate);
    // Gravity is off and the gate is a trigger, so the ball should leave at the speed it came
    // with.
    EXPECT_NEAR(rb->velocity().x, 2.f, 1e-4f);  // a trigger never pushes
}

TEST_F(PhysicsTest, CollidersOnChildObjectsReportToTheBodysObjectToo) {
    box("gate", {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}, true);
    GameObject* root = object("cart", {-3.f, 0.f, 0.f});
    auto* rb = root->addComponent<Rigidbody>();
    rb->setUseGravity(false);
    // The cart has no collider of its own. What its recorder hears comes from the wheel's collider
    // through the body.
    GameObject* wheel = engine.createObject("wheel", &root->transform());
    wheel->transform().setLocalPosition({0.f, 0.5f, 0.f});
    auto* wheelCollider = wheel->addComponent<SphereCollider>();
    wheelCollider->setRadius(0.25f);
    auto* rootLog = root->addComponent<Recorder>();
    auto* wheelLog = wheel->addComponent<Recorder>();
    // The link to the body is already there before the first step has run.
    EXPECT_EQ(wheelCollider->attachedRigidbody(), rb);
    rb->setVelocity({2.f, 0.f, 0.f});
    run(150);
    for (Recorder* log : {rootLog, wheelLog}) {
        EXPECT_EQ(log->count("TriggerEnter"), 1);
        EXPECT_EQ(log->count("TriggerExit"), 1);
    }
    // The child followed its body.
    EXPECT_NEAR(wheel->transform().position().x, root->transform().position().x, 1e-4f);
    // The wheel keeps its local height of 0.5, since nothing turns or lifts the cart.
    EXPECT_NEAR(wheel->transform().position().y, 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, CollisionEnterAndExitCarryContactsNamingBothColliders) {
    BoxCollider* floor = box("floor", {0.f, -0.5f, 0.f}, {10.f, 1.f, 10.f});
    auto* floorLog = floor->gameObject().addComponent<Recorder>();
    // The bottom of the ball starts 1 m above the floor, so it lands at sqrt(2 x 9.81 x 1) = 4.43
    // m/s.
    Rigidbody* rb = ball("ball", {0.f, 1.5f, 0.f});
    auto* ballLog = rb->gameObject().addComponent<Recorder>();
    auto* ballCollider = rb->gameObject().getComponent<SphereCollider>();
    run(60);  // falls 1 m and settles

    ASSERT_EQ(ballLog->count("CollisionEnter"), 1);
    ASSERT_EQ(floorLog->count("CollisionEnter"), 1);
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.02f);
    const auto& hit = ballLog->events.front();
    EXPECT_EQ(hit.kind, "CollisionEnter");
    EXPECT_EQ(hit.other, floor);
    // The relative velocity is the other side's minus one's own. The floor stands still and the
    // ball falls, so the ball sees a positive y and the floor, further down, a negative one.
    EXPECT_GT(hit.relativeVelocity.y, 3.f);  // the floor comes up at the ball at about 4.4 m/s
    ASSERT_FALSE(hit.contacts.empty());
    for (const ContactPoint& cp : hit.contacts) {
        EXPECT_EQ(cp.thisCollider, ballCollider);
        EXPECT_EQ(cp.otherCollider, floor);
        expectNear(cp.normal, {0.f, 1.f, 0.f}, 1e-3f);  // from the floor towards the ball
        EXPECT_NEAR(cp.point.y, 0.f, 0.05f);
        // A contact can be reported while there is still a small gap, up to the contact offset, so
        // a positive separation is allowed.
        EXPECT_LT(cp.separation, Physics::kContactOffset + 1e-6f);
    }
    const auto& floorHit = floorLog->events.front();
    ASSERT_FALSE(floorHit.contacts.empty());
    // The floor gets the same contact seen from its side: the two colliders change places and the
    // normal points the other way.
    EXPECT_EQ(floorHit.contacts[0].thisCollider, floor);
    EXPECT_EQ(floorHit.contacts[0].otherCollider, ballCollider);
    expectNear(floorHit.contacts[0].normal, {0.f, -1.f, 0.f}, 1e-3f);
    EXPECT_LT(floorHit.relativeVelocity.y, -3.f);

    rb->addForce({0.f, 5.f, 0.f}, ForceMode::VelocityChange);  // hop off
    // Ten steps at about 5 m/s lift the ball well clear of the contact offset, which is what ends
    // the pair.
    run(10);
    EXPECT_EQ(ballLog->count("CollisionExit"), 1);
    EXPECT_EQ(floorLog->count("CollisionExit"), 1);
    EXPECT_EQ(ballLog->events.back().kind, "CollisionExit");
    // When the exit comes the two no longer touch, so there are no contact points to report.
    EXPECT_TRUE(ballLog->events.back().contacts.empty());
}

TEST_F(PhysicsTest, RemovingTheBodyOfARestingBallEndsItsContact) {
    BoxCollider* floor = box("floor", {0.f, -0.5f, 0.f}, {10.f, 1.f, 10.f});
    auto* floorLog = floor->gameObject().addComponent<Recorder>();
    Rigidbody* rb = ball("ball", {0.f, 0.6f, 0.f});
    run(150);
    // The ball must be asleep, so that the exit below shows a sleeping pair being dropped and not
    // one that was still moving.
    ASSERT_TRUE(rb->isSleeping());
    ASSERT_EQ(floorLog->count("CollisionEnter"), 1);
    rb->setEnabled(false);  // the ball's collider is static now, and two statics never pair
    // The exit has to come from the pair ending, as the collider itself is still enabled and still
    // in its place.
    run(2);
    EXPECT_EQ(floorLog->count("CollisionExit"), 1);
    EXPECT_EQ(physics.contactPairCount(), 0u);
    EXPECT_EQ(rb->gameObject().getComponent<SphereCollider>()->attachedRigidbody(), nullptr);
}

TEST_F(PhysicsTest, SwitchingATriggerToSolidCatchesAFallingBody) {
    BoxCollider* kept = box("kept", {0.f, -0.5f, 0.f}, {4.f, 1.f, 4.f}, true);
    BoxCollider* switched = box("switched", {10.f, -0.5f, 0.f}, {4.f, 1.f, 4.f}, true);
    Rigidbody* through = ball("through", {0.f, 3.f, 0.f});
    Rigidbody* caught = ball("caught", {10.f, 3.f, 0.f});
    auto* caughtLog = caught->gameObject().addComponent<Recorder>();
    // In ten steps the balls fall about 0.2 m, so the switch happens long before either reaches
    // its box.
    run(10);
    switched->setTrigger(false);
    run(140);
    // The ball over the box that stayed a trigger serves as the comparison: it must fall through
    // while the other is caught.
    EXPECT_LT(through->transform().position().y, -5.f);
    EXPECT_NEAR(caught->transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(caughtLog->count("CollisionEnter"), 1);
    EXPECT_EQ(caughtLog->count("TriggerEnter"), 0);
    EXPECT_FALSE(kept->gameObject().getComponent<BoxCollider>() == nullptr);

    // And back: the resting body wakes and drops through.
    switched->setTrigger(true);
    // The ball has lain still on the box. Its contact has to go and the ball has to be awake for
    // it to fall.
    run(60);
    EXPECT_LT(caught->transform().position().y, -1.f);
}

struct LeaveCase {
    const char* name;
    // What the leaver does to its own object as soon as it hears the enter.
    Recorder::OnEnter action;
    bool leaverFirst;  // the leaver hears the enter before the other side does
};

// Reports reach the collider with the lower slot first; the leaver is picked from the actual slots so
// both orders are tried whatever slots the objects got.
class LeavingInsideATrigger : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingInsideATrigger, IsSafeAndTheOtherSideHearsOneEnterAndOneExit) {
    const LeaveCase c = GetParam();
    BoxCollider* gate = box("gate", {0.f, 0.f, 0.f}, {2.f, 2.f, 2.f}, true);
    auto* gateLog = gate->gameObject().addComponent<Recorder>();
    Rigidbody* rb = ball("ball", {-2.f, 0.f, 0.f}, 0.25f, false);
    auto* ballLog = rb->gameObject().addComponent<Recorder>();
    // Compares the slots really given, since the order in which objects are created need not
    // decide them.
    const bool gateFirst = gate->slot() < rb->gameObject().getComponent<SphereCollider>()->slot();
    // The two flags are compared for equality. If the gate has the lower slot and the leaver is to
    // hear second, this is true == false, so the ball leaves. If the leaver is to hear first, the
    // gate does.
    const bool gateLeaves = gateFirst == c.leaverFirst;
    Recorder* leaverLog = gateLeaves ? gateLog : ballLog;
    Recorder* stayerLog = gateLeaves ? ballLog : gateLog;
    // The handle gives null once the object is destroyed, so it can be tested after the run when a
    // plain pointer could not.
    Handle<GameObject> leaver(&leaverLog->gameObject());
    // Copied now, because the object may be gone by the time the name is compared.
    const std::string leaverName = leaver->name;
    leaverLog->onEnter = c.action;
    rb->setVelocity({2.f, 0.f, 0.f});
    // The ball covers 4 m and ends at x = 2, past the gate's edge, so a ball that did not leave
    // has passed through as well.
    run(100);

    EXPECT_EQ(stayerLog->count("TriggerEnter"), 1);
    ASSERT_EQ(stayerLog->count("TriggerExit"), 1);
    EXPECT_EQ(stayerLog->events.back().kind, "TriggerExit");
    EXPECT_EQ(stayerLog->events.back().otherName, leaverName);  // readable during the call
    EXPECT_EQ(physics.contactPairCount(), 0u);
    if (c.action == Recorder::OnEnter::Deactivate) {
        ASSERT_TRUE(leaver.get());
        // The leaver's recorder may be read in this branch alone. In the destroying cases it no
        // longer exists.
        EXPECT_EQ(leaverLog->count("TriggerExit"), 0);  // the leaving side hears nothing more
        leaver->setActive(true);
        // Whichever side left, the ball may be anywhere along its path by now, so it is put back
        // into the gate.
        rb->transform().setPosition({0.f, 0.f, 0.f});  // both inside again: a fresh enter
        run(2);
        EXPECT_EQ(stayerLog->count("TriggerEnter"), 2);
    } else {
        EXPECT_FALSE(leaver.get());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeavingInsideATrigger,
    ::testing::Values(LeaveCase{"DestroyHeardFirst", Recorder::OnEnter::Destroy, true},
                      LeaveCase{"DestroyHeardSecond", Recorder::OnEnter::Destroy, false},
                      LeaveCase{"DeactivateHeardFirst", Recorder::OnEnter::Deactivate, true},
                      LeaveCase{"DeactivateHeardSecond", Recorder::OnEnter::Deactivate, false},
                      LeaveCase{"DestroyImmediateHeardFirst", Recorder::OnEnter::DestroyImmediate, true},
                      LeaveCase{"DestroyImmediateHeardSecond", Recorder::OnEnter::DestroyImmediate, false}),
    [](const ::testing::TestParamInfo<LeaveCase>& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, DisablingTheTriggerGivesTheBodyInsideAnExit) {
    BoxCollider* gate = box("gate", {0.f, 0.f, 0.f}, {4.f, 4.f, 4.f}, true);
    Rigidbody* rb = ball("ball", {0.f, 0.f, 0.f}, 0.25f, false);
    auto* ballLog = rb->gameObject().addComponent<Recorder>();
    // The ball starts inside the gate without gravity, so the enter comes from the overlap and not
    // from movement.
    run(3);
    ASSERT_EQ(ballLog->count("TriggerEnter"), 1);
    gate->setEnabled(false);
    // No frame runs between the call and this check, so the exit must be sent from within
    // setEnabled.
    ASSERT_EQ(ballLog->count("TriggerExit"), 1);  // at once, while the gate can still be read
    EXPECT_EQ(ballLog->events.back().other, gate);
    run(3);
    // The exit already sent must not be repeated by the following steps.
    EXPECT_EQ(ballLog->count("TriggerExit"), 1);
    gate->setEnabled(true);
    run(3);
    EXPECT_EQ(ballLog->count("TriggerEnter"), 2);
}

TEST_F(PhysicsTest, LayerMatrixLetsABodyFallThroughAFloor) {
    BoxCollider* floor = box("floor", {0.f, -0.5f, 0.f}, {10.f, 1.f, 10.f});
    // The layers are set before the first frame, so no pair with the old layers has been made.
    floor->gameObject().layer = 8;
    Rigidbody* ghost = ball("ghost", {0.f, 1.f, 0.f});
    ghost->gameObject().layer = 9;
    Rigidbody* solid = ball("solid", {3.f, 1.f, 0.f});
    physics.setLayerCollision(8, 9, false);
    // The rule was set for (8, 9) and is asked for as (9, 8): the order of the two layers must not
    // matter.
    EXPECT_FALSE(physics.layersCollide(9, 8));
    run(100);
    EXPECT_LT(ghost->transform().position().y, -3.f);
    // The second ball keeps its default layer and must still land, which shows that just the one
    // pair of layers was switched off.
    EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.02f);
}

// ---- static colliders and queries --------------------------------------------------------------------------

// Moving a static collider wakes what sleeps on it. With many bodies the wake searches the broadphase
// instead of the body list; both must find the sleeper.
class StaticColliderMoved : public PhysicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(StaticColliderMoved, FollowsItsTransformAndWakesWhatSleptOnIt) {
    BoxCollider* floor = box("floor", {0.f, -0.5f, 0.f}, {4.f, 1.f, 4.f});
    Rigidbody* rb = ball("ball", {0.f, 1.f, 0.f});
    // Carries the extra balls. It reaches from x = 80 to 120, far from the floor that is moved.
    box("far floor", {100.f, -0.5f, 0.f}, {40.f, 1.f, 40.f});
    for (int i = 0; i < GetParam(); ++i) {
        // Rows of eight at 2 m spacing, so balls of radius 0.5 do not touch and can come to rest.
        // Sixty of them fill x from 90 to 104 and z from -8 to 6.
        const int row = i / 8, column = i % 8;
        ball("far ball", {90.f + float(column) * 2.f, 0.5f, float(row) * 2.f - 8.f});
    }
    run(150);  // long enough to fall asleep on it
    EXPECT_TRUE(rb->isSleeping());
    floor->transform().setPosition({20.f, -0.5f, 0.f});
    RaycastHit hit;
    // No step runs between the move and the ray, so the query must already see the floor in its
    // new place. Its top is at y = 0, 5 m below the start of the ray.
    ASSERT_TRUE(physics.raycast({{20.f, 5.f, 0.f}, {0.f, -1.f, 0.f}}, 10.f, hit));
    EXPECT_EQ(hit.collider, floor);
    EXPECT_NEAR(hit.distance, 5.f, 1e-3f);
    // Thirty steps of free fall are about 1.8 m, so a woken ball is clearly below the old floor
    // level, while a sleeping one would still be at 0.5.
    run(30);
    EXPECT_LT(rb->transform().position().y, -0.5f);  // woken and falling
}
INSTANTIATE_TEST_SUITE_P(BodyCounts, StaticColliderMoved, ::testing::Values(0, 60));

// A live collider reparented under a body becomes part of it, and static again when taken away.
TEST_F(PhysicsTest, ReparentedColliderJoinsAndLeavesABody) {
    box("floor", {0.f, -0.5f, 0.f}, {20.f, 1.f, 20.f});
    Rigidbody* rb = ball("ball", {0.f, 3.f, 0.f});
    BoxCollider* part = box("part", {5.f, 3.f, 0.f}, {1.f, 1.f, 1.f});
    run(2);
    EXPECT_EQ(part->attachedRigidbody(), nullptr);
    part->transform().setParent(&rb->transform());
    // The new parent is taken up by the time the next step has run, so one frame is needed before
    // the link is checked.
    run(1);
    EXPECT_EQ(part->attachedRigidbody(), rb);
    run(100);  // the part rides with the ball onto the floor
    // A static box would still be at its starting height of 3, so being lower shows that it moves
    // with the ball.
    EXPECT_LT(part->transform().position().y, 2.f);
    part->transform().setParent(nullptr);
    run(1);
    EXPECT_EQ(part->attachedRigidbody(), nullptr);
}

TEST_F(PhysicsTest, RaycastRespectsLayerMaskAndTriggers) {
    BoxCollider* near = box("near", {0.f, 0.f, 5.f}, {1.f, 1.f, 1.f});
    near->gameObject().layer = 3;
    BoxCollider* far = box("far", {0.f, 0.f, 10.f}, {1.f, 1.f, 1.f});
    BoxCollider* mist = box("mist", {0.f, 0.f, 2.f}, {1.f, 1.f, 1.f}, true);
    const Ray ray{{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}};
    RaycastHit hit;

    ASSERT_TRUE(physics.raycast(ray, 100.f, hit));
    EXPECT_EQ(hit.collider, mist);  // unmasked rays hit triggers by default
    // A layer mask has one bit for each layer, and ~0u lets every layer through.
    ASSERT_TRUE(physics.raycast(ray, 100.f, hit, ~0u, QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, near);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    expectNear(hit.point, {0.f, 0.f, 4.5f}, 1e-3f);
    expectNear(hit.normal, {0.f, 0.f, -1.f}, 1e-3f);
    EXPECT_EQ(hit.rigidbody, nullptr);
    // Clearing bit 3 takes out the nearer solid box, so the ray goes on to the one behind it.
    ASSERT_TRUE(physics.raycast(ray, 100.f, hit, ~(1u << 3), QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, far);
    EXPECT_FALSE(physics.raycast(ray, 100.f, hit, 1u << 5));
    // The mask leaves layer 0, where the far box is. Its front face is at 9.5, half a metre beyond
    // the ray's length of 9.
    EXPECT_FALSE(physics.raycast(ray, 9.f, hit, 1u << 0, QueryTriggers::Ignore));  // far is beyond reach

    // Changes what a query does when it gives no trigger argument. The explicit Collide further
    // down must still win over it.
    physics.setQueriesHitTriggers(false);
    ASSERT_TRUE(physics.raycast(ray, 100.f, hit));
    EXPECT_EQ(hit.collider, near);
    ASSERT_TRUE(physics.raycast(ray, 100.f, hit, ~0u, QueryTriggers::Collide));
    EXPECT_EQ(hit.collider, mist);

    std::vector<RaycastHit> all;
    // Three hits are required before they are indexed, and they are expected from near to far.
    ASSERT_EQ(physics.raycastAll(ray, 100.f, all, ~0u, QueryTriggers::Collide), 3);
    EXPECT_EQ(all[0].collider, mist);
    EXPECT_EQ(all[1].collider, near);
    EXPECT_EQ(all[2].collider, far);
}

TEST_F(PhysicsTest, RaycastNamesTheChildColliderOfACompoundBody) {
    GameObject* root = object("body", {0.f, 0.f, 5.f});
    auto* rb = root->addComponent<Rigidbody>();
    rb->setUseGravity(false);
    root->addComponent<BoxCollider>();
    GameObject* arm = engine.createObject("arm", &root->transform());
    arm->transform().setLocalPosition({3.f, 0.f, 0.f});
    // The arm is turned to give it a pose of its own. A sphere looks the same from each side, so
    // the distance stays 5 - 0.5 = 4.5.
    arm->transform().setLocalEulerAngles({0.f, 45.f, 0.f});
    auto* armCollider = arm->addComponent<SphereCollider>();
    // The collider's own object decides the layer: masking out 4 hides the arm, though the body is
    // on another layer.
    arm->layer = 4;
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({{3.f, 0.f, 0.f}, {0.f, 0.f, 1.f}}, 100.f, hit));
    EXPECT_EQ(hit.collider, armCollider);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    ASSERT_TRUE(physics.raycast({{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}}, 100.f, hit));
    EXPECT_EQ(hit.collider, root->getComponent<BoxCollider>());
    // With the arm masked out the ray meets nothing, because the body's box reaches only 0.5 m to
    // each side and the ray runs at x = 3.
    EXPECT_FALSE(physics.raycast({{3.f, 0.f, 0.f}, {0.f, 0.f, 1.f}}, 100.f, hit, ~(1u << 4)));
}

TEST_F(PhysicsTest, OverlapSphereFindsExactlyTheCollidersThatTouchIt) {
    std::vector<Collider*> touching, apart;
    touching.push_back(box("box", {1.4f, 0.f, 0.f}, {1.f, 1.f, 1.f}));  // face 0.4 m inside the sphere
    auto* inside = object("inside", {0.f, 0.f, 0.f})->addComponent<SphereCollider>();
    inside->setRadius(0.2f);
    touching.push_back(inside);
    Rigidbody* ball1 = ball("ball", {0.f, 1.4f, 0.f}, 0.5f, false);
    touching.push_back(ball1->gameObject().getComponent<SphereCollider>());
    // Bounds overlap, shapes do not: a sphere off the diagonal and a box turned edge-away.
    auto* corner = object("corner", {1.2f, 1.2f, 0.f})->addComponent<SphereCollider>();
    // The centre is 1.70 m away and the two radii add up to 1.5, so the spheres miss each other.
    apart.push_back(corner);
    // Turned 45 degrees and set 1.7 m out along the diagonal: its face is 1.2 m away, its bounds reach in.
    BoxCollider* turned = box("turned", Vec3(-1.f, 0.f, -1.f) * (1.7f / std::sqrt(2.f)), {1.f, 1.f, 1.f});
    turned->transform().setEulerAngles({0.f, 45.f, 0.f});
    apart.push_back(turned);
    apart.push_back(box("far", {5.f, 0.f, 0.f}, {1.f, 1.f, 1.f}));
    // Makes sure the cases are worth testing: apart from "far", the bounds must overlap those of
    // the query, so that a search by bounds alone would wrongly report them.
    for (Collider* c : apart)
        ASSERT_TRUE(c->bounds().intersects(Aabb{Vec3(-1.f), Vec3(1.f)}) || c->gameObject().name == "far");

    std::vector<Collider*> found;
    // The count catches extra colliders that the two loops below would not look for.
    EXPECT_EQ(physics.overlapSphere({0.f, 0.f, 0.f}, 1.f, found), int(touching.size()));
    for (Collider* c : touching)
        EXPECT_NE(std::find(found.begin(), found.end(), c), found.end()) << c->gameObject().name;
    for (Collider* c : apart) EXPECT_EQ(std::find(found.begin(), found.end(), c), found.end()) << c->gameObject().name;

    // The same small sphere is now hidden twice, first by its layer and then as a trigger. Each
    // way must lower the count by one, and Collide must bring it back.
    inside->gameObject().layer = 6;
    EXPECT_EQ(physics.overlapSphere({0.f, 0.f, 0.f}, 1.f, found, ~(1u << 6)), int(touching.size()) - 1);
    inside->setTrigger(true);
    EXPECT_EQ(physics.overlapSphere({0.f, 0.f, 0.f}, 1.f, found, ~0u, QueryTriggers::Ignore), int(touching.size()) - 1);
    EXPECT_EQ(physics.overlapSphere({0.f, 0.f, 0.f}, 1.f, found, ~0u, QueryTriggers::Collide), int(touching.size()));
}

TEST_F(PhysicsTest, ScaleAppliesToShapesAndBounds) {
    BoxCollider* b = box("box", {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
    b->setCenter({0.f, 1.f, 0.f});
    b->transform().setLocalScale({2.f, 3.f, 1.f});
    const Aabb bb = b->bounds();
    // The scale acts on the centre as well as on the size: the centre goes from y = 1 to 3 and the
    // half height from 0.5 to 1.5, so the box spans 1.5 to 4.5.
    expectNear(bb.min, {-1.f, 1.5f, -0.5f}, 1e-5f);
    expectNear(bb.max, {1.f, 4.5f, 0.5f}, 1e-5f);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({{0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}}, 100.f, hit));
    EXPECT_NEAR(hit.point.y, 4.5f, 1e-3f);
    // At y = 2 this ray is inside the scaled box but would also hit the left face at -0.5 if the
    // width were not doubled.
    ASSERT_TRUE(physics.raycast({{-5.f, 2.f, 0.f}, {1.f, 0.f, 0.f}}, 100.f, hit));
    EXPECT_NEAR(hit.point.x, -1.f, 1e-3f);
}

// ---- components as content -----------------------------------------------------------------------------

// Just enough of a loader to read single fields.
class FieldContext final : public LoadContext {
public:
    // A field reader may rely on this not returning, so it has to throw. The text is passed on
    // unchanged, and the bad-value checks read it from the exception.
    [[noreturn]] void fail(std::string_view message) override { throw ContentLoadError(std::string(message)); }
    void push(std::string_view) override {}
    void push(size_t) override {}
    void pop() override {}
    void resolveReference(std::string_view, std::function<std::string(Object*)>) override {}
    GameObject* loadTemplate(std::string_view) override { return nullptr; }
    std::shared_ptr<void> loadAsset(std::type_index, std::string_view, const AssetLoader&) override { return nullptr; }
    std::filesystem::path resolvePath(std::string_view p) override { return std::filesystem::path(p); }
    Engine& engine() override { return Engine::current(); }
};

TEST_F(PhysicsTest, ConstraintsReadFromContentAsNumberNameOrList) {
    using RC = RigidbodyConstraints;
    auto* rb = engine.createTemplateObject("t")->addComponent<Rigidbody>();
    const FieldInfo* field = rb->typeInfo().field("constraints");
    ASSERT_NE(field, nullptr);
    FieldContext ctx;
    // Each call goes through the same path as loaded content, from parsed JSON to the setting on
    // the body.
    auto read = [&](const char* json) { readField(*field, static_cast<Component*>(rb), Json::parse(json), ctx); };
    // Three spellings are accepted: a number as a sum of flag bits, such as 12 for 8 + 4, a single
    // name, or a list of names. An empty list means no constraint.
    const struct {
        const char* json;
        RC expected;
    } good[] = {{"12", RC::FreezePositionY | RC::FreezePositionZ},
                {"\"FreezeRotation\"", RC::FreezeRotation},
                {"[\"FreezePositionX\", \"FreezeRotationY\"]", RC::FreezePositionX | RC::FreezeRotationY},
                {"[]", RC::None}};
    for (const auto& c : good) {
        read(c.json);
        EXPECT_EQ(rb->constraints(), c.expected) << c.json;
    }
    // Relies on the empty list being the last of the good cases, which leaves the body without
    // constraints.
    EXPECT_EQ(writeField(*field, static_cast<Component*>(rb)), Json::array());
    rb->setConstraints(RC::FreezePositionX | RC::FreezeRotationZ);
    EXPECT_EQ(writeField(*field, static_cast<Component*>(rb)),
              Json::parse(R"(["FreezePositionX", "FreezeRotationZ"])"));

    // The refused values are numbers that are no sum of known flags, an unknown name, a list that
    // mixes a name with a number, and a value of another type.
    for (const char* bad : {"1", "-2", "\"FreezeEverything\"", "[\"FreezeAll\", 3]", "true"}) {
        EXPECT_THROW(read(bad), ContentLoadError) << bad;
    }
    try {
        // The loop above has already shown that this name throws, so here just the message is
        // looked at: it must tell the author which names exist.
        read("\"FreezeEverything\"");
    } catch (const ContentLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("FreezePositionX"), std::string::npos) << "names the choices";
    }
}

TEST_F(PhysicsTest, InstantiatingCopiesEverySetting) {
    GameObject* original = engine.createTemplateObject("crate");
    auto* rb = original->addComponent<Rigidbody>();
    rb->setMass(3.f);
    rb->setDrag(0.7f);
    rb->setAngularDrag(0.2f);
    rb->setUseGravity(false);
    // The settings are made on the template before it is copied, and the checks below read them
    // from the clone.
    rb->setKinematic(true);
    rb->setConstraints(RigidbodyConstraints::FreezeRotationY | RigidbodyConstraints::FreezePositionZ);
    auto* cap = original->addComponent<CapsuleCollider>();
    cap->setRadius(0.3f);
    cap->setHeight(1.5f);
    cap->setDirection(2);
    cap->setCenter({0.f, 0.2f, 0.f});
    cap->setTrigger(true);

    GameObject* clone = engine.instantiate(*original);
    auto* r2 = clone->getComponent<Rigidbody>();
    auto* c2 = clone->getComponent<CapsuleCollider>();
    // Stops here if a component was not copied, before the pointers are used.
    ASSERT_TRUE(r2 && c2);
    EXPECT_FLOAT_EQ(r2->mass(), 3.f);
    EXPECT_FLOAT_EQ(r2->drag(), 0.7f);
    EXPECT_FLOAT_EQ(r2->angularDrag(), 0.2f);
    EXPECT_FALSE(r2->useGravity());
    EXPECT_TRUE(r2->isKinematic());
    EXPECT_EQ(r2->constraints(), RigidbodyConstraints::FreezeRotationY | RigidbodyConstraints::FreezePositionZ);
    EXPECT_FLOAT_EQ(c2->radius(), 0.3f);
    EXPECT_FLOAT_EQ(c2->height(), 1.5f);
    EXPECT_EQ(c2->direction(), 2);
    EXPECT_EQ(c2->center(), Vec3(0.f, 0.2f, 0.f));
    EXPECT_TRUE(c2->isTrigger());
    // The clone's collider is in the physics world at once, without a frame, and the next check
    // ties it to the clone's own body and not to the template's.
    EXPECT_TRUE(c2->isRegistered());
    EXPECT_EQ(c2->attachedRigidbody(), r2);
    EXPECT_FALSE(cap->isRegistered());  // templates stay out of the world
}

}  // namespace
}  // namespace nb
