// An imported, skinned figure drawn by the OpenGL renderer, before and after a clip moves its bones.
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/Screen.h"
#include "platform/model/Model.h"
#include "platform/model/ModelClip.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace nb {
namespace {

// NB_TEST_DATA_DIR comes from the build and has to lie two levels below the folder that holds
// content.
const std::filesystem::path kModels = std::filesystem::path(NB_TEST_DATA_DIR) / ".." / ".." / "content" / "models";

class ModelRender : public test::GlFixture {};

TEST_F(ModelRender, TheSkinnedRunnerIsDrawnWhereItsAnimatedBonesPutIt) {
    // The checks compare surface colours and take a dark pixel as empty, so fog is switched off
    // and its colour set to black.
    renderer().settings().setFog(false);
    renderer().settings().setFogColor(Color{0.f, 0.f, 0.f, 1.f});
    GameObject* camObj = engine().createObject("cam");
    camObj->transform().setPosition({0.f, 1.1f, -4.f});
    auto* cam = camObj->addComponent<Camera>();
    engine().createObject("sun")->addComponent<Light>();

    auto model = Model::loadFile(kModels / "runner.glb");
    GameObject* runner = engine().createObject("Runner");
    runner->transform().setEulerAngles({0.f, 180.f, 0.f});  // facing the camera
    model->instantiate(engine(), runner->transform());
    auto* anim = runner->addComponent<Animator>();
    AnimatorState fly;
    fly.name = "Fly";
    fly.motion = model->clip("Fly");
    // The empty state stands first, so the first frame shows the rest pose and Fly waits for
    // play(). rebuild() follows the change to states.
    anim->states = {AnimatorState{}, fly};
    anim->rebuild();

    // Screen points count y from the bottom and image rows count from the top, hence the flip: y 0
    // becomes row height - 1.
    auto pixel = [&](Vec3 world) {
        const Vec3 s = cam->worldToScreenPoint(world);
        return glm::ivec2(int(s.x), Screen::height() - 1 - int(s.y));
    };
    auto lit = [](Vec3 c) { return c.r + c.g + c.b > 0.15f; };
    const glm::ivec2 chest = pixel({0.f, 1.25f, 0.f}), head = pixel({0.f, 1.71f, -0.1f});
    // Two points level with the shoulders, 0.47 m to either side. They are empty while the arms
    // hang and covered once the arms are spread, so the same pixels serve both frames.
    const glm::ivec2 beside[2] = {pixel({0.47f, 1.41f, 0.f}), pixel({-0.47f, 1.41f, 0.f})};

    PixelImage im = frame();
    const Vec3 shirt = test::rgbAt(im, chest.x, chest.y);
    // The margin of 0.1 asks for a clearly blue pixel, which a grey or white one would not give.
    EXPECT_GT(shirt.b, shirt.r + 0.1f) << "the blue shirt";
    const Vec3 face = test::rgbAt(im, head.x, head.y);
    EXPECT_GT(face.r, face.b) << "skin or hair, not the shirt";
    for (auto p : beside) EXPECT_FALSE(lit(test::rgbAt(im, p.x, p.y))) << "arms hang down at rest";

    anim->play("Fly");  // arms spread out to the sides
    im = frame(0.0);
    for (auto p : beside) EXPECT_TRUE(lit(test::rgbAt(im, p.x, p.y))) << "the arms went where the clip put them";
}

}  // namespace
}  // namespace nb
