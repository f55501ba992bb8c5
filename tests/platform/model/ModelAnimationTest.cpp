// Clips of imported models played by the Animator: node channels, blend-shape weights and skinning.
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/model/Model.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/services/Log.h"
#include "tests/platform/model/GltfFixture.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

void expectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(glm::length(a - b), 0.f, 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

TEST(ModelAnimation, AModelClipMovesItsNodesSetsWeightsAndDeformsTheSkin) {
    test::TempDir dir;
    Engine engine;
    engine.log().setEcho(false);
    test::DirLoadContext ctx(engine, dir.path());
    test::GltfFixture gltf;
    gltf.skinnedTriangle();
    gltf.write(dir.path(), "fig");
    GameObject* holder = engine.createObject("holder");
    Model::loadAsset("fig.gltf", ctx)->instantiate(engine, holder->transform());
    auto* anim = holder->addComponent<Animator>();
    test::readFields(*anim, Json::parse(R"({"states": [
        {"name": "Rest"},
        {"name": "Wave", "motion": "fig.gltf#Wave"}]})"),
                     ctx);
    anim->rebuild();
    Transform* tip = holder->transform().find("Figure/Root/Tip");
    Transform* root = holder->transform().find("Figure/Root");
    auto* skin = holder->transform().find("Figure/Body")->gameObject().getComponent<SkinnedMeshRenderer>();

    anim->play("Wave");
    anim->step(0.5f);
    expectNear(tip->localPosition(), Vec3(-1, 1, 0), "half way along the tip's keys");
    EXPECT_NEAR(skin->getBlendShapeWeight(0), 50.f, 1e-3f) << "file weights 0..1 become 0..100";
    anim->step(0.5f);
    expectNear(root->localRotation() * Vec3(1, 0, 0), Vec3(0, 0, 1), "the root turned a quarter");
    Mesh baked;
    skin->bakeMesh(baked);
    expectNear(baked.positions()[2], Vec3(-1, 1, -2), "the lifted tip vertex follows the animated bones");

    // The same clip from an animator on the model's root node: paths that start with its name.
    auto* onRoot = holder->transform().find("Figure")->gameObject().addComponent<Animator>();
    test::readFields(*onRoot, Json::parse(R"({"states": [{"name": "Wave", "motion": "fig.gltf#Wave"}]})"), ctx);
    onRoot->rebuild();
    onRoot->step(0.f);
    expectNear(tip->localPosition(), Vec3(0, 1, 0), "the first key");
    EXPECT_FALSE(engine.log().contains("no node"));
}

}  // namespace
}  // namespace nb
