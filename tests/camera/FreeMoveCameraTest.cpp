// The free-move camera: input shaping and the pushes it gives the rig from keys, a pad and the touch stick.

#include <gtest/gtest.h>

#include "camera/FreeMoveCamera.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace nb {
namespace {

TEST(FreeMoveInput, KeepsTheDirectionAndSquaresTheStrengthCappedAtOne) {
    const struct {
        Vec3 raw, shaped;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 1}},
        {{1, 0, 1}, {0.70710678f, 0, 0.70710678f}},  // a diagonal is no stronger than straight
        {{0, 0, 0.5f}, {0, 0, 0.25f}},
        {{-0.6f, 0, 0.8f}, {-0.6f, 0, 0.8f}},  // length 1: unchanged
        {{0.3f, 0, 0.4f}, {0.15f, 0, 0.2f}},   // length 0.5: a quarter of the strength
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-6f, 0, 0}, {1e-6f, 0, 0}},  // below the noise floor: left as it is
    };
    for (const auto& c : cases) {
        const Vec3 s = FreeMoveCamera::shapeInput(c.raw);
        EXPECT_NEAR(s.x, c.shaped.x, 1e-5f) << c.raw.x << "," << c.raw.z;
        EXPECT_NEAR(s.z, c.shaped.z, 1e-5f) << c.raw.x << "," << c.raw.z;
        EXPECT_EQ(s.y, 0.f);
    }
}

class FreeMove : public ::testing::Test {
protected:
    FreeMove() {
        engine.addSystems({&input, &physics});
        GameObject* o = engine.createObject("rig");
        o->transform().setEulerAngles({0.f, 90.f, 0.f});  // forward is +x, right is -z
        body = o->addComponent<Rigidbody>();
        body->setUseGravity(false);
        body->setMass(2.f);
        rig = o->addComponent<FreeMoveCamera>();
        rig->force = 10.f;
    }
    // One physics step per frame: each frame's force acts for one 0.02 s step on 2 kg.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(0.02);
    }
    static constexpr float kPerFrame = 10.f * 0.02f / 2.f;  // velocity per frame at full strength

    Engine engine;
    Input input{engine};
    Physics physics{engine};
    Rigidbody* body = nullptr;
    FreeMoveCamera* rig = nullptr;
};

TEST_F(FreeMove, FullForwardPushesAlongTheRigsForward) {
    input.queue().queueKeyUp(Key::W);  // nothing held in the first frame
    frames(2);
    EXPECT_EQ(body->velocity(), Vec3(0.f));
    input.setTouchAxis(input.axisId("Vertical"), 1.f);
    frames(10);
    // The force of a frame acts in the next frame's step: nine full pushes so far.
    EXPECT_NEAR(body->velocity().x, 9 * kPerFrame, 1e-4f);
    EXPECT_NEAR(body->velocity().z, 0.f, 1e-5f);
}

TEST_F(FreeMove, HalfAPadStickGivesAQuarterAndSidewaysGoesAlongRight) {
    input.queue().queuePad(PadControl::LeftX, 0.575f);  // 0.5 after the dead zone
    frames(11);
    EXPECT_NEAR(body->velocity().z, -10 * kPerFrame * 0.25f, 1e-4f) << "right of a rig facing +x is -z";
    EXPECT_NEAR(body->velocity().x, 0.f, 1e-5f);
}

TEST_F(FreeMove, WithoutInputTheRigDriftsOnItsMomentumAndDrag) {
    body->setVelocity({1.f, 0.f, 0.f});
    body->setDrag(0.5f);
    frames(10);
    const float r = 1.f / (1.f + 0.5f * 0.02f);
    EXPECT_NEAR(body->velocity().x, std::pow(r, 10.f), 1e-4f);
}

}  // namespace
}  // namespace nb
