/*
 * Pins down how AnimationCurve and Gradient turn a time into a value, with cases worked out by
 * hand. Evaluation is checked mainly from tables: a row holds the input, the expected result and a
 * label that is printed when the row fails, so a broken rule names itself. The remaining tests
 * cover adding keys, reading a curve from JSON and the gradient's modes and defaults. The tests
 * share no changing state.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Gradient.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace nb {
namespace {

struct CurveCase {
    const char* what;
    AnimationCurve curve;
    float t;
    float expected;
};

// 0 at t=1, 10 at t=3, 4 at t=5; the middle key has slope 2 on both sides.
AnimationCurve threeKeys() {
    return AnimationCurve({Keyframe{1.f, 0.f, 0.f, 0.f}, Keyframe{3.f, 10.f, 2.f, 2.f}, Keyframe{5.f, 4.f, 0.f, 0.f}});
}

// Hermite on [1, 3] at s = 0.5: h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125, dt = 2.
const float kMidFirst = 0.5f * 0.f + 0.125f * 2.f * 0.f + 0.5f * 10.f - 0.125f * 2.f * 2.f;

TEST(AnimationCurve, EvaluatesKeysSegmentsAndClampsOutside) {
    const float inf = std::numeric_limits<float>::infinity();
    // The Hermite row works out as 5 - 0.5 = 4.5. The linear rows climb 2 per unit of time, so 2
    // becomes 4 at t=1 and 8 at t=3. Ease in-out at s = 0.1 gives 3 * 0.01 - 2 * 0.001 = 0.028.
    // The step row samples at 0.99, right before the next key, to show that no blending creeps in.
    const CurveCase cases[] = {
        {"before the first key", threeKeys(), -4.f, 0.f},
        {"on the first key", threeKeys(), 1.f, 0.f},
        {"on an inner key", threeKeys(), 3.f, 10.f},
        {"on the last key", threeKeys(), 5.f, 4.f},
        {"after the last key", threeKeys(), 99.f, 4.f},
        {"Hermite middle of a segment", threeKeys(), 2.f, kMidFirst},
        {"linear helper, a quarter in", AnimationCurve::linear(0.f, 2.f, 4.f, 10.f), 1.f, 4.f},
        {"linear helper, three quarters", AnimationCurve::linear(0.f, 2.f, 4.f, 10.f), 3.f, 8.f},
        {"ease in-out, middle", AnimationCurve::easeInOut(0.f, 0.f, 2.f, 1.f), 1.f, 0.5f},
        {"ease in-out starts slowly", AnimationCurve::easeInOut(0.f, 0.f, 1.f, 1.f), 0.1f, 0.028f},
        {"one key is constant", AnimationCurve({Keyframe{2.f, 7.f, 0.f, 0.f}}), -1.f, 7.f},
        {"no keys reads 0", AnimationCurve(), 0.5f, 0.f},
        {"infinite tangent holds the value (a step)",
         AnimationCurve({Keyframe{0.f, 1.f, 0.f, inf}, Keyframe{1.f, 5.f, inf, 0.f}}), 0.99f, 1.f},
        {"keys given out of order are sorted",
         AnimationCurve({Keyframe{4.f, 10.f, 2.f, 2.f}, Keyframe{0.f, 2.f, 2.f, 2.f}}), 1.f, 4.f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve.evaluate(c.t), c.expected, 1e-3f) << c.what;
}

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndReplacesSameTime) {
    AnimationCurve c;
    c.addKey(2.f, 20.f);
    c.addKey(0.f, 0.f);
    EXPECT_EQ(c.addKey(1.f, 10.f), 1u);
    // Same time as the first key added, so it overwrites 20 with 25 and the count stays at 3.
    c.addKey(2.f, 25.f);
    ASSERT_EQ(c.keys.size(), 3u);
    EXPECT_FLOAT_EQ(c.keys[2].value, 25.f);
    EXPECT_FLOAT_EQ(c.startTime(), 0.f);
    EXPECT_FLOAT_EQ(c.endTime(), 2.f);
}

TEST(AnimationCurve, ReadsFromContentAsAStruct) {
    Engine engine;
    test::DirLoadContext ctx(engine, ".");
    AnimationCurve c;
    FieldCodec<AnimationCurve>::read(
        c, Json::parse(R"({"keys": [{"time": 0, "value": 1}, {"time": 2, "value": 3, "inTangent": 1}]})"), ctx);
    ASSERT_EQ(c.keys.size(), 2u);
    EXPECT_FLOAT_EQ(c.keys[1].inTangent, 1.f);
    // A misspelt field name has to raise an error; skipped silently, it would leave the key
    // without its intended value.
    EXPECT_THROW(FieldCodec<AnimationCurve>::read(c, Json::parse(R"({"keys": [{"time": 0, "valu": 1}]})"), ctx),
                 ContentLoadError);
}

struct GradientCase {
    const char* what;
    float t;
    Color expected;
};

TEST(Gradient, BlendsColourAndAlphaKeysSeparatelyAndClamps) {
    // Red at 0.25, green at 0.75; alpha 1 at 0 falling to 0 at 0.5.
    const Gradient g({{Color{1, 0, 0, 1}, 0.25f}, {Color{0, 1, 0, 1}, 0.75f}}, {{1.f, 0.f}, {0.f, 0.5f}});
    // At 0.5 the colour is (0.5 - 0.25) / (0.75 - 0.25) = half way, while alpha has already
    // reached 0. Alpha comes from its own keys: the colour keys carry alpha 1, yet the result at
    // 0.75 is 0.
    const GradientCase cases[] = {
        {"before the first colour key", 0.f, {1, 0, 0, 1}},
        {"on the first colour key", 0.25f, {1, 0, 0, 0.5f}},
        {"half way", 0.5f, {0.5f, 0.5f, 0, 0}},
        {"on the last key", 0.75f, {0, 1, 0, 0}},
        {"after every key", 1.f, {0, 1, 0, 0}},
        {"outside 0..1 clamps", -3.f, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const Color got = g.evaluate(c.t);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.what;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.what;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.what;
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f) << c.what;
    }
}

TEST(Gradient, FixedModeTakesTheNextKeyAndEmptyIsOpaqueWhite) {
    Gradient g({{Color{1, 0, 0, 1}, 0.f}, {Color{0, 0, 1, 1}, 0.5f}}, {});
    g.mode = GradientMode::Fixed;
    // 0.2 lies between the keys at 0 and 0.5, and Fixed takes the later one without blending. With
    // no alpha keys the result is opaque.
    EXPECT_EQ(g.evaluate(0.2f), (Color{0, 0, 1, 1}));
    EXPECT_EQ(Gradient().evaluate(0.3f), (Color{1, 1, 1, 1}));
    const Color mid = Gradient::between(Color{0, 0, 0, 0}, Color{1, 1, 1, 1}).evaluate(0.25f);
    EXPECT_NEAR(mid.r, 0.25f, 1e-5f);
    EXPECT_NEAR(mid.a, 0.25f, 1e-5f);
}

}  // namespace
}  // namespace nb
