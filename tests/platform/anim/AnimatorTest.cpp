/*
 * Moves animators forward by hand with step() and checks the state, parameters, transforms and log
 * that result. Definitions are read from JSON or set in code, and rebuild() has to follow before
 * they take effect; it also reports the bad ones. The first tests cover parameters, triggers, exit
 * times and transitions from any state. The later ones cover playback speed, crossfades, and
 * events that call named methods on a component beside the animator. Apart from one test that runs
 * engine frames, times are plain sums of the steps given.
 */
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/services/Log.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace nb {
namespace {

// Idle (looping bob on y) -> Jump (on the "jump" trigger, rises to 2 over 0.5 s) -> Idle (after the clip),
// and Any -> Dead when "health" drops below 1.
const char* kAnimatorJson = R"({
  "parameters": [
    {"name": "jump", "type": "Trigger"},
    {"name": "grounded", "type": "Bool", "defaultBool": true},
    {"name": "health", "type": "Float", "defaultFloat": 3},
    {"name": "score", "type": "Int"}
  ],
  "states": [
    {"name": "Idle", "loop": true, "clip": {"curves": [
      {"property": "localPosition.y", "curve": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 0.5}, {"time": 2, "value": 0}]}}]}},
    {"name": "Jump", "clip": {"curves": [
      {"property": "localPosition.y", "curve": {"keys": [{"time": 0, "value": 0, "outTangent": 4}, {"time": 0.5, "value": 2, "inTangent": 4}]}},
      {"path": "Hat", "property": "localScale.x", "curve": {"keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 3}]}}]}},
    {"name": "Dead", "clip": {"curves": [
      {"path": "Hat", "property": "active", "curve": {"keys": [{"time": 0, "value": 0}]}}]}}
  ],
  "transitions": [
    {"from": "Idle", "to": "Jump", "conditions": [{"parameter": "jump", "mode": "If"}, {"parameter": "grounded", "mode": "If"}]},
    {"from": "Jump", "to": "Idle", "hasExitTime": true, "exitTime": 1},
    {"from": "Any", "to": "Dead", "conditions": [{"parameter": "health", "mode": "Less", "threshold": 1}]}
  ]
})";

// Sets up a hero with one child, driven by the definitions above, and starts in Idle, the first
// state.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log& log = engine.log();
        log.setEcho(false);
        log.clear();
        GameObject* go = engine.createObject("hero");
        // The child has to exist before rebuild(), which looks up the objects named by the curves'
        // paths and reports those it can't find.
        hat = engine.createObject("Hat", &go->transform());
        test::DirLoadContext ctx(engine, ".");
        anim = go->addComponent<Animator>();
        test::readFields(*anim, Json::parse(kAnimatorJson), ctx);
        // The animator was added with no definitions, so the ones just read take effect only here.
        anim->rebuild();
        hero = &go->transform();
    }
    Engine engine;
    Animator* anim = nullptr;
    Transform* hero = nullptr;
    GameObject* hat = nullptr;
};

TEST_F(AnimatorTest, ParametersByNameAndByIdStartAtTheirDefaults) {
    EXPECT_TRUE(anim->getBool("grounded"));
    EXPECT_FLOAT_EQ(anim->getFloat("health"), 3.f);
    // An id reaches the same value as the name does, so the test writes through one and reads
    // through the other. Valid ids start at 0, and -1 means there is no such parameter.
    const int score = anim->parameterId("score");
    ASSERT_GE(score, 0);
    anim->setInteger(score, 7);
    EXPECT_EQ(anim->getInteger("score"), 7);
    anim->setFloat("health", 2.5f);
    EXPECT_FLOAT_EQ(anim->getFloat(anim->parameterId("health")), 2.5f);
    anim->setTrigger("jump");
    // A trigger reads as a Bool that is true while it waits to be used.
    EXPECT_TRUE(anim->getBool("jump"));
    anim->resetTrigger("jump");
    EXPECT_FALSE(anim->getBool("jump"));
    EXPECT_EQ(anim->parameterId("nope"), -1);
}

TEST_F(AnimatorTest, WrongNamesAndTypesAreLoggedOnceAndIgnored) {
    anim->setBool("nope", true);
    anim->setBool("nope", true);
    anim->setFloat("grounded", 4.f);  // a Bool
    EXPECT_TRUE(anim->getBool("grounded"));
    // Three bad calls give two warnings: the repeated name is logged once, and the wrong type has
    // its own message.
    EXPECT_EQ(engine.log().count(Log::Level::Warn), 2u);
    EXPECT_TRUE(engine.log().contains("no parameter \"nope\""));
    EXPECT_TRUE(engine.log().contains("setFloat on Bool parameter \"grounded\""));
}

TEST_F(AnimatorTest, TriggerTakesTheTransitionOnceAndClipsDriveTheTransforms) {
    EXPECT_EQ(anim->currentState(), "Idle");
    anim->step(0.5f);
    EXPECT_GT(hero->localPosition().y, 0.1f);  // bobbing

    anim->setBool("grounded", false);
    anim->setTrigger("jump");
    anim->step(0.01f);
    EXPECT_EQ(anim->currentState(), "Idle") << "every condition must hold";
    EXPECT_TRUE(anim->getBool("jump")) << "a trigger waits until a transition uses it";

    anim->setBool("grounded", true);
    // The step that takes the transition spends none of its time in the new state, which is why
    // its clock reads 0 below. The times that follow count from there.
    anim->step(0.01f);
    EXPECT_EQ(anim->currentState(), "Jump");
    EXPECT_FALSE(anim->getBool("jump")) << "the transition consumed the trigger";
    EXPECT_FLOAT_EQ(anim->stateTime(), 0.f);

    // Half of the 0.5 s clip. The tangents of 4 equal the slope from 0 to 2 over 0.5 s, so the
    // curve is a straight line and gives 1 here. The hat's scale, from 1 to 3, is at 2.
    anim->step(0.25f);
    EXPECT_NEAR(hero->localPosition().y, 1.f, 1e-4f);  // symmetric Hermite: half way
    EXPECT_NEAR(hat->transform().localScale().x, 2.f, 1e-4f);
    EXPECT_FLOAT_EQ(hat->transform().localScale().y, 1.f) << "axes without a curve are left alone";

    // 0.25 + 0.24 = 0.49 s, just short of the exit time, which is 1 and means the whole clip of
    // 0.5 s. The next step reaches 0.51 s and leaves.
    anim->step(0.24f);
    EXPECT_EQ(anim->currentState(), "Jump");
    EXPECT_NEAR(hero->localPosition().y, anim->states[1].clip.curves[0].curve.evaluate(0.49f), 1e-4f);
    EXPECT_GT(hero->localPosition().y, 1.9f);
    anim->step(0.02f);
    EXPECT_EQ(anim->currentState(), "Idle") << "exit time reached";
    EXPECT_NEAR(hero->localPosition().y, 0.f, 1e-4f) << "the new state's first pose shows at once";
}

TEST_F(AnimatorTest, AnyStateTransitionOnAFloatThresholdAndPlayByName) {
    anim->setFloat("health", 0.5f);
    anim->step(0.02f);
    EXPECT_EQ(anim->currentState(), "Dead");
    // The "active" curve holds 0, which switches the hat off; a curve can drive more than the
    // transform.
    EXPECT_FALSE(hat->activeSelf());
    // Health is still below 1, so the condition still holds. Entering Dead again on each step
    // would hold it at its start.
    anim->step(0.02f);
    EXPECT_EQ(anim->currentState(), "Dead") << "Any does not re-enter its own target";

    anim->setFloat("health", 3.f);
    // Unlike a transition, play() changes the state at once, without a step and without any
    // condition.
    anim->play("Jump");
    EXPECT_EQ(anim->currentState(), "Jump");
    anim->play("Flying");  // unknown: logged, ignored
    EXPECT_EQ(anim->currentState(), "Jump");
    EXPECT_TRUE(engine.log().contains("no state \"Flying\""));
}

TEST_F(AnimatorTest, RunsAsABehaviourInTheEngineFrame) {
    // Starts the components before the first frame, so that the frames counted below all move the
    // animator.
    engine.startPending();
    for (int i = 0; i < 30; ++i) engine.frame(1.0 / 60.0);  // 0.5 s into the bob
    // With flat tangents, half way between 0 and 0.5 is 0.25. The bob rises by at most 0.75 a
    // second, or 0.0125 in a frame of 1/60 s, so the tolerance covers being one frame off.
    EXPECT_NEAR(hero->localPosition().y, AnimationCurve({Keyframe{0, 0, 0, 0}, Keyframe{1, 0.5f, 0, 0}}).evaluate(0.5f),
                0.02f);
}

TEST(AnimatorDefinitions, BadEntriesAreReportedAndSkipped) {
    Engine engine;
    engine.log().setEcho(false);
    engine.log().clear();
    GameObject* go = engine.createObject("a");
    auto* anim = go->addComponent<Animator>();
    AnimatorState s;
    s.name = "Only";
    // Three separate mistakes follow: a path to no child, a property that can't be animated and a
    // transition to a state that does not exist. Each must be reported without stopping the others
    // from being found.
    s.clip.curves.push_back({"Missing", "localPosition.x", AnimationCurve::linear(0, 0, 1, 1)});
    s.clip.curves.push_back({"", "colour", AnimationCurve::linear(0, 0, 1, 1)});
    anim->states = {s};
    anim->transitions = {{"Only", "Nowhere", {}, false, 1.f}};
    anim->rebuild();
    // The state itself stays usable even though both of its curves were dropped.
    EXPECT_EQ(anim->currentState(), "Only");
    EXPECT_TRUE(engine.log().contains("no child \"Missing\""));
    EXPECT_TRUE(engine.log().contains("unknown property \"colour\""));
    EXPECT_TRUE(engine.log().contains("names an unknown state"));
    anim->step(0.5f);  // nothing to animate, nothing breaks
    EXPECT_EQ(go->transform().localPosition(), Vec3(0.f));
}

// A looping 0..1 slide over 2 s whose playback rate follows the Float parameter named by the state.
TEST(AnimatorSpeedParameter, SetFloatChangesHowFastTheStatePlays) {
    // The expected time is the step of 0.5 s multiplied by the rate: a speed of 2 gives 1, a speed
    // of 0 holds still. An empty, unknown or non-Float binding plays at rate 1, so "speed" being
    // set to 0.5 must not matter in those rows.
    const struct {
        const char* name;
        const char* speedParameter;
        float setTo;  // value given to "speed" before playing (ignored when negative)
        float expectedTime;
        const char* logged;
    } cases[] = {
        {"default value 1", "speed", -1.f, 0.5f, nullptr},
        {"half speed", "speed", 0.5f, 0.25f, nullptr},
        {"double speed", "speed", 2.f, 1.f, nullptr},
        {"stopped", "speed", 0.f, 0.f, nullptr},
        {"no binding", "", 0.5f, 0.5f, nullptr},
        {"unknown parameter", "pace", 0.5f, 0.5f, "speed parameter \"pace\" is not a Float parameter"},
        {"not a Float", "count", 0.5f, 0.5f, "speed parameter \"count\" is not a Float parameter"},
    };
    for (const auto& c : cases) {
        Engine engine;
        engine.log().setEcho(false);
        engine.log().clear();
        auto* anim = engine.createObject("figure")->addComponent<Animator>();
        anim->parameters = {{"speed", AnimatorParameterType::Float, 1.f, 0, false},
                            {"count", AnimatorParameterType::Int, 0.f, 0, false}};
        AnimatorState s;
        s.name = "Wave";
        s.loop = true;
        s.clip.curves.push_back({"", "localPosition.x", AnimationCurve::linear(0, 0, 2, 1)});
        s.speedParameter = c.speedParameter;
        anim->states = {s};
        anim->rebuild();
        if (c.setTo >= 0.f) anim->setFloat("speed", c.setTo);
        anim->step(0.5f);
        EXPECT_NEAR(anim->stateTime(), c.expectedTime, 1e-5f) << c.name;
        // The slide covers 1 unit in 2 s, so x is half the state time. This shows that the pose
        // follows the scaled clock and not only the number reported.
        EXPECT_NEAR(anim->transform().localPosition().x, c.expectedTime / 2.f, 1e-4f) << c.name;
        if (c.logged) {
            EXPECT_TRUE(engine.log().contains(c.logged)) << c.name;
        }
    }
}

TEST(AnimatorSpeedParameter, AChangeMidwayAppliesFromTheNextStep) {
    Engine engine;
    auto* anim = engine.createObject("figure")->addComponent<Animator>();
    anim->parameters = {{"speed", AnimatorParameterType::Float, 1.f, 0, false}};
    AnimatorState s;
    s.name = "Wave";
    s.loop = true;
    s.clip.curves.push_back({"", "localPosition.x", AnimationCurve::linear(0, 0, 4, 1)});
    s.speedParameter = "speed";
    anim->states = {s};
    anim->rebuild();
    anim->step(1.f);
    anim->setFloat("speed", 3.f);
    // One second at rate 1 and one at rate 3 make 4. Applying the new rate to the time already
    // played would give 6.
    anim->step(1.f);
    EXPECT_NEAR(anim->stateTime(), 4.f, 1e-5f);
}

// ---- crossfades and events ---------------------------------------------------------------------------

// Listens to animation events; "Fail" is a content error.
class Listener : public Behaviour {
    NB_COMPONENT(Listener)
public:
    // Calls in the order they arrived; the tests compare the whole list, so an extra or a missing
    // call fails.
    std::vector<std::string> heard;
    Animator* switchTo = nullptr;
    void foot() { heard.push_back("foot@" + std::to_string(anim()->stateTime())); }
    void onStartEvent() { heard.push_back("start"); }
    // Changes the state from inside an event, while the animator is still working through the
    // events of that step.
    void leave() {
        heard.push_back("leave");
        anim()->play("Still");
    }
    // Throws so that the animator's handling of a failing event can be tested; the events after it
    // must still be called.
    void fail() { throw ContentError("no target"); }
    Animator* anim() { return gameObject().getComponent<Animator>(); }
};
NB_DEFINE_COMPONENT(Listener)
void Listener::reflect(TypeBuilder<Listener>& t) {
    // Events find their method by these strings and not by the C++ names: "Start" in the
    // definitions calls onStartEvent.
    t.method("Foot", &Listener::foot)
        .method("Start", &Listener::onStartEvent)
        .method("Leave", &Listener::leave)
        .method("Fail", &Listener::fail);
}

// Left and Right each hold constant values, so a value between them can come only from the weight
// of a blend. Only Right animates the scale, which leaves Left nothing to offer for it.
const char* kFadeJson = R"({
  "parameters": [{"name": "go", "type": "Trigger"}],
  "states": [
    {"name": "Left", "loop": true, "clip": {"length": 1, "curves": [
      {"property": "localPosition.x", "curve": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 0}]}},
      {"property": "localEulerAngles.y", "curve": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 0}]}}]},
     "events": [{"time": 0, "method": "Start"}, {"time": 0.5, "method": "Foot"}, {"time": 0.75, "method": "Fail"}]},
    {"name": "Right", "loop": true, "clip": {"length": 1, "curves": [
      {"property": "localPosition.x", "curve": {"keys": [{"time": 0, "value": 10}, {"time": 1, "value": 10}]}},
      {"property": "localEulerAngles.y", "curve": {"keys": [{"time": 0, "value": 90}, {"time": 1, "value": 90}]}},
      {"property": "localScale.z", "curve": {"keys": [{"time": 0, "value": 3}, {"time": 1, "value": 3}]}}]},
     "events": [{"time": 0.1, "method": "Leave"}, {"time": 0.2, "method": "Foot"}]},
    {"name": "Still"}
  ],
  "transitions": [{"from": "Left", "to": "Right", "duration": 0.5, "conditions": [{"parameter": "go", "mode": "If"}]}]
})";

// Puts a listener beside the animator, so one object both shows the blended pose and records the
// events.
class AnimatorBlend : public ::testing::Test {
protected:
    void SetUp() override {
        engine.log().setEcho(false);
        GameObject* go = engine.createObject("walker");
        // Added before rebuild(), which checks that some component can answer each event's method.
        listener = go->addComponent<Listener>();
        anim = go->addComponent<Animator>();
        test::DirLoadContext ctx(engine, ".");
        test::readFields(*anim, Json::parse(kFadeJson), ctx);
        anim->rebuild();
        t = &go->transform();
    }
    Engine engine;
    Animator* anim = nullptr;
    Listener* listener = nullptr;
    Transform* t = nullptr;
};

TEST_F(AnimatorBlend, ATransitionWithADurationBlendsPositionRotationAndScale) {
    // Right would otherwise call Leave after 0.1 s and switch to Still in the middle of the fade.
    // The definitions are changed after the first rebuild, so a second one is needed.
    anim->states[1].events.clear();  // no leaving "Right" here
    anim->rebuild();
    anim->step(0.1f);
    anim->setTrigger("go");
    // Takes the transition and starts the fade at weight 0, so the new state is already current
    // while the pose is still the old one.
    anim->step(0.1f);
    EXPECT_EQ(anim->currentState(), "Right");
    EXPECT_TRUE(anim->isInTransition());
    EXPECT_NEAR(t->localPosition().x, 0.f, 1e-4f) << "the fade starts from the old pose";
    // 0.25 s of a 0.5 s fade is a weight of one half: x from 0 to 10 gives 5, the angle from 0 to
    // 90 gives 45, and the scale from 1 to 3 gives 2.
    anim->step(0.25f);
    EXPECT_NEAR(t->localPosition().x, 5.f, 1e-4f);
    EXPECT_NEAR(t->localEulerAngles().y, 45.f, 1e-2f);
    EXPECT_NEAR(t->localScale().z, 2.f, 1e-4f) << "what only the new state animates blends from the pose before";
    anim->step(0.25f);
    EXPECT_FALSE(anim->isInTransition());
    EXPECT_NEAR(t->localPosition().x, 10.f, 1e-4f);
    EXPECT_NEAR(t->localEulerAngles().y, 90.f, 1e-2f);

    anim->crossFade("Left", 0.2f);  // from code: the pose as it stands blends to the state
    // 0.1 s of 0.2 s is half way back from 10 to 0, so x is 5.
    anim->step(0.1f);
    EXPECT_NEAR(t->localPosition().x, 5.f, 1e-4f);
    anim->crossFade("Right", 0.1f);  // interrupting: blends from the half-way pose, frozen
    // The new fade runs from the held 5 to 10, and half of its 0.1 s gives 7.5. Starting from
    // either full state would give 5 or 10.
    anim->step(0.05f);
    EXPECT_NEAR(t->localPosition().x, 7.5f, 1e-4f);
}

TEST_F(AnimatorBlend, EventsCallNamedMethodsOnEveryLoopAndStopWhenTheStateChanges) {
    // The steps land exactly on the event times. Start comes at 0 and again when the one-second
    // clip loops; Foot comes at 0.5 and 1.5. The state time keeps counting over the loop, which is
    // why the second Foot reads 1.5. Fail at 0.75 falls into this stretch once.
    for (int i = 0; i < 6; ++i) anim->step(0.25f);  // 1.5 s: two loop starts, two feet
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"start", "foot@0.500000", "start", "foot@1.500000"}));
    EXPECT_EQ(engine.contentErrorCount(), 1u) << "a failing event is a content error of that call, logged once";

    listener->heard.clear();
    anim->play("Right");
    // A step of 0.3 s passes both events of Right, at 0.1 and 0.2. The first one changes the
    // state, so the second must be dropped.
    anim->step(0.3f);  // Leave switches to Still: the Foot at 0.2 of the state left is not called
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"leave"}));
    EXPECT_EQ(anim->currentState(), "Still");
    anim->step(5.f);  // a huge step fires a few loops at most, and Still has none
    EXPECT_EQ(listener->heard.size(), 1u);
}

TEST(AnimatorDefinitions, AnEventNoComponentCanAnswerIsReported) {
    Engine engine;
    engine.log().setEcho(false);
    engine.log().clear();
    auto* anim = engine.createObject("a")->addComponent<Animator>();
    AnimatorState s;
    s.name = "Only";
    // No other component is on the object, so nothing can answer this name, and rebuild() has to
    // say so before the event is ever due.
    s.events = {{0.1f, "Nobody"}};
    anim->states = {s};
    anim->rebuild();
    EXPECT_TRUE(engine.log().contains("no component has a callable method \"Nobody\""));
    // Passes the event at 0.1 s: an event that was reported must be skipped quietly when its time
    // comes.
    anim->step(1.f);
}

}  // namespace
}  // namespace nb
