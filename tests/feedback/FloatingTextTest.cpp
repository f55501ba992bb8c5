/*
 * Drives the floating text service through a real engine, frame by frame at 60 per second, and
 * checks pools, placement, timing and the choice of style list. Each fixture test builds a rig
 * from generated styles, calls startPending so that the service makes one pool per style, then
 * calls show and steps frames until the texts finish. The service instance and the screen size are
 * global, so the fixture resets both around every test. A last test, which needs no engine,
 * compares the style enum with the JSON lists on disk.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string_view>
#include <utility>

#include "app/GameApp.h"
#include "feedback/FloatingText.h"
#include "feedback/FloatingTextComponent.h"
#include "feedback/TextStyle.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/services/Log.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/feedback/FloatingTextRig.h"

namespace nb {
namespace {

using test::FloatingTextRig;
using test::makeStyles;

// Asks for a text of style 0 in the same frame step in which the text `watched` finishes.
class AskWhenFinished : public Behaviour {
    NB_COMPONENT(AskWhenFinished)
public:
    // Must be set before watch() is started, because the routine reads it without a null check.
    FloatingTextComponent* watched = nullptr;
    bool asked = false;
    Routine watch() {
        while (watched->animating()) co_await nextFrame();
        // Runs in the step where animating() first turns false, so the slot has to be free by then
        // or the pool must grow.
        FloatingText::instance->show(0, {0.f, 0.f, 10.f}, "next");
        asked = true;
    }
};
NB_DEFINE_COMPONENT(AskWhenFinished)
void AskWhenFinished::reflect(TypeBuilder<AskWhenFinished>&) {}

class FloatingTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        FloatingText::resetClassState();
        Screen::set(390, 844);
        log.setEcho(false);
        engine.services().log = &log;
    }
    void TearDown() override {
        FloatingText::resetClassState();
        // One test switches to 1242 x 2688; putting 390 x 844 back keeps that from leaking into
        // later tests.
        Screen::set(390, 844);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60);
    }
    // Counts the busy slots of a pool: activeSelf() adds 1 for an object in use and 0 for a free
    // one.
    static int active(const FloatingText::TextPool& pool) {
        int n = 0;
        for (auto& o : pool.objects) n += o->activeSelf();
        return n;
    }

    // Declared before the engine, so it is destroyed after it and the pointer in the engine's
    // services stays valid throughout.
    Log log;
    Engine engine;
};

TEST_F(FloatingTextTest, ShownTextAnimatesOverItsWorldPointThenReturnsToItsPool) {
    FloatingTextRig rig(engine, makeStyles(3, 0.5f), 1);
    engine.startPending();
    FloatingText& ft = *rig.service;
    EXPECT_EQ(FloatingText::instance.get(), &ft);
    ASSERT_EQ(ft.pools.size(), 3u);
    EXPECT_EQ(ft.pools[1].holder->gameObject().name, "style1Parent");
    FloatingText::TextPool& pool = ft.pools[2];
    ASSERT_EQ(pool.objects.size(), 1u);
    EXPECT_FALSE(pool.objects[0]->activeSelf());

    // Straight ahead of the camera: the centre of the screen.
    FloatingText::instance->show(2, {0.f, 0.f, 10.f}, "FAILED!");
    FloatingTextComponent& c = *pool.texts[0];
    EXPECT_TRUE(pool.objects[0]->activeSelf());
    EXPECT_EQ(c.text->text, "FAILED!");
    EXPECT_TRUE(c.text->enabled());
    // Half of the 390 x 844 screen: 195 across and 422 up.
    EXPECT_NEAR(c.layoutRect->anchoredPosition.x, 195.f, 1e-3f);
    EXPECT_NEAR(c.layoutRect->anchoredPosition.y, 422.f, 1e-3f);
    EXPECT_EQ(c.text->fontSize, 20);

    frames(15);  // a quarter of a second: halfway
    EXPECT_TRUE(pool.objects[0]->activeSelf());
    EXPECT_GT(c.text->fontSize, 20);
    EXPECT_LT(c.text->fontSize, 30);

    // 35 frames in all, about 0.58 s, which is past the 0.5 s duration.
    frames(20);
    EXPECT_FALSE(pool.objects[0]->activeSelf());
    EXPECT_FALSE(c.text->enabled());

    // One more at once than the pool holds: the pool grows for good; the running text is not taken.
    ft.show(2, {0.f, 0.f, 10.f}, "a");
    ft.show(2, {0.f, 0.f, 10.f}, "b");
    ASSERT_EQ(pool.objects.size(), 2u);
    EXPECT_EQ(active(pool), 2);
    EXPECT_EQ(pool.texts[0]->text->text, "a");
    EXPECT_EQ(pool.texts[1]->text->text, "b");
    frames(40);
    EXPECT_EQ(active(pool), 0);
    EXPECT_EQ(pool.objects.size(), 2u);
    // Both slots are free again, so this one is reused and the size stays at 2.
    ft.show(2, {0.f, 0.f, 10.f}, "c");
    EXPECT_EQ(pool.objects.size(), 2u);
}

TEST_F(FloatingTextTest, StyleFields) {
    auto styles = makeStyles(2, 1.f);
    TextStyle& onScreen = styles->entries[0];
    onScreen.onScreen = true;
    onScreen.xAxis = 0.25f;
    onScreen.yAxis = 0.75f;
    onScreen.offset = {50.f, 50.f};
    onScreen.animCurveX = AnimationCurve::linear(0.f, 0.f, 0.8f, 2.f);  // beyond 1: no further than the travel
    // Lasts longer than the x curve, 1.2 s against 0.8 s, so it decides when the text ends.
    onScreen.animCurveY = AnimationCurve::linear(0.f, 0.f, 1.2f, 1.f);
    onScreen.animationDirection = {100.f, 40.f};
    TextStyle& offsetStyle = styles->entries[1];
    offsetStyle.offset = {0.f, 2.f};  // a world offset: 2 units up, 10 ahead
    offsetStyle.useOutline = true;
    offsetStyle.outlineColor = Color{1.f, 0.f, 0.f, 1.f};

    FloatingTextRig rig(engine, styles, 1);
    engine.startPending();
    FloatingText& ft = *rig.service;

    ft.show(0, {123.f, 45.f, 6.f}, "on screen");
    FloatingTextComponent& a = *ft.pools[0].texts[0];
    // The longer of the two curves sets the duration.
    EXPECT_FLOAT_EQ(a.animDuration, 1.2f);
    // The axes are fractions of the screen: 0.25 * 390 = 97.5 and 0.75 * 844 = 633. Neither the
    // world point passed to show nor the style's offset of 50 plays a part for an on-screen style.
    EXPECT_EQ(a.startPosition, Vec3(97.5f, 633.f, 0.f));
    EXPECT_EQ(a.layoutRect->anchoredPosition, Vec2(97.5f, 633.f));
    frames(60);  // past the x curve's end, before the y curve's
    RectTransform& label = *a.text->gameObject().getComponent<RectTransform>();
    // The x curve ended at 2, but progress is capped at 1, so the label stops at 100 and not at
    // 200.
    EXPECT_FLOAT_EQ(label.anchoredPosition.x, 100.f);
    // After 1 s of 1.2 s the y travel is about 0.83 * 40 = 33.
    EXPECT_LT(label.anchoredPosition.y, 40.f);
    EXPECT_TRUE(ft.pools[0].objects[0]->activeSelf());
    // 75 frames make 1.25 s, just over the 1.2 s duration.
    frames(15);
    EXPECT_FALSE(ft.pools[0].objects[0]->activeSelf());
    // The label is back at zero once the text ends, so the next text in this slot doesn't start
    // displaced.
    EXPECT_EQ(label.anchoredPosition, Vec2(0.f));

    ft.show(1, {0.f, 0.f, 10.f}, "offset");
    FloatingTextComponent& b = *ft.pools[1].texts[0];
    EXPECT_EQ(b.startPosition, Vec3(0.f, 2.f, 10.f));
    EXPECT_EQ(b.layoutRect->anchoredPosition, Vec2(rig.camera->worldToScreenPoint({0.f, 2.f, 10.f})));
    EXPECT_TRUE(b.outline->enabled());
    EXPECT_EQ(b.outline->effectColor, (Color{1.f, 0.f, 0.f, 1.f}));
}

TEST_F(FloatingTextTest, AFinishedTextFreesItsSlotAtOnce) {
    FloatingTextRig rig(engine, makeStyles(1, 0.25f), 1);
    engine.startPending();
    FloatingText::TextPool& pool = rig.service->pools[0];
    rig.service->show(0, {0.f, 0.f, 10.f}, "first");
    GameObject* askerObj = engine.createObject("asker");
    auto* asker = askerObj->addComponent<AskWhenFinished>();
    asker->watched = pool.texts[0].get();
    asker->startRoutine(asker->watch());  // runs after the text's routine in every frame
    // The first text ends after about 15 of these frames, which leaves ample time for the second
    // request.
    frames(30);
    // Without this check the pool size below would be 1 even if no second text had been asked for.
    ASSERT_TRUE(asker->asked);
    EXPECT_EQ(pool.objects.size(), 1u) << "a text asked for in the frame another ended grew the pool";
    EXPECT_EQ(pool.texts[0]->text->text, "next");
}

TEST_F(FloatingTextTest, AnchorBehindTheCameraHidesTheTextAndItsIconWithoutFreeingIt) {
    auto styles = makeStyles(1, 0.5f);
    styles->entries[0].useIcon = true;
    FloatingTextRig rig(engine, styles, 1);
    engine.startPending();
    rig.service->show(0, {0.f, 0.f, -10.f}, "behind");
    FloatingText::TextPool& pool = rig.service->pools[0];
    // The slot stays taken while the anchor is out of view; only the drawing is switched off.
    EXPECT_TRUE(pool.objects[0]->activeSelf());
    EXPECT_FALSE(pool.texts[0]->text->enabled());
    EXPECT_FALSE(pool.texts[0]->icon->enabled()) << "the icon of a text behind the camera is drawn";
    rig.camera->transform().setEulerAngles({0.f, 180.f, 0.f});  // turn round: it comes into view
    // Visibility follows the camera during a frame, so the turn shows only after one has run.
    frames(1);
    EXPECT_TRUE(pool.texts[0]->text->enabled());
    EXPECT_TRUE(pool.texts[0]->icon->enabled());
}

TEST_F(FloatingTextTest, DisableAllFreesEveryText) {
    // Five seconds is far longer than the test runs, so only hideAll can free these texts. Two
    // slots per style are exactly filled by the loop.
    FloatingTextRig rig(engine, makeStyles(2, 5.f), 2);
    engine.startPending();
    FloatingText& ft = *rig.service;
    for (int style = 0; style < 2; ++style)
        for (int i = 0; i < 2; ++i) ft.show(style, {0.f, 0.f, 10.f}, "x");
    ft.hideAll();
    EXPECT_EQ(active(ft.pools[0]), 0);
    EXPECT_EQ(active(ft.pools[1]), 0);
    frames(1);
    ft.show(0, {0.f, 0.f, 10.f}, "again");
    EXPECT_EQ(ft.pools[0].objects.size(), 2u);
    EXPECT_EQ(ft.pools[0].texts[0]->text->text, "again");
}

TEST_F(FloatingTextTest, StyleListChosenByTheExactScreenSize) {
    struct Case {
        int w, h, list;
        std::string_view line;
    };
    const Case cases[] = {
        {1242, 2688, 0, "iPhoneX"}, {1125, 2436, 0, "iPhoneX"}, {828, 1792, 0, "iPhoneX"},  {2688, 1242, 3, ""},
        {1536, 2048, 1, "iPad"},    {1200, 1600, 1, "iPad"},    {1242, 2208, 2, "iPhone7"}, {390, 844, 3, ""},
    };
    for (const Case& c : cases) {
        // A value no case expects, so an empty result proves that screenClass wrote the line
        // itself.
        std::string_view line = "unset";
        EXPECT_EQ(FloatingText::screenClass(c.w, c.h, &line), c.list) << c.w << " x " << c.h;
        EXPECT_EQ(line, c.line) << c.w << " x " << c.h;
    }

    // On start: the chosen list, and one line in the log.
    Screen::set(1242, 2688);
    FloatingTextRig rig(engine, makeStyles(1, 1.f), 1);
    auto ipad = makeStyles(4, 1.f);
    // Entry 0 is the one 1242 x 2688 selects. Its four styles differ from the rig's single one, so
    // the pool count tells which list was used.
    rig.service->stylesPerScreenClass[0] = ipad;
    engine.startPending();
    EXPECT_EQ(rig.service->activeStyles, ipad);
    EXPECT_EQ(rig.service->pools.size(), 4u);
    EXPECT_TRUE(log.contains("iPhoneX"));
}

TEST_F(FloatingTextTest, MissingStyleListOrStyleIsAContentError) {
    FloatingTextRig rig(engine, makeStyles(2, 1.f), 1);
    rig.service->stylesPerScreenClass.resize(2);  // the default screen uses entry 3
    engine.startPending();
    // A missing list is counted as an error at start and doesn't throw there; the later call to
    // show does.
    EXPECT_EQ(engine.contentErrorCount(), 1u);
    EXPECT_THROW(rig.service->show(0, {}, "x"), ContentError);
}

}  // namespace
}  // namespace nb

namespace nb {
namespace {

// The game names the styles it shows; every shipped style list must hold them at those places.
TEST(FloatingTextStyles, NamedStylesMatchEveryShippedStyleList) {
    const std::pair<FloatingTextStyle, std::string_view> named[] = {
        {FloatingTextStyle::Heal, "Heal"},       {FloatingTextStyle::Damage, "Damage"},
        {FloatingTextStyle::Failed, "Failed"},   {FloatingTextStyle::Miss, "Miss"},
        {FloatingTextStyle::Minus, "Minus"},     {FloatingTextStyle::Coin, "Coin"},
        {FloatingTextStyle::Merge, "Merge"},     {FloatingTextStyle::Clear, "Clear"},
        {FloatingTextStyle::Perfect, "Perfect"}, {FloatingTextStyle::Info, "Info"}};
    const std::filesystem::path styles = GameApp::findContentDir() / "styles";
    int lists = 0;
    for (const auto& entry : std::filesystem::directory_iterator(styles)) {
        std::ifstream in(entry.path());
        const Json list = Json::parse(in);
        const Json& entries = list.at("scriptableText");
        for (auto [style, name] : named) {
            // Stops the test before the lookup below could index past the end of a list that is
            // too short.
            ASSERT_LT(size_t(style), entries.size()) << entry.path().filename();
            EXPECT_EQ(entries[size_t(style)].at("textTypeName"), name) << entry.path().filename();
        }
        ++lists;
    }
    // Also catches an empty folder, where the loop would check nothing. The number must change
    // whenever a style list is added or removed.
    EXPECT_EQ(lists, 4);
}

}  // namespace
}  // namespace nb
