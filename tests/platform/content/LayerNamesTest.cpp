// Layers by name: layers.json names them, objects and layer masks in content use the names, and the
// masks filter queries.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/content/ContentLoader.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/LayerNames.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Register.h"

namespace nb {
namespace {

// Holds a single mask, so content can set one and the tests can read back its bits.
class Probe : public Behaviour {
    NB_COMPONENT(Probe)
public:
    LayerMask mask;
};
NB_DEFINE_COMPONENT(Probe)
void Probe::reflect(TypeBuilder<Probe>& t) { t.field("mask", &Probe::mask); }

// Like a content folder in use: root may or may not hold a layers.json, and each test decides that
// before it builds a loader.
class LayerNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComponentRegistry::instance().add<Probe>();
        // Makes BoxCollider known by name, which the scene with the floor and the crate needs.
        registerPhysicsComponents(ComponentRegistry::instance());
        // The process id keeps two runs at the same time from deleting each other's files.
        root = std::filesystem::temp_directory_path() /
               ("nb_layers_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override {
        std::filesystem::remove_all(root);
        // The names live in one instance for the whole process, so without this a "Ground" from
        // one test would still be known in the test that expects -1 for it.
        LayerNames::instance().reset();
    }
    void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    // The loader's error for a scene, or "" when it loads.
    std::string error(const std::string& scene) {
        write("scene.json", scene);
        Engine engine;
        try {
            // The loader is built inside the try, so an error in layers.json is returned whether
            // the constructor or loadScene raises it.
            ContentLoader loader(engine, root);
            loader.loadScene("scene.json");
        } catch (const ContentLoadError& e) {
            return e.what();
        }
        return "";
    }
    std::filesystem::path root;
};

// Follows names from the file into layers and masks, back out to JSON, and into ray queries.
TEST_F(LayerNamesTest, ObjectsAndMasksAreWrittenWithTheFoldersLayerNames) {
    write("layers.json", R"({"layers": {"Ground": 8, "Player": 9}})");
    // A mask may be one name, a list that mixes names and numbers, or a plain number holding the
    // bits. "Water" is not in the file above and comes from the built-in names.
    write("scene.json", R"({"objects": [
        {"name": "Floor", "layer": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
        {"name": "Crate", "layer": 9, "position": [0, 2, 0], "components": [{"type": "BoxCollider"}]},
        {"name": "ByName", "components": [{"type": "Probe", "mask": "Ground"}]},
        {"name": "ByList", "components": [{"type": "Probe", "mask": ["Ground", "Water", 3]}]},
        {"name": "ByNumber", "components": [{"type": "Probe", "mask": -1}]}
    ]})");
    Engine engine;
    Physics physics(engine);
    ContentLoader loader(engine, root);
    auto roots = loader.loadScene("scene.json");
    EXPECT_EQ(roots[0]->layer, 8);
    EXPECT_EQ(roots[1]->layer, 9);
    EXPECT_EQ(roots[2]->getComponent<Probe>()->mask, LayerMask::of(8));
    // Ground is 8, Water is 4 and the bare 3 is a layer number, so the bits are 256 + 16 + 8 =
    // 280.
    EXPECT_EQ(roots[3]->getComponent<Probe>()->mask.bits, (1u << 8) | (1u << 4) | (1u << 3));
    // The number -1 has all bits set, which equals the mask for everything.
    EXPECT_EQ(roots[4]->getComponent<Probe>()->mask, LayerMask::everything());
    // Writing goes by rising layer number, not by the order in the scene: 3, then Water (4), then
    // Ground (8). Layer 3 has no name, so it stays a number.
    EXPECT_EQ(writeFields(*roots[3]->getComponent<Probe>())["mask"], Json::parse(R"([3, "Water", "Ground"])"));

    // A downward probe with the ground mask passes through the crate above the floor.
    engine.startPending();
    RaycastHit hit;
    // The floor is 1 high and centred at -0.5, so its top is at y = 0, five units below the ray's
    // start and within the reach of 10.
    ASSERT_TRUE(
        physics.raycast({{0.f, 5.f, 0.f}, {0.f, -1.f, 0.f}}, 10.f, hit, roots[2]->getComponent<Probe>()->mask.bits));
    EXPECT_EQ(&hit.collider->gameObject(), roots[0]);
    // With all layers allowed, the crate around y = 2 is met before the floor.
    ASSERT_TRUE(physics.raycast({{0.f, 5.f, 0.f}, {0.f, -1.f, 0.f}}, 10.f, hit, LayerMask::everything().bits));
    EXPECT_EQ(&hit.collider->gameObject(), roots[1]);
}

// The mask lists "Default" and "UI" and the object uses "Water", so an empty error shows that all
// three exist without a file.
TEST_F(LayerNamesTest, WithoutALayerFileOnlyTheBuiltInNamesExist) {
    EXPECT_EQ(
        error(
            R"({"objects": [{"name": "A", "layer": "Water", "components": [{"type": "Probe", "mask": ["Default", "UI"]}]}]})"),
        "");
    EXPECT_EQ(LayerNames::instance().layer("Ignore Raycast"), 2);
    // An unknown name gives -1, which cannot be mistaken for a layer, as those run from 0 to 31.
    EXPECT_EQ(LayerNames::instance().layer("Ground"), -1);
}

TEST_F(LayerNamesTest, BadLayersNameTheirFileAndPlace) {
    // Errors in the layer file are paired with an empty scene, so nothing else can raise them. For
    // two names on the same number the fragment stops at /layers/, which leaves open which of the
    // two is reported.
    const struct {
        const char* layers;  // null: no layer file
        const char* scene;
        const char* message;
    } cases[] = {
        {nullptr, R"({"objects": [{"name": "A", "layer": "Ground"}]})",
         "scene.json: /objects/0/layer: unknown layer \"Ground\" (named layers: Default (0), TransparentFX (1)"},
        {nullptr, R"({"objects": [{"name": "A", "layer": 32}]})",
         "scene.json: /objects/0/layer: a layer is 0 to 31, found 32"},
        {nullptr, R"({"objects": [{"name": "A", "components": [{"type": "Probe", "mask": ["Default", "Lava"]}]}]})",
         "scene.json: /objects/0/components/0/mask/1: unknown layer \"Lava\""},
        {nullptr, R"({"objects": [{"name": "A", "components": [{"type": "Probe", "mask": 1.5}]}]})",
         "scene.json: /objects/0/components/0/mask: expected a layer name, a list of layers or a mask number, found a "
         "number"},
        {R"({"layers": {"Ground": 40}})", R"({"objects": []})",
         "layers.json: /layers/Ground: a layer is 0 to 31, found 40"},
        {R"({"layers": {"Ground": 8, "Floor": 8}})", R"({"objects": []})", "layers.json: /layers/"},
        {R"({"layers": {"Ground": "8"}})", R"({"objects": []})",
         "layers.json: /layers/Ground: expected a layer number 0 to 31"},
        {R"({"layers": ["Ground"]})", R"({"objects": []})", "layers.json: /: a layer file is"},
    };
    for (auto c : cases) {
        // Removes the file of the previous row; otherwise a row without a layer file would load
        // the old one.
        std::filesystem::remove(root / "layers.json");
        if (c.layers) write("layers.json", c.layers);
        const std::string e = error(c.scene);
        EXPECT_NE(e.find(c.message), std::string::npos) << "got: " << e;
    }
}

}  // namespace
}  // namespace nb
