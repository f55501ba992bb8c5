/*
 * Runs the moving level pieces frame by frame and compares their transforms with closed-form
 * functions of the engine's own clock. The speed table is checked by itself; the other tests share
 * a fixture that resets the director's class state before and after. They create objects, set
 * authored fields, call startPending so the components start, and only then advance frames. The
 * slider and the gate are held against game time, the spinners against the fixed time the physics
 * steps have covered.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "director/GameDirector.h"
#include "pieces/ConstantSpinner.h"
#include "pieces/GroupSpinner.h"
#include "pieces/SideSlider.h"
#include "pieces/SwingingGate.h"
#include "platform/core/Engine.h"

namespace nb {
namespace {

TEST(SideSliderSpeed, ChosenByLevelNumber) {
    // The speeds repeat after ten levels: 1 and 11 give 2, 3 and 13 give 3. Levels 10, 20 and 30
    // cover the multiples of ten, where a plain remainder is 0 but the speed must still be 5.
    const struct {
        int level;
        float speed;
    } cases[] = {{1, 2.f}, {2, 2.f},  {3, 3.f},  {4, 3.f},  {5, 4.f},  {6, 4.f},  {7, 5.f},
                 {9, 5.f}, {10, 5.f}, {11, 2.f}, {12, 2.f}, {13, 3.f}, {20, 5.f}, {30, 5.f}};
    for (auto c : cases) EXPECT_EQ(SideSlider::speedForLevel(c.level), c.speed) << "level " << c.level;
}

class PiecesTest : public ::testing::Test {
protected:
    void SetUp() override { GameDirector::resetClassState(); }
    void TearDown() override { GameDirector::resetClassState(); }
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    Engine engine;
};

TEST_F(PiecesTest, SliderSweepsElevenUnitsAroundItsStartInPhaseWithGameTime) {
    GameDirector::state().levelNumber = 4;  // speed 3
    auto* go = engine.createObject("slider");
    go->transform().setPosition({2.f, 1.f, 7.f});
    auto* slider = go->addComponent<SideSlider>();
    slider->unitsPerSecond = 99.f;  // authored values are replaced at start
    engine.startPending();
    // Half of the eleven units lies on each side of the start x of 2: 2 - 5.5 = -3.5 and 2 + 5.5 =
    // 7.5.
    EXPECT_FLOAT_EQ(slider->leftX, -3.5f);
    EXPECT_FLOAT_EQ(slider->rightX, 7.5f);
    EXPECT_FLOAT_EQ(slider->unitsPerSecond, 3.f);

    // Sample at several game times, including after the turn at the right end (T = 11/3 s).
    for (int i = 0; i < 60; ++i) {
        engine.frame(0.1);
        const double t = engine.time().time();
        // A triangle wave: the distance travelled wraps after 22 units, one trip out and back. At
        // t = 4 the distance is 12, |12 - 11| = 1, so the slider is 10 units from the left end, at
        // x = 6.5 and on its way back.
        const double wrapped = std::fmod(t * 3.0, 22.0);
        const double expected = -3.5 + (11.0 - std::fabs(wrapped - 11.0));
        ASSERT_NEAR(go->transform().position().x, expected, 1e-3) << "at t=" << t;
        ASSERT_FLOAT_EQ(go->transform().position().y, 1.f);
        ASSERT_FLOAT_EQ(go->transform().position().z, 7.f);
    }
    // Slow motion slows it: it follows scaled game time, not real time.
    engine.time().setTimeScale(0.3f);
    for (int i = 0; i < 5; ++i) engine.frame(0.1);
    const double t = engine.time().time();
    const double wrapped = std::fmod(t * 3.0, 22.0);
    EXPECT_NEAR(go->transform().position().x, -3.5 + (11.0 - std::fabs(wrapped - 11.0)), 1e-3);
}

TEST_F(PiecesTest, GateSwingsAboutTheVerticalAndDropsItsAuthoredRotation) {
    auto* go = engine.createObject("gate");
    go->transform().setEulerAngles({30.f, 80.f, 0.f});
    go->addComponent<SwingingGate>();
    engine.startPending();
    for (int i = 0; i < 40; ++i) {
        engine.frame(0.1);
        // The sine takes game time in radians, so 40 frames of 0.1 s pass pi and cover swings to
        // both sides.
        const float expected = 70.f * float(std::sin(engine.time().time()));
        const Quat want = math::angleAxis(expected, math::kUp);
        ASSERT_LT(math::angle(go->transform().rotation(), want), 0.01f) << "frame " << i;
    }
}

TEST_F(PiecesTest, SpinnersTurnAboutTheirOwnVerticalPerPhysicsStep) {
    const struct {
        bool clockwise;
        float speed;
        float degreesPerSecond;
    } cases[] = {{true, 30.f, 30.f}, {false, 30.f, -30.f}, {true, 0.f, 0.f}};
    std::vector<GameObject*> spinners;
    for (auto c : cases) {
        auto* go = engine.createObject("spinner");
        // Unlike the gate, a spinner keeps its authored heading, so the expected angle below
        // starts from 10 degrees.
        go->transform().setEulerAngles({0.f, 10.f, 0.f});
        auto* r = go->addComponent<GroupSpinner>();
        r->clockwise = c.clockwise;
        r->degreesPerSecond = c.speed;
        spinners.push_back(go);
    }
    // Tilted, so "own vertical" differs from the world's.
    auto* tilted = engine.createObject("infinite");
    tilted->transform().setEulerAngles({90.f, 0.f, 0.f});
    tilted->addComponent<ConstantSpinner>();
    const Quat tiltedStart = tilted->transform().rotation();

    engine.startPending();
    frames(45, 1.0 / 60);
    const float elapsed = float(engine.time().fixedTime());
    // Makes sure enough physics steps ran; with almost no elapsed time the angle checks would
    // prove little.
    ASSERT_GT(elapsed, 0.6f);
    for (size_t i = 0; i < spinners.size(); ++i) {
        const Quat want = math::angleAxis(10.f + cases[i].degreesPerSecond * elapsed, math::kUp);
        EXPECT_LT(math::angle(spinners[i]->transform().rotation(), want), 0.01f) << "case " << i;
    }
    // Multiplying on the right applies the turn in the object's own frame. On the left it would
    // turn about the world's vertical, which differs here because of the 90 degree tilt.
    const Quat want = tiltedStart * math::angleAxis(50.f * elapsed, math::kUp);
    EXPECT_LT(math::angle(tilted->transform().rotation(), want), 0.01f);
}

}  // namespace
}  // namespace nb
