/*
 * Checks pieces that hang under a common group: at the start a piece takes its label's text as its
 * tag and notes the group's centre, and on each frame it turns level towards that centre until it
 * is detached. The fixture places the group, piece() adds children to it, and the test must finish
 * setting labels, tags and requests before startPending(). After that frame() moves time on.
 */
#include <gtest/gtest.h>

#include "pieces/GroupedPiece.h"
#include "platform/core/Engine.h"
#include "platform/ui/TextMesh.h"

namespace nb {
namespace {

class GroupedPieceTest : public ::testing::Test {
protected:
    void SetUp() override {
        group = engine.createObject("SET");
        group->transform().setPosition({4.f, 0.f, 10.f});
    }
    GroupedPiece* piece(const char* name, Vec3 pos, const char* label) {
        auto* go = engine.createObject(name, &group->transform());
        // This is a world position, although the piece already hangs under a group at (4, 0, 10).
        go->transform().setPosition(pos);
        auto* g = go->addComponent<GroupedPiece>();
        // A null label leaves numberLabel unset, and such a piece keeps the tag it was given.
        if (label) {
            auto* text = engine.createObject("Text", &go->transform())->addComponent<TextMesh>();
            text->text = label;
            g->numberLabel = text;
        }
        return g;
    }
    Engine engine;
    GameObject* group = nullptr;
};

TEST_F(GroupedPieceTest, LabelBecomesTheTagAndPiecesFaceTheCentreHorizontally) {
    auto* ball = piece("NumberBall_Clone", {4.f, 2.f, 13.f}, "8");
    auto* obstacle = piece("Obstacle_Clone", {1.f, 0.f, 10.f}, nullptr);
    obstacle->gameObject().tag = "Obstacle";
    engine.startPending();
    EXPECT_EQ(ball->gameObject().tag, "8");
    EXPECT_EQ(obstacle->gameObject().tag, "Obstacle");
    EXPECT_EQ(ball->groupCentre, Vec3(4.f, 0.f, 10.f));

    engine.frame(1.0 / 60);
    // Level with the centre: the piece at z = 13 faces -Z, the one at x = 1 faces +X; no tilt.
    EXPECT_LT(glm::length(ball->transform().forward() - Vec3(0.f, 0.f, -1.f)), 1e-5f);
    EXPECT_LT(glm::length(obstacle->transform().forward() - Vec3(1.f, 0.f, 0.f)), 1e-5f);

    // A group turned in place keeps its centre; its pieces keep facing it.
    group->transform().rotate(math::kUp, 90.f, Space::World);
    // The quarter turn carries the ball from (4, 2, 13) to (7, 2, 10), so it now has to face -X.
    engine.frame(1.0 / 60);
    // Multiplying by (1, 0, 1) drops the ball's height of 2, which keeps the expected direction
    // level.
    const Vec3 toCentre = glm::normalize(Vec3(4.f, 0.f, 10.f) - ball->transform().position() * Vec3(1, 0, 1));
    EXPECT_LT(glm::length(ball->transform().forward() - toCentre), 1e-5f);
}

TEST_F(GroupedPieceTest, DetachRequestedAtStartDropsOnFirstTickAndRemovesAfterOneAndAHalfSeconds) {
    auto* g = piece("NumberBall_Clone", {4.f, 0.f, 12.f}, "2");
    g->detachRequested = true;
    Handle<GameObject> go = &g->gameObject();
    engine.startPending();
    // The request made before the start is carried out and lowered in this first frame.
    engine.frame(0.1);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->transform().parent(), nullptr);
    EXPECT_EQ(go->transform().position(), Vec3(4.f, 0.f, 12.f)) << "world position kept";
    EXPECT_FALSE(g->detachRequested);
    const Quat facing = go->transform().rotation();

    for (int i = 0; i < 13; ++i) engine.frame(0.1);  // 1.4 s after detaching
    ASSERT_TRUE(go);
    EXPECT_EQ(go->transform().rotation(), facing) << "a detached piece no longer turns";
    // These three frames of 0.1 s cross the limit of 1.5 s.
    for (int i = 0; i < 3; ++i) engine.frame(0.1);
    EXPECT_FALSE(go);
}

}  // namespace
}  // namespace nb
