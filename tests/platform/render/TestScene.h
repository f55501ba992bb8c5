/*
 * Fills a given engine with fixed content: every position, colour and light value is written out,
 * so a fresh engine gets the same scene each time. buildShapesScene sets the renderer's ambient
 * light and fog, then creates camera, sun, materials and shapes, using addShape for each mesh
 * object. Objects go to the engine while settings go to the renderer, so the two passed in must
 * belong together. A second call on one engine would add everything again. No frame is drawn here;
 * that is left to the caller.
 */
#pragma once
// The small scene of the reference image and of the docs screenshot: lit shapes on a ground plane, a
// gradient pillar, a line and a row of cubes fading into the fog.
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"

namespace nb::test {

// Creates one object with a built-in mesh and a single material. The engine owns the object; the
// returned pointer is for further changes and must not be deleted.
inline MeshRenderer* addShape(Engine& e, const char* name, const char* mesh, std::shared_ptr<Material> mat, Vec3 pos,
                              Vec3 euler = Vec3(0.f), Vec3 scale = Vec3(1.f)) {
    GameObject* go = e.createObject(name);
    go->transform().setPosition(pos);
    go->transform().setEulerAngles(euler);
    go->transform().setLocalScale(scale);
    auto* r = go->addComponent<MeshRenderer>();
    r->mesh = Mesh::builtin(mesh);
    r->materials = {std::move(mat)};
    return r;
}

inline void buildShapesScene(Engine& e, Renderer& r) {
    RenderSettings& s = r.settings();
    s.setAmbientColor(Color{0.35f, 0.37f, 0.45f, 1});
    s.setFog(true);
    s.setFogColor(Color{0.80f, 0.87f, 0.96f, 1});
    // The camera stands at z = -8, so the row of cubes at z = 6 to 26 is 14 to 34 away along z:
    // the first is lightly fogged, the last lies past the fog's end.
    s.setFogRange(8.f, 28.f);

    GameObject* camObj = e.createObject("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform().setPosition({0.f, 4.f, -8.f});
    camObj->transform().setEulerAngles({22.f, 0.f, 0.f});
    camObj->addComponent<Camera>()->fieldOfView = 60.f;

    GameObject* sun = e.createObject("Sun");
    sun->transform().setEulerAngles({50.f, -30.f, 0.f});
    auto* light = sun->addComponent<Light>();
    light->color = Color{1.f, 0.96f, 0.88f, 1};
    light->intensity = 0.9f;

    auto ground = Material::create(ShaderKind::Lit, Color{0.45f, 0.72f, 0.42f, 1}, "ground");
    auto orange = Material::create(ShaderKind::Lit, Color{1.f, 0.55f, 0.15f, 1}, "orange");
    auto blue = Material::create(ShaderKind::Lit, Color{0.25f, 0.45f, 0.95f, 1}, "blue");
    auto yellow = Material::create(ShaderKind::Lit, Color{0.98f, 0.85f, 0.25f, 1}, "yellow");
    auto pillar = Material::create(ShaderKind::Gradient, Color{1, 1, 1, 1}, "pillar");
    pillar->setColor("_Color1", Color{0.55f, 0.2f, 0.75f, 1});
    pillar->setColor("_Color2", Color{1.f, 0.6f, 0.8f, 1});
    auto grey = Material::create(ShaderKind::Lit, Color{0.85f, 0.85f, 0.9f, 1}, "grey");

    addShape(e, "Ground", "plane", ground, {0.f, 0.f, 6.f}, Vec3(0.f), {3.f, 1.f, 3.f});
    addShape(e, "Ball", "sphere", orange, {0.f, 1.f, 0.f}, Vec3(0.f), Vec3(2.f));
    addShape(e, "Box", "cube", blue, {-2.4f, 0.6f, 1.f}, {0.f, 35.f, 0.f}, Vec3(1.2f));
    addShape(e, "Pill", "capsule", yellow, {2.3f, 1.f, 1.2f}, {0.f, 0.f, 20.f}, Vec3(0.8f));
    addShape(e, "Pillar", "cylinder", pillar, {-1.2f, 1.5f, 5.f}, Vec3(0.f), {0.8f, 1.5f, 0.8f});
    // Cubes stand 4 apart, each turned 15 degrees further than the one before, and share one grey
    // material.
    for (int i = 0; i < 6; ++i)
        addShape(e, "Far", "cube", grey, {2.5f, 0.5f, 6.f + 4.f * float(i)}, {0.f, 15.f * float(i), 0.f});

    GameObject* lineObj = e.createObject("Trail");
    auto* line = lineObj->addComponent<LineRenderer>();
    // Held 0.05 above the ground plane at y = 0, so that line and ground do not fight over the
    // same depth.
    line->positions = {{-3.f, 0.05f, -1.5f}, {-1.f, 0.05f, -2.f}, {1.f, 0.05f, -1.5f}, {3.f, 0.05f, -2.f}};
    line->startWidth = 0.15f;
    line->endWidth = 0.35f;
    line->startColor = Color{1.f, 1.f, 1.f, 1};
    line->endColor = Color{1.f, 0.2f, 0.4f, 1};
}

}  // namespace nb::test
