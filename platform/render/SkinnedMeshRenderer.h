#pragma once
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace nb {

class Renderer;

// A mesh deformed on the CPU by bones (bones[i] goes with the mesh's bind pose i) and blend shapes
// (weights 0..100). Without bones it follows its own transform.
class SkinnedMeshRenderer : public Component {
    NB_COMPONENT(SkinnedMeshRenderer)
public:
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<Handle<Transform>> bones;
    Handle<Transform> rootBone;
    std::vector<float> blendShapeWeights;  // one per blend shape of the mesh; missing ones are 0

    Material* material() const { return materials.empty() ? nullptr : materials[0].get(); }
    void setBlendShapeWeight(int index, float weight);
    float getBlendShapeWeight(int index) const;
    // The mesh's blend shape of that name (resolve it once, then set weights by index), -1 when none.
    int blendShapeIndex(std::string_view name) const { return mesh ? mesh->blendShapeIndex(name) : -1; }

    // Writes the deformed mesh, in world space, into `out` (reusing its storage when the size matches).
    void bakeMesh(Mesh& out);

    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    Renderer* renderer_ = nullptr;
    int slot_ = -1;
    std::unique_ptr<Mesh> baked_;  // the drawn result, rebuilt each frame
    std::vector<Mat4> skin_;
};

}  // namespace nb
