// Clips of imported models played by the Animator: node channels, blend-shape weights and skinning.
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/model/BoneMap.h"
#include "platform/model/Model.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/services/Log.h"
#include "tests/platform/model/GltfFixture.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

// The length of the difference is compared, so the 1e-4 tolerance covers the three axes together.
// The message prints the first argument, so the measured value goes first.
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
    // "Rest" stands first and has no motion, so the clip runs because of the play call below and
    // not because it is the first state.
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
    // The tip's x runs from 0 at the start of the 1 s clip to -2 at its end, so half a second
    // gives -1.
    expectNear(tip->localPosition(), Vec3(-1, 1, 0), "half way along the tip's keys");
    EXPECT_NEAR(skin->getBlendShapeWeight(0), 50.f, 1e-3f) << "file weights 0..1 become 0..100";
    anim->step(0.5f);
    expectNear(root->localRotation() * Vec3(1, 0, 0), Vec3(0, 0, 1), "the root turned a quarter");
    Mesh baked;
    skin->bakeMesh(baked);
    // At 1 s the tip is at (-2, 1, 0), which the root's quarter turn takes to (0, 1, -2). The
    // blend shape at full weight adds (0, 0, 1) in bone space, turned to (-1, 0, 0), and the sum
    // is (-1, 1, -2).
    expectNear(baked.positions()[2], Vec3(-1, 1, -2), "the lifted tip vertex follows the animated bones");

    // The same clip from an animator on the model's root node: paths that start with its name.
    auto* onRoot = holder->transform().find("Figure")->gameObject().addComponent<Animator>();
    test::readFields(*onRoot, Json::parse(R"({"states": [{"name": "Wave", "motion": "fig.gltf#Wave"}]})"), ctx);
    onRoot->rebuild();
    // A step of zero advances nothing but still writes the pose at time zero, which takes the tip
    // back from the last key. No play call is needed, as the only state is the starting one.
    onRoot->step(0.f);
    expectNear(tip->localPosition(), Vec3(0, 1, 0), "the first key");
    EXPECT_FALSE(engine.log().contains("no node"));
}

TEST(BoneMap, AClothingPartIsReboundByBoneNamesToAnotherFiguresSkeleton) {
    test::TempDir dir;
    Engine engine;
    test::DirLoadContext ctx(engine, dir.path());
    test::GltfFixture gltf;
    gltf.skinnedTriangle();
    gltf.write(dir.path(), "fig");
    auto model = Model::loadAsset("fig.gltf", ctx);
    GameObject* avatar = engine.createObject("avatar");
    GameObject* part = engine.createObject("part");
    model->instantiate(engine, avatar->transform());
    model->instantiate(engine, part->transform());
    // A second node named "Tip" deeper in the avatar: the one visited last wins.
    GameObject* decoy = engine.createObject("Tip", &avatar->transform().find("Figure/Body")->gameObject().transform());
    Transform* avatarTip = avatar->transform().find("Figure/Root/Tip");

    auto* shirt = part->transform().find("Figure/Body")->gameObject().getComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(shirt->blendShapeIndex("Lift"), 0);
    // The map takes in the whole avatar, so the decoy under Body is found as well as the real
    // bone.
    BoneMap bones(avatar->transform());
    EXPECT_EQ(bones.find("Tip"), &decoy->transform());
    bones = BoneMap();
    // Starting again from Root alone leaves the decoy out. With the decoy in the map the shirt's
    // second bone would be bound to it instead of the avatar's tip.
    bones.add(avatar->transform().find("Figure/Root")->gameObject().transform());
    EXPECT_TRUE(bones.rebind(*shirt).empty());
    EXPECT_EQ(shirt->bones[1].get(), avatarTip);
    EXPECT_EQ(shirt->rootBone.get(), avatar->transform().find("Figure/Root"));

    // With the part's own bones destroyed, a bone still bound to them could not give the position
    // expected below.
    engine.destroyImmediate(&part->transform().find("Figure/Root")->gameObject());
    avatarTip->setLocalPosition(Vec3(0, 3, 0));
    Mesh baked;
    shirt->bakeMesh(baked);
    expectNear(baked.positions()[2], Vec3(0, 3, 0), "the part follows the avatar's bone, its own skeleton gone");

    BoneMap other;
    other.add(*avatar->transform().find("Figure/Body"));  // no "Root" here
    auto missing = other.rebind(*shirt);
    // Body's subtree holds the decoy, so "Tip" is found. "Root" is listed once although it is both
    // the first bone and the root bone.
    EXPECT_EQ(missing, std::vector<std::string>{"Root"});
}

}  // namespace
}  // namespace nb
