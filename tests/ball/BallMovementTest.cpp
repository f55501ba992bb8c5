/*
 * Checks how a tap carries the ball one path entry on, when taps are dropped, and which way the
 * ball faces. Moves are counted in frames: the release frame runs step 1, step 13 reaches the
 * point, and the frame after that raises pathIndex, so tap() and 13 more frames complete a move.
 */
#include <gtest/gtest.h>

#include "tests/ball/BallTestScene.h"

namespace nb {
namespace {

using test::BallScene;

float flatDistance(Vec3 a, Vec3 b) { return glm::length(Vec3(a.x - b.x, 0.f, a.z - b.z)); }

TEST(BallMovement, EachReleaseMovesOnePointInThirteenStepsAndTheLockHoldsUntilResetTime) {
    BallScene s;
    s.start();
    EXPECT_LT(glm::length(s.ballObject->transform().forward() - Vec3(0, 0, 1)), 1e-5f) << "faces the next point";

    // A press alone does nothing; the release moves.
    s.input.queue().queuePress(10.f, 10.f);
    s.frames(3);
    EXPECT_EQ(s.ballPos(), s.pointPos(0));
    EXPECT_EQ(s.label->text, "2");
    s.input.queue().queueRelease(10.f, 10.f);
    s.frames(1);
    EXPECT_TRUE(s.ball->inputLocked);
    EXPECT_NEAR(s.ballPos().z, 5.f * 0.08f, 1e-4f) << "the first step runs at once";
    EXPECT_NEAR(s.mesh->transform().localScale().x, 0.08f, 1e-6f) << "the first move grows the mesh from zero";

    s.tap();  // dropped: a move is running
    // One step from the release, two during the dropped tap and ten here make 13.
    s.frames(10);
    EXPECT_EQ(s.ball->pathIndex, 0);
    EXPECT_NEAR(s.ballPos().z, 5.f, 1e-4f) << "13th step already at the end";
    EXPECT_EQ(s.ballPos().y, BallScene::kBallY) << "path heights are ignored";
    s.frames(1);
    EXPECT_EQ(s.ball->pathIndex, 1);
    EXPECT_EQ(s.ballPos(), s.pointPos(1));
    EXPECT_EQ(s.mesh->transform().localScale(), Vec3(1.f));
    s.frames(1);
    EXPECT_EQ(GameDirector::state().levelProgress, 1.f);

    // Locked after the move: no contact has called resetTime.
    s.tap();
    s.frames(20);
    EXPECT_EQ(s.ball->pathIndex, 1);
    EXPECT_TRUE(s.ball->inputLocked);

    s.ball->resetTime();
    s.tap();
    s.frames(13);
    EXPECT_EQ(s.ball->pathIndex, 2);
    EXPECT_EQ(s.ballPos(), s.pointPos(2));
}

TEST(BallMovement, NothingMovesWhileNotPlayingOrOnTheLastEntry) {
    BallScene s(1);  // one point, then the end
    s.start();
    GameDirector::state().runInProgress = false;
    s.tap();
    s.frames(15);
    EXPECT_EQ(s.ball->pathIndex, 0);
    EXPECT_EQ(s.label->text, "N") << "the authored text stays while not playing";

    GameDirector::state().runInProgress = true;
    s.tap();
    s.frames(13);
    ASSERT_EQ(s.ball->pathIndex, 1);
    // The last entry has no next point to face, so the ball must keep this rotation.
    const Quat facing = s.ballObject->transform().rotation();
    s.ball->resetTime();
    s.tap();
    s.frames(15);
    EXPECT_EQ(s.ball->pathIndex, 1);
    EXPECT_FALSE(s.ball->inputLocked);
    EXPECT_EQ(s.ballObject->transform().rotation(), facing);
}

TEST(BallMovement, SlowMotionDoesNotSlowTheMove) {
    BallScene s;
    s.start();
    s.engine.time().setTimeScale(0.3f);
    s.tap();
    // With the release frame these make 14 frames, which hold 0.23 s of real time but only 0.07 s
    // of game time, so a move paced by game time would still be running.
    s.frames(13);
    EXPECT_EQ(s.ball->pathIndex, 1);
}

TEST(BallMovement, TurnsOnlyAboutTheVertical) {
    BallScene s;
    // The height of 40 would pitch the ball upwards if it counted; x and z alone give a forward of
    // (0.71, 0, 0.71).
    s.path[1]->setPosition({5.f, 40.f, 5.f});
    s.start();
    const Vec3 f = s.ballObject->transform().forward();
    EXPECT_NEAR(f.y, 0.f, 1e-6f);
    EXPECT_LT(flatDistance(f, glm::normalize(Vec3(1, 0, 1))), 1e-5f);
}

}  // namespace
}  // namespace nb
