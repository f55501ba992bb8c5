// The model test scene, headless: imported figures animate their bones and blend shapes.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/GameApp.h"
#include "platform/core/Engine.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace nb {
namespace {

TEST(ModelScene, FiguresRunWaveAndBlinkWithoutContentErrors) {
    const auto dir = std::filesystem::temp_directory_path() / ("nb_model_scene_" + std::to_string(::getpid()));
    AppOptions o;
    o.headless = true;
    o.render = false;
    o.echoLog = false;
    o.dataDir = dir;
    o.scene = "scenes/models.json";
    GameApp app(o);
    app.boot();
    Engine& e = app.engine();
    Transform* avatar = e.find("Avatar") ? &e.find("Avatar")->transform() : nullptr;
    ASSERT_NE(avatar, nullptr);
    auto* face = avatar->find("Armature/Hips/Spine/Head/Face")->gameObject().getComponent<SkinnedMeshRenderer>();
    Transform* leg = e.find("Runner")->transform().find("Armature/Hips/UpperLeg.L");
    ASSERT_TRUE(face && leg);
    const int blink = face->blendShapeIndex("Blink");
    ASSERT_EQ(blink, 0);

    for (int i = 0; i < 7; ++i) app.step();  // 0.12 s: the eyes are shut
    EXPECT_GT(face->getBlendShapeWeight(blink), 90.f);
    const Quat stride = leg->localRotation();
    for (int i = 0; i < 30; ++i) app.step();  // 0.62 s: open again until the next blink, 2 s on
    EXPECT_LT(face->getBlendShapeWeight(blink), 1.f);
    EXPECT_GT(math::angle(stride, leg->localRotation()), 5.f) << "the runner's leg swings";
    EXPECT_EQ(e.contentErrorCount(), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nb
