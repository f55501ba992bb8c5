// The hammer runner, its numbered boxes and the thrown figure.
#include <gtest/gtest.h>

#include "platform/physics/Rigidbody.h"
#include "platform/ui/TextMesh.h"
#include "prototypes/HammerRunner.h"
#include "prototypes/NumberedBox.h"
#include "prototypes/ThrownFigure.h"
#include "tests/prototypes/PrototypeScene.h"

namespace nb {
namespace {

// Contacts are crafted and handed straight to the runner, so its box hits, animator parameters and
// damage are checked without the solver having to bring bodies together. A hammer contact leaves
// damage on the box, and the box's next update takes it off, rewrites the label and asks for
// removal at 0 or below. The thrown figure is driven by the pointerHeld flag in GameDirector's
// state, just as the runner waits for runInProgress there. In both fixtures animator parameters
// begin false, and start() must run before the first checks.
TEST(NumberedBoxStrength, ParsedFromTheLabelAsAWholeNumber) {
    const struct {
        const char* text;
        // Empty means the label is not a whole number, which is kept apart from a real 0. Spaces
        // around the number and a sign are accepted; 99999999999 is refused because it is above
        // the int32_t limit of 2147483647.
        std::optional<int32_t> value;
    } cases[] = {{"12", 12},
                 {" 7 ", 7},
                 {"+3", 3},
                 {"-4", -4},
                 {"0", 0},
                 {"ten", std::nullopt},
                 {"", std::nullopt},
                 {"1.5", std::nullopt},
                 {"12a", std::nullopt},
                 {"99999999999", std::nullopt}};
    for (auto c : cases) EXPECT_EQ(NumberedBox::parseStrength(c.text), c.value) << '"' << c.text << '"';
}

class RunnerTest : public ::testing::Test, public test::PrototypeScene {
protected:
    // A box with its label and a collider.
    NumberedBox* box(const char* label) {
        GameObject* o = object("Box", {0.f, 0.5f, 3.f});
        // The runner recognises boxes by this tag, while the hit itself needs the NumberedBox
        // component; one test sets the tag alone.
        o->tag = "BOX";
        o->addComponent<BoxCollider>();
        auto* text = object("Label", Vec3(0.f), &o->transform())->addComponent<TextMesh>();
        text->text = label;
        auto* b = o->addComponent<NumberedBox>();
        b->valueLabel = text;
        return b;
    }
    // Called by the tests that need a runner, so the box tests can do without one.
    void makeRunner() {
        GameObject* o = object("Runner");
        o->addComponent<CapsuleCollider>();
        // The animator is given its four parameters before the runner is added, so they exist when
        // start() reaches the runner.
        anim = animator(*o, {"IsIdle", "IsRun", "IsBehind", "IsHammer"});
        hammer = object("Hammer", {0.f, 1.f, 0.8f}, &o->transform());
        hammer->tag = "HAMMER";
        // Kept as a separate collider from the body's capsule: which of the two is reported as
        // touching decides whether a box takes damage.
        hammerCollider = hammer->addComponent<BoxCollider>();
        runner = o->addComponent<HammerRunner>();
    }
    // The runner's collider `own` begins (or ends) touching `other`.
    void touch(Collider& own, GameObject& other) {
        ContactPoint p;
        p.thisCollider = &own;
        p.otherCollider = other.getComponent<Collider>();
        // The collision refers to p without copying it, so it is valid only while this function
        // runs.
        Collision c = contact(other, std::span(&p, 1));
        // Called the way the engine calls behaviours, so a content error thrown inside is counted
        // instead of ending the test.
        engine.guarded("onCollisionEnter", *runner, [&] { runner->onCollisionEnter(c); });
    }
    // Carries no contact points: leaving is judged by the other object alone, not by which
    // collider touched it.
    void leave(GameObject& other) { runner->onCollisionExit(contact(other)); }
    bool param(const char* n) { return anim->getBool(n); }

    HammerRunner* runner = nullptr;
    Animator* anim = nullptr;
    GameObject* hammer = nullptr;
    Collider* hammerCollider = nullptr;
};

TEST_F(RunnerTest, BoxCountsDownPerHammerContactAndGoesAtTheEndOfTheFrameItReachesZero) {
    makeRunner();
    NumberedBox* b = box("12");
    GameObject* boxObject = &b->gameObject();
    TextMesh* label = b->valueLabel.get();
    start();
    frames(1);
    EXPECT_EQ(b->strength, 12);
    EXPECT_EQ(label->text, "12");
    std::vector<std::string> shown;
    // Each blow takes 5, and the label changes in the frame after the contact: 12, 7, 2.
    for (int hit = 0; hit < 2; ++hit) {
        touch(*hammerCollider, *boxObject);
        frames(1);
        shown.push_back(label->text);
    }
    // The third blow: the box's frame step shows -3 and asks for its removal at the end of the frame.
    touch(*hammerCollider, *boxObject);
    // The update is run by hand because a whole frame would also remove the box, and its label
    // could no longer be read.
    b->update();
    shown.push_back(label->text);
    EXPECT_TRUE(boxObject->destroyRequested());
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "2", "-3"}));
    frames(1);
    EXPECT_EQ(engine.find("Box"), nullptr) << "removed at the end of the frame that showed -3";
    EXPECT_TRUE(engine.log().contains("myCollider Hammer"));
}

TEST_F(RunnerTest, BoxesAuthoredWithZeroOrWithoutANumberGoInTheirFirstFrame) {
    NumberedBox* zero = box("0");
    zero->gameObject().name = "Zero";
    NumberedBox* bad = box("ten");
    bad->gameObject().name = "Bad";
    Handle<TextMesh> badLabel = bad->valueLabel;
    start();
    // Read at start(), before any frame has run; the removal follows from the ordinary rule for 0
    // or below.
    EXPECT_EQ(bad->strength, 0) << "a label that is not a number reads as strength 0";
    // The "0" label is valid and adds no error, so the single error belongs to "ten".
    EXPECT_EQ(engine.contentErrorCount(), 1u);
    EXPECT_TRUE(engine.log().contains("box label \"ten\" is not a whole number"));
    bad->update();
    EXPECT_EQ(badLabel->text, "0") << "its first frame shows what is left";
    EXPECT_TRUE(bad->gameObject().destroyRequested());
    frames(1);
    EXPECT_EQ(engine.find("Zero"), nullptr);
    EXPECT_EQ(engine.find("Bad"), nullptr);
    EXPECT_EQ(engine.contentErrorCount(), 1u) << "one error, at start";
}

TEST_F(RunnerTest, RunsOnlyDuringARunAndUntilTheFirstBox) {
    makeRunner();
    NumberedBox* b = box("12");
    start();
    frames(2);
    // The animator began with all four false, so it was the runner that turned this one on.
    EXPECT_TRUE(param("IsIdle"));
    EXPECT_FALSE(param("IsRun")) << "no run in progress: the parameters stay as they are";

    GameDirector::state().runInProgress = true;
    // Set by hand as a leftover, to show that the running tick clears it as well as IsIdle.
    anim->setBool("IsBehind", true);
    frames(1);
    EXPECT_TRUE(param("IsRun"));
    EXPECT_FALSE(param("IsIdle"));
    EXPECT_FALSE(param("IsBehind"));

    // The body (not the hammer) touching a box: hammer animation, latched, but no damage.
    Collider* body = runner->gameObject().getComponent<CapsuleCollider>();
    touch(*body, b->gameObject());
    EXPECT_TRUE(param("IsHammer"));
    EXPECT_TRUE(runner->hammerActivated);
    EXPECT_EQ(b->damage, 0);
    // Both parameters are turned round by hand; if the tick still forced running, the next frame
    // would turn them back.
    anim->setBool("IsRun", false);
    anim->setBool("IsIdle", true);
    frames(1);
    EXPECT_FALSE(param("IsRun")) << "after the first box the frame tick no longer forces running";
    EXPECT_TRUE(param("IsIdle"));

    // Leaving a box runs again; leaving anything else does not.
    GameObject* wall = object("Wall");
    // The wall has no BOX tag, so this exit must change nothing.
    leave(*wall);
    EXPECT_FALSE(param("IsRun"));
    leave(b->gameObject());
    EXPECT_TRUE(param("IsRun"));
    EXPECT_FALSE(param("IsIdle"));
}

TEST_F(RunnerTest, HammerOnSomethingElseOrOnABoxWithoutItsControllerIsNoHit) {
    makeRunner();
    start();
    GameObject* crate = object("Crate");
    crate->addComponent<BoxCollider>();
    // The hammer is the right collider here, but the crate is untagged, so neither the animation
    // nor the latch is set.
    touch(*hammerCollider, *crate);
    EXPECT_FALSE(param("IsHammer"));
    EXPECT_FALSE(runner->hammerActivated);

    crate->tag = "BOX";  // tagged as a box but carries no box behaviour: a content error
    touch(*hammerCollider, *crate);
    // The animation is set before the box component is looked for, so it stays on although the
    // contact ends in an error.
    EXPECT_TRUE(param("IsHammer"));
    EXPECT_EQ(engine.contentErrorCount(), 1u);
}

class ThrownFigureTest : public ::testing::Test, public test::PrototypeScene {
protected:
    // A null carrier makes a free figure. The 30 degree turn gives the later rotation checks
    // something to undo, and no Rigidbody is added, so one found later came from the throw.
    ThrownFigure* figure(Transform* carrier, Vec3 position) {
        GameObject* o = object("Figure", position, carrier);
        o->transform().setEulerAngles({0.f, 30.f, 0.f});
        o->addComponent<SphereCollider>();
        anim = animator(*o, {"IsIdleStanding", "IsThrow", "IsJump"});
        return o->addComponent<ThrownFigure>();
    }
    Animator* anim = nullptr;
};

TEST_F(ThrownFigureTest, ACarriedFigureIsThrownOnTheFirstHeldFrameAndLandsUprightASecondLater) {
    GameObject* carrier = object("Carrier", {1.f, 2.f, 3.f});
    ThrownFigure* f = figure(&carrier->transform(), {1.f, 3.f, 3.f});
    GameObject& o = f->gameObject();
    start();
    frames(5);
    EXPECT_EQ(o.transform().parent(), &carrier->transform()) << "not held: still carried";
    EXPECT_FALSE(anim->getBool("IsIdleStanding"));

    // The flag is set directly in the shared state, so no pointer input is queued.
    GameDirector::state().pointerHeld = true;
    frames(1);
    EXPECT_EQ(o.transform().parent(), nullptr);
    EXPECT_TRUE(anim->getBool("IsThrow"));
    auto* body = o.getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->useGravity());
    EXPECT_EQ(body->constraints(), RigidbodyConstraints::FreezeRotation);
    // The first physics step lets it fall about 0.004 (9.81 x 0.02 x 0.02), within the tolerance.
    EXPECT_NEAR(o.transform().position().y, 3.f, 0.01f) << "let go where it was";

    GameDirector::state().pointerHeld = false;  // releasing does not stop the throw
    // Set by hand so that the landing can be seen to clear it.
    anim->setBool("IsJump", true);
    // 0.9 s is just short of the landing and the next 0.2 s goes past it. The scene has no floor:
    // the landing comes from elapsed time, not a contact. By now the figure has fallen nearly 4
    // units from y = 3.
    seconds(0.9);
    EXPECT_TRUE(anim->getBool("IsThrow"));
    EXPECT_LT(o.transform().position().y, 2.f) << "falling";
    seconds(0.2);
    EXPECT_FALSE(anim->getBool("IsThrow"));
    EXPECT_FALSE(anim->getBool("IsJump"));
    EXPECT_TRUE(anim->getBool("IsIdleStanding"));
    // Compared with the identity rotation, so the 30 degree turn from figure() must be gone too.
    EXPECT_LT(math::angle(o.transform().rotation(), Quat(1.f, 0.f, 0.f, 0.f)), 0.01f);
}

TEST_F(ThrownFigureTest, AFreeFigureStandsFacingBackAndIsNeverThrown) {
    ThrownFigure* f = figure(nullptr, {0.f, 0.f, 0.f});
    start();
    EXPECT_TRUE(anim->getBool("IsIdleStanding"));
    EXPECT_LT(math::angle(f->transform().rotation(), math::angleAxis(180.f, math::kUp)), 0.01f);
    // Holding the pointer is what throws a carried figure; without a parent it must have no
    // effect, and no body is added.
    GameDirector::state().pointerHeld = true;
    frames(3);
    EXPECT_FALSE(anim->getBool("IsThrow"));
    EXPECT_EQ(f->gameObject().getComponent<Rigidbody>(), nullptr);
}

}  // namespace
}  // namespace nb
