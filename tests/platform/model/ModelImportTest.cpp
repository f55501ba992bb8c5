// Importing glTF models: conversion to engine space, the objects a model builds, and load errors.
#include <gtest/gtest.h>

#include "platform/content/ContentLoader.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/model/Model.h"
#include "platform/model/ModelClip.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Register.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "tests/platform/model/GltfFixture.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

// Pass the measured value first, because the failure message prints that argument alone.
void expectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(glm::length(a - b), 0.f, 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

// The tests share one engine, one temporary folder and one load context. Members are constructed
// in the order they are declared, so dir and engine must stay above ctx, which is built from both.
class ModelImport : public ::testing::Test {
protected:
    test::TempDir dir;
    Engine engine;
    test::DirLoadContext ctx{engine, dir.path()};
    test::GltfFixture gltf;

    // A new context is used for each call, so a model that ctx has already loaded cannot hide a
    // fault. A load that succeeds returns "no error", which makes the caller's text search fail.
    // Other exception types pass through and fail the test.
    std::string loadError(const std::string& file) {
        test::DirLoadContext fresh(engine, dir.path());
        try {
            Model::loadAsset(file, fresh);
        } catch (const ContentLoadError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(ModelImport, ReadsNodesMeshesSkinsBlendShapesAndClipsInEngineSpace) {
    gltf.skinnedTriangle();
    gltf.write(dir.path(), "fig");
    auto m = Model::loadAsset("fig.gltf", ctx);
    // The nodes keep the file's order: 0 is Figure, 1 Root, 2 Tip and 3 Body. The indices used
    // further down rely on this.
    ASSERT_EQ(m->nodes().size(), 4u);
    EXPECT_EQ(m->roots(), std::vector<int>{0});
    EXPECT_EQ(m->nodes()[2].path, "Figure/Root/Tip");
    expectNear(m->nodes()[3].position, Vec3(-2, 0, 0), "x is mirrored");

    const ModelDrawable& d = m->drawables()[size_t(m->nodes()[3].drawable)];
    ASSERT_TRUE(d.skinned());
    EXPECT_EQ(d.joints, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.skeleton, 1);
    const Mesh& mesh = *d.mesh;
    // Negating x reverses the order in which the corners run around the face, so the second and
    // third index of the triangle are swapped to keep its front at the front.
    EXPECT_EQ(mesh.indices(), (std::vector<uint32_t>{0, 2, 1})) << "the mirror flips the winding";
    // The cross product of the two edges, taken in index order, points along the face normal. Just
    // the sign of its Z part is tested, so the size of the triangle does not matter.
    EXPECT_GT(glm::dot(glm::cross(mesh.positions()[mesh.indices()[1]] - mesh.positions()[0],
                                  mesh.positions()[mesh.indices()[2]] - mesh.positions()[0]),
                       Vec3(0, 0, 1)),
              0.f)
        << "a triangle facing +Z in the file still faces +Z";
    ASSERT_EQ(mesh.bindPoses().size(), 2u);
    // glm matrices are stored by column, so [3] is the translation. The tip rests at y = 1, and
    // its inverse bind pose moves that point back to the bone's origin.
    expectNear(Vec3(mesh.bindPoses()[1][3]), Vec3(0, -1, 0), "inverse bind pose of the tip");
    // A bone number in the weights counts within the skin's joint list, not within the model's
    // nodes: bone 1 is joints[1], which is node 2, the tip.
    EXPECT_EQ(mesh.boneWeights()[2].bone[0], 1);
    EXPECT_EQ(mesh.blendShapeIndex("Lift"), 0);
    ASSERT_EQ(d.materials.size(), 1u);
    EXPECT_FLOAT_EQ(d.materials[0]->color.r, 1.f);
    EXPECT_FLOAT_EQ(d.materials[0]->color.g, 0.f);

    auto clip = ModelClip::loadAsset("fig.gltf#Wave", ctx);
    ASSERT_EQ(clip->channels.size(), 3u);
    EXPECT_FLOAT_EQ(clip->length, 1.f);
    EXPECT_EQ(clip->channels[0].path, "Figure/Root/Tip");
    float v[4];
    // The array has room for the four numbers of a rotation. A translation is read from the first
    // three, so the last one must not be looked at here.
    clip->channels[0].sample(0.5f, v);
    expectNear(Vec3(v[0], v[1], v[2]), Vec3(-1, 1, 0), "translation keys are mirrored and interpolated");
    clip->channels[1].sample(1.f, v);
    // The Y part of the quaternion is the sine of half the angle. A quarter turn has sin 45° =
    // 0.7071, and the mirror changes its sign.
    EXPECT_NEAR(v[1], -0.7071068f, 1e-5f) << "a turn about Y turns the other way in mirrored space";
    EXPECT_EQ(clip->channels[2].target, ClipTarget::Weights);
    // The pointers are compared, not the contents: a second request through the same context must
    // give the same clip object.
    EXPECT_EQ(ModelClip::loadAsset("fig.gltf#Wave", ctx), clip) << "the model is loaded once";
}

TEST_F(ModelImport, InstantiatedNodesCarryRenderersBoundToTheirBones) {
    gltf.skinnedTriangle();
    gltf.write(dir.path(), "fig");
    auto m = Model::loadAsset("fig.gltf", ctx);
    GameObject* holder = engine.createObject("holder");
    auto roots = m->instantiate(engine, holder->transform());
    ASSERT_EQ(roots.size(), 1u);
    Transform* body = holder->transform().find("Figure/Body");
    Transform* tip = holder->transform().find("Figure/Root/Tip");
    // The assertion stops the test here if a path is missing, before either pointer is used.
    ASSERT_TRUE(body && tip);
    auto* skin = body->gameObject().getComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->bones.size(), 2u);
    EXPECT_EQ(skin->bones[1].get(), tip);
    EXPECT_EQ(skin->rootBone.get(), holder->transform().find("Figure/Root"));
    ASSERT_EQ(skin->blendShapeWeights.size(), 1u);

    holder->transform().setPosition(Vec3(0, 0, 5));
    tip->setLocalPosition(Vec3(0, 2, 0));
    skin->setBlendShapeWeight(0, 100.f);
    Mesh baked;
    // Body itself stands at x = -2, yet neither baked vertex is shifted by it, because the bones
    // alone place a skinned vertex.
    skin->bakeMesh(baked);
    expectNear(baked.positions()[0], Vec3(0, 0, 5), "a root-bound vertex follows the holder");
    // The holder puts the bone at (0, 2, 5), and the blend shape at its full weight of 100 adds 1
    // along z.
    expectNear(baked.positions()[2], Vec3(0, 2, 6), "the tip vertex follows its bone, lifted by the blend shape");
}

TEST_F(ModelImport, ContentPlacesAModelAndRefersIntoItsNodes) {
    gltf.skinnedTriangle();
    gltf.write(dir.path(), "fig");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    // The loader further down therefore reads complete text.
    std::ofstream(dir / "scene.json") << R"({"objects": [
      {"id": "hero", "model": "fig.gltf", "position": [1, 0, 0], "children": [{"name": "Extra"}]},
      {"id": "other", "model": "fig.gltf"}]})";
    // The second scene names its components by type as text, so the render types must be
    // registered before it is loaded.
    registerRenderComponents(ComponentRegistry::instance());
    ContentLoader loader(engine, dir.path());
    auto roots = loader.loadScene("scene.json");
    ASSERT_EQ(roots.size(), 2u);
    Transform& hero = roots[0]->transform();
    ASSERT_EQ(hero.childCount(), 2u);
    EXPECT_EQ(hero.child(0).gameObject().name, "Figure") << "the model's nodes come before the content's children";
    EXPECT_EQ(hero.child(1).gameObject().name, "Extra");
    auto* a = hero.find("Figure/Body")->gameObject().getComponent<SkinnedMeshRenderer>();
    auto* b = roots[1]->transform().find("Figure/Body")->gameObject().getComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(a->mesh, b->mesh) << "instances share the model's meshes";
    // The mesh is shared, but the bones belong to each instance: the first hero's skin must point
    // into the hero's own nodes.
    EXPECT_EQ(a->bones[0].get(), hero.find("Figure/Root"));

    // The keys under "nodes" are paths within the model. The id given to the tip there is used by
    // the second object's rootBone, so a reference can reach into a model's hierarchy.
    std::ofstream(dir / "nodes.json") << R"({"objects": [
      {"id": "hero", "model": "fig.gltf", "nodes": {
         "Figure/Root/Tip": {"id": "tip", "tag": "HAMMER", "layer": 3, "children": [{"name": "Grip"}],
                             "components": [{"type": "MeshRenderer", "mesh": "builtin:cube"}]}}},
      {"name": "Watcher", "components": [{"type": "SkinnedMeshRenderer", "rootBone": "tip"}]}]})";
    auto withNodes = loader.loadScene("nodes.json");
    Transform* tip = withNodes[0]->transform().find("Figure/Root/Tip");
    EXPECT_EQ(tip->gameObject().tag, "HAMMER");
    EXPECT_EQ(tip->gameObject().layer, 3);
    EXPECT_NE(tip->gameObject().getComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(tip->find("Grip"), nullptr);
    EXPECT_EQ(withNodes[1]->getComponent<SkinnedMeshRenderer>()->rootBone.get(), tip) << "an id on a node";
    struct Bad {
        const char* json;
        const char* expected;
    };
    for (const Bad& b :
         {Bad{R"({"objects": [{"model": "fig.gltf", "nodes": {"Figure/Nope": {}}}]})",
              "/objects/0/nodes/Figure/Nope: the model has no node \"Figure/Nope\""},
          Bad{R"({"objects": [{"nodes": {"A": {}}}]})", "\"nodes\" belong to an object with a \"model\""},
          Bad{R"({"objects": [{"model": "fig.gltf", "nodes": {"Figure": {"name": "X"}}}]})",
              "a model's node takes no \"name\""}}) {
        std::ofstream(dir / "badnodes.json") << b.json;
        // The same file name is rewritten for each case, and a new loader makes sure that nothing
        // remembered from the case before is used.
        ContentLoader fresh(engine, dir.path());
        try {
            fresh.loadScene("badnodes.json");
            // Without this line a scene that loads without an error would pass unnoticed, since
            // the check sits in the catch block.
            ADD_FAILURE() << b.json;
        } catch (const ContentLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(b.expected), std::string::npos) << e.what();
        }
    }

    // A template may bring a model of its own, but an object that is an instance of a template may
    // not name one as well. The first load must work and the second must fail.
    std::ofstream(dir / "tmpl.json") << R"({"name": "T", "model": "fig.gltf"})";
    std::ofstream(dir / "bad.json") << R"({"objects": [{"instance": "tmpl.json", "model": "fig.gltf"}]})";
    EXPECT_NE(loader.loadTemplate("tmpl.json")->transform().find("Figure/Root/Tip"), nullptr);
    try {
        loader.loadScene("bad.json");
        ADD_FAILURE() << "a model on an instance loaded";
    } catch (const ContentLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.json: /objects/0/model"), std::string::npos) << e.what();
    }
}

TEST_F(ModelImport, FaultyFilesGiveErrorsNamingTheFileAndTheFault) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*spoil)(nlohmann::json&);
        const char* expected;
    };
    // Some numbers behind the table: the position view has 36 bytes, three vertices of 12 bytes,
    // so 300 elements cannot fit. The huge count is 2^62, and 2^62 times 12 wraps to 0 in 64 bits,
    // so a bounds check by plain multiplication would let it through. With joints cut to one
    // entry, joint 1 of vertex 2 has nothing to refer to. Each name becomes a file name and must
    // be unique, because copy_file refuses to overwrite.
    const Case cases[] = {
        {"missing_buffer", [](nlohmann::json& d) { d["buffers"][0]["uri"] = "gone.bin"; }, "gone.bin"},
        {"bad_accessor", [](nlohmann::json& d) { d["accessors"][0]["count"] = 300; },
         "accessor 0 (POSITION of mesh \"Tri\" primitive 0): 300 elements from byte 0 do not fit in buffer view 0 (36 "
         "bytes)"},
        {"huge_accessor", [](nlohmann::json& d) { d["accessors"][0]["count"] = 4611686018427387904ull; },
         "do not fit in buffer view 0"},
        {"accessor_out_of_range", [](nlohmann::json& d) { d["meshes"][0]["primitives"][0]["indices"] = 40; },
         "indices accessor out of bounds"},
        {"skin_without_joints", [](nlohmann::json& d) { d["skins"][0]["joints"] = nlohmann::json::array(); },
         "skin 0 \"Rig\" has no joints"},
        {"joint_beyond_skin", [](nlohmann::json& d) { d["skins"][0]["joints"] = {1}; },
         "vertex 2 names joint 1 but the skin has 1"},
        {"two_parents",
         [](nlohmann::json& d) {
             // Node 3 is already a child of the root node, so listing it under node 1 as well
             // gives it two parents.
             d["nodes"][1]["children"] = {2, 3};
         },
         "node 3 is the child of more than one node"},
        {"leaves_the_folder", [](nlohmann::json& d) { d["buffers"][0]["uri"] = "../../outside.bin"; },
         "leaves the content folder"},
        {"lines", [](nlohmann::json& d) { d["meshes"][0]["primitives"][0]["mode"] = 1; },
         "only triangle lists are drawn (mode 1 LINES)"},
        {"normalised_positions",
         [](nlohmann::json& d) {
             // 5123 is glTF's code for UNSIGNED_SHORT, which the expected message spells out.
             d["accessors"][0]["componentType"] = 5123;
             d["accessors"][0]["normalized"] = true;
         },
         "its components are UNSIGNED_SHORT (normalised); this reader reads FLOAT here"},
    };
    for (const Case& c : cases) {
        test::GltfFixture f;
        f.skinnedTriangle();
        f.write(dir.path(), c.name);
        // The buffer URI is set by write(); spoil afterwards and write the document again.
        nlohmann::json d = nlohmann::json::parse(std::ifstream(dir / (std::string(c.name) + ".gltf")));
        c.spoil(d);
        std::ofstream(dir / (std::string(c.name) + ".gltf")) << d.dump();
        const std::string file = std::string(c.name) + ".gltf";
        // The folder is shared by the cases, and create_directories accepts one that already
        // exists.
        std::filesystem::create_directories(dir / "content");
        std::filesystem::copy_file(dir / file, dir / "content" / file);
        std::filesystem::copy_file(dir / (std::string(c.name) + ".bin"),
                                   dir / "content" / (std::string(c.name) + ".bin"));
        // Through the content loader, so paths are held inside the content folder.
        std::ofstream(dir / "content" / "s.json") << R"({"objects": [{"model": ")" + file + R"("}]})";
        ContentLoader loader(engine, dir / "content");
        std::string error = "no error";
        try {
            loader.loadScene("s.json");
        } catch (const ContentLoadError& e) {
            error = e.what();
        }
        // The three checks cover what an author needs to find a fault: the model file, what is
        // wrong in it, and the place in the scene that asked for it.
        EXPECT_NE(error.find("model file \"" + file + "\""), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find("s.json: /objects/0/model"), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_NE(loadError("nothing.glb").find("model file \"nothing.glb\": cannot read the file: it does not exist"),
              std::string::npos);
    // The text begins with the four letters that mark a binary glTF file, so the reader has to
    // look beyond the marker to refuse it.
    std::ofstream(dir / "junk.glb") << "glTF but not really";
    EXPECT_NE(loadError("junk.glb").find("not a readable glTF file"), std::string::npos) << loadError("junk.glb");
    gltf.skinnedTriangle();
    gltf.write(dir.path(), "fig");
    try {
        // The file loads, and what fails is the clip name after the "#". The message must list the
        // names that would have worked.
        ModelClip::loadAsset("fig.gltf#Run", ctx);
        ADD_FAILURE();
    } catch (const ContentLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("has no clip \"Run\" (its clips: Wave)"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace nb
