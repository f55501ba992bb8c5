// Launch arcs.
#include <gtest/gtest.h>

#include "platform/core/ContentError.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Log.h"
#include "prototypes/LaunchArc.h"
#include "prototypes/VerticalLaunchArc.h"
#include "tests/prototypes/WorldPhysics.h"

namespace nb {
namespace {

// Checks the points two launch-arc components compute, and that a line renderer gets them at
// start. arc() adds the LineRenderer before the arc component and leaves `line` on the newest
// renderer, so a check through `line` concerns the arc made last. The first test builds its arcs
// before start(); the others call start() first and wake each later arc by hand before asking it
// for points. The engine is declared ahead of the physics system because that is built from it.
class LaunchTest : public ::testing::Test {
protected:
    LaunchTest() { engine.log().setEcho(false); }
    GameObject* object(const char* name) { return engine.createObject(name); }
    void start() { engine.startPending(); }
    template <class Arc>
    Arc* arc(float velocity, float angle, int resolution = 10) {
        GameObject* o = object("Arc");
        line = o->addComponent<LineRenderer>();
        auto* a = o->addComponent<Arc>();
        a->velocity = velocity;
        a->angle = angle;
        a->resolution = resolution;
        return a;
    }
    // The size is asserted first because a mismatch has to end the helper before want[i] is read
    // out of range.
    static void expectXs(const std::vector<Vec3>& p, std::vector<float> want) {
        ASSERT_EQ(p.size(), want.size());
        for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i].x, want[i], 1e-5f) << "point " << i;
    }
    Engine engine;
    std::unique_ptr<EngineSystem> physics = test::makePhysics(engine, {0.f, -9.81f, 0.f});
    LineRenderer* line = nullptr;
};

TEST_F(LaunchTest, ArcsAtFortyFiveDegreesPeakMidwayAndEndAsEachClassSays) {
    LaunchArc* bent = arc<LaunchArc>(10.f, 45.f);
    VerticalLaunchArc* flat = arc<VerticalLaunchArc>(10.f, 45.f);
    start();
    EXPECT_FLOAT_EQ(bent->g, 9.81f) << "taken from the world's gravity";
    std::vector<Vec3> a = bent->CalculateArcArray();
    std::vector<Vec3> b = flat->CalculateArcArray();
    ASSERT_EQ(a.size(), 11u);
    ASSERT_EQ(b.size(), 11u);
    // With v = 10 and 45 degrees, v^2 / g is 100 / 9.81 = 10.19; the peak below is a quarter of
    // that, 2.55.
    EXPECT_NEAR(a[10].z, 10.19f, 0.01f) << "the range on flat ground";
    EXPECT_NEAR(a[5].y, 2.55f, 0.01f);
    EXPECT_NEAR(a[10].y, 0.f, 1e-4f);
    // The sideways bend moves x by -0.05 a point up to the middle one and back by the same steps.
    expectXs(a, {0.f, -0.05f, -0.1f, -0.15f, -0.2f, -0.25f, -0.2f, -0.15f, -0.1f, -0.05f, 0.f});
    EXPECT_EQ(b[10], b[9]) << "the vertical arc stops at its tenth point";
    EXPECT_NEAR(b[9].z, 0.9f * 10.19f, 0.01f);
    for (auto p : b) EXPECT_EQ(p.x, 0.f);
    // Drawn once at start, as computed.
    EXPECT_EQ(line->positions, b);
}

TEST_F(LaunchTest, FlatThrowsOddAndLongResolutions) {
    start();
    LaunchArc* flat = arc<LaunchArc>(10.f, 0.f);
    flat->awake();
    std::vector<Vec3> p = flat->CalculateArcArray();
    // Only y and z are compared, since x carries the bend whatever the throw is.
    for (auto v : p) EXPECT_EQ(Vec3(0.f, v.y, v.z), Vec3(0.f)) << "angle 0: no range, every point at the start";
    EXPECT_NEAR(p[5].x, -0.25f, 1e-5f) << "the bend still applies";

    LaunchArc* odd = arc<LaunchArc>(10.f, 30.f, 5);
    odd->awake();
    // 5 / 2 rounds down to 2, so two steps go out and three come back, which ends the line at
    // +0.05 instead of 0.
    expectXs(odd->CalculateArcArray(), {0.f, -0.05f, -0.1f, -0.05f, 0.f, 0.05f});

    VerticalLaunchArc* longer = arc<VerticalLaunchArc>(12.f, 60.f, 20);
    longer->awake();
    std::vector<Vec3> l = longer->CalculateArcArray();
    ASSERT_EQ(l.size(), 21u);
    // The stop is at index 9 whatever the resolution: with 21 points, the last twelve are equal.
    for (size_t i = 9; i < l.size(); ++i) EXPECT_EQ(l[i], l[9]) << "point " << i;
    EXPECT_NE(l[8], l[9]);
}

TEST_F(LaunchTest, DegenerateArcsStayFiniteOrAreRefused) {
    start();
    // No speed: the flight never leaves the start (the formula alone gives 0 / 0 there).
    LaunchArc* still = arc<LaunchArc>(0.f, 45.f);
    still->awake();
    for (auto v : still->CalculateArcArray()) EXPECT_EQ(Vec3(0.f, v.y, v.z), Vec3(0.f));
    // A resolution of 0 is the start point alone.
    LaunchArc* single = arc<LaunchArc>(10.f, 45.f, 0);
    single->awake();
    EXPECT_EQ(single->CalculateArcArray(), std::vector<Vec3>{Vec3(0.f)});
    // A negative resolution or no gravity is refused; the line keeps what it had.
    LaunchArc* negative = arc<LaunchArc>(10.f, 45.f, -3);
    // arc() has just pointed `line` at this arc's own renderer, so the marker point shows whether
    // RenderArc() wrote to it.
    line->positions = {Vec3(1.f)};
    negative->awake();
    engine.guarded("start", *negative, [&] { negative->RenderArc(); });
    EXPECT_EQ(line->positions, std::vector<Vec3>{Vec3(1.f)});
    // Set before the next arc is created and woken, because g is taken from the world's gravity.
    test::setGravity(*physics, {0.f, 0.f, 0.f});
    LaunchArc* weightless = arc<LaunchArc>(10.f, 45.f);
    weightless->awake();
    EXPECT_THROW(weightless->CalculateArcArray(), ContentError);
    // The one counted error comes from the guarded RenderArc() call; the exception caught by
    // EXPECT_THROW does not pass through the engine.
    EXPECT_EQ(engine.contentErrorCount(), 1u);
}

}  // namespace
}  // namespace nb
