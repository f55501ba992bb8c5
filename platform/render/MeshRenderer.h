#pragma once
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Aabb.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace nb {

class Renderer;

// Draws a shared mesh with shared materials (materials[i] draws submesh i; the last one repeats).
// Registered with the renderer while live.
class MeshRenderer : public Component {
    NB_COMPONENT(MeshRenderer)
public:
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    bool castShadows = true;     // kept for content; no shadows are drawn
    bool receiveShadows = true;  // likewise

    // The first material (shared: changing it changes every object using it); null when none.
    Material* material() const { return materials.empty() ? nullptr : materials[0].get(); }
    const std::shared_ptr<Material>& sharedMaterial() const;
    void setMaterial(std::shared_ptr<Material> m);
    // The world-space box around the mesh.
    Aabb bounds() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    Renderer* renderer_ = nullptr;
    int slot_ = -1;
};

// A strip of camera-facing quads through `positions` (world space, or the object's local space).
// Width and colour go from start to end along the length.
class LineRenderer : public Component {
    NB_COMPONENT(LineRenderer)
public:
    std::vector<Vec3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor;
    Color endColor;
    std::shared_ptr<Material> material;  // optional: its colour and texture multiply the line's

    void setPositions(std::vector<Vec3> p) { positions = std::move(p); }
    void setPosition(size_t i, Vec3 p) {
        if (i < positions.size()) positions[i] = p;
    }
    size_t positionCount() const { return positions.size(); }

    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    Renderer* renderer_ = nullptr;
    int slot_ = -1;
};

}  // namespace nb
