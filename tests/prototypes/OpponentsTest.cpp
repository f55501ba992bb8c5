// Opponents that react to bumps and bodies that circle a centre.
#include <gtest/gtest.h>

#include "platform/physics/Rigidbody.h"
#include "prototypes/CirclingBody.h"
#include "prototypes/Opponent.h"
#include "tests/prototypes/PrototypeScene.h"

namespace nb {
namespace {

// Covers opponents that vanish or change the player's constraints when bumped, and bodies that
// circle a centre. Two opponent tests hand a crafted contact report straight to the handler, while
// one lets physics produce the bump. The circling tests place bodies around a shared centre, call
// start() to put them on their starting radius, then step frames and compare distance and angle
// with values worked out from elapsed time.
class OpponentsTest : public ::testing::Test, public test::PrototypeScene {};

TEST_F(OpponentsTest, AngryOpponentsGoOnAnyBumpButAnEscalatorsAndOthersNever) {
    const struct {
        const char* self;
        const char* other;
        const char* otherTag;
        bool removed;
    } cases[] = {
        {"OpponentPlayerAngry", "Floor", "Untagged", true},
        {"OpponentPlayerAngry_2", "Hero", "Player", true},
        {"OpponentPlayerAngry_3", "escalator_1", "Untagged", false},
        {"OpponentPlayerAngry_4", "Escalator_1", "Untagged", true},  // names compare exactly
        {"OpponentPlayer", "Floor", "Untagged", false},
        {"opponentPlayerAngry", "Floor", "Untagged", false},
    };
    // Objects are tracked by address because several of them share the name Floor. After the frame
    // a removed one's pointer may dangle, so it is compared below but not dereferenced.
    std::vector<GameObject*> selves;
    for (auto c : cases) {
        GameObject* self = object(c.self);
        auto* opponent = self->addComponent<Opponent>();
        GameObject* other = object(c.other);
        other->tag = c.otherTag;
        other->addComponent<Rigidbody>();
        opponent->onCollisionEnter(contact(*other));
        selves.push_back(self);
    }
    // Removal takes effect during a frame, so one must pass before looking.
    frames(1);
    for (size_t i = 0; i < selves.size(); ++i) {
        bool gone = true;
        engine.forEachObject([&](GameObject& o) { gone = gone && &o != selves[i]; });
        EXPECT_EQ(gone, cases[i].removed) << cases[i].self << " bumping " << cases[i].other;
    }
}

TEST_F(OpponentsTest, BumpingThePlayerLeavesOnlyItsZRotationFrozen) {
    GameObject* player = object("Hero", {0.f, 0.5f, 0.f});
    player->tag = "Player";
    player->addComponent<SphereCollider>();
    Rigidbody* body = player->addComponent<Rigidbody>();
    // These flags differ from the expected result in both directions: the Y position and the other
    // two rotation axes must be released, so merely adding a flag would not pass.
    body->setConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY);
    // A real bump: the opponent rolls into the player.
    Rigidbody* opponent = ball("OpponentPlayer", {0.f, 0.5f, 3.f});
    opponent->gameObject().addComponent<Opponent>();
    // Without gravity the player does not drop out of the opponent's path, as there is no floor
    // here.
    physics.setGravity({0.f, 0.f, 0.f});
    opponent->setVelocity({0.f, 0.f, -6.f});
    start();
    // The centres are 3 apart and close at 6 units per second, so the spheres meet within half a
    // second.
    seconds(1.0);
    EXPECT_EQ(body->constraints(), RigidbodyConstraints::FreezeRotationZ);
    EXPECT_NE(engine.find("OpponentPlayer"), nullptr);
}

TEST_F(OpponentsTest, APlayerWithoutABodyIsAContentError) {
    GameObject* self = object("OpponentPlayerAngry");
    auto* opponent = self->addComponent<Opponent>();
    GameObject* player = object("Hero");
    player->tag = "Player";
    // The report carries a null rigidbody. Going through guarded turns the handler's failure into
    // a counted content error.
    engine.guarded("onCollisionEnter", *opponent, [&] { opponent->onCollisionEnter(contact(*player)); });
    EXPECT_EQ(engine.contentErrorCount(), 1u);
}

// {3, 0, 4} has length 5 and gives {0.6, 0, 0.8}. Dividing by a length of zero would give NaN, so
// tiny offsets yield the zero vector instead.
TEST(CirclingBodyUnit, UnitVectorOrZeroNearTheCentre) {
    EXPECT_EQ(CirclingBody::unitOrZero({3.f, 0.f, 4.f}), Vec3(0.6f, 0.f, 0.8f));
    EXPECT_EQ(CirclingBody::unitOrZero({0.000005f, 0.f, 0.f}), Vec3(0.f));
    EXPECT_EQ(CirclingBody::unitOrZero(Vec3(0.f)), Vec3(0.f));
}

class CirclingTest : public ::testing::Test, public test::PrototypeScene {
protected:
    CirclingBody* circler(Vec3 position, float radius, float rotationSpeed) {
        GameObject* o = object("Circler", position);
        auto* c = o->addComponent<CirclingBody>();
        c->center = centre;
        c->radius = radius;
        c->rotationSpeed = rotationSpeed;
        return c;
    }
    float distance(const CirclingBody& c) const {
        return glm::length(c.transform().position() - centre->transform().position());
    }
    // This initializer can call object() because the PrototypeScene base, with its engine, is
    // constructed before the members of this class.
    GameObject* centre = object("Centre", {1.f, 0.f, 1.f});
};

TEST_F(CirclingTest, StartsOnTheAuthoredRadiusThenIsDrawnToTwoWhileCircling) {
    // It is authored 5 from the centre, so start() has to pull it in to 3 along the same
    // direction.
    CirclingBody* far = circler({1.f, 0.f, 6.f}, 3.f, 80.f);
    CirclingBody* still = circler({1.f, 0.f, 4.f}, 3.f, 0.f);
    start();
    EXPECT_NEAR(distance(*far), 3.f, 1e-4f) << "placed on the authored radius";
    EXPECT_FLOAT_EQ(far->radius, 2.f);
    frames(1);
    // Drawn in by radiusSpeed (0.5 / s) while it turns 80 degrees / s.
    seconds(1.0);
    // 61 frames have run, one plus sixty, so the expected distance is 3 - 0.5 * 61 / 60, about
    // 2.49.
    EXPECT_NEAR(distance(*far), 3.f - 0.5f * (61.f / 60.f), 0.02f);
    EXPECT_NEAR(distance(*still), 3.f - 0.5f * (61.f / 60.f), 0.02f);
    // Closing from 3 to 2 at 0.5 per second takes two seconds. By now about three have passed, so
    // this also shows that the radius stops at 2 rather than shrinking on.
    seconds(2.0);
    EXPECT_NEAR(distance(*far), 2.f, 1e-3f);
    EXPECT_NEAR(distance(*still), 2.f, 1e-3f);
    // The still one keeps its direction from the centre (+z); the other has gone 80 * t degrees round.
    EXPECT_NEAR(still->transform().position().x, 1.f, 1e-4f);
    const float t = float(engine.time().time());
    const Vec3 d = far->transform().position() - centre->transform().position();
    const float turned = glm::degrees(std::atan2(d.x, d.z));  // positive turns carry +z towards +x
    // atan2 answers within -180 to 180 while 80 * t keeps growing: after 181 frames it is about
    // 241 degrees, which atan2 reports as about -119. The remainder removes that whole turn before
    // comparing.
    EXPECT_NEAR(std::remainder(turned - 80.f * t, 360.f), 0.f, 0.5f);
    EXPECT_NEAR(math::angle(far->transform().rotation(), math::angleAxis(80.f * t, math::kUp)), 0.f, 0.5f)
        << "it turns with the circle";
}

TEST_F(CirclingTest, FollowsAMovingCentreAndABodyOnTheCentreStaysThere) {
    CirclingBody* c = circler({1.f, 0.f, 3.f}, 2.f, 90.f);
    CirclingBody* onCentre = circler({1.f, 0.f, 1.f}, 2.f, 90.f);
    start();
    frames(60);
    EXPECT_NEAR(glm::length(onCentre->transform().position() - Vec3(1.f, 0.f, 1.f)), 0.f, 1e-4f)
        << "unit() of a zero offset is zero: a body on the centre is left there";
    // The centre travels 1.2 units in all, far beyond the 0.05 tolerance, so a body circling the
    // old centre would fail. It moves before the frame, so the body can see the new place in that
    // same frame.
    for (int i = 0; i < 120; ++i) {
        centre->transform().setPosition(centre->transform().position() + Vec3(0.01f, 0.f, 0.f));
        frames(1);
    }
    EXPECT_NEAR(distance(*c), 2.f, 0.05f);
}

}  // namespace
}  // namespace nb
