/*
 * Runs a small scene one frame at a time with physics, input and a camera, and checks which
 * pointer events reach a component on a collider. A test queues mouse or finger events in the
 * input queue, calls frame() to have them handled, then reads the counters of the recorder on the
 * ball. The queued events come first because the counters only change while a frame runs. The
 * screen point of the ball, worked out once in the fixture, is the base for the presses, so moves
 * are given as pixel offsets from it.
 */
#include <gtest/gtest.h>

#include "platform/core/ContentError.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/services/Log.h"

namespace nb {
namespace {

// Counts the events it gets. The count goes up before any throw, so a failing handler still shows
// that it was called.
class PointerRecorder : public Behaviour {
    NB_COMPONENT(PointerRecorder)
public:
    int downs = 0, drags = 0, ups = 0;
    bool throwOnDown = false;
    void onPointerDown() override {
        ++downs;
        if (throwOnDown) throw ContentError("broken handler");
    }
    void onPointerDrag() override {
        ++drags;
        // The axes are read inside the event, so the sum holds just the movement of frames that
        // sent a drag.
        if (Input* in = engine().services().input)
            dragged += Vec2(in->getAxis(Axis::MouseX), in->getAxis(Axis::MouseY));
    }
    void onPointerUp() override { ++ups; }
    Vec2 dragged{0.f};  // Mouse X / Mouse Y summed over the drag events
};
NB_DEFINE_COMPONENT(PointerRecorder)
void PointerRecorder::reflect(TypeBuilder<PointerRecorder>&) {}

// A camera 10 units behind the origin looking along +Z, and a ball at the origin.
class PointerEventsTest : public ::testing::Test {
protected:
    PointerEventsTest() {
        engine.addSystems({&physics, &input});
        log.setEcho(false);
        engine.services().log = &log;
        GameObject* cam = engine.createObject("camera");
        cam->tag = "MainCamera";
        cam->transform().setPosition({0, 0, -10});
        camera = cam->addComponent<Camera>();
        ball = engine.createObject("ball");
        ball->addComponent<SphereCollider>();
        recorder = ball->addComponent<PointerRecorder>();
        engine.startPending();
        // The ball keeps its default place at the origin, so projecting the origin gives the pixel
        // that hits it.
        const Vec3 s = camera->worldToScreenPoint(Vec3{0.f});
        onBall = Vec2{s.x, s.y};
    }
    void frame() { engine.frame(1.0 / 60); }

    // Members are destroyed in reverse order: input and physics go before the engine they refer
    // to, and the log outlives the engine whose services point at it.
    Log log;
    Engine engine;
    Physics physics{engine};
    Input input{engine};
    Camera* camera = nullptr;
    GameObject* ball = nullptr;
    PointerRecorder* recorder = nullptr;
    Vec2 onBall{0.f};
};

TEST_F(PointerEventsTest, PressOnTheColliderDragsAndReleasesToIt) {
    // A precondition: with another main camera, the pixel in onBall would say nothing about where
    // the ball is.
    ASSERT_EQ(Camera::main(), camera);
    auto& q = input.queue();
    q.queuePress(onBall.x, onBall.y);
    frame();
    EXPECT_EQ(recorder->downs, 1);
    EXPECT_EQ(recorder->drags, 0);
    frame();  // held still: no drag
    EXPECT_EQ(recorder->drags, 0);
    q.queueMove(onBall.x + 300, onBall.y);  // dragged off the ball: still its drag
    frame();
    EXPECT_EQ(recorder->drags, 1);
    // The release is 300 pixels off the ball, yet the object that took the press still gets the up
    // event.
    q.queueRelease(onBall.x + 300, onBall.y);
    frame();
    EXPECT_EQ(recorder->ups, 1);
    EXPECT_EQ(recorder->downs, 1);
}

// A finger held and dragged over a collider is the same pointer as the mouse: the same press, drag and
// release events, the same axes during the drag and the same held state, frame for frame.
TEST_F(PointerEventsTest, AFingerHoldsAndDragsAsTheMouseDoes) {
    // held takes one entry per frame: the press, three moves and the release make five.
    struct Trace {
        int downs, drags, ups;
        Vec2 dragged;
        std::vector<bool> held;
    };
    // Both passes share one recorder and one input, so the counters are cleared first. The jump
    // from the end of the mouse path back to onBall falls in the finger's press frame, which sends
    // no drag, so it stays out of the sum.
    auto run = [&](bool finger) {
        recorder->downs = recorder->drags = recorder->ups = 0;
        recorder->dragged = Vec2(0.f);
        Trace t{};
        auto& q = input.queue();
        // The steps are (20, 0), (0, 35) and (-30, 0), in all (-10, 35). At 0.1 a pixel the axes
        // add up to (-1, 3.5).
        const Vec2 path[] = {onBall, onBall + Vec2(20, 0), onBall + Vec2(20, 35), onBall + Vec2(-10, 35)};
        if (finger) q.queueFingerDown(7, path[0].x, path[0].y);
        else q.queuePress(path[0].x, path[0].y);
        frame();
        t.held.push_back(input.getMouseButton(0));
        for (int i = 1; i < 4; ++i) {
            if (finger) q.queueFingerMove(7, path[i].x, path[i].y);
            else q.queueMove(path[i].x, path[i].y);
            frame();
            t.held.push_back(input.getMouseButton(0));
        }
        // The release is at the last point of the path, so it adds no movement.
        if (finger) q.queueFingerUp(7, path[3].x, path[3].y);
        else q.queueRelease(path[3].x, path[3].y);
        frame();
        t.held.push_back(input.getMouseButton(0));
        t.downs = recorder->downs;
        t.drags = recorder->drags;
        t.ups = recorder->ups;
        t.dragged = recorder->dragged;
        return t;
    };
    const Trace mouse = run(false);
    const Trace touch = run(true);
    EXPECT_EQ(mouse.downs, 1);
    EXPECT_EQ(mouse.drags, 3);
    EXPECT_EQ(mouse.ups, 1);
    EXPECT_NEAR(mouse.dragged.x, -1.f, 1e-4f) << "10 pixels left in all, 0.1 a pixel";
    EXPECT_NEAR(mouse.dragged.y, 3.5f, 1e-4f);
    EXPECT_EQ(mouse.held, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(touch.downs, mouse.downs);
    EXPECT_EQ(touch.drags, mouse.drags);
    EXPECT_EQ(touch.ups, mouse.ups);
    EXPECT_EQ(touch.dragged, mouse.dragged);
    EXPECT_EQ(touch.held, mouse.held);
}

TEST_F(PointerEventsTest, PressElsewhereOrConsumedSendsNothing) {
    auto& q = input.queue();
    // Two frames follow each tap, so that a press and a release handled in separate frames are
    // both counted.
    q.queueTap(onBall.x + 150, onBall.y);
    frame();
    frame();
    EXPECT_EQ(recorder->downs + recorder->ups, 0);

    // Plays the part of a UI layer that claims the press at the start of the frame, so the ball
    // under the pointer hears nothing.
    struct ConsumeAll : EngineSystem {
        Input* input;
        void beginFrame() override {
            if (input->rawMouseButtonDown(0)) input->consumePointer();
        }
    } ui;
    ui.input = &input;
    engine.addSystem(&ui);
    q.queueTap(onBall.x, onBall.y);
    frame();
    frame();
    // ui lives on this test's stack while the engine lives in the fixture, so it has to be taken
    // out before the test body ends.
    engine.removeSystem(&ui);
    EXPECT_EQ(recorder->downs + recorder->ups, 0);
}

TEST_F(PointerEventsTest, AThrowingHandlerDoesNotStopTheOthers) {
    // Both recorders sit on the same object and get the same press, but just the first one throws,
    // hence one error in the count.
    auto* second = ball->addComponent<PointerRecorder>();
    recorder->throwOnDown = true;
    input.queue().queuePress(onBall.x, onBall.y);
    frame();
    EXPECT_EQ(recorder->downs, 1);
    EXPECT_EQ(second->downs, 1);
    EXPECT_EQ(engine.contentErrorCount(), 1u);
    EXPECT_TRUE(log.contains("broken handler"));
}

// Uses its own engine because the fixture would add the camera and physics that have to be absent
// here.
TEST(PointerEventsWithout, NoCameraOrNoPhysicsIsSilent) {
    Engine engine;
    Input input(engine);
    engine.addSystem(&input);
    engine.createObject("ball")->addComponent<PointerRecorder>();
    input.queue().queueTap(10, 10);
    engine.frame(1.0 / 60);
    engine.frame(1.0 / 60);
    EXPECT_EQ(engine.contentErrorCount(), 0u);
}

}  // namespace
}  // namespace nb
