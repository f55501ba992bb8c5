/*
 * Checks the rotation and scalar helpers against tables of worked values, limits and degenerate
 * inputs. Angles are in degrees. Rotations are compared by the angle between them, because two
 * quaternions of opposite sign are the same turn, while vectors are compared component by
 * component. Where a table can't cover enough, a seeded random loop or a simulated run of frames
 * checks a property instead, such as a round trip or the absence of overshoot.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

#include "platform/math/Math.h"
#include "platform/services/Random.h"

namespace nb {
namespace {

using namespace nb::math;

// The tolerance is absolute and applies to each component, so larger values or iterated results
// may need a wider one passed in.
void expectVec(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// Same orientation (q and -q are the same turn).
void expectSameRotation(Quat a, Quat b, float tolDegrees = 1e-2f) { EXPECT_LT(angle(a, b), tolDegrees); }

// ---- Euler angles ---------------------------------------------------------------------------------

struct EulerCase {
    // Input angles may lie outside one turn; readBack holds the form expected from toEuler, with
    // each angle in [0, 360).
    Vec3 in;
    Vec3 readBack;
};

// GoogleTest uses this to print the parameter of a failing case; the input alone is enough to
// identify it.
std::ostream& operator<<(std::ostream& os, const EulerCase& c) {
    return os << "(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")";
}

class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, ReadsBackCanonicalAnglesOfTheSameRotation) {
    const EulerCase c = GetParam();
    const Quat q = fromEuler(c.in);
    const Vec3 e = toEuler(q);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(e[i], 0.0f);
        EXPECT_LT(e[i], 360.0f);
        // Compared around the circle: a reading of 359.999 for an expected 0 is off by 0.001 and
        // passes, where plain subtraction would give nearly 360.
        EXPECT_NEAR(deltaAngle(e[i], c.readBack[i]), 0.0f, 2e-3f) << "axis " << i << " read " << e[i];
    }
    // The angles may be named differently from the input, but they have to rebuild the same
    // rotation.
    expectSameRotation(fromEuler(e), q);
}

// At the lock z reads back as 0 and y takes the whole turn: {90, 30, 20} gives y = 30 - 20 = 10,
// and {-90, 40, 10} gives y = 40 + 10 = 50. Past it, x = 100 becomes 180 - 100 = 80 with 180 added
// to y and z.
INSTANTIATE_TEST_SUITE_P(
    Table, EulerRoundTrip,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{10, 20, 30}, {10, 20, 30}},
                      EulerCase{{350, 200, 5}, {350, 200, 5}},
                      // Over 360 and negative fold into [0, 360).
                      EulerCase{{370, -30, 725}, {10, 330, 5}}, EulerCase{{-45, 0, 0}, {315, 0, 0}},
                      EulerCase{{0, 360, 0}, {0, 0, 0}}, EulerCase{{0, -720, -90}, {0, 0, 270}},
                      // Gimbal lock: at x = 90 only y - z matters; at x = -90 only y + z.
                      EulerCase{{90, 0, 0}, {90, 0, 0}}, EulerCase{{90, 30, 0}, {90, 30, 0}},
                      EulerCase{{90, 30, 20}, {90, 10, 0}}, EulerCase{{-90, 40, 10}, {270, 50, 0}},
                      EulerCase{{270, 45, 0}, {270, 45, 0}},
                      // Just off the lock the split must still be exact.
                      EulerCase{{89.5f, 10, 20}, {89.5f, 10, 20}},
                      // Past 90 the same rotation is named with x folded back and y, z turned half way.
                      EulerCase{{100, 0, 0}, {80, 180, 180}}));

TEST(Euler, ArbitraryRotationsSurviveARoundTrip) {
    // The fixed seed repeats the same rotations on each run, so a failure can be reproduced.
    Random rng(7);
    for (int i = 0; i < 2000; ++i) {
        const Vec3 axis = rng.onUnitSphere();
        Quat q = angleAxis(rng.range(-720.0f, 720.0f), axis);
        // Random axes hardly ever land on the gimbal lock, so every fourth rotation is placed on
        // it.
        if (i % 4 == 0)
            q = fromEuler({rng.range(0, 2) ? 90.0f : -90.0f, rng.range(0.0f, 360.0f), rng.range(0.0f, 360.0f)});
        const Vec3 e = toEuler(q);
        ASSERT_FALSE(std::isnan(e.x) || std::isnan(e.y) || std::isnan(e.z));
        expectSameRotation(fromEuler(e), q, 0.05f);
    }
}

// ---- Which way turns go ---------------------------------------------------------------------------

TEST(Rotation, TurnDirectionsAndEulerOrder) {
    // A positive turn about +Y moves +Z towards +X (clockwise seen from above).
    expectVec(angleAxis(90, kUp) * kForward, kRight);
    expectVec(fromEuler({0, 90, 0}) * kForward, kRight);
    // Positive x tips forward down; positive z rolls right up.
    expectVec(fromEuler({90, 0, 0}) * kForward, -kUp);
    expectVec(fromEuler({0, 0, 90}) * kRight, kUp);
    // Z is applied first, then X, then Y.
    expectVec(fromEuler({90, 0, 90}) * kRight, kForward);
    // The turn about X leaves +X alone and the turn about Y then takes it to -Z. In the opposite
    // order -Z would be tipped on to +Y.
    expectVec(fromEuler({90, 90, 0}) * kRight, -kForward);
    // A zero axis is no turn rather than NaN.
    expectSameRotation(angleAxis(45, Vec3(0)), Quat(1, 0, 0, 0));
}

TEST(Rotation, LookRotationPointsForwardAndKeepsUpNearUp) {
    // expectedUp is the given up with its part along forward removed, then normalised. For forward
    // (1, 1, 0) and up (0, 1, 0) that leaves (-0.5, 0.5, 0), the direction (-1, 1, 0).
    struct Case {
        Vec3 forward, up, expectedUp;
    };
    const Vec3 diag = glm::normalize(Vec3(1, 1, 0));
    const Case cases[] = {
        {kRight, kUp, kUp},
        {{0, 0, -3}, kUp, kUp},  // need not be normalised
        {{1, 1, 0}, kUp, glm::normalize(Vec3(-1, 1, 0))},
        {kForward, kRight, kRight},  // custom up rolls the view
    };
    for (const Case& c : cases) {
        const Quat q = lookRotation(c.forward, c.up);
        expectVec(q * kForward, glm::normalize(c.forward));
        expectVec(q * kUp, c.expectedUp);
    }
    EXPECT_NEAR(toEuler(lookRotation(kRight)).y, 90, 1e-3);
    EXPECT_NEAR(toEuler(lookRotation(-kForward)).y, 180, 1e-3);
    // diag climbs at 45 degrees, so the pitch is -45, which reads back as 315.
    EXPECT_NEAR(toEuler(lookRotation(diag)).x, 315, 1e-3);  // looking up is negative pitch
    // Degenerate inputs: zero forward is identity, forward along up still faces forward.
    expectSameRotation(lookRotation(Vec3(0)), Quat(1, 0, 0, 0));
    // With forward along up, the roll is left undefined, so just the forward direction and the
    // absence of NaN are checked.
    const Quat up = lookRotation(kUp);
    expectVec(up * kForward, kUp);
    EXPECT_FALSE(std::isnan(up.w));
}

TEST(Rotation, RotateAroundTurnsPositionAndOrientation) {
    Vec3 pos{2, 5, 1};
    Quat rot(1, 0, 0, 0);
    // Both arguments are changed in place. The offset from the pivot is (0, 5, 1); the turn takes
    // its z of 1 to x, giving (1, 5, 0), and adding the pivot back gives (3, 5, 0).
    rotateAround(pos, rot, {2, 0, 0}, kUp, 90);
    expectVec(pos, {3, 5, 0});  // height along the axis is kept
    expectVec(rot * kForward, kRight);

    // Four quarter turns come back to the start, about any axis through any point.
    Vec3 p{1, 2, 3};
    Quat r = fromEuler({10, 20, 30});
    const Vec3 p0 = p;
    const Quat r0 = r;
    // The axis (1, 1, 0) is not of unit length, so four turns only close if its length doesn't
    // affect the result.
    for (int i = 0; i < 4; ++i) rotateAround(p, r, {-1, 4, 2}, {1, 1, 0}, 90);
    expectVec(p, p0);
    expectSameRotation(r, r0);
}

TEST(Rotation, SlerpRotateTowardsAndAngles) {
    const Quat a(1, 0, 0, 0);
    const Quat b = angleAxis(90, kUp);
    EXPECT_NEAR(angle(a, b), 90, 1e-3);
    EXPECT_NEAR(angle(b, -b), 0, 1e-3);  // the same rotation
    // A factor past 1 is clamped and gives the end rotation.
    expectSameRotation(slerp(a, b, 2.0f), b);
    expectSameRotation(slerp(a, b, 0.5f), angleAxis(45, kUp));
    // Shortest path even when the quaternions sit on opposite hemispheres.
    expectSameRotation(slerp(a, -angleAxis(20, kUp), 0.5f), angleAxis(10, kUp));

    EXPECT_NEAR(angle(rotateTowards(a, b, 30), a), 30, 1e-2);
    // The rotations are 90 degrees apart, so a step of 120 stops at the target.
    expectSameRotation(rotateTowards(a, b, 120), b);

    EXPECT_NEAR(angle(kRight, kUp), 90, 1e-4);
    EXPECT_NEAR(angle(kRight, -kRight), 180, 1e-4);
    // The cosine of so small an angle rounds to 1 in a float, so an arc cosine of the dot product
    // would give 0 and miss the tolerance.
    EXPECT_NEAR(angle(kRight, Vec3(1, 1e-4f, 0)), 0.0057f, 1e-4);  // small angles stay accurate
    EXPECT_EQ(angle(Vec3(0), kUp), 0);
    // The normal has length 2 and must not scale the result: just the y part of the vector goes. A
    // zero normal, next, removes nothing.
    expectVec(projectOnPlane({1, 2, 3}, {0, 2, 0}), {1, 0, 3});
    expectVec(projectOnPlane({1, 2, 3}, Vec3(0)), {1, 2, 3});
}

// ---- Scalars --------------------------------------------------------------------------------------

TEST(Angles, DeltaAndLerpAngleTakeTheShorterArc) {
    // Results lie in (-180, 180], so both 180 and -180 count as +180 from 0, and 190 becomes 190 -
    // 360 = -170.
    struct Case {
        float a, b, delta;
    };
    for (const Case& c : {Case{0, 180, 180}, Case{0, -180, 180}, Case{0, 190, -170}, Case{720, 10, 10},
                          Case{10, 0, -10}, Case{350, 10, 20}, Case{-370, 350, 0}}) {
        EXPECT_NEAR(deltaAngle(c.a, c.b), c.delta, 1e-3) << c.a << " -> " << c.b;
    }
    // The result is not wrapped: from 350 to 10 the arc is +20, so half way is 360 and the end is
    // 370. The factor is clamped to [0, 1], so 2 gives 370 and -1 gives 350.
    struct LerpCase {
        float a, b, t, expected;
    };
    for (const LerpCase& c : {LerpCase{350, 10, 0.5f, 360}, LerpCase{10, 350, 0.5f, 0}, LerpCase{0, 270, 0.5f, -45},
                              LerpCase{350, 10, 2.0f, 370}, LerpCase{350, 10, -1.0f, 350}}) {
        EXPECT_NEAR(lerpAngle(c.a, c.b, c.t), c.expected, 1e-3) << c.a << " -> " << c.b << " at " << c.t;
    }
    EXPECT_NEAR(moveTowardsAngle(350, 10, 5), 355, 1e-4);
    // A step longer than the arc of 20 returns the target as given, 10, not 370.
    EXPECT_NEAR(moveTowardsAngle(350, 10, 50), 10, 1e-4);
    EXPECT_NEAR(moveTowardsAngle(10, 350, 5), 5, 1e-4);
}

TEST(Scalars, RepeatAndPingPongWithNegativeTime) {
    // repeat is a sawtooth in [0, length) and pingPong a triangle wave with a period of twice the
    // length. At t = -0.5 and length 2, repeat gives -0.5 + 2 = 1.5 and pingPong mirrors to 0.5.
    struct Case {
        float t, length, repeat, pingPong;
    };
    for (const Case& c : {Case{0, 2, 0, 0}, Case{1, 2, 1, 1}, Case{2, 2, 0, 2}, Case{3, 2, 1, 1}, Case{4, 2, 0, 0},
                          Case{5.5f, 2, 1.5f, 1.5f}, Case{-1, 2, 1, 1}, Case{-3, 2, 1, 1}, Case{-0.5f, 2, 1.5f, 0.5f},
                          Case{-4, 2, 0, 0}, Case{7, 3, 1, 1}}) {
        EXPECT_NEAR(repeat(c.t, c.length), c.repeat, 1e-5) << "repeat(" << c.t << ", " << c.length << ")";
        EXPECT_NEAR(pingPong(c.t, c.length), c.pingPong, 1e-5) << "pingPong(" << c.t << ", " << c.length << ")";
    }
    const float r = repeat(-1e-9f, 3);  // rounds to the length itself without the fold
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 3.0f);
    // A zero length gives 0 instead of the NaN of a division by it.
    EXPECT_EQ(repeat(5, 0), 0);
    EXPECT_EQ(pingPong(5, 0), 0);
}

TEST(Scalars, MoveTowardsStopsAtTheTarget) {
    EXPECT_EQ(moveTowards(0.0f, 1.0f, 5.0f), 1.0f);
    EXPECT_EQ(moveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(moveTowards(5.0f, -5.0f, 2.0f), 3.0f);
    expectVec(moveTowards(Vec3(0), Vec3(3, 4, 0), 10), {3, 4, 0});
    // The distance is 5, so a step of 2 covers 0.4 of (3, 4, 0).
    expectVec(moveTowards(Vec3(0), Vec3(3, 4, 0), 2), {1.2f, 1.6f, 0});
    // Start and target coincide, so there is no direction to normalise and the result must still
    // be finite.
    expectVec(moveTowards(Vec3(1), Vec3(1), 0), Vec3(1));
}

TEST(Scalars, LerpFamilyClampsWhereItShould) {
    EXPECT_EQ(lerp(2, 4, 1.5f), 4);
    EXPECT_EQ(lerp(2, 4, -1), 2);
    EXPECT_EQ(lerpUnclamped(2, 4, 1.5f), 5);
    expectVec(lerp(Vec3(0), Vec3(2), 2), Vec3(2));
    EXPECT_EQ(inverseLerp(2, 4, 3), 0.5f);
    EXPECT_EQ(inverseLerp(2, 4, 9), 1.0f);
    // Equal ends would divide 0 by 0; the result is defined as 0.
    EXPECT_EQ(inverseLerp(3, 3, 3), 0.0f);
    EXPECT_EQ(smoothStep(0, 10, 0.5f), 5.0f);
    // The curve is 3t² - 2t³: at 0.25 that is 0.1875 - 0.03125 = 0.15625, times 10.
    EXPECT_NEAR(smoothStep(0, 10, 0.25f), 1.5625f, 1e-5);
    EXPECT_EQ(smoothStep(0, 10, 3), 10.0f);

    const Color half = lerp(Color{0, 0, 0, 1}, Color{1, 0.5f, 0, 0}, 0.5f);
    EXPECT_EQ(half, (Color{0.5f, 0.25f, 0, 0.5f}));
    EXPECT_EQ(Color::lerp(Color{}, Color{0, 0, 0, 0}, 4), (Color{0, 0, 0, 0}));
    EXPECT_EQ(Color{}.toVec4(), Vec4(1));
}

TEST(Scalars, SmoothDampSettlesWithoutOvershootAndHonoursMaxSpeed) {
    const float dt = 1.0f / 60;
    float x = 0, v = 0;
    // 300 steps are five seconds. v is passed by reference and carries the speed from one call to
    // the next, so each smoothed value needs its own.
    for (int i = 0; i < 300; ++i) {
        const float next = smoothDamp(x, 10, v, 0.3f, dt);
        ASSERT_GE(next, x) << "frame " << i;
        ASSERT_LE(next, 10.0f) << "frame " << i;
        x = next;
    }
    EXPECT_NEAR(x, 10, 1e-3);

    // The speed left from the first run would otherwise feed into this one.
    x = 0;
    v = 0;
    // One second at a cap of 5 can cover at most about 5 units of the 100; the factor 1.001 allows
    // for float rounding.
    for (int i = 0; i < 60; ++i) {
        const float next = smoothDamp(x, 100, v, 0.3f, dt, 5.0f);
        ASSERT_LE((next - x) / dt, 5.0f * 1.001f);
        x = next;
    }
    EXPECT_GT(x, 4.0f);  // it did move, at about the capped speed

    // With no time passing, both the value and the stored speed must stay as they are.
    float vel = 3;
    EXPECT_EQ(smoothDamp(1.0f, 5.0f, vel, 0.3f, 0.0f), 1.0f);
    EXPECT_EQ(vel, 3);

    Vec3 p(0), pv(0);
    for (int i = 0; i < 300; ++i) p = smoothDamp(p, Vec3(3, 0, 4), pv, 0.2f, dt);
    expectVec(p, {3, 0, 4}, 1e-3f);
}

}  // namespace
}  // namespace nb
