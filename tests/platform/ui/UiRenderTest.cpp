// Headless frames drawn through the GL backend and read back.

#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/services/TempDir.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace nb {
namespace {

using Pixels = std::vector<std::array<uint8_t, 4>>;

// Equal to the canvas reference size, so the scale is 1 and a canvas unit is one pixel; the tests
// use the same numbers for element rectangles and pixel probes.
constexpr int kW = 390, kH = 844;

// Tests add elements under canvas_, call drawFrame() and probe the pixels it returns. Fields
// changed between frames must show in the next one with no further call.
class UiRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedW_ = Screen::width(), savedH_ = Screen::height();
        Screen::set(kW, kH);
        std::string error;
        gl_ = test::GlTestContext::create(kW, kH, &error);
        // A fatal failure here leaves ui_ and canvas_ null; GoogleTest then skips the test body
        // but still runs TearDown().
        ASSERT_TRUE(gl_) << error;
        ui_ = std::make_unique<UiSystem>(engine_, UiBackend::OpenGL);
        engine_.addSystem(ui_.get());
        canvas_ = engine_.createObject("canvas");
        canvas_->addComponent<Canvas>();
    }
    void TearDown() override {
        // Released before gl_, whose framebuffer it draws into. After a failed SetUp() both may be
        // null, and reset() then does nothing.
        ui_.reset();
        engine_.destroyAll();
        gl_.reset();
        Screen::set(savedW_, savedH_);
    }

    GameObject* element(const char* name, GameObject* parent, UiRect rectOnCanvas) {
        GameObject* o = engine_.createObject(name, &parent->transform());
        auto* r = o->addComponent<RectTransform>();
        // With the anchors and the pivot all at the lower-left corner, anchoredPosition is the
        // rectangle's own corner and sizeDelta its full size, so rectOnCanvas carries over
        // unchanged.
        r->anchorMin = r->anchorMax = {0, 0};
        r->pivot = {0, 0};
        r->anchoredPosition = rectOnCanvas.min();
        r->sizeDelta = rectOnCanvas.size();
        return o;
    }
    // Positions of children are given on the canvas; keep parents at the canvas origin for that.
    GameObject* panel(const char* name, Color color) {
        GameObject* o = engine_.createObject(name, &canvas_->transform());
        o->addComponent<RectTransform>()->stretch();
        auto* img = o->addComponent<UiImage>();
        img->color = color;
        return o;
    }
    Pixels drawFrame(Color clear = {0, 0, 0, 1}) {
        // The UI is drawn over what the framebuffer holds, so the last frame's pixels have to go
        // first; clear() also binds the framebuffer and resets depth to 1.
        gl_->clear(clear.r, clear.g, clear.b);
        engine_.frame(1.0 / 60);
        return gl_->readPixels();
    }
    // Row 0 is the bottom one: (200, 400) is index 400 * 390 + 200 = 156200. The result refers
    // into px, so px must outlive it.
    static const std::array<uint8_t, 4>& at(const Pixels& px, int x, int y) { return px[size_t(y) * kW + size_t(x)]; }
    // Compares the colour channels one by one and ignores alpha; the tolerance is in steps of
    // 1/255.
    static bool near(const std::array<uint8_t, 4>& p, int r, int g, int b, int tol = 8) {
        return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
    }

    Engine engine_;
    std::unique_ptr<test::GlTestContext> gl_;
    std::unique_ptr<UiSystem> ui_;
    GameObject* canvas_ = nullptr;
    int savedW_ = 0, savedH_ = 0;
};

TEST_F(UiRenderTest, WhiteLabelOnADarkPanelDrawsOnlyInsideItsRect) {
    GameObject* p = panel("panel", {0.1f, 0.1f, 0.15f, 1});
    const UiRect labelRect{95, 372, 200, 100};
    auto* label = element("label", p, labelRect)->addComponent<Text>();
    label->text = "42";
    label->fontSize = 80;
    label->alignment = TextAnchor::MiddleCenter;
    label->color = {1, 1, 1, 1};

    const Pixels px = drawFrame();
    int whiteInside = 0, brightOutside = 0, panelOutside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto& c = at(px, x, y);
            // Pixels are tested at their centres, so a rectangle with whole-number edges holds
            // exactly width * height of them, here 20000. The exact panel count below relies on
            // this.
            const bool inside = labelRect.contains({x + 0.5f, y + 0.5f});
            if (inside && near(c, 255, 255, 255, 3)) ++whiteInside;
            // The panel reads as about (26, 26, 38), so these limits sit a little above it and
            // still catch faint glyph edges.
            if (!inside && (c[0] > 40 || c[1] > 40 || c[2] > 50)) ++brightOutside;
            if (!inside && near(c, 26, 26, 38, 2)) ++panelOutside;
        }
    EXPECT_GT(whiteInside, 400) << "the digits' strokes are drawn in the text colour";
    EXPECT_EQ(brightOutside, 0) << "nothing of the label leaks out of its rectangle";
    EXPECT_EQ(panelOutside, kW * kH - int(labelRect.width * labelRect.height)) << "the panel covers the rest";
    // One canvas, one font, no sprite switches: a single draw call.
    EXPECT_EQ(ui_->stats().drawCalls, 1);
    EXPECT_EQ(ui_->stats().canvasesDrawn, 1);
}

TEST_F(UiRenderTest, HalfFilledBarShowsTheFillColourOnItsLeftHalfOnly) {
    GameObject* p = panel("hud", {0, 0, 0, 1});
    const UiRect barRect{45, 400, 300, 40};
    element("track", p, barRect)->addComponent<UiImage>()->color = {0.3f, 0.3f, 0.3f, 1};
    auto* fill = element("fill", p, barRect)->addComponent<UiImage>();
    fill->color = {1, 0, 0, 1};
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->fillOrigin = FillOrigin::Left;
    fill->fillAmount = 0.5f;

    // Probes at mid-height, at x = 120 and x = 270; the half fill covers 45 to 195. The track's
    // 0.3 * 255 = 76.5 reads as about 77.
    const int y = 420, x25 = 45 + 75, x75 = 45 + 225;
    Pixels px = drawFrame();
    EXPECT_TRUE(near(at(px, x25, y), 255, 0, 0)) << "25 % along is filled";
    EXPECT_TRUE(near(at(px, x75, y), 77, 77, 77)) << "75 % along shows the track";

    // The game moves the bar: from the right, 30 %.
    fill->fillOrigin = FillOrigin::Right;
    // 30 % of 300 is 90 units, so the fill now covers x from 255 to 345; the probes at 225 and 300
    // lie on either side of its edge.
    fill->fillAmount = 0.3f;
    px = drawFrame();
    EXPECT_TRUE(near(at(px, x25, y), 77, 77, 77));
    EXPECT_TRUE(near(at(px, 45 + 180, y), 77, 77, 77)) << "60 % along is short of a 30 % fill from the right";
    EXPECT_TRUE(near(at(px, 45 + 255, y), 255, 0, 0)) << "85 % along is filled";
}

TEST_F(UiRenderTest, InactivePanelIsNotDrawnAndShowsAgainWhenActivated) {
    panel("background", {0, 0, 1, 1});
    // Both panels cover the whole canvas, so a single pixel tells which was drawn last.
    GameObject* popup = panel("popup", {0, 1, 0, 1});
    Pixels px = drawFrame();
    EXPECT_TRUE(near(at(px, 200, 400), 0, 255, 0));

    popup->setActive(false);
    px = drawFrame();
    EXPECT_TRUE(near(at(px, 200, 400), 0, 0, 255)) << "the hidden popup no longer draws";

    popup->setActive(true);
    px = drawFrame();
    EXPECT_TRUE(near(at(px, 200, 400), 0, 255, 0));
}

TEST_F(UiRenderTest, ChildrenDrawOverParentsAndHigherSortOrderOverLower) {
    GameObject* back = panel("back", {1, 0, 0, 1});
    // The child covers only the lower-left 100 x 100: (50, 50) tests child over parent, (200, 400)
    // tests one canvas over the other.
    element("child", back, {0, 0, 100, 100})->addComponent<UiImage>()->color = {0, 1, 0, 1};
    // A second canvas, created later but with a lower sort order: drawn first, so hidden.
    GameObject* under = engine_.createObject("under canvas");
    under->addComponent<Canvas>()->sortOrder = -1;
    element("under", under, {0, 0, 390, 844})->addComponent<UiImage>()->color = {0, 0, 1, 1};
    Pixels px = drawFrame();
    EXPECT_TRUE(near(at(px, 50, 50), 0, 255, 0));
    EXPECT_TRUE(near(at(px, 200, 400), 255, 0, 0));

    // Written after both canvases have been drawn, so the order cannot be fixed at creation or at
    // the first frame.
    under->getComponent<Canvas>()->sortOrder = 5;
    px = drawFrame();
    EXPECT_TRUE(near(at(px, 50, 50), 0, 0, 255)) << "the raised canvas now covers the other";
}

TEST_F(UiRenderTest, SteadyFramesUploadNothingAndATextChangeRebuildsOnce) {
    GameObject* p = panel("hud", {0, 0, 0, 1});
    auto* score = element("score", p, {0, 700, 390, 100})->addComponent<Text>();
    score->setNumber(0);
    drawFrame();
    // A copy taken after the first frame, which does the initial build. uploads and meshRebuilds
    // are running totals and so are compared with it; drawCalls covers one frame and is still 1
    // after four.
    const auto before = ui_->stats();
    for (int i = 0; i < 3; ++i) {
        score->setNumber(0);
        drawFrame();
    }
    EXPECT_EQ(ui_->stats().uploads, before.uploads);
    EXPECT_EQ(ui_->stats().meshRebuilds, before.meshRebuilds);
    EXPECT_EQ(ui_->stats().drawCalls, 1) << "unchanged canvases still draw";

    score->setNumber(12);
    drawFrame();
    // The second frame shows that the change is used up: if the text still counted as changed, the
    // totals would rise by 2.
    drawFrame();
    EXPECT_EQ(ui_->stats().uploads, before.uploads + 1);
    EXPECT_EQ(ui_->stats().meshRebuilds, before.meshRebuilds + 1);
}

TEST_F(UiRenderTest, OutlineDrawsAroundTheGlyphsInItsColour) {
    GameObject* p = panel("hud", {0, 0, 0, 1});
    const UiRect r{45, 300, 300, 200};
    GameObject* o = element("title", p, r);
    auto* t = o->addComponent<Text>();
    t->text = "8";
    t->fontSize = 160;
    t->alignment = TextAnchor::MiddleCenter;
    // The count of zero before the outline is added shows that the text itself never passes for
    // blue, so later counts are the ring alone.
    auto countBlue = [&](const Pixels& px) {
        int n = 0;
        for (int y = int(r.y); y < int(r.yMax()); ++y)
            for (int x = int(r.x); x < int(r.xMax()); ++x)
                if (near(at(px, x, y), 0, 0, 255, 10)) ++n;
        return n;
    };
    EXPECT_EQ(countBlue(drawFrame()), 0);
    auto* outline = o->addComponent<Outline>();
    outline->effectColor = {0, 0, 1, 1};
    outline->effectDistance = {6, -6};
    EXPECT_GT(countBlue(drawFrame()), 300) << "a 6-unit blue ring around the 8";
    // A text faded out takes its outline along: no ring stays where the text was.
    t->color.a = 0.f;
    EXPECT_EQ(countBlue(drawFrame()), 0) << "the outline of a transparent text is drawn";
    t->color.a = 0.5f;
    // An opaque outline on half-transparent text comes out at the text's alpha, 0.5; the rule is
    // checked directly, without drawing.
    EXPECT_EQ(outlineFor(outline->effectColor, t->color).a, 0.5f);
}

TEST_F(UiRenderTest, SpriteFromAPngKeepsItsAspectAndTintsByColour) {
    // A 2 x 1 PNG: red on the left, blue on the right.
    test::TempDir dir;
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
    // The last argument is the row stride: 2 pixels * 4 bytes = 8.
    ASSERT_TRUE(stbi_write_png((dir / "flag.png").string().c_str(), 2, 1, 4, rgba, 8));
    std::ofstream(dir / "broken.png") << "not a png";
    test::TestLoadContext ctx(engine_, dir.path());
    auto sprite = Sprite::loadAsset("flag.png", ctx);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width(), 2);
    EXPECT_EQ(sprite->height(), 1);
    // Uses try and catch because the message is checked too: it has to name the bad file.
    // ADD_FAILURE() reports the case where nothing is thrown.
    try {
        Sprite::loadAsset("broken.png", ctx);
        ADD_FAILURE() << "a broken image loads";
    } catch (const ContentLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.png"), std::string::npos) << e.what();
    }

    GameObject* p = panel("hud", {0, 0, 0, 1});
    auto* img = element("flag", p, {95, 322, 200, 200})->addComponent<UiImage>();
    img->sprite = sprite;
    img->preserveAspect = true;  // 200 x 100, centred: y 372 .. 472
    Pixels px = drawFrame();
    // The probes are 5 pixels in from either end, far from the middle where the two texels meet.
    EXPECT_TRUE(near(at(px, 100, 422), 255, 0, 0, 30));
    EXPECT_TRUE(near(at(px, 290, 422), 0, 0, 255, 30));
    EXPECT_TRUE(near(at(px, 195, 340), 0, 0, 0)) << "letterboxed: the square's bottom strip stays clear";
    EXPECT_TRUE(near(at(px, 195, 500), 0, 0, 0));

    // The tint multiplies the sprite's colour: 255 * 0.5 = 127.5, read as about 128.
    img->color = {0.5f, 0.5f, 0.5f, 1};
    px = drawFrame();
    EXPECT_TRUE(near(at(px, 100, 422), 128, 0, 0, 30));
}

// World-space text, seen by a camera at z = -5 looking along +Z.
class TextMeshRenderTest : public UiRenderTest {
protected:
    void SetUp() override {
        UiRenderTest::SetUp();
        // An ASSERT in the base SetUp() returns only from that function; without this check the
        // lines below would use null canvas_ and ui_.
        if (HasFatalFailure()) return;
        canvas_->setActive(false);
        const Mat4 view = glm::lookAtLH(Vec3(0, 0, -5), Vec3(0, 0, 0), Vec3(0, 1, 0));
        // At distance 5 a 60 degree view is 2 * 5 * tan(30) = 5.77 units high, so one unit at z =
        // 0 is about 146 pixels. The _NO form maps depth to -1 .. 1, GL's default clip range.
        const Mat4 proj = glm::perspectiveLH_NO(glm::radians(60.f), float(kW) / float(kH), 0.3f, 100.f);
        ui_->setWorldViewProjection(proj * view);
        label_ = engine_.createObject("ball label");
        mesh_ = label_->addComponent<TextMesh>();
        mesh_->text = "7";
        mesh_->fontSize = 10;
        mesh_->characterSize = 2.f;  // fontSize 10 x 2 / 10: 2 units tall
        mesh_->color = {1, 1, 0, 1};
        label_->transform().lookAt(Vec3(0, 0, -5));  // faces the camera
    }
    // Counts columns 0 to x - 1, so passing kW takes in the whole image.
    int yellowLeftOf(const Pixels& px, int x) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int i = 0; i < x; ++i)
                if (near(at(px, i, y), 255, 255, 0, 40)) ++n;
        return n;
    }
    int yellowRightOf(const Pixels& px, int x) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int i = x; i < kW; ++i)
                if (near(at(px, i, y), 255, 255, 0, 40)) ++n;
        return n;
    }
    GameObject* label_ = nullptr;
    TextMesh* mesh_ = nullptr;
};

TEST_F(TextMeshRenderTest, FacesTheCameraWhenLookingAtItAndReadsLeftToRight) {
    Pixels px = drawFrame();
    EXPECT_GT(yellowLeftOf(px, kW), 500) << "the digit is drawn";
    // Anchored at its left edge, the text runs to the camera's right from the label's origin.
    mesh_->anchor = TextAnchor::MiddleLeft;
    px = drawFrame();
    // The label's origin projects to the centre column, 195; the 2-pixel margins keep a soft glyph
    // edge there from upsetting the counts.
    EXPECT_GT(yellowRightOf(px, kW / 2 + 2), 500);
    EXPECT_EQ(yellowLeftOf(px, kW / 2 - 2), 0) << "a mirrored label would extend to the left";
}

TEST_F(TextMeshRenderTest, IsHiddenBehindNearerSceneDepthAndLeavesDepthWritesOn) {
    // drawFrame() would reset depth to 1, so clear and frame are called separately here.
    gl_->clear(0, 0, 0, 0.f);  // the 3D pass left something nearer than everything
    engine_.frame(1.0 / 60);
    EXPECT_EQ(yellowLeftOf(gl_->readPixels(), kW), 0);
    // Starts as GL_FALSE so that a query which writes nothing cannot pass. It has to be read
    // before the next drawFrame(), because clear() turns depth writes on itself.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE) << "the UI puts the renderer's depth writes back";

    // Moving the label re-transforms it without laying it out again.
    const uint64_t layouts = mesh_->layoutCount();
    // 0.8 units is about 117 pixels, so the origin lands near column 312. The label is then aimed
    // again, since the direction to the camera has changed.
    label_->transform().setPosition({0.8f, 0, 0});
    label_->transform().lookAt(Vec3(0, 0, -5));
    const Pixels px = drawFrame();
    EXPECT_GT(yellowRightOf(px, kW / 2 + 20), 500);
    EXPECT_EQ(mesh_->layoutCount(), layouts);
}

TEST_F(TextMeshRenderTest, ManyLabelsOfOneFontAreOneDrawCall) {
    for (int i = 0; i < 20; ++i) {
        // label_ itself stays in the scene, so 21 labels at different positions have to share the
        // one draw call.
        GameObject* o = engine_.instantiate(*label_);
        o->getComponent<TextMesh>()->setNumber(i);
        // Rows of five: i = 7 gives row 1, column 2, hence x = 0 and y = -1.
        const int row = i / 5;
        o->transform().setPosition({float(i % 5) - 2.f, float(row) - 2.f, 3.f});
    }
    drawFrame();
    EXPECT_EQ(ui_->stats().drawCalls, 1);
}

}  // namespace
}  // namespace nb
