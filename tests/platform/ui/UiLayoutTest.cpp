/*
 * Checks UI layout arithmetic by comparing computed rectangles and scale factors with numbers
 * worked out by hand, without a GL context. Two tests build a small object tree under a canvas,
 * run engine frames and read the results from RectTransform; the scale test calls a lone Canvas
 * directly. The screen size is shared by the whole process, so the tests that set it hold a
 * ScreenGuard. Rebuild counts are compared with a value taken after the first frame, which does
 * the initial build.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"

namespace nb {
namespace {

// Puts back the size and DPI scale found at construction, even when a test returns early. Declare
// it before the Engine, so that it is destroyed last and the objects under test never see the old
// size return.
class ScreenGuard {
public:
    ScreenGuard(int w, int h) : w_(Screen::width()), h_(Screen::height()), dpi_(Screen::dpiScale()) {
        Screen::set(w, h);
    }
    ~ScreenGuard() { Screen::set(w_, h_, dpi_); }

private:
    int w_, h_;
    float dpi_;
};

struct RectCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    UiRect atPhone;   // 390 x 844 pixels: scale 1, canvas 390 x 844
    UiRect atTablet;  // 780 x 1040 pixels, matching width: scale 2, canvas 390 x 520
};

// Coordinates start at the lower left. A size is the anchor span times the parent's size plus
// sizeDelta, and anchoredPosition places the pivot. Bottom bar: width 390 - 20 = 370, x = 195 -
// 0.5 * 370 = 10. Offset pivot: x = 195 - 0.25 * 100 = 170, y = 100 - 0.75 * 40 = 70.
const RectCase kRectCases[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 50}, {0, 0}, {95, 397, 200, 50}, {95, 235, 200, 50}},
    {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {120, 40}, {10, -20}, {10, 784, 120, 40}, {10, 460, 120, 40}},
    {"top-right, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {60, 60}, {-5, -5}, {325, 779, 60, 60}, {325, 455, 60, 60}},
    {"bottom bar stretched across",
     {0, 0},
     {1, 0},
     {0.5f, 0},
     {-20, 80},
     {0, 10},
     {10, 10, 370, 80},
     {10, 10, 370, 80}},
    {"full stretch with insets",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {-40, -100},
     {0, -10},
     {20, 40, 350, 744},
     {20, 40, 350, 420}},
    {"offset pivot", {0.5f, 0}, {0.5f, 0}, {0.25f, 0.75f}, {100, 40}, {0, 100}, {170, 70, 100, 40}, {170, 70, 100, 40}},
};

void expectRect(const UiRect& got, const UiRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

TEST(UiLayout, RectsFollowAnchorsPivotAndSizeAtTwoScreenSizes) {
    ScreenGuard screen(390, 844);
    Engine engine;
    UiSystem ui(engine, UiBackend::Null);
    engine.addSystem(&ui);
    GameObject* canvasObject = engine.createObject("canvas");
    canvasObject->addComponent<Canvas>();  // reference 390 x 844, match width
    std::vector<RectTransform*> rects;
    for (const RectCase& c : kRectCases) {
        GameObject* o = engine.createObject(c.name, &canvasObject->transform());
        auto* r = o->addComponent<RectTransform>();
        r->anchorMin = c.anchorMin;
        r->anchorMax = c.anchorMax;
        r->pivot = c.pivot;
        r->sizeDelta = c.sizeDelta;
        r->anchoredPosition = c.anchoredPosition;
        rects.push_back(r);
    }
    // A child fills its parent less 5 units on each side.
    GameObject* inner = engine.createObject("inner", &rects[0]->transform());
    auto* innerRect = inner->addComponent<RectTransform>();
    innerRect->stretch(5, 5, 5, 5);

    engine.frame(1.0 / 60);
    for (size_t i = 0; i < rects.size(); ++i) {
        expectRect(rects[i]->rect(), kRectCases[i].atPhone, std::string(kRectCases[i].name) + " on the phone");
        expectRect(rects[i]->screenRect(), kRectCases[i].atPhone, std::string(kRectCases[i].name) + " phone pixels");
    }
    expectRect(innerRect->rect(), {100, 402, 190, 40}, "inset child on the phone");

    // The same objects are laid out again, so this also checks that a resize reaches existing
    // elements. The scale is 780 / 390 = 2, which leaves 1040 / 2 = 520 units of height.
    Screen::set(780, 1040);
    engine.frame(1.0 / 60);
    for (size_t i = 0; i < rects.size(); ++i) {
        expectRect(rects[i]->rect(), kRectCases[i].atTablet, std::string(kRectCases[i].name) + " on the tablet");
        expectRect(rects[i]->screenRect(), kRectCases[i].atTablet.scaled(2.f),
                   std::string(kRectCases[i].name) + " tablet pixels");
    }
    // The parent (95, 235, 200, 50) less 5 on each side: the corner moves by 5 and each dimension
    // shrinks by 10.
    expectRect(innerRect->rect(), {100, 240, 190, 40}, "inset child on the tablet");

    // contains() works in screen pixels; the rectangle's lower-left edge is inside, its upper-right is not.
    const UiRect s = rects[0]->screenRect();  // (190, 470) .. (590, 570)
    EXPECT_TRUE(rects[0]->contains({190, 470}));
    EXPECT_TRUE(rects[0]->contains(s.center()));
    // y = 520 is mid-height, so the exclusive right edge alone decides.
    EXPECT_FALSE(rects[0]->contains({590, 520}));
    // (105, 245) is inside the rectangle in canvas units but left of its pixel edge at 190.
    EXPECT_FALSE(rects[0]->contains({95 + 10, 235 + 10}));  // canvas units are not pixels here
}

// The expected blend is (w / 390)^(1 - match) * (h / 844)^match. For 780 x 1040 at 0.5 that is
// sqrt(2 * 1.232) = 1.570; a plain average would give 1.616, which the tolerance rejects.
TEST(UiLayout, ScaleWithScreenSizeBlendsWidthAndHeightInLogSpace) {
    Canvas c;
    const struct {
        int w, h;
        float match, scale;
    } cases[] = {
        {390, 844, 0.f, 1.f},
        {780, 1688, 0.f, 2.f},
        {780, 1688, 1.f, 2.f},
        {780, 1040, 0.f, 2.f},
        {780, 1040, 1.f, 1040.f / 844.f},
        {780, 1040, 0.5f, std::sqrt(2.f * 1040.f / 844.f)},
    };
    for (auto k : cases) {
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.scaleFactorFor(k.w, k.h), k.scale, 1e-4f) << k.w << "x" << k.h << " match " << k.match;
    }
    // Expand: the reference rectangle fits inside any screen, narrow, tall or turned sideways.
    c.screenMatchMode = CanvasMatchMode::Expand;
    for (auto [w, h] : {std::pair{320, 568}, {300, 900}, {1024, 768}, {2048, 2732}, {844, 390}}) {
        const float s = c.scaleFactorFor(w, h);
        EXPECT_LE(390.f * s, float(w) + 1e-3f) << w << "x" << h;
        EXPECT_LE(844.f * s, float(h) + 1e-3f) << w << "x" << h;
        // One side must touch the screen edge; without this check a scale of 0 would satisfy both
        // limits above. For 1024 x 768 the ratios are 2.626 and 0.910, so the height touches.
        EXPECT_TRUE(std::abs(390.f * s - float(w)) < 1e-3f || std::abs(844.f * s - float(h)) < 1e-3f);
    }
    c.scaleMode = CanvasScaleMode::ConstantPixelSize;
    c.constantScaleFactor = 3.f;
    EXPECT_FLOAT_EQ(c.scaleFactorFor(780, 1040), 3.f);
}

TEST(UiLayout, ChangesToFieldsAndHierarchyAreSeenWithoutRebuildingEveryFrame) {
    ScreenGuard screen(390, 844);
    Engine engine;
    UiSystem ui(engine, UiBackend::Null);
    engine.addSystem(&ui);
    GameObject* canvasObject = engine.createObject("canvas");
    canvasObject->addComponent<Canvas>();
    GameObject* panel = engine.createObject("panel", &canvasObject->transform());
    auto* panelRect = panel->addComponent<RectTransform>();
    panelRect->sizeDelta = {200, 200};
    GameObject* label = engine.createObject("label", &panel->transform());
    auto* labelRect = label->addComponent<RectTransform>();
    labelRect->stretch();
    engine.frame(1.0 / 60);
    const uint64_t builds = ui.stats().structureRebuilds;
    for (int i = 0; i < 5; ++i) engine.frame(1.0 / 60);
    EXPECT_EQ(ui.stats().structureRebuilds, builds) << "a frame where nothing changed rebuilds nothing";

    // A field written directly by game code is picked up by the next layout, children included.
    panelRect->anchoredPosition = {50, 0};
    // No frame runs between the write and this read, so rect() itself has to bring the layout up
    // to date. The panel's centre moves to x = 195 + 50 = 245, its left edge to 145.
    expectRect(labelRect->rect(), {145, 322, 200, 200}, "after moving the parent");

    // Reparenting (no activation change) is noticed.
    label->transform().setParent(&canvasObject->transform());
    expectRect(labelRect->rect(), {0, 0, 390, 844}, "after reparenting to the canvas");
    EXPECT_GT(ui.stats().structureRebuilds, builds);

    // So is an element that was live outside any canvas and is moved into one.
    GameObject* loose = engine.createObject("loose");
    auto* looseRect = loose->addComponent<RectTransform>();
    looseRect->sizeDelta = {10, 10};
    // This frame runs while the element has no canvas above it, so the move below cannot pass
    // merely because the element is new.
    engine.frame(1.0 / 60);
    loose->transform().setParent(&panel->transform());
    // Centred on the panel's centre (245, 422): 245 - 5 = 240 and 422 - 5 = 417.
    expectRect(looseRect->rect(), {240, 417, 10, 10}, "moved into the panel");
}

}  // namespace
}  // namespace nb
