/*
 * Sends the number ball into the objects on its path, or calls its contact handler directly, and
 * checks what changes: the ball's number and path index, the struck piece's body, tag and parent,
 * the time scale, and the reports in the static GameDirector state. A test places its pieces,
 * calls start(), taps to launch a move and steps frames until the effect shows. The first move
 * covers z = 0 to 5 in steps of 0.4, and tap() already runs step 1, so a 12-frame wait covers the
 * rest. Handles are kept for objects that may be destroyed, since they then test false.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "tests/ball/BallTestScene.h"

namespace nb {
namespace {

using test::BallScene;

// Everything on the ball's path sits at z = 2.5, between the first two points.
constexpr Vec3 kOnPath{0.f, BallScene::kBallY, 2.5f};

// A struck ball (mass 1) is thrown up by an impulse of 1000 x the step length: its upward speed right
// after that step, less one step of gravity and drag.
float expectedThrowSpeed(const BallScene& s) { return 1000.f * s.engine.time().fixedDeltaTime(); }

// The fastest upward speed the piece reaches in the next `frames` frames (its body appears on contact).
float peakRise(BallScene& s, const Handle<GameObject>& piece, int frames) {
    float peak = 0.f;
    for (int i = 0; i < frames; ++i) {
        s.frames(1);
        // The handle is tested and the body looked up afresh in each frame, because the contact
        // adds the body and the piece may be destroyed later. The maximum is kept, not the last
        // value, since gravity and drag cut the speed after the throw.
        if (Rigidbody* rb = piece ? piece->getComponent<Rigidbody>() : nullptr) peak = std::max(peak, rb->velocity().y);
    }
    return peak;
}

TEST(BallContact, SameNumberMergesDoublesAndRetagsTheGroup) {
    BallScene s;
    auto* set = s.group({0.f, BallScene::kBallY, 4.f});
    // Only this piece lies on the path. With radii of 0.5 each, contact starts when the centres
    // are 1 apart, at z = 1.5, which step 4 (z = 1.6) passes. The other two stand 3 to the side
    // and are affected only through the group.
    auto* same = s.piece("NumberBall_Clone", "Untagged", kOnPath, &set->transform(), "2");
    auto* other = s.piece("NumberBall_Clone (1)", "Untagged", {3.f, BallScene::kBallY, 4.f}, &set->transform(), "4");
    auto* obstacle = s.piece("Obstacle_Clone", "Obstacle", {-3.f, BallScene::kBallY, 4.f}, &set->transform());
    s.start();
    ASSERT_EQ(same->tag, "2") << "the guard tags a level ball from its label";
    ASSERT_EQ(other->tag, "4");

    Handle<GameObject> struck = same;
    s.tap();
    float largest = 0.f;
    for (int i = 0; i < 12 && s.ball->number == 2; ++i) s.frames(1);
    ASSERT_EQ(s.ball->number, 4);
    // The rest of the move shrinks the mesh from this scale to its resting 1, so passing the 1.5
    // checked below shows that the swelling reached the mesh.
    EXPECT_EQ(s.ball->moveStartMeshScale, Vec3(3.f));
    EXPECT_EQ(same->tag, "Untagged");
    EXPECT_EQ(other->tag, "Untagged");
    EXPECT_EQ(obstacle->tag, "Untagged") << "the group's obstacle is harmless now";
    auto* rb = same->getComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->drag(), 0.5f);
    EXPECT_EQ(other->getComponent<Rigidbody>(), nullptr) << "only the struck ball is thrown";

    float rise = 0.f;
    for (int i = 0; i < 14; ++i) {
        s.frames(1);
        largest = std::max(largest, s.mesh->transform().localScale().x);
        rise = std::max(rise, rb->velocity().y);
    }
    EXPECT_GT(largest, 1.5f) << "the mesh swells and shrinks back during the move";
    EXPECT_EQ(s.mesh->transform().localScale(), Vec3(1.f));
    EXPECT_EQ(s.label->text, "4");
    EXPECT_EQ(struck->transform().parent(), nullptr) << "its guard dropped it out of the group";
    // With a step of 0.02 s the expected speed is 20. One step of gravity takes about 0.2 and the
    // drag of 0.5 another 0.2, which leaves about 19.6, well inside the tolerance of 2.
    EXPECT_NEAR(rise, expectedThrowSpeed(s), 0.1f * expectedThrowSpeed(s)) << "thrown up by 1000 x step";

    s.frames(200);  // 3.3 s
    EXPECT_FALSE(struck);
}

TEST(BallContact, DifferentNumberIsKnockedAwayAndTheNumberStays) {
    BallScene s;
    auto* set = s.group({0.f, BallScene::kBallY, 4.f});
    auto* piece = s.piece("NumberBall_Clone", "Untagged", kOnPath, &set->transform(), "8");
    s.start();
    Handle<GameObject> knocked = piece;
    s.tap();
    // The release frame in tap() and these 13 make a whole move with its closing frame, so the
    // path index can be checked straight after.
    const float rise = peakRise(s, knocked, 13);
    EXPECT_EQ(s.ball->number, 2);
    EXPECT_EQ(s.ball->pathIndex, 1) << "a knock-away does not stop the move";
    ASSERT_TRUE(knocked);
    auto* rb = knocked->getComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_NEAR(rise, expectedThrowSpeed(s), 0.1f * expectedThrowSpeed(s)) << "thrown up by 1000 x step";
    EXPECT_EQ(knocked->transform().parent(), nullptr);
    EXPECT_EQ(knocked->tag, "8");
    s.frames(100);  // its guard removes it 1.5 s after it detached
    EXPECT_FALSE(knocked);
}

TEST(BallContact, ObstacleHalvesTheNumberAndSendsTheBallBack) {
    BallScene s;
    s.piece("Obstacle", "Obstacle", kOnPath, nullptr);
    // Set before the contact because an obstacle halves 4 to 2 but ends the run at 2, the number
    // the ball starts with.
    s.ball->number = 4;
    s.start();
    s.tap();
    for (int i = 0; i < 12 && !s.ball->knockedBack; ++i) s.frames(1);
    ASSERT_TRUE(s.ball->knockedBack);
    EXPECT_EQ(s.ball->number, 2);
    EXPECT_FALSE(GameDirector::state().ballLost);

    s.frames(16);  // the glide back takes 13 frames; resetTime comes 0.25 s of game time after the hit
    EXPECT_EQ(s.ballPos(), s.pointPos(0));
    EXPECT_EQ(s.ball->pathIndex, 0);
    EXPECT_FALSE(s.ball->knockedBack);
    EXPECT_FALSE(s.ball->inputLocked);
    EXPECT_EQ(s.label->text, "2");
}

TEST(BallContact, ObstacleAtTwoLosesTheRunAndThrowsTheBallOff) {
    BallScene s;
    s.piece("Obstacle", "Obstacle", kOnPath, nullptr);
    s.start();
    s.tap();
    for (int i = 0; i < 12 && !GameDirector::state().runLostReport; ++i) s.frames(1);
    ASSERT_TRUE(GameDirector::state().runLostReport);
    EXPECT_TRUE(GameDirector::state().ballLost);
    EXPECT_EQ(s.ball->number, 2) << "not halved to 1";

    // The push acts in a physics step. Two frames last 0.033 s, longer than a 0.02 s step, so at
    // least one step has run.
    s.frames(2);
    EXPECT_FALSE(s.camera->enabled());
    EXPECT_EQ(s.body->constraints(), RigidbodyConstraints::None);
    EXPECT_LT(s.body->velocity().z, -3.f) << "pushed back";
    EXPECT_GT(s.body->velocity().y, 3.f) << "and up";
    EXPECT_EQ(s.ball->pathIndex, 0);
    // The first move grows the mesh from zero, so cutting it short would leave the thrown ball
    // small unless the contact restored its full size.
    EXPECT_EQ(s.mesh->transform().localScale(), Vec3(1.f));
}

TEST(BallContact, FinishReportsCompletionWithTheFullLength) {
    BallScene s(1);
    s.end->tag = "LevelComplete";
    s.end->addComponent<SphereCollider>()->setTrigger(true);
    s.start();
    // Seven differs from the path index and from the constructor's value of 1, so a reported
    // progress of 7 can only have come from this field.
    s.ball->finishProgress = 7.f;
    s.tap();
    for (int i = 0; i < 12 && !GameDirector::state().finishReachedReport; ++i) s.frames(1);
    ASSERT_TRUE(GameDirector::state().finishReachedReport);
    EXPECT_EQ(GameDirector::state().levelProgress, 7.f);
    s.frames(1);  // the ball's own frame step must not take the reported progress back
    EXPECT_EQ(GameDirector::state().levelProgress, 7.f);
}

// The rules' guards, called directly: knock-back ignores number balls but not obstacles; a piece
// already loose still merges but is neither pushed nor destroyed, or is ignored.
TEST(BallContact, KnockBackAndLoosePiecesChangeWhatAContactDoes) {
    // The pieces stand 6 to the side and no tap is given, so physics makes no contact with the
    // ball and each result comes from a direct handler call.
    BallScene s;
    auto* set = s.group({6.f, BallScene::kBallY, 0.f});
    auto* four = s.piece("NumberBall_Clone", "Untagged", {6.f, BallScene::kBallY, 2.f}, &set->transform(), "4");
    auto* eight = s.piece("NumberBall_Clone (1)", "Untagged", {6.f, BallScene::kBallY, -2.f}, &set->transform(), "8");
    auto* obstacle = s.piece("Obstacle", "Obstacle", {-6.f, BallScene::kBallY, 0.f}, nullptr);
    s.ball->number = 4;
    s.start();
    s.frames(1);
    auto contact = [&](GameObject* o) { s.ball->onTriggerEnter(*o->getComponent<Collider>()); };

    s.ball->knockedBack = true;
    contact(four);
    EXPECT_EQ(s.ball->number, 4) << "no merge while knocked back";
    contact(eight);
    EXPECT_EQ(eight->getComponent<Rigidbody>(), nullptr) << "no knock-away while knocked back";
    // The obstacle comes last because it halves the number: with the ball at 2, the call with the
    // 4 would not test a blocked merge.
    contact(obstacle);
    EXPECT_EQ(s.ball->number, 2) << "obstacles still count";

    s.ball->knockedBack = false;
    s.ball->number = 4;
    four->addComponent<Rigidbody>();
    eight->addComponent<Rigidbody>();
    contact(four);
    EXPECT_EQ(s.ball->number, 8) << "a loose ball with the number still merges";
    EXPECT_FALSE(four->getComponent<GroupedPiece>()->detachRequested) << "and is left alone";
    Handle<GameObject> kept = four;
    s.frames(300);
    EXPECT_TRUE(kept) << "not destroyed by the ball";
    // The ball is 8 by now, so the piece needs another number or the contact would count as a
    // merge.
    eight->tag = "16";
    contact(eight);
    EXPECT_EQ(s.ball->number, 8);
    EXPECT_FALSE(eight->getComponent<GroupedPiece>()->detachRequested) << "a loose ball with another number is ignored";
}

TEST(BallContact, CentreSlowsTimeReleasesItsGroupsBlastsAndActsOnce) {
    BallScene s;
    // The point's height of 3 is replaced by 0.5 to put the centre level with the ball. The radii
    // of 1.5 and 0.5 make contact start 2 before the point, at z = 3, which step 8 (z = 3.2)
    // passes.
    auto* centre = s.piece("Centre", "CENTER_POS", s.path[1]->position() * Vec3(1, 0, 1) + Vec3(0, 0.5f, 0), nullptr,
                           nullptr, 1.5f);
    auto* set = s.group(centre->transform().position(), &centre->transform());
    auto* number = s.piece("NumberBall_Clone", "Untagged", centre->transform().position() + Vec3(3, 0, 0),
                           &set->transform(), "16");
    auto* obstacle =
        s.piece("Obstacle_Clone", "Obstacle", centre->transform().position() + Vec3(-3, 0, 0), &set->transform());
    auto* loose = s.engine.createObject("Crate");  // any body near the ball is blasted, group or not
    loose->transform().setPosition({4.f, BallScene::kBallY, 8.f});
    loose->addComponent<Rigidbody>()->setUseGravity(false);
    auto* crateCollider = loose->addComponent<BoxCollider>();
    crateCollider->setTrigger(true);
    s.start();

    s.tap();
    double hitTime = -1;
    for (int i = 0; i < 12 && hitTime < 0; ++i) {
        s.frames(1);
        if (s.engine.time().timeScale() < 1.f) hitTime = s.engine.time().time();
    }
    ASSERT_GE(hitTime, 0) << "the centre was never entered";
    EXPECT_FLOAT_EQ(s.engine.time().timeScale(), 0.3f);
    for (GameObject* p : {number, obstacle}) {
        auto* rb = p->getComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr) << p->name;
        EXPECT_EQ(rb->drag(), 0.25f);
        EXPECT_FALSE(p->getComponent<Collider>()->isTrigger()) << "made solid by the blast";
    }
    EXPECT_FALSE(crateCollider->isTrigger());

    s.frames(1);
    EXPECT_EQ(number->transform().parent(), nullptr) << "detached on its guard's next frame";
    // In slow motion a physics step comes only every few frames; the impulses act at the next one.
    const uint64_t steps = s.physics.stepCount();
    while (s.physics.stepCount() == steps) s.frames(1);
    EXPECT_GT(number->getComponent<Rigidbody>()->velocity().x, 0.f) << "blasted outwards";
    EXPECT_LT(obstacle->getComponent<Rigidbody>()->velocity().x, 0.f);
    EXPECT_GT(loose->getComponent<Rigidbody>()->velocity().y, 0.f) << "and upwards";

    // resetTime comes 0.3 s of game time after the contact, about one second of real time.
    while (s.engine.time().timeScale() < 1.f && s.engine.time().time() < hitTime + 1.0) s.frames(1);
    const double waited = s.engine.time().time() - hitTime;
    // At a scale of 0.3 a frame advances game time by 0.3 / 60 = 0.005 s, so the reset may show up
    // to one such frame late. The 1e-6 absorbs rounding.
    EXPECT_GE(waited, 0.3 - 1e-6);
    EXPECT_LT(waited, 0.3 + 0.3 / 60 + 1e-6);
    EXPECT_EQ(s.ball->pathIndex, 1);
    EXPECT_FALSE(s.ball->inputLocked) << "the centre unlocks the ball";

    // Leaving the centre uses it up.
    s.tap();
    // This move takes the ball from z = 5 to z = 10, past z = 7 where it leaves the centre's
    // reach. Time still at full speed shows that the centre did not act again.
    s.frames(13);
    EXPECT_EQ(centre->tag, "NEW_START_POS");
    EXPECT_FLOAT_EQ(s.engine.time().timeScale(), 1.f);
}

}  // namespace
}  // namespace nb
