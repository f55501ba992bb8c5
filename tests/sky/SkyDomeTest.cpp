/*
 * Checks how a level number maps to a colour slot, how the generated dome mesh is wound and
 * bounded, and how a live dome behaves in an engine. The last test sets the level in the shared
 * GameDirector state, runs a frame, then reads the material and transform.
 */
#include <gtest/gtest.h>

#include "director/GameDirector.h"
#include "platform/core/Engine.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "sky/SkyDome.h"

namespace nb {
namespace {

TEST(SkyDomeSlot, IsTheLevelNumberModuloTen) {
    const struct {
        int level;
        size_t slot;
    } cases[] = {{1, 1}, {2, 2}, {9, 9}, {10, 0}, {11, 1}, {20, 0}, {33, 3}};
    for (auto c : cases) EXPECT_EQ(SkyDome::slotForLevel(c.level), c.slot) << "level " << c.level;
}

TEST(SkyDomeMesh, EveryTriangleFacesTheCentreAndTheRimSitsAtZero) {
    auto mesh = SkyDome::makeDomeMesh(6, 12);
    ASSERT_TRUE(mesh->validate().empty()) << mesh->validate();
    const auto& p = mesh->positions();
    const auto& i = mesh->indices();
    ASSERT_FALSE(i.empty());
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
        const Vec3 a = p[i[t]], b = p[i[t + 1]], c = p[i[t + 2]];
        const Vec3 n = glm::cross(b - a, c - a);
        // A triangle with almost no area has no usable normal direction.
        if (glm::length(n) < 1e-6f) continue;
        // The corner sum is three times the centroid, so its negative points towards the origin; a
        // positive dot product means the winding faces inwards.
        EXPECT_GT(glm::dot(n, -(a + b + c)), 0.f) << "triangle " << t / 3 << " faces outwards";
    }
    EXPECT_NEAR(mesh->bounds().center().y + mesh->bounds().extents().y, 1.f, 1e-4f);
    EXPECT_LT(mesh->bounds().center().y - mesh->bounds().extents().y, 0.f) << "a skirt below the rim";
}

TEST(SkyDomeColours, TopFollowsTheLevelsSlotAndTheDomeKeepsUnderItsTarget) {
    // The level lives in static state that outlasts the engine, so it is reset before and after.
    GameDirector::resetClassState();
    Engine engine;
    auto* camera = engine.createObject("camera");
    camera->transform().setPosition({3.f, 8.f, 40.f});
    auto* go = engine.createObject("sky");
    auto* renderer = go->addComponent<MeshRenderer>();
    auto material = Material::create(ShaderKind::Gradient, Color{1, 1, 1, 1});
    renderer->materials = {material};
    auto* dome = go->addComponent<SkyDome>();
    for (int s = 0; s < 10; ++s) dome->slotColors.push_back(Color{float(s) / 10.f, 0.f, 1.f, 1.f});
    dome->followed = camera;
    dome->height = -3.5f;
    engine.startPending();
    ASSERT_TRUE(renderer->mesh) << "the dome builds its own mesh";
    // Levels 10 and 13 wrap to slots 0 and 3; as raw indices they would run past the ten colours.
    for (int level : {1, 7, 10, 13}) {
        GameDirector::state().levelNumber = level;
        engine.frame(1.0 / 60);
        EXPECT_EQ(material->getColor(Material::kColor2), dome->slotColors[SkyDome::slotForLevel(level)])
            << "level " << level;
    }
    // The camera supplies x and z, while y is the dome's height, not the camera's 8.
    EXPECT_EQ(go->transform().position(), Vec3(3.f, -3.5f, 40.f));
    GameDirector::resetClassState();
}

}  // namespace
}  // namespace nb
