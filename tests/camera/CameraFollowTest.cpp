/*
 * Checks that the camera closes a fixed share of its distance to the target per step, and what
 * happens when that share is large, the target is missing or the component is disabled. The share
 * is smoothingRate times the step length. Frames are made exactly one fixed step long, so that a
 * test can count camera updates.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "camera/CameraFollow.h"
#include "director/GameDirector.h"
#include "platform/core/Engine.h"

namespace nb {
namespace {

class CameraFollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameDirector::resetClassState();
        camera = engine.createObject("camera")->addComponent<CameraFollow>();
        anchor = engine.createObject("anchor");
        anchor->transform().setPosition({3.f, 6.f, -8.f});
        anchor->transform().setEulerAngles({20.f, 40.f, 0.f});
        camera->target = anchor;
        engine.startPending();
    }
    void TearDown() override { GameDirector::resetClassState(); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(engine.time().fixedDeltaTime());
    }
    float distance() const { return glm::length(camera->transform().position() - anchor->transform().position()); }

    Engine engine;
    CameraFollow* camera = nullptr;
    GameObject* anchor = nullptr;
};

TEST_F(CameraFollowTest, ClosesInOnTheAnchorWithoutOvershootAndStopsWhenDisabled) {
    float last = distance();
    for (int i = 0; i < 20; ++i) {
        steps(1);
        const float d = distance();
        // Each step covers speed x step = 4% of what remains.
        EXPECT_NEAR(d, last * (1.f - 2.f * 0.02f), 1e-3f) << "step " << i;
        last = d;
    }
    // The starting distance is about 10.4, and after 320 steps 0.96^320 of it is left, some
    // 0.00002.
    steps(300);
    EXPECT_LT(distance(), 0.01f);
    EXPECT_NEAR(camera->transform().eulerAngles().x, 20.f, 0.05f);
    EXPECT_NEAR(camera->transform().eulerAngles().y, 40.f, 0.05f);

    camera->setEnabled(false);
    const Vec3 held = camera->transform().position();
    anchor->transform().setPosition({30.f, 0.f, 30.f});
    steps(50);
    EXPECT_EQ(camera->transform().position(), held);
}

TEST_F(CameraFollowTest, TurnsThroughTheShorterArc) {
    // From 350 to 10 degrees the shorter way is +20, and 0.2 of that gives 354. The long way round
    // would give 350 - 68 = 282.
    camera->transform().setEulerAngles({0.f, 350.f, 0.f});
    anchor->transform().setEulerAngles({0.f, 10.f, 0.f});
    camera->smoothingRate = 10.f;  // t = 0.2 per step
    steps(1);
    EXPECT_NEAR(camera->transform().eulerAngles().y, 354.f, 1e-3f);
}

TEST_F(CameraFollowTest, LargeFactorJumpsOntoTheTarget) {
    // The factor 100 x 0.02 = 2 would carry the camera past the target by the whole distance, so
    // landing on it needs a cap at 1.
    camera->smoothingRate = 100.f;
    steps(1);
    EXPECT_LT(distance(), 1e-4f);
    EXPECT_NEAR(camera->transform().eulerAngles().y, 40.f, 1e-3f);
}

TEST_F(CameraFollowTest, WithoutTargetsTheCameraStaysPut) {
    camera->target.reset();
    camera->transform().setPosition({1.f, 2.f, 3.f});
    steps(10);
    EXPECT_EQ(camera->transform().position(), Vec3(1.f, 2.f, 3.f));
}

TEST_F(CameraFollowTest, FallsBackToThePivotOnceTheAnchorIsGone) {
    auto* ball = engine.createObject("ball");
    ball->transform().setPosition({0.f, 0.f, 20.f});
    auto* pivot = engine.createObject("pivot", &ball->transform());
    pivot->transform().setLocalPosition({1.5f, 0.f, 0.f});
    camera->fallbackPivot = pivot;
    // A size of 2.2 takes the same offset as 2.5, which is 9.5. The pivot therefore moves to y =
    // 9.5 and z = -9.5 with its x kept, and the ball at z = 20 puts it at z = 10.5 in the world.
    GameDirector::state().ballSize = 2.2f;

    steps(1);
    EXPECT_EQ(pivot->transform().localPosition(), Vec3(1.5f, 0.f, 0.f)) << "pivot untouched while the anchor lives";
    engine.destroyImmediate(anchor);
    camera->smoothingRate = 1000.f;
    steps(1);
    EXPECT_EQ(pivot->transform().localPosition(), Vec3(1.5f, 9.5f, -9.5f));
    EXPECT_LT(glm::length(camera->transform().position() - Vec3(1.5f, 9.5f, 10.5f)), 1e-4f);
}

TEST(CameraFollowPivot, OffsetBySize) {
    // Upper bounds belong to their own band: 4 gives 11 but 4.01 gives 11.5. Beyond the ends the
    // offset stays level, at 8 for -3 and 11.5 for 50.
    const struct {
        float size, offset;
    } cases[] = {{-3.f, 8.f}, {1.f, 8.f},    {1.2f, 8.5f}, {1.5f, 8.5f},   {2.f, 9.f},   {2.5f, 9.5f},
                 {3.f, 10.f}, {3.5f, 10.5f}, {4.f, 11.f},  {4.01f, 11.5f}, {50.f, 11.5f}};
    for (auto c : cases) EXPECT_EQ(CameraFollow::pivotOffset(c.size), c.offset) << "size " << c.size;
}

}  // namespace
}  // namespace nb
