// Bouncing balls, the jump shaper, shuttling marbles and tap-launched bodies.
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/physics/Rigidbody.h"
#include "prototypes/BouncingBall.h"
#include "prototypes/JumpShaper.h"
#include "prototypes/ShuttlingMarble.h"
#include "prototypes/TapLaunchedBody.h"
#include "tests/prototypes/PrototypeScene.h"

namespace nb {
namespace {

class BodiesTest : public ::testing::Test, public test::PrototypeScene {
protected:
    // The highest the body's centre gets in `s` seconds.
    float highestIn(Rigidbody& b, double s) {
        float top = -1e9f;
        for (int i = 0; i < int(s * 60); ++i) {
            frames(1);
            top = std::max(top, b.transform().position().y);
        }
        return top;
    }
};

TEST_F(BodiesTest, ABouncingBallReachesTheSameHeightAfterEveryContactUnderItsOwnGravity) {
    physics.setGravity({0.f, -30.f, 0.f});  // not used by the ball: it brings its own
    floor();
    const struct { float speed, mass, gravityScale; } cases[] = {{5.f, 1.f, 1.f}, {6.f, 2.f, 1.f}, {4.f, 1.f, 0.5f}};
    std::vector<Rigidbody*> balls;
    float x = -6.f;
    for (auto c : cases) {
        Rigidbody* b = ball("Ball", {x += 4.f, 0.5f, 0.f}, c.mass);
        auto* bounce = b->gameObject().addComponent<BouncingBall>();
        bounce->speed = c.speed;
        bounce->gravityScale = c.gravityScale;
        balls.push_back(b);
    }
    start();
    frames(30);
    for (size_t i = 0; i < balls.size(); ++i) {
        EXPECT_FALSE(balls[i]->useGravity());
        // The floor leaves no speed, so each take-off is speed / mass: a height of v^2 / 2g above the floor.
        const float v = cases[i].speed / cases[i].mass;
        const float expected = 0.5f + v * v / (2.f * 9.8f * cases[i].gravityScale);
        const double period = 2.0 * v / (9.8 * cases[i].gravityScale);
        highestIn(*balls[i], period);  // the first jump starts from rest on the floor
        std::vector<float> tops;
        for (int bounce = 0; bounce < 4; ++bounce) tops.push_back(highestIn(*balls[i], period));
        for (size_t k = 0; k < tops.size(); ++k) {
            // Within the solver's contact softness, which leaves a little speed of its own.
            EXPECT_NEAR(tops[k], expected, 0.12f * expected) << "case " << i << " bounce " << k;
        }
    }
}

TEST_F(BodiesTest, ContactsBeforeTheNextFrameGiveOneImpulseAndAWeightlessBallFloatsOn) {
    Rigidbody* b = ball("Ball", {0.f, 5.f, 0.f}, 2.f);
    auto* bounce = b->gameObject().addComponent<BouncingBall>();
    bounce->speed = 6.f;
    bounce->gravityScale = 0.f;
    start();
    GameObject* floorObject = floor();
    bounce->onCollisionEnter(contact(*floorObject));
    bounce->onCollisionEnter(contact(*floorObject));
    frames(1);
    EXPECT_FALSE(bounce->isForce);
    frames(30);
    EXPECT_NEAR(b->velocity().y, 3.f, 1e-3f) << "one impulse of 6 on 2 kg, and nothing pulls it back";
}

TEST_F(BodiesTest, TheJumpShaperPullsFallsHarderThanRisesAndLeavesAStillBodyAlone) {
    physics.setGravity({0.f, -10.f, 0.f});
    const struct {
        float fall, low, startVy, expectedAcceleration;
    } cases[] = {
        {2.5f, 2.f, -1.f, -25.f},  // falling: 2.5 g in all
        {2.5f, 2.f, 40.f, -20.f},  // rising: 2 g in all
        {1.f, 1.f, 40.f, -10.f},   // factors of 1 add nothing
    };
    std::vector<Rigidbody*> bodies;
    float x = 0.f;
    for (auto c : cases) {
        Rigidbody* b = ball("Body", {x += 3.f, 100.f, 0.f});
        auto* s = b->gameObject().addComponent<JumpShaper>();
        s->fallMultiplier = c.fall;
        s->lowJumpMultiplier = c.low;
        b->setVelocity({0.f, c.startVy, 0.f});
        bodies.push_back(b);
    }
    start();
    const double dt = 0.02;  // one physics step per frame
    frames(1, dt);
    std::vector<float> before;
    for (auto* b : bodies) before.push_back(b->velocity().y);
    frames(25, dt);
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_NEAR((bodies[i]->velocity().y - before[i]) / (25 * dt), cases[i].expectedAcceleration, 0.3f)
            << "case " << i;

    // At the top of its arc (no vertical speed) the shaper changes nothing that frame.
    physics.setGravity({0.f, 0.f, 0.f});
    bodies[0]->setVelocity({1.f, 0.f, 0.f});
    frames(1, dt);
    EXPECT_FLOAT_EQ(bodies[0]->velocity().y, 0.f);
    EXPECT_FLOAT_EQ(bodies[0]->velocity().x, 1.f);
}

TEST(ShuttlingMarbleTurn, EveryContactTurnsItBackAtFive) {
    const struct { float before, after; } cases[] = {{5.f, -5.f}, {-5.f, 5.f}, {-2.f, 5.f}, {12.f, -5.f}, {0.f, 5.f}};
    Engine engine;
    GameObject* other = engine.createObject("Wall");
    for (auto c : cases) {
        ShuttlingMarble m;
        m.moveSpeed = c.before;
        Collision hit;
        hit.gameObject = other;
        m.onCollisionEnter(hit);
        EXPECT_EQ(m.moveSpeed, c.after) << "from " << c.before;
    }
}

TEST_F(BodiesTest, AMarbleIsPushedWithItsAuthoredSpeedUntilItsFirstContact) {
    physics.setGravity({0.f, 0.f, 0.f});
    Rigidbody* b = ball("Marble", {0.f, 0.f, 0.f});
    auto* m = b->gameObject().addComponent<ShuttlingMarble>();
    m->moveSpeed = -2.f;
    start();
    seconds(0.5, 0.02);
    EXPECT_NEAR(b->velocity().z, -1.f, 0.03f) << "2 N backwards on 1 kg for half a second";
    // A wall behind it turns it: forwards with 5 from then on.
    GameObject* wall = object("Wall", {0.f, 0.f, -1.5f});
    wall->addComponent<BoxCollider>()->setSize({4.f, 4.f, 1.f});
    seconds(1.0, 0.02);
    EXPECT_EQ(m->moveSpeed, 5.f);
    EXPECT_GT(b->velocity().z, 0.f);
}

TEST_F(BodiesTest, ATappedBodyIsLaunchedAlongItsOwnUpAndThenFallsBack) {
    physics.setGravity({0.f, -10.f, 0.f});
    Rigidbody* b = ball("Launched", {0.f, 1.f, 0.f});
    b->setUseGravity(false);
    b->transform().setEulerAngles({0.f, 0.f, -30.f});  // its up leans towards +x
    auto* launch = b->gameObject().addComponent<TapLaunchedBody>();
    start();
    frames(10, 0.02);
    EXPECT_NEAR(b->transform().position().y, 1.f, 1e-4f) << "floats until tapped";
    const Vec3 up = b->transform().up();
    launch->onPointerDown();
    EXPECT_TRUE(b->useGravity());
    frames(1, 0.02);
    // 500 N for one 0.02 s step on 1 kg: 10 m/s along its up, less one step of gravity.
    const Vec3 v = b->velocity();
    EXPECT_NEAR(v.x, up.x * 10.f, 0.01f);
    EXPECT_NEAR(v.y, up.y * 10.f - 0.2f, 0.01f);
    frames(50, 0.02);
    EXPECT_NEAR(b->velocity().x, up.x * 10.f, 0.01f) << "the push acted once";
    EXPECT_NEAR(b->velocity().y, up.y * 10.f - 0.2f * 51, 0.05f);
    frames(100, 0.02);
    EXPECT_LT(b->transform().position().y, 1.f) << "and falls back past where it floated";
}

}  // namespace
}  // namespace nb
