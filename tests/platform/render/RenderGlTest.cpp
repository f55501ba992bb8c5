// Frames drawn by the OpenGL backend under the offscreen driver (skipped where no GL context exists).
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/Texture.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/platform/render/TestScene.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

using test::addShape;
using test::nearColor;
using test::rgbAt;

// Helpers that place a camera and work out which image pixel a world point covers, so that a test
// need not hard-code it.
class RenderFrame : public test::GlFixture {
protected:
    Camera* addCamera(Vec3 pos, Vec3 euler = Vec3(0.f)) {
        GameObject* go = engine().createObject("cam");
        go->transform().setPosition(pos);
        go->transform().setEulerAngles(euler);
        return go->addComponent<Camera>();
    }
    // The image pixel (top row first) where a world point lands.
    static glm::ivec2 pixelOf(const Camera& c, Vec3 world) {
        // Screen y counts from the bottom and image rows from the top, hence the flip: with height
        // 240, y = 200.5 becomes row 240 - 1 - 200 = 39. The point must be in view, or the result
        // falls outside the image.
        const Vec3 s = c.worldToScreenPoint(world);
        return {int(s.x), Screen::height() - 1 - int(s.y)};
    }
};

// A lit sphere straight ahead, the light shining along the view.
void checkLitSphere(Engine& engine, Renderer& renderer, const std::function<PixelImage()>& frame) {
    RenderSettings& s = renderer.settings();
    s.setAmbientColor(Color{0.2f, 0.2f, 0.2f, 1});
    s.setFog(false);
    // Fog is off, yet its colour is still set, because the frame is cleared with that colour
    // either way; the corner checks below rely on it.
    s.setFogColor(Color{0.1f, 0.3f, 0.5f, 1});
    GameObject* camObj = engine.createObject("cam");
    camObj->transform().setPosition({0.f, 0.f, -3.f});
    camObj->addComponent<Camera>();
    auto* light = engine.createObject("sun")->addComponent<Light>();  // shines along +Z, into the view
    light->color = Color{0.6f, 0.6f, 0.6f, 1};
    light->intensity = 1.f;
    const Color albedo{0.5f, 0.2f, 0.1f, 1};
    addShape(engine, "ball", "sphere", Material::create(ShaderKind::Lit, albedo), Vec3(0.f));

    const PixelImage im = frame();
    ASSERT_EQ(im.width, 160);
    ASSERT_EQ(im.height, 240);
    // Facing the light and the eye: full diffuse plus the whole highlight (0.25 of the light).
    const Vec3 a{albedo.r, albedo.g, albedo.b};
    // Per channel this is albedo * (0.2 ambient + 0.6 light) + 0.15 highlight. Red gives 0.5 * 0.8
    // + 0.15 = 0.55, green 0.31 and blue 0.23.
    const Vec3 expected = a * (Vec3(0.2f) + Vec3(0.6f)) + Vec3(0.6f) * 0.25f;
    EXPECT_TRUE(nearColor(rgbAt(im, 80, 120), expected, 3.f / 255.f));
    EXPECT_TRUE(nearColor(rgbAt(im, 0, 0), {0.1f, 0.3f, 0.5f}, 1.f / 255.f)) << "the clear colour is the fog colour";
    EXPECT_TRUE(nearColor(rgbAt(im, 159, 239), {0.1f, 0.3f, 0.5f}, 1.f / 255.f));
    // Towards the rim the surface turns from the light: darker than the centre, still lit by ambient.
    const Vec3 rim = rgbAt(im, 80, 120 - 30);  // the sphere is about 35 pixels in radius
    EXPECT_LT(rim.r, expected.r - 0.1f);
    EXPECT_GT(rim.r, a.r * 0.2f - 0.02f);
}

TEST_F(RenderFrame, LitSphereCentreAndClearedCorner) {
    // The lambda lends the free function the fixture's protected frame(), which it could not call
    // itself.
    checkLitSphere(engine(), renderer(), [this] { return frame(); });
}

class RenderFrameGles : public RenderFrame {
protected:
    // SetUp calls this virtual method after construction, so the override takes effect; the third
    // value asks for an OpenGL ES context.
    HeadlessOptions options() const override { return HeadlessOptions{160, 240, true}; }
};

TEST_F(RenderFrameGles, TheEsContextDrawsTheSameSphere) {
    EXPECT_TRUE(renderer().isGles()) << "asked for OpenGL ES 3 first; " << headless_->window().glVersion();
    checkLitSphere(engine(), renderer(), [this] { return frame(); });
}

TEST_F(RenderFrame, RecolouringASharedMaterialRecolorsEveryObjectUsingIt) {
    Camera* cam = addCamera({0.f, 0.f, -6.f});
    auto shared = Material::create(ShaderKind::Unlit, Color{1, 0, 0, 1});
    MeshRenderer* a = addShape(engine(), "a", "cube", shared, {-1.2f, 0.f, 0.f});
    MeshRenderer* b = addShape(engine(), "b", "cube", shared, {1.2f, 0.f, 0.f});
    // The clone is taken while the colour is red and must keep it when the shared material turns
    // blue.
    MeshRenderer* c = addShape(engine(), "c", "cube", shared->clone(), {0.f, 2.f, 0.f});
    EXPECT_EQ(a->material(), b->material());
    const auto pa = pixelOf(*cam, {-1.2f, 0, 0}), pb = pixelOf(*cam, {1.2f, 0, 0}), pc = pixelOf(*cam, {0, 2, 0});

    PixelImage im = frame();
    EXPECT_TRUE(nearColor(rgbAt(im, pa.x, pa.y), {1, 0, 0}, 1.f / 255.f));
    EXPECT_TRUE(nearColor(rgbAt(im, pb.x, pb.y), {1, 0, 0}, 1.f / 255.f));

    // Changes the colour through b only; a holds the same material, so the next frame must show
    // both in blue.
    b->material()->color = Color{0, 0, 1, 1};
    im = frame();
    EXPECT_TRUE(nearColor(rgbAt(im, pa.x, pa.y), {0, 0, 1}, 1.f / 255.f));
    EXPECT_TRUE(nearColor(rgbAt(im, pb.x, pb.y), {0, 0, 1}, 1.f / 255.f));
    EXPECT_TRUE(nearColor(rgbAt(im, pc.x, pc.y), {1, 0, 0}, 1.f / 255.f)) << "a cloned material is its own";
    (void)c;
}

TEST_F(RenderFrame, FogFadesDistantObjectsAndRecoloursAtRunTime) {
    Camera* cam = addCamera({0.f, 0.f, 0.f});
    RenderSettings& s = renderer().settings();
    s.setFog(true);
    s.setFogRange(5.f, 20.f);
    s.setFogColor(Color{0.2f, 0.4f, 0.6f, 1});
    auto white = Material::create(ShaderKind::Unlit, Color{1, 1, 1, 1});
    addShape(engine(), "near", "cube", white, {-0.6f, 0.f, 3.f}, Vec3(0.f), Vec3(0.5f));
    addShape(engine(), "mid", "cube", white, {0.f, -1.f, 12.5f}, Vec3(0.f), Vec3(2.f));
    addShape(engine(), "far", "cube", white, {3.f, 1.f, 30.f}, Vec3(0.f), Vec3(4.f));
    // Front faces: the near cube's at depth 2.75, the middle one's at 11.5 (40% into the fog).
    const auto pn = pixelOf(*cam, {-0.6f, 0, 2.75f}), pm = pixelOf(*cam, {0, -1, 11.5f}),
               pf = pixelOf(*cam, {3, 1, 28});

    PixelImage im = frame();
    EXPECT_TRUE(nearColor(rgbAt(im, pn.x, pn.y), {1, 1, 1}, 1.f / 255.f));
    // Fog rises linearly from depth 5 to 20, so the middle face gets (11.5 - 5) / 15, about 0.43,
    // and its red is 1 - 0.43 * 0.8, about 0.65. The near face at 2.75 lies before the fog starts
    // and the far one at 28 beyond its end.
    EXPECT_TRUE(
        nearColor(rgbAt(im, pm.x, pm.y), glm::mix(Vec3(1.f), Vec3(0.2f, 0.4f, 0.6f), 6.5f / 15.f), 3.f / 255.f));
    EXPECT_TRUE(nearColor(rgbAt(im, pf.x, pf.y), {0.2f, 0.4f, 0.6f}, 1.f / 255.f));

    s.setFogColor(Color{0.9f, 0.5f, 0.1f, 1});
    im = frame();
    // Fully fogged, the far cube has the same colour as the cleared background, so both must
    // follow the new fog colour.
    EXPECT_TRUE(nearColor(rgbAt(im, pf.x, pf.y), {0.9f, 0.5f, 0.1f}, 1.f / 255.f));
    EXPECT_TRUE(nearColor(rgbAt(im, 1, 1), {0.9f, 0.5f, 0.1f}, 1.f / 255.f));
}

TEST_F(RenderFrame, SameMeshAndMaterialBatchIntoOneDrawAndOffscreenObjectsAreCulled) {
    addCamera({0.f, 0.f, -20.f});
    auto m = Material::create(ShaderKind::Lit, Color{0.8f, 0.8f, 0.8f, 1});
    auto other = Material::create(ShaderKind::Lit, Color{0.2f, 0.8f, 0.2f, 1});
    for (int i = 0; i < 40; ++i) {
        const int row = i / 8;
        addShape(engine(), "c", "cube", m, {float(i % 8) - 4.f, float(row) - 2.f, 0.f});
    }
    for (int i = 0; i < 10; ++i)
        addShape(engine(), "s", "sphere", other, {float(i) - 5.f, 4.f, 0.f}, Vec3(0.f), Vec3(0.5f));
    addShape(engine(), "behind", "cube", m, {0.f, 0.f, -40.f});
    frame();
    // One draw for the 40 cubes and one for the 10 spheres. The cube behind the camera shares mesh
    // and material with the grid, so only culling keeps it out of the visible count.
    EXPECT_EQ(renderer().stats().drawCalls, 2);
    EXPECT_EQ(renderer().stats().visible, 50);
    EXPECT_EQ(renderer().stats().culled, 1);
}

TEST_F(RenderFrame, SpheresSmallOnScreenDrawWithACoarserLevelOfDetail) {
    addCamera({0.f, 0.f, -2.f});  // the ball fills half the frame's height
    auto m = Material::create(ShaderKind::Lit, Color{0.8f, 0.8f, 0.8f, 1});
    MeshRenderer* ball = addShape(engine(), "ball", "sphere", m, Vec3(0.f));
    // The vertices statistic counts what is submitted through the index list, so it is compared
    // with the number of indices and not with vertexCount().
    const int64_t full = int64_t(Mesh::builtin("sphere")->indices().size());
    frame();
    EXPECT_EQ(renderer().stats().vertices, full) << "close up: the full mesh";
    ball->transform().setPosition({0.f, 0.f, 60.f});
    frame();
    EXPECT_EQ(renderer().stats().visible, 1);
    EXPECT_LT(renderer().stats().vertices, full) << "a few pixels across: a coarser one";
    EXPECT_GT(renderer().stats().vertices, 0);
    // Around the camera (a sky dome) it is as large as it gets, however far its centre.
    ball->transform().setLocalScale(Vec3(200.f));
    // Scaled by 200 the ball has a radius of 100 while its centre is 62 units away, so the camera
    // is inside it and the full mesh must come back.
    frame();
    EXPECT_EQ(renderer().stats().vertices, full);
}

TEST_F(RenderFrame, ParticlesAndLinesAreDrawn) {
    Camera* cam = addCamera({0.f, 0.f, -5.f});
    GameObject* fx = engine().createObject("fx");
    auto* ps = fx->addComponent<ParticleSystem>();
    // Automatic play is off so that all settings are in place before play(). With a rate of 0 only
    // the burst at time 0 emits, which fixes the count at exactly 20.
    ps->playOnAwake = false;
    ps->loop = false;
    ps->rateOverTime = 0.f;
    ps->startSpeed = 0.f;
    ps->startSize = 1.f;
    ps->startLifetime = 5.f;
    ps->shape = ParticleShape::Sphere;
    // Zero speed and a tiny radius keep the particles at the origin, where the pixel is sampled,
    // and the 5 second lifetime outlasts the few frames of 1 / 60 s.
    ps->radius = 0.01f;
    ps->startColor = Color{0, 1, 0, 1};
    ps->bursts = {{0.f, 20}};
    ps->play();
    auto* line = engine().createObject("line")->addComponent<LineRenderer>();
    line->positions = {{-3.f, 1.f, 0.f}, {3.f, 1.f, 0.f}};
    line->startWidth = line->endWidth = 0.3f;
    line->startColor = line->endColor = Color{1, 0, 0, 1};

    const PixelImage im = frame();
    EXPECT_EQ(ps->particleCount(), 20u);
    EXPECT_EQ(renderer().stats().particles, 20);
    const auto p = pixelOf(*cam, Vec3(0.f));
    EXPECT_TRUE(nearColor(rgbAt(im, p.x, p.y), {0, 1, 0}, 1.f / 255.f));
    // This point is clear of the particles, which reach about 0.5 from the origin, so only the
    // line can colour the pixel red.
    const auto l = pixelOf(*cam, {1.5f, 1.f, 0.f});
    EXPECT_TRUE(nearColor(rgbAt(im, l.x, l.y), {1, 0, 0}, 1.f / 255.f));
    EXPECT_EQ(renderer().stats().lineSegments, 1);
    // A line switched off for a frame (a laser between shots) is not drawn, and its points stay.
    line->setEnabled(false);
    const PixelImage off = frame();
    EXPECT_EQ(renderer().stats().lineSegments, 0);
    EXPECT_FALSE(nearColor(rgbAt(off, l.x, l.y), {1, 0, 0}, 0.2f));
    line->setEnabled(true);
    frame();
    EXPECT_EQ(renderer().stats().lineSegments, 1);
}

TEST_F(RenderFrame, ScreenshotIsWrittenTopRowFirst) {
    addCamera({0.f, 0.f, -5.f});
    // Red above, blue below: the PNG's first rows must be red.
    addShape(engine(), "top", "cube", Material::create(ShaderKind::Unlit, Color{1, 0, 0, 1}), {0.f, 3.f, 0.f},
             Vec3(0.f), {20.f, 6.f, 1.f});
    addShape(engine(), "bottom", "cube", Material::create(ShaderKind::Unlit, Color{0, 0, 1, 1}), {0.f, -3.f, 0.f},
             Vec3(0.f), {20.f, 6.f, 1.f});
    // Steps the engine directly: the fixture's frame() would also swap the window, and here the
    // screenshot is taken before any swap.
    engine().frame(1.0 / 60.0);
    test::TempDir dir;
    ASSERT_TRUE(renderer().saveScreenshot(dir / "shot.png"));
    PixelImage png;
    ASSERT_TRUE(loadImage(dir / "shot.png", png));
    // Rows 5 and 234 lie near the top and bottom edges; an image stored bottom row first would
    // swap the two colours.
    EXPECT_TRUE(nearColor(rgbAt(png, 80, 5), {1, 0, 0}, 1.f / 255.f));
    EXPECT_TRUE(nearColor(rgbAt(png, 80, 234), {0, 0, 1}, 1.f / 255.f));
}

TEST_F(RenderFrame, TexturesShowUprightAndUnmirroredOnAQuad) {
    Camera* cam = addCamera({0.f, 0.f, -2.f});
    // 2x2, top row first: red, green / blue, white.
    PixelImage px;
    px.width = px.height = 2;
    px.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    auto tex = Texture::fromImage(px, "quadrants");
    // Nearest filtering without mipmaps keeps each quarter of the quad one flat colour, so the
    // strict tolerance holds although pixelOf cuts down to whole pixels.
    tex->filter = TextureFilter::Nearest;
    tex->mipmaps = false;
    auto mat = Material::create(ShaderKind::Unlit);
    mat->texture = tex;
    addShape(engine(), "quad", "quad", mat, Vec3(0.f));
    const PixelImage im = frame();
    const auto at = [&](float x, float y) {
        const auto p = pixelOf(*cam, {x, y, 0.f});
        return rgbAt(im, p.x, p.y);
    };
    // The quad spans -0.5 to 0.5, so a quarter unit from the centre is the middle of a texel. Four
    // different colours tell a flip in x from one in y.
    EXPECT_TRUE(nearColor(at(-0.25f, 0.25f), {1, 0, 0}, 1.f / 255.f)) << "top left";
    EXPECT_TRUE(nearColor(at(0.25f, 0.25f), {0, 1, 0}, 1.f / 255.f)) << "top right";
    EXPECT_TRUE(nearColor(at(-0.25f, -0.25f), {0, 0, 1}, 1.f / 255.f)) << "bottom left";
    EXPECT_TRUE(nearColor(at(0.25f, -0.25f), {1, 1, 1}, 1.f / 255.f)) << "bottom right";
}

TEST_F(RenderFrame, SkinnedMeshesAreDrawnWhereTheirBonesPutThem) {
    Camera* cam = addCamera({0.f, 0.f, -4.f});
    auto quad = std::make_shared<Mesh>(*Mesh::builtin("quad"));  // a copy we can rig
    // One bone with an identity bind pose: the bone's matrix alone then decides where the vertices
    // go.
    quad->setBindPoses({Mat4(1.f)});
    quad->setBoneWeights(std::vector<BoneWeight>(quad->vertexCount()));
    GameObject* rig = engine().createObject("rig");
    GameObject* bone = engine().createObject("bone", &rig->transform());
    auto* smr = rig->addComponent<SkinnedMeshRenderer>();
    smr->mesh = quad;
    smr->materials = {Material::create(ShaderKind::Unlit, Color{1, 1, 0, 1})};
    smr->bones = {&bone->transform()};

    const auto left = pixelOf(*cam, {-1.f, 0.f, 0.f}), right = pixelOf(*cam, {1.f, 0.f, 0.f});
    bone->transform().setLocalPosition({-1.f, 0.f, 0.f});
    PixelImage im = frame();
    EXPECT_TRUE(nearColor(rgbAt(im, left.x, left.y), {1, 1, 0}, 1.f / 255.f));
    // The rig stays where it is and only the bone moves. At x = 1 the quad covers 0.5 to 1.5, so
    // nothing is left at x = -1.
    bone->transform().setLocalPosition({1.f, 0.f, 0.f});
    im = frame();
    EXPECT_TRUE(nearColor(rgbAt(im, right.x, right.y), {1, 1, 0}, 1.f / 255.f)) << "follows the bone";
    EXPECT_FALSE(nearColor(rgbAt(im, left.x, left.y), {1, 1, 0}, 0.1f)) << "and is gone from where it was";
}

// ---- the reference image ----------------------------------------------------------------------------

class ReferenceImage : public test::GlFixture {
protected:
    // The stored image has to have this size, since the comparison indexes both pixel arrays with
    // one counter.
    HeadlessOptions options() const override { return HeadlessOptions{180, 320, false}; }
};

TEST_F(ReferenceImage, ShapesSceneMatchesTheStoredImage) {
    test::buildShapesScene(engine(), renderer());
    const PixelImage im = frame();
    const std::filesystem::path ref = std::filesystem::path(NB_TEST_DATA_DIR) / "render" / "shapes_scene.png";
    // Only the presence of the variable is tested, so any value rewrites the reference; the skip
    // then ends the test before an image is compared with itself.
    if (std::getenv("NB_UPDATE_RENDER_REFERENCE")) {
        ASSERT_TRUE(writePng(ref, im));
        GTEST_SKIP() << "wrote " << ref;
    }
    PixelImage expected;
    std::string error;
    ASSERT_TRUE(loadImage(ref, expected, &error)) << error << " (NB_UPDATE_RENDER_REFERENCE=1 writes it)";
    ASSERT_EQ(expected.width, im.width);
    ASSERT_EQ(expected.height, im.height);
    // Rasterisers differ at edges by a pixel; the picture itself must not change.
    const int tolerance = 6;
    size_t off = 0;
    int worst = 0;
    for (size_t i = 0; i < im.rgba.size(); i += 4) {
        int d = 0;
        // Takes the largest difference of the red, green and blue bytes; alpha, the fourth byte,
        // is ignored.
        for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(im.rgba[i + k]) - int(expected.rgba[i + k])));
        worst = std::max(worst, d);
        if (d > tolerance) ++off;
    }
    const size_t pixels = im.rgba.size() / 4;
    // At most 1 pixel in 200 may differ. At 180 by 320 there are 57600 pixels, so 288 may be off
    // (288 * 200 = 57600) and 289 fail.
    if (off * 200 > pixels) {
        // The frame goes to the temporary directory, so a failed comparison leaves the reference
        // as it was.
        const auto actual = std::filesystem::temp_directory_path() / "shapes_scene.actual.png";
        writePng(actual, im);
        ADD_FAILURE() << off << " of " << pixels << " pixels differ by more than " << tolerance << " (worst " << worst
                      << "); this frame is in " << actual;
    }
}

}  // namespace
}  // namespace nb
