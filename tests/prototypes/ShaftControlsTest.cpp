// The shaft and cylinder controls: shaft parts glide to their point while the screen is held in a run,
// parts shuffle in one-second phases, the base tilts under drags within its band, rows spin, parts face.
#include <gtest/gtest.h>

#include "platform/physics/Collider.h"
#include "prototypes/FacingPart.h"
#include "prototypes/RowSpinner.h"
#include "prototypes/ShaftMover.h"
#include "prototypes/ShufflingParts.h"
#include "prototypes/TiltingBase.h"
#include "tests/prototypes/PrototypeScene.h"

namespace nb {
namespace {

class ShaftControlsTest : public test::PrototypeScene, public ::testing::Test {
protected:
    static void hold(bool run, bool held) {
        GameDirector::state().runInProgress = run;
        GameDirector::state().pointerHeld = held;
    }
};

TEST_F(ShaftControlsTest, AShaftPartGlidesToItsOwnPointOnlyWhileHeldInARunAndBack) {
    struct Case {
        const char* name;
        float speed;
        Vec3 point;
    };
    const Case cases[] = {{"LH_Part_1_Mesh", 3.f, {0.986f, -0.417f, 4.4f}},
                          {"RH_Part_1_Mesh", 3.f, {-0.014f, -0.423f, 4.4f}},
                          {"LH_Part_1_Mesh ", 3.f, {-0.014f, -0.423f, 4.4f}},  // names compare exactly
                          {"LH_Part_1_Mesh", 0.f, {7.f, 1.f, -2.f}}};          // speed 0: never moves
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = object(c.name, {7.f, 1.f, -2.f});
        auto* shaft = o->addComponent<ShaftMover>();
        shaft->transitionSpeed = c.speed;
        start();
        hold(false, true);  // held but no run
        seconds(1.0);
        EXPECT_EQ(o->transform().position(), Vec3(7.f, 1.f, -2.f));
        hold(true, true);
        seconds(5.0);
        EXPECT_NEAR(glm::distance(o->transform().position(), c.point), 0.f, 1e-3f);
        hold(true, false);  // let go
        seconds(5.0);
        EXPECT_NEAR(glm::distance(o->transform().position(), Vec3(7.f, 1.f, -2.f)), 0.f, 1e-3f);
        engine.destroyImmediate(o);
    }
}

TEST_F(ShaftControlsTest, PartsSpreadForASecondThenStepBackOneAFrameInOrder) {
    std::vector<GameObject*> parts;
    auto* set = object("Set")->addComponent<ShufflingParts>();
    for (int i = 0; i < 3; ++i) {
        parts.push_back(object("Part" + std::to_string(i), {float(i), 0.f, 0.f}));
        set->parts.emplace_back(parts.back());
    }
    set->transitionSpeed = 10.f;
    start();
    EXPECT_EQ(set->newPos[2], Vec3(1.5f, 0.f, 0.f));
    frames(30);  // half a second of spreading
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(parts[size_t(i)]->transform().position().x, float(i) - 0.5f, 0.01f);
    frames(31);  // the phase flips once 1 s has passed
    ASSERT_TRUE(set->left);
    const int stepped = set->count;
    EXPECT_LE(stepped, 1);
    // One part a frame, in order, each once.
    std::vector<float> x0 = {parts[0]->transform().position().x, parts[1]->transform().position().x,
                             parts[2]->transform().position().x};
    frames(1, 0.1);  // a long frame still steps one part
    EXPECT_EQ(set->count, stepped + 1);
    frames(5);
    EXPECT_EQ(set->count, 3) << "no further steps once every part had one";
    for (int i = 0; i < 3; ++i) EXPECT_GT(parts[size_t(i)]->transform().position().x, x0[size_t(i)] - 1e-4f);
    // The phase timer runs without a run in progress, and an unset part stops the frame step.
    set->parts[1].reset();
    frames(60);
    EXPECT_GT(engine.contentErrorCount(), 0u);
}

class TiltTest : public ShaftControlsTest {
protected:
    TiltTest() {
        base = object("Base");
        tilt = base->addComponent<TiltingBase>();
    }
    // One drag event after the pointer moved (dx, dy) pixels in this frame.
    void drag(float dx, float dy) {
        input.queue().queueMove(at.x += dx, at.y += dy);
        frames(1);
        tilt->onPointerDrag();
    }
    GameObject* base = nullptr;
    TiltingBase* tilt = nullptr;
    Vec2 at{200.f, 200.f};
};

TEST_F(TiltTest, DragsTurnTheBaseAboutWorldUpAndLeftAndSnapBackFromOutsideTheBand) {
    start();
    input.queue().queueMove(at.x, at.y);
    frames(1);
    drag(50.f, 0.f);  // no run: nothing
    EXPECT_EQ(base->transform().eulerAngles(), Vec3(0.f));
    GameDirector::state().runInProgress = true;
    drag(50.f, 0.f);  // 5 units of Mouse X at speed 2: 10 degrees about world up
    EXPECT_NEAR(base->transform().eulerAngles().y, 10.f, 1e-3f);
    drag(0.f, 40.f);  // 4 units of Mouse Y: 8 degrees about world left (-x)
    EXPECT_NEAR(base->transform().eulerAngles().x, 352.f, 0.5f);

    struct Case {
        Vec3 euler;
        Vec3 snapped;
    };
    const Case cases[] = {{{0, 45, 0}, {0, 39, 0}},
                          {{0, 300, 0}, {0, 321, 0}},
                          {{50, 10, 0}, {39, 10, 0}},
                          {{300, 0, 0}, {321, 0, 0}},
                          {{0, 40, 0}, {0, 40, 0}}};
    for (const Case& c : cases) {
        base->transform().setEulerAngles(c.euler);
        drag(30.f, 30.f);
        const Vec3 e = base->transform().eulerAngles();
        if (c.euler == Vec3(0, 40, 0)) {
            EXPECT_NE(e, c.euler) << "40 is inside: the drag turns it";
        } else {
            EXPECT_NEAR(e.x, c.snapped.x, 0.01f) << c.euler.x << " " << c.euler.y;
            EXPECT_NEAR(e.y, c.snapped.y, 0.01f) << c.euler.x << " " << c.euler.y;
        }
    }
}

TEST_F(TiltTest, ABaseLeftOutsideTheBandKeepsItsTiltUntilTheNextDragEvent) {
    start();
    GameDirector::state().runInProgress = true;
    input.queue().queueMove(at.x, at.y);
    frames(1);
    base->transform().setEulerAngles({0, 35, 0});
    drag(50.f, 0.f);
    EXPECT_NEAR(base->transform().eulerAngles().y, 45.f, 1e-3f);
    // Letting go, time passing and the next touch leave it where the last drag put it.
    tilt->onPointerUp();
    frames(30);
    tilt->onPointerDown();
    EXPECT_NEAR(base->transform().eulerAngles().y, 45.f, 1e-3f);
    // The next drag event snaps it back instead of turning it.
    drag(50.f, 0.f);
    EXPECT_NEAR(base->transform().eulerAngles().y, 39.f, 1e-3f);
}

TEST_F(ShaftControlsTest, RowsSpinWhenSwitchedOnAndFacingPartsFaceTheOrigin) {
    auto* row = object("Row")->addComponent<RowSpinner>();
    row->speedValue = 90;
    GameObject* eye = object("Eye", {0.f, 0.f, -5.f});
    eye->addComponent<FacingPart>();
    start();
    seconds(1.0);
    EXPECT_EQ(row->transform().eulerAngles(), Vec3(0.f)) << "off";
    row->flag = true;
    seconds(1.0);
    EXPECT_NEAR(row->transform().eulerAngles().y, 90.f, 0.5f);
    EXPECT_NEAR(glm::distance(eye->transform().forward(), Vec3(0.f, 0.f, 1.f)), 0.f, 1e-4f);
    eye->transform().setPosition({3.f, 4.f, 0.f});
    frames(1);
    EXPECT_NEAR(glm::distance(eye->transform().forward(), glm::normalize(Vec3(-3.f, -4.f, 0.f))), 0.f, 1e-4f);
}

}  // namespace
}  // namespace nb
