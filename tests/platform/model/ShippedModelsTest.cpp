// The models the game ships (content/models, made by tools/make_models.py) load, and hold the nodes,
// clips and blend shapes content/models/README.md promises.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "platform/model/Model.h"
#include "platform/model/ModelClip.h"
#include "platform/render/Mesh.h"

namespace nb {
namespace {

// Leads to the real content folder, so a changed or missing model shows up here and not only in
// the game.
const std::filesystem::path kModels = std::filesystem::path(NB_TEST_DATA_DIR) / ".." / ".." / "content" / "models";

// Duplicate names collapse and the hierarchy is lost, so this answers whether a node of that name
// exists, not where it sits. Callers that care about the place use nodeIndex() with a path.
std::set<std::string> names(const Model& m) {
    std::set<std::string> out;
    for (auto& n : m.nodes()) out.insert(n.name);
    return out;
}

TEST(ShippedModels, EveryFileLoads) {
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(kModels)) {
        if (e.path().extension() != ".glb") continue;
        // Counted before the load, so a file that fails to load still counts.
        ++count;
        EXPECT_NO_THROW(Model::loadFile(e.path())) << e.path().filename();
    }
    // Guards against a wrong or emptied folder, where the loop would pass without having tested a
    // model.
    EXPECT_GE(count, 20);
}

TEST(ShippedModels, FiguresShareOneSkeletonAndHaveTheirClips) {
    // Fourteen names, while the skin of Body is expected to have thirteen joints: at least one of
    // these nodes is there without deforming that mesh.
    const char* bones[] = {"Hips",       "Spine",  "Head",       "UpperArm.L", "LowerArm.L", "Hand.L",     "UpperArm.R",
                           "LowerArm.R", "Hand.R", "UpperLeg.L", "LowerLeg.L", "UpperLeg.R", "LowerLeg.R", "Socket.R"};
    struct Figure {
        const char* file;
        // The least a figure must have. Further clips in the file do not fail the test.
        std::vector<std::string> clips;
    };
    const Figure figures[] = {{"runner.glb", {"Idle", "Run", "Hammer", "Throw", "Jump", "Fly"}},
                              {"opponent.glb", {"Idle", "Run", "Fall", "Cheer"}},
                              {"avatar.glb", {"Blink", "Idle", "Run", "Wave"}}};
    for (const Figure& f : figures) {
        auto m = Model::loadFile(kModels / f.file);
        const auto n = names(*m);
        for (const char* b : bones) EXPECT_TRUE(n.count(b)) << f.file << " has no " << b;
        // A full path, so Face must hang under the head bone. A negative index means there is no
        // such node.
        EXPECT_GE(m->nodeIndex("Armature/Hips/Spine/Head/Face"), 0) << f.file;
        for (const auto& c : f.clips) EXPECT_TRUE(m->clip(c)) << f.file << " has no clip " << c;
        const int body = m->nodeIndex("Body");
        ASSERT_GE(body, 0) << f.file;
        EXPECT_EQ(m->drawables()[size_t(m->nodes()[size_t(body)].drawable)].joints.size(), 13u) << f.file;
    }
}

TEST(ShippedModels, ClothingFitsTheAvatarAndFacesBlink) {
    auto avatar = Model::loadFile(kModels / "avatar.glb");
    const auto avatarNodes = names(*avatar);
    for (const char* file : {"shirt.glb", "jacket.glb", "pants.glb"}) {
        auto part = Model::loadFile(kModels / file);
        for (const ModelDrawable& d : part->drawables()) {
            ASSERT_TRUE(d.skinned()) << file;
            // A joint index counts the nodes of the clothing's own file, which says nothing about
            // the avatar's list. The two skeletons are therefore matched by name.
            for (int j : d.joints) EXPECT_TRUE(avatarNodes.count(part->nodes()[size_t(j)].name)) << file;
        }
    }
    for (const char* file : {"avatar.glb", "face_round.glb", "face_big_eyes.glb"}) {
        auto m = Model::loadFile(kModels / file);
        // The shape checks sit inside the if, so a model without a Face node would pass unnoticed
        // if this flag were not tested after the loop.
        bool found = false;
        for (auto& n : m->nodes())
            if (n.name == "Face") {
                const Mesh& mesh = *m->drawables()[size_t(n.drawable)].mesh;
                // The position matters as well as the name: with the same order in all three
                // files, a weight index means the same shape on whichever face is worn.
                EXPECT_EQ(mesh.blendShapeIndex("Blink"), 0) << file;
                EXPECT_EQ(mesh.blendShapeIndex("Smile"), 1) << file;
                found = true;
            }
        EXPECT_TRUE(found) << file;
    }
}

}  // namespace
}  // namespace nb
