/*
 * Exercises mesh and material loading end to end: the generated built-in shapes and their coarser
 * levels are checked geometrically, then small JSON and PNG files are written to a temporary
 * directory and read back through a load context. Tests that need files share a fixture holding
 * the directory, an engine and that context, so several loads in one test go through the same
 * context. Failing input is checked by the text of the error, which has to point at the file and
 * the field inside it.
 */
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/render/AssetJson.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/platform/services/TempDir.h"

namespace nb {
namespace {

void writeFile(const std::filesystem::path& p, const std::string& text) {
    // Makes nested paths such as mats/sky.json work without setup; a directory that already exists
    // is not an error.
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // loader called next sees the whole text. An existing file is replaced, which lets a test
    // reuse one path.
    std::ofstream(p) << text;
}

// ---- built-in meshes ----------------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    // Full edge-to-edge extent, not half of it. A zero marks a flat shape: the plane lies in XZ,
    // the quad in XY.
    Vec3 size;
};

TEST(BuiltinMesh, SizesFollowTheCommonConventions) {
    const SizeCase cases[] = {
        {"cube", {1, 1, 1}},    {"sphere", {1, 1, 1}},  {"cylinder", {1, 2, 1}},
        {"capsule", {1, 2, 1}}, {"plane", {10, 0, 10}}, {"quad", {1, 1, 0}},
    };
    for (const auto& c : cases) {
        auto m = Mesh::builtin(c.name);
        // Fatal on purpose, since the lines below dereference the mesh.
        ASSERT_TRUE(m) << c.name;
        const Vec3 s = m->bounds().size();
        EXPECT_NEAR(s.x, c.size.x, 1e-3f) << c.name;
        EXPECT_NEAR(s.y, c.size.y, 1e-3f) << c.name;
        EXPECT_NEAR(s.z, c.size.z, 1e-3f) << c.name;
        // Size alone would also pass for a shape shifted off the origin, so the centre is checked
        // separately.
        EXPECT_NEAR(glm::length(m->bounds().center()), 0.f, 1e-4f) << c.name << " is centred";
        EXPECT_EQ(m->validate(), "") << c.name;
        EXPECT_LT(m->indices().size() / 3, 800u) << c.name << " stays low-poly";
    }
    // Compares pointers: asking twice for a name yields the same object, so a change made through
    // one holder would show for the others.
    EXPECT_EQ(Mesh::builtin("sphere"), Mesh::builtin("sphere")) << "shared";
    EXPECT_EQ(Mesh::builtin("torus"), nullptr);
}

TEST(BuiltinMesh, TrianglesFaceOutwardsAlongTheirNormals) {
    // The winding convention the renderer culls with: cross(b - a, c - a) points out of the surface.
    for (std::string_view name : Mesh::builtinNames()) {
        auto m = Mesh::builtin(name);
        const auto& p = m->positions();
        const auto& n = m->normals();
        const auto& idx = m->indices();
        for (size_t i = 0; i < idx.size(); i += 3) {
            const Vec3 f = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
            // Summing the three corner normals gives one reference direction even where smooth
            // shading makes them differ. The strict comparison also rejects zero-area triangles,
            // whose cross product is zero.
            ASSERT_GT(glm::dot(f, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]), 0.f) << name << " triangle " << i / 3;
        }
    }
}

TEST(BuiltinMesh, LevelsOfDetailAreCoarserWithTheSameShapeAndWinding) {
    // Counts the shapes actually examined, because the loop skips those without levels and would
    // otherwise pass even if every list were empty.
    int shapesWithLevels = 0;
    for (std::string_view name : Mesh::builtinNames()) {
        auto full = Mesh::builtin(name);
        if (full->lods().empty()) continue;
        ++shapesWithLevels;
        const Mesh* finer = full.get();
        for (const Mesh::Lod& l : full->lods()) {
            const Mesh& m = *l.mesh;
            EXPECT_LT(m.indices().size(), finer->indices().size()) << m.name;
            // Measured against the full mesh rather than the previous level, so small shrinkages
            // cannot add up unnoticed along the chain.
            EXPECT_NEAR(glm::length(m.bounds().extents() - full->bounds().extents()), 0.f, 1e-4f) << m.name;
            const auto& p = m.positions();
            const auto& n = m.normals();
            const auto& idx = m.indices();
            for (size_t i = 0; i < idx.size(); i += 3) {
                const Vec3 f = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
                ASSERT_GT(glm::dot(f, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]), 0.f)
                    << m.name << " triangle " << i / 3;
            }
            // The next level has to have fewer indices than this one, not merely fewer than the
            // full mesh.
            finer = &m;
        }
        // Large on screen the full mesh, then ever coarser ones.
        EXPECT_EQ(&full->forScreenRadius(1e6f), full.get()) << name;
        // A radius of zero lies below every threshold, so the last and coarsest level is chosen.
        EXPECT_EQ(&full->forScreenRadius(0.f), full->lods().back().mesh.get()) << name;
    }
    EXPECT_EQ(shapesWithLevels, 4) << "sphere, cylinder, capsule and disc";
}

TEST(MeshLods, AreCheckedAndNotCopied) {
    auto full = std::make_shared<Mesh>(*Mesh::builtin("sphere"));
    EXPECT_TRUE(full->lods().empty()) << "a copy may be varied: the shared mesh's levels would not match it";
    auto coarse = Mesh::builtin("sphere")->lods().front().mesh;
    full->setLods({{coarse, 10.f}});
    // The threshold is inclusive: at exactly 10 the coarse level is used, and at 10.5 the full
    // mesh returns.
    EXPECT_EQ(&full->forScreenRadius(10.f), coarse.get());
    EXPECT_EQ(&full->forScreenRadius(10.5f), full.get());

    auto twoParts = std::make_shared<Mesh>(*coarse);
    // Splits the copy into two ranges of six indices, so its parts no longer correspond to those
    // of the full mesh, and it is refused as a level.
    twoParts->setSubMeshes({{0, 6}, {6, 6}});
    EXPECT_THROW(full->setLods({{twoParts, 10.f}}), std::invalid_argument);
    // Radii have to fall along the list; 10 followed by 20 rises.
    EXPECT_THROW(full->setLods({{coarse, 10.f}, {coarse, 20.f}}), std::invalid_argument) << "fine to coarse";
    EXPECT_THROW(full->setLods({{nullptr, 10.f}}), std::invalid_argument);
    EXPECT_EQ(full->lods().size(), 1u) << "a rejected list leaves the levels as they were";
}

// ---- mesh files -----------------------------------------------------------------------------------------

class MeshFiles : public ::testing::Test {
protected:
    // Declaration order matters: the context is built from the engine and the directory path, so
    // both come before it and are destroyed after it.
    test::TempDir dir;
    Engine engine;
    test::DirLoadContext ctx{engine, dir.path()};
};

TEST_F(MeshFiles, ReadsATriangleWithSkinningAndBlendShapes) {
    writeFile(dir / "tri.json", R"({
      "positions": [0,0,0, 1,0,0, 0,1,0], "uvs": [0,0, 1,0, 0,1], "indices": [0,1,2],
      "boneWeights": [{"bones": [0], "weights": [1]}, {"bones": [0, 1], "weights": [1, 3]}, {"bones": [1], "weights": [2]}],
      "bindPoses": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]],
      "blendShapes": [{"name": "up", "positions": [0,0,0, 0,0,0, 0,1,0]}]
    })");
    auto m = Mesh::loadAsset("tri.json", ctx);
    ASSERT_EQ(m->vertexCount(), 3u);
    ASSERT_EQ(m->normals().size(), 3u) << "computed when the file has none";
    EXPECT_NEAR(glm::length(m->normals()[0]), 1.f, 1e-5f);
    // The second vertex has weights 1 and 3, which sum to 4, so its second influence becomes 3 / 4
    // = 0.75.
    EXPECT_FLOAT_EQ(m->boneWeights()[1].weight[1], 0.75f) << "weights are normalised";
    EXPECT_EQ(m->blendShapeIndex("up"), 0);
    EXPECT_EQ(m->bounds().size(), Vec3(1, 1, 0));
    // The builtin: prefix selects the shared generated mesh instead of a file in the directory.
    EXPECT_EQ(Mesh::loadAsset("builtin:capsule", ctx), Mesh::builtin("capsule"));
}

TEST_F(MeshFiles, ErrorsNameTheFileAndThePlace) {
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"positions": [0,0,0, 1,0], "indices": []})", "mesh file \"bad.json\" at positions: expected groups of 3"},
        {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0,1,7]})", "indices[2] = 7 is not below the 3 positions"},
        {R"({"positions": [0,0,0], "indices": [0, "a", 0]})", "at indices[1]: expected a non-negative integer"},
        {R"({"positions": [0,0,0], "indices": [], "colour": []})", "unknown field \"colour\""},
        {R"({"positions": [0,0,0, 1,0,0, 0,1,0], "indices": [0,1,2], "boneWeights": [{"bones":[2],"weights":[1]},{"bones":[0],"weights":[1]},{"bones":[0],"weights":[1]}], "bindPoses": []})",
         "names bone 2 but there are 0 bind poses"},
        {"{\"positions\": [0,0,0],\n \"indices\": [0,0,0,]}", "malformed JSON on line 2"},
    };
    for (const auto& c : cases) {
        writeFile(dir / "bad.json", c.json);
        // All cases reuse the path bad.json, so a new context for each keeps anything held from an
        // earlier load out of the next case.
        test::DirLoadContext fresh(engine, dir.path());
        try {
            Mesh::loadAsset("bad.json", fresh);
            // Non-fatal, so the remaining cases still run after one that loads without an error.
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const ContentLoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(Mesh::loadAsset("missing.json", ctx), ContentLoadError);
    EXPECT_THROW(Mesh::loadAsset("builtin:torus", ctx), ContentLoadError);
}

// ---- materials ------------------------------------------------------------------------------------------

TEST(Material, NamedColoursGoToTheSlotsTheShadersRead) {
    Material m(ShaderKind::Gradient);
    EXPECT_EQ(Material::propertyId("_Color"), Material::kColor);
    EXPECT_EQ(Material::propertyId("_Color2"), Material::kColor2);
    // A name without a slot gives -1, yet such a colour can still be set and read back by name, as
    // _Glow shows below.
    EXPECT_EQ(Material::propertyId("_Glow"), -1);
    m.setColor("_Color", Color{1, 0, 0, 1});
    EXPECT_EQ(m.color, (Color{1, 0, 0, 1})) << "_Color is the main colour";
    m.setColor("_Color1", Color{0, 1, 0, 1});
    EXPECT_EQ(m.slotColor(Material::kColor1), (Color{0, 1, 0, 1}));
    m.setColor("_Glow", Color{0, 0, 1, 1});
    EXPECT_TRUE(m.hasColor("_Glow"));
    EXPECT_EQ(m.getColor("_Glow"), (Color{0, 0, 1, 1}));
    // Nothing has set _Color2 here; the answer comes from the shader kind, which is why the same
    // query on an unlit material is false.
    EXPECT_TRUE(m.hasColor("_Color2")) << "the gradient shader reads it";
    EXPECT_FALSE(Material(ShaderKind::Unlit).hasColor("_Color2"));
    EXPECT_FALSE(m.hasColor("_Other"));
}

class MaterialFiles : public MeshFiles {};

TEST_F(MaterialFiles, LoadsAFileAndAnInlineDefinition) {
    // Covers both colour notations, a hex string and an array of numbers. Neither gives an alpha,
    // and the expected colours below have it as 1.
    writeFile(
        dir / "mats/sky.json",
        R"({"shader": "gradient", "color": "#ffffff", "colors": {"_Color1": "#ff0000", "_Color2": [0, 0, 1]}, "texture": "builtin:white"})");
    auto m = Material::loadAsset("mats/sky.json", ctx);
    EXPECT_EQ(m->shader, ShaderKind::Gradient);
    EXPECT_EQ(m->getColor("_Color1"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(m->getColor("_Color2"), (Color{0, 0, 1, 1}));
    EXPECT_EQ(m->texture, Texture::builtin("white"));

    PixelImage px;
    px.width = 2;
    px.height = 1;
    // Two RGBA pixels of four bytes each. Pixel (1, 0) starts at byte 4, so its channel 2, blue,
    // is byte 6 with the value 60.
    px.rgba = {10, 20, 30, 255, 40, 50, 60, 255};
    ASSERT_TRUE(writePng(dir / "images/dots.png", px));
    // The texture path is resolved from the content root, not from the material's own folder: the
    // image is in images/ while this file is in mats/.
    writeFile(dir / "mats/dots.json", R"({"shader": "unlit", "texture": "images/dots.png"})");
    auto dots = Material::loadAsset("mats/dots.json", ctx);
    ASSERT_TRUE(dots->texture);
    EXPECT_EQ(dots->texture->width(), 2);
    EXPECT_EQ(dots->texture->image().pixel(1, 0)[2], 60);
    EXPECT_EQ(Material::loadAsset("mats/dots.json", ctx)->texture, dots->texture) << "textures load once";
    // A texture that cannot be found fails the whole material load instead of leaving the material
    // untextured.
    writeFile(dir / "mats/broken.json", R"({"texture": "images/none.png"})");
    EXPECT_THROW(Material::loadAsset("mats/broken.json", ctx), ContentLoadError);

    auto inl = materialFromJson(Json::parse(R"({"shader": "unlit", "color": "#ff8800", "transparent": true})"), ctx);
    EXPECT_EQ(inl->shader, ShaderKind::Unlit);
    // Hex 88 is 136, so green is 136 / 255, about 0.533.
    EXPECT_NEAR(inl->color.g, 0x88 / 255.f, 1e-6f);
    EXPECT_TRUE(inl->transparent);
}

TEST_F(MaterialFiles, ErrorsNameTheFileAndTheField) {
    // Two hex digits are too few for a colour. The expected message gives the path down to the map
    // key, colors._Color1, not just the colors field.
    writeFile(dir / "bad.json", R"({"shader": "lit", "colors": {"_Color1": "#12"}})");
    try {
        Material::loadAsset("bad.json", ctx);
        FAIL() << "no error";
    } catch (const ContentLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("material file \"bad.json\" at colors._Color1: expected a colour"),
                  std::string::npos)
            << e.what();
    }
    // Inline definitions are checked like files: an unknown shader name and a misspelt field both
    // throw rather than falling back to defaults.
    EXPECT_THROW(materialFromJson(Json::parse(R"({"shader": "toon"})"), ctx), ContentLoadError);
    EXPECT_THROW(materialFromJson(Json::parse(R"({"colour": "#ffffff"})"), ctx), ContentLoadError);
}

}  // namespace
}  // namespace nb
