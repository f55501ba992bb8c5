/*
 * Drives an engine frame by frame with fixed time steps and checks when behaviours are woken,
 * started, updated, disabled and destroyed. Probe writes each event with its object's name into a
 * shared log, and tests compare positions or counts in it; the fixture clears the log first.
 * Smaller behaviours cover routines and fixed steps by counting or by noting times. Tests usually
 * call startPending to bring new objects to life before they act on them, and then run frames. The
 * transform tests at the end need no frames.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/services/Log.h"
#include "tests/platform/core/EngineTestAccess.h"

namespace nb {
namespace {

// Global, so the events of an object can still be read after the object is gone.
std::vector<std::string> g_events;

// Logs under the object's name at the moment of the event, so renaming an object changes how its
// later events appear.
class Probe : public Behaviour {
    NB_COMPONENT(Probe)
public:
    std::string label;
    int startValue = -1;  // set by whoever instantiates, before start
    // Starts at -2 while startValue starts at -1, so a start that never ran differs from one that
    // saw an unset value.
    int seenAtStart = -2;
    Handle<GameObject> other;
    Handle<Probe> peer;
    void awake() override { g_events.push_back("awake " + gameObject().name); }
    void onEnable() override { g_events.push_back("enable " + gameObject().name); }
    void start() override {
        seenAtStart = startValue;
        g_events.push_back("start " + gameObject().name);
    }
    void update() override { g_events.push_back("update " + gameObject().name); }
    void onDisable() override { g_events.push_back("disable " + gameObject().name); }
    void onDestroy() override { g_events.push_back("destroy " + gameObject().name); }
    // Adds the game time in rounded hundredths, so tests look for this entry by its beginning.
    void ping() {
        g_events.push_back("ping " + gameObject().name +
                           " t=" + std::to_string(std::lround(engine().time().time() * 100)));
    }
    // Stands for a handler that hits bad content; the engine is expected to catch the error and go
    // on.
    void fail() { throw ContentError("nothing here"); }
};
NB_DEFINE_COMPONENT(Probe)
void Probe::reflect(TypeBuilder<Probe>& t) {
    // The methods are registered so that invoke can find them by name. seenAtStart is left out, as
    // it is a result and not content.
    t.field("label", &Probe::label)
        .field("startValue", &Probe::startValue)
        .field("other", &Probe::other)
        .field("peer", &Probe::peer)
        .method("ping", &Probe::ping)
        .method("fail", &Probe::fail);
}

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    // The object's name and the label are the same text, so a log entry can be traced to its
    // probe. The returned pointer is borrowed and dangles once the object is destroyed.
    Probe* make(const std::string& label, Transform* parent = nullptr) {
        auto* go = engine.createObject(label, parent);
        auto* p = go->addComponent<Probe>();
        p->label = label;
        return p;
    }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    // Gives the position of the first match. A missing event gives the largest size_t, so it sorts
    // after all that were logged.
    size_t indexOf(const std::string& e) {
        for (size_t i = 0; i < g_events.size(); ++i)
            if (g_events[i] == e) return i;
        return size_t(-1);
    }
    Engine engine;
};

TEST_F(LifecycleTest, EveryAwakeBeforeAnyStartAndStartSeesFieldsSetAfterInstantiate) {
    make("a");
    make("b");
    Probe* tmpl = make("t");
    // The template is switched off before the copy is made, so the clone is switched on explicitly
    // below.
    tmpl->gameObject().setActive(false);
    engine.startPending();
    GameObject* clone = engine.instantiate(tmpl->gameObject());
    clone->setActive(true);
    auto* c = clone->getComponent<Probe>();
    clone->name = "clone";
    c->startValue = 42;  // set after instantiate, must be seen by start
    frames(1);
    // b was made after a, yet its awake must come before a's start.
    EXPECT_LT(indexOf("awake b"), indexOf("start a"));
    EXPECT_EQ(c->seenAtStart, 42);
    EXPECT_LT(indexOf("start clone"), indexOf("update clone"));
    EXPECT_LT(indexOf("start a"), indexOf("update a"));
}

TEST_F(LifecycleTest, DestructionHappensAtEndOfFrameAndHandlesReadEmptyAfter) {
    Probe* a = make("a");
    Probe* b = make("b");
    engine.startPending();
    Handle<Probe> ha = a;
    Handle<GameObject> hgo = &a->gameObject();
    engine.destroy(&a->gameObject());
    EXPECT_TRUE(ha);  // still there until the end of the frame
    frames(1);
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hgo);
    // Using an emptied handle throws instead of reaching freed memory.
    EXPECT_THROW(ha->label, ContentError);
    EXPECT_LT(indexOf("disable a"), indexOf("destroy a"));
    EXPECT_TRUE(Handle<Probe>(b));
}

// The request is made on the parent and checked on the child, with no frame in between, so it must
// take effect for the whole subtree at once.
TEST_F(LifecycleTest, AnObjectAskedToBeDestroyedTakesNoNewEvents) {
    Probe* p = make("p");
    Probe* c = make("c", &p->transform());
    engine.startPending();
    engine.destroy(&p->gameObject());
    int seen = 0;
    EngineTestAccess::forEachLiveBehaviour(engine, c->gameObject(), [&](Behaviour&) { ++seen; });
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(c->gameObject().destroyRequested());
}

TEST_F(LifecycleTest, DestroyingAParentDestroysItsChildren) {
    Probe* p = make("p");
    Probe* c = make("c", &p->transform());
    engine.startPending();
    Handle<Probe> hc = c;
    // Needs no frame: the handle is empty as soon as the call returns, and the child's own destroy
    // hook has run.
    engine.destroyImmediate(&p->gameObject());
    EXPECT_FALSE(hc);
    EXPECT_NE(indexOf("destroy c"), size_t(-1));
}

TEST_F(LifecycleTest, DelayedDestroyKeepsTheEarliestRequest) {
    Probe* a = make("a");
    engine.startPending();
    Handle<Probe> h = a;
    engine.destroy(&a->gameObject(), 0.5f);
    engine.destroy(&a->gameObject(), 2.0f);  // must not postpone
    // 29 frames are about 0.483 s, just short of 0.5; two more make about 0.517 s, past the first
    // request and far from the second.
    frames(29, 1.0 / 60);
    EXPECT_TRUE(h);
    frames(2, 1.0 / 60);
    EXPECT_FALSE(h);
}

TEST_F(LifecycleTest, InstantiateRemapsReferencesInsideAndKeepsOutside) {
    Probe* outside = make("outside");
    Probe* root = make("root");
    Probe* child = make("child", &root->transform());
    // These links cover the cases: parent to child as an object and as a component, child back to
    // parent, and one that leaves the copied tree.
    root->other = &child->gameObject();
    root->peer = child;
    child->peer = outside;  // outside the template: stays
    child->other = &root->gameObject();
    engine.startPending();
    GameObject* clone = engine.instantiate(root->gameObject());
    auto* croot = clone->getComponent<Probe>();
    auto* cchild = clone->transform().child(0).gameObject().getComponent<Probe>();
    EXPECT_EQ(cchild->gameObject().name, "child");
    EXPECT_EQ(croot->other.get(), &cchild->gameObject());
    EXPECT_EQ(croot->peer.get(), cchild);
    EXPECT_EQ(cchild->peer.get(), outside);
    EXPECT_EQ(cchild->other.get(), clone);
    EXPECT_EQ(croot->label, "root");
    // A cloned behaviour reaches its own object's transform, not the original's.
    EXPECT_EQ(&croot->transform(), &clone->transform());
    EXPECT_EQ(&cchild->transform(), &cchild->gameObject().transform());
}

TEST_F(LifecycleTest, DeactivationDisablesAndReactivationDoesNotStartTwice) {
    Probe* a = make("a");
    frames(1);
    a->gameObject().setActive(false);
    frames(1);
    a->gameObject().setActive(true);
    frames(1);
    int starts = 0, updates = 0;
    for (auto& e : g_events) {
        starts += e == "start a";
        updates += e == "update a";
    }
    EXPECT_EQ(starts, 1);
    // The object was active in the first and third of the three frames, hence two updates but only
    // one start.
    EXPECT_EQ(updates, 2);
    EXPECT_NE(indexOf("disable a"), size_t(-1));
}

TEST_F(LifecycleTest, ContentErrorIsCaughtAtTheHandlerAndLoggedOnce) {
    Log log;
    log.setEcho(false);
    // The engine keeps only a pointer to this local log. It is set back to null below because the
    // engine belongs to the fixture and outlives the test body.
    engine.services().log = &log;
    Probe* a = make("a");
    make("b");
    engine.startPending();
    a->invoke("fail", 0.f);
    // The same failure twice: both are counted, but only one error line is logged.
    a->invoke("fail", 0.f);
    frames(2);
    EXPECT_EQ(engine.contentErrorCount(), 2u);
    EXPECT_EQ(log.count(Log::Level::Error), 1u);
    EXPECT_TRUE(log.contains("content error in fail of Probe on \"a\": nothing here"));
    engine.services().log = nullptr;
    // The other behaviour kept running.
    int updatesB = 0;
    for (auto& e : g_events) updatesB += e == "update b";
    // One update of b for each of the two frames, so a's errors did not cut a frame short.
    EXPECT_EQ(updatesB, 2);
}

TEST_F(LifecycleTest, DelayedCallsFollowTheTimeScale) {
    Probe* a = make("a");
    engine.startPending();
    engine.time().setTimeScale(0.3f);
    a->invoke("ping", 0.3f);  // 0.3 s of game time = 1 s of real time
    // Counts entries by their beginning, since ping adds the time at the end.
    auto pings = [] {
        int n = 0;
        for (auto& e : g_events) n += e.rfind("ping a", 0) == 0;
        return n;
    };
    // One real second is 60 frames; 59 are too few, and two more leave a frame of room for
    // rounding.
    frames(59);
    EXPECT_EQ(pings(), 0);
    frames(2);
    EXPECT_EQ(pings(), 1);
}

class Stepper : public Behaviour {
    NB_COMPONENT(Stepper)
public:
    std::vector<double> marks;
    // Leaves a mark before the first wait, after a timed wait and after a one-frame wait, so the
    // number of marks tells how far it has run.
    Routine run() {
        marks.push_back(engine().time().realtimeSinceStartup());
        co_await seconds(0.3);
        marks.push_back(engine().time().realtimeSinceStartup());
        co_await nextFrame();
        marks.push_back(engine().time().realtimeSinceStartup());
    }
};
NB_DEFINE_COMPONENT(Stepper)
void Stepper::reflect(TypeBuilder<Stepper>&) {}

TEST_F(LifecycleTest, RoutinesRunTheirFirstStepAtOnceAndWaitInGameTime) {
    auto* s = engine.createObject("s")->addComponent<Stepper>();
    engine.startPending();
    engine.time().setTimeScale(0.3f);
    s->startRoutine(s->run());
    ASSERT_EQ(s->marks.size(), 1u);  // first step at once
    // The limit of 200 ends the loop if the routine never wakes, so the test fails instead of
    // hanging.
    int n = 0;
    while (s->marks.size() == 1 && n < 200) frames(1), ++n;
    ASSERT_EQ(s->marks.size(), 2u);
    EXPECT_NEAR(n, 60, 1);  // 0.3 s of game time at a scale of 0.3 is one second of frames
    frames(1);
    EXPECT_EQ(s->marks.size(), 3u);
    // A routine that has run to its end is no longer held by the engine.
    EXPECT_EQ(EngineTestAccess::routineCount(engine), 0u);
}

TEST_F(LifecycleTest, RoutinesEndWithTheirObject) {
    auto* s = engine.createObject("s")->addComponent<Stepper>();
    engine.startPending();
    s->startRoutine(s->run());
    s->gameObject().setActive(false);
    // 30 frames are half a second, longer than the wait of 0.3 s, so the routine would have left a
    // second mark had it survived.
    frames(30);
    EXPECT_EQ(s->marks.size(), 1u);
    EXPECT_EQ(EngineTestAccess::routineCount(engine), 0u);
}

// Covers the two places where a routine can switch off its own object, and so end itself while its
// code is still running.
class SelfHider : public Behaviour {
    NB_COMPONENT(SelfHider)
public:
    int steps = 0;
    // The first step runs inside startRoutine, so the object goes inactive before that call has
    // returned.
    Routine hideAtOnce() {
        ++steps;
        gameObject().setActive(false);
        co_await nextFrame();
        ++steps;  // never reached: the routine ended with its object's deactivation
    }
    // Here the deactivation comes from a resumed step, while the engine is working through its
    // routines in a frame.
    Routine hideLater() {
        ++steps;
        co_await nextFrame();
        ++steps;
        gameObject().setActive(false);
        co_await nextFrame();
        ++steps;
    }
};
NB_DEFINE_COMPONENT(SelfHider)
void SelfHider::reflect(TypeBuilder<SelfHider>&) {}

TEST_F(LifecycleTest, ARoutineMayDeactivateItsOwnObject) {
    auto* a = engine.createObject("a")->addComponent<SelfHider>();
    auto* b = engine.createObject("b")->addComponent<SelfHider>();
    engine.startPending();
    a->startRoutine(a->hideAtOnce());
    b->startRoutine(b->hideLater());
    frames(4);
    EXPECT_EQ(a->steps, 1);
    // One step before the first wait and one after it; the third is never reached.
    EXPECT_EQ(b->steps, 2);
    EXPECT_EQ(EngineTestAccess::routineCount(engine), 0u);
}

class FixedCounter : public Behaviour {
    NB_COMPONENT(FixedCounter)
public:
    int steps = 0;
    void fixedUpdate() override { ++steps; }
};
NB_DEFINE_COMPONENT(FixedCounter)
void FixedCounter::reflect(TypeBuilder<FixedCounter>&) {}

TEST_F(LifecycleTest, FrameTimeIsClampedSoAStallDoesNotBurst) {
    auto* f = engine.createObject("f")->addComponent<FixedCounter>();
    engine.startPending();
    engine.frame(5.0);  // a five-second stall
    EXPECT_NEAR(engine.time().deltaTime(), 1.0 / 3, 1e-6);
    // 0.333 / 0.02 is 16.67, so 16 whole steps run and not the 250 that five seconds would need.
    EXPECT_EQ(f->steps, 16);  // 0.333 s / 0.02 s
    f->steps = 0;
    engine.time().setTimeScale(0.3f);
    for (int i = 0; i < 100; ++i) engine.frame(0.02);
    // 100 frames of 0.02 s at a scale of 0.3 are 0.6 s of game time, or 30 steps of 0.02 s. What
    // the stall left over, about 0.013 s, is too little for one more.
    EXPECT_EQ(f->steps, 30);  // fewer steps, same length
    EXPECT_FLOAT_EQ(engine.time().fixedDeltaTime(), 0.02f);
}

// The new parent is moved, turned and scaled, so b's local values must be worked out anew for its
// world position to stay at (5, 0, 0).
TEST(TransformTest, ReparentingKeepsTheWorldPose) {
    Engine engine;
    auto* a = engine.createObject("a");
    auto* b = engine.createObject("b");
    a->transform().setPosition({1, 2, 3});
    a->transform().setEulerAngles({0, 90, 0});
    a->transform().setLocalScale({2, 2, 2});
    b->transform().setPosition({5, 0, 0});
    b->transform().setParent(&a->transform());
    Vec3 p = b->transform().position();
    EXPECT_NEAR(p.x, 5, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    // Moving the parent carries the child, and bumps the child's change stamp.
    uint32_t stamp = b->transform().changeStamp();
    a->transform().translate({0, 1, 0}, Space::World);
    // b was at y = 0 in the world and nothing touched it directly; the 1 comes from the parent's
    // move.
    EXPECT_NEAR(b->transform().position().y, 1, 1e-4);
    EXPECT_NE(stamp, b->transform().changeStamp());
    // A positive turn about +Y moves +Z towards +X.
    Vec3 f = a->transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-4);
    EXPECT_EQ(a->transform().find("b"), &b->transform());
}

// Turning renormalises only once rounding builds up: a million small turns stay a unit rotation that
// matches the total angle, a child's world pose follows every turn, and each turn is stamped.
TEST(TransformTest, ManySmallTurnsStayUnitAndAreSeenByChildren) {
    Engine engine;
    auto* spinner = engine.createObject("spinner");
    auto* arm = engine.createObject("arm", &spinner->transform());
    // One unit from the axis of rotation, so the arm's world position shows both the angle and any
    // drift in length.
    arm->transform().setLocalPosition({0, 0, 1});
    EXPECT_NEAR(arm->transform().position().z, 1, 1e-5);
    const int turns = 1'000'000;
    for (int i = 0; i < turns; ++i) spinner->transform().rotate(math::kUp, 0.45f);  // 1,250 whole turns
    const Quat q = spinner->transform().localRotation();
    EXPECT_NEAR(glm::dot(q, q), 1.f, 1e-5f);
    // Compared with the angle read back from the rotation, so errors that build up over the turns
    // show even while the length stays 1.
    const float degrees = std::fmod(0.45f * turns, 360.f);  // 0 up to the float accuracy of the sum
    const Vec3 p = arm->transform().position();
    EXPECT_NEAR(glm::length(p), 1, 1e-4);
    // The remainder folds the difference into -180 to 180, so 359.9 against 0 counts as 0.1 apart
    // and not as almost a full turn.
    EXPECT_LT(std::abs(std::remainder(math::toEuler(q).y - degrees, 360.f)), 0.5f);
    const uint32_t stamp = arm->transform().changeStamp();
    spinner->transform().rotate(math::kUp, 90.f);
    EXPECT_NE(stamp, arm->transform().changeStamp());
    // After a quarter turn the arm's x must equal its z from before.
    EXPECT_NEAR(arm->transform().position().x, p.z, 1e-3);  // +Z turns towards +X
    // A non-unit axis is still a unit turn.
    spinner->transform().rotate(Vec3{0, 5, 0}, 10.f);
    // The axis has length 5; used as it is, it would stretch the rotation away from unit length.
    EXPECT_NEAR(glm::dot(spinner->transform().localRotation(), spinner->transform().localRotation()), 1.f, 1e-5f);
}

}  // namespace
}  // namespace nb
